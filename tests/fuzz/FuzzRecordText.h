#pragma once
// A record of known fields whose message text comes from the fuzzer's input,
// for the targets that read records: whatever the text holds (a tag, the
// record's end tag, a section, a comment, a '&'), the record read has the
// known fields, and the message reads back as it was sent. Only the
// message's own end tag ends it: a text that holds one outside a section, a
// comment or an instruction is no message a server sends (it writes a
// text's '<' as a reference).
#include "records/DbRecData.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <initializer_list>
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

// Places a message can stand among the known fields: before field n, or
// after all of them (n = the number of fields).
inline unsigned Places()
{
    return unsigned(Fields().size() + 1);
}

// The record with each message written as it is into a MSGDATA element of
// its own, standing before the known field numbered by its place (after all
// of them for the last place; any number is taken modulo); messages at one
// place stand in their order.
inline QByteArray Record(std::initializer_list<std::pair<QByteArrayView, unsigned>> messages)
{
    const auto &fields = Fields();
    QByteArray out = "<REC_DATA>";
    for (unsigned i = 0; i < Places(); ++i) {
        for (const auto &[message, at] : messages)
            if (at % Places() == i)
                out += "<MSGDATA>" + message.toByteArray() + "</MSGDATA>";
        if (i < fields.size())
            out += QByteArray("<") + fields[i].first + ">" + fields[i].second + "</" + fields[i].first + ">";
    }
    return out + "</REC_DATA>";
}

// The record with one message before the known field numbered `at`.
inline QByteArray Record(QByteArrayView message, unsigned at)
{
    return Record({{message, at}});
}

// Whether the record holds every known field (the message aside).
inline bool HasTheFields(const DbRecData &r)
{
    return r.OBJID == 101 && r.RECID == 5000000001LL && r.RECTYPE == 0 && r.GPSSTATUS == 3
           && r.GPSLONGITUDE == 21012345 && r.GPSLATITUDE == 52123456 && r.GPSSPEED == 63 && r.GPSTIME > 46000;
}

// Whether the message reads back exactly as its bytes decode: it holds
// nothing a document writes for a text's characters (a reference, a CDATA
// section, a comment, a processing instruction) and is valid UTF-8.
inline bool ReadsAsItStands(QByteArrayView message)
{
    return !message.contains('&') && !message.contains("<![CDATA[") && !message.contains("<!--")
           && !message.contains("<?") && QString::fromUtf8(message).toUtf8() == message;
}

// Whether the message holds the beginning of a CDATA section, a comment or
// a processing instruction with no end of its kind after it in the message:
// one that ends further on in the record (in a later message) takes all
// that stands between in, as an XML reader reads it.
inline bool LeavesMarkupOpen(QByteArrayView message)
{
    static constexpr std::pair<QByteArrayView, QByteArrayView> kinds[] = {
        {"<![CDATA[", "]]>"}, {"<!--", "-->"}, {"<?", "?>"}};
    for (const auto &[open, close] : kinds) {
        for (qsizetype at = message.indexOf(open); at >= 0; at = message.indexOf(open, at + 1)) {
            if (message.indexOf(close, at + open.size()) < 0)
                return true;
        }
    }
    return false;
}

// Whether the message holds an end tag of its own element as the reader
// takes one ("</MSGDATA", any letter case, blanks, '>'): the message ends
// there, and what follows is read as the record's.
inline bool HoldsItsEndTag(QByteArrayView message)
{
    const QByteArray upper = QByteArray(message.data(), message.size()).toUpper();
    static constexpr QByteArrayView tag("</MSGDATA");
    for (qsizetype at = upper.indexOf(tag); at >= 0; at = upper.indexOf(tag, at + 1)) {
        qsizetype i = at + tag.size();
        while (i < upper.size() && (upper[i] == ' ' || upper[i] == '\t' || upper[i] == '\r' || upper[i] == '\n'))
            ++i;
        if (i < upper.size() && upper[i] == '>')
            return true;
    }
    return false;
}

} // namespace FuzzRecordText
