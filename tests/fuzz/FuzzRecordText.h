#pragma once
// A record of known fields whose message text comes from the fuzzer's input,
// for the targets that read records: whatever the text holds (a tag, the
// record's end tag, a section, a comment, a '&'), the record read has the
// known fields, and the message reads back as it was sent.
#include "records/DbRecData.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <utility>

namespace FuzzRecordText {

// The known fields, in the order they are written.
inline const std::array<std::pair<const char *, const char *>, 8> &Fields()
{
    static const std::array<std::pair<const char *, const char *>, 8> fields{{
        {"OBJID", "101"},
        {"RECID", "5000000001"},
        {"RECTYPE", "0"},
        {"GPSSTATUS", "3"},
        {"GPSLONGITUDE", "21012345"},
        {"GPSLATITUDE", "52123456"},
        {"GPSSPEED", "63"},
        {"GPSTIME", "2026/03/02 07:30:00"},
    }};
    return fields;
}

// The record with `message` written as it is into MSGDATA, which stands
// before the known field numbered `at` (after all of them for the last
// value; any number is taken modulo).
inline QByteArray Record(QByteArrayView message, unsigned at)
{
    const auto &fields = Fields();
    at %= unsigned(fields.size() + 1);
    QByteArray out = "<REC_DATA>";
    for (unsigned i = 0; i <= fields.size(); ++i) {
        if (i == at)
            out += "<MSGDATA>" + message.toByteArray() + "</MSGDATA>";
        if (i < fields.size())
            out += QByteArray("<") + fields[i].first + ">" + fields[i].second + "</" + fields[i].first + ">";
    }
    return out + "</REC_DATA>";
}

// Whether the record holds every known field (the message aside).
inline bool HasTheFields(const DbRecData &r)
{
    return r.OBJID == 101 && r.RECID == 5000000001LL && r.RECTYPE == 0 && r.GPSSTATUS == 3
           && r.GPSLONGITUDE == 21012345 && r.GPSLATITUDE == 52123456 && r.GPSSPEED == 63 && r.GPSTIME > 46000;
}

// Whether the message reads back exactly as its bytes decode: it holds
// nothing a document writes for a text's characters (a reference, a CDATA
// section, a comment) and is valid UTF-8.
inline bool ReadsAsItStands(QByteArrayView message)
{
    return !message.contains('&') && !message.contains("<![CDATA[") && !message.contains("<!--")
           && QString::fromUtf8(message).toUtf8() == message;
}

// Whether the message holds an end tag of its own element, in any letter
// case: the record cut right after it may itself be a whole record.
inline bool HoldsItsEndTag(QByteArrayView message)
{
    return QByteArray(message.data(), message.size()).toUpper().contains("</MSGDATA");
}

} // namespace FuzzRecordText
