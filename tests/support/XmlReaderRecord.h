#pragma once
// A telemetry record as an XML reader reads its text: Qt's stream reader,
// the parser under every server answer the program loads as a document,
// finds each element's end, and gives the text of the record's fields
// (references decoded, CDATA sections as their characters, comments and
// processing instructions as nothing). Tests hold DbRecData::ReadXml to it
// wherever the text is a document such a reader reads.

#include "common/SXMLParcer.h"
#include "records/DbRecData.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <optional>
#include <string_view>

namespace XmlReaderRecord {

// Whether an element of this name is a field of the record: the names of
// its vocabulary, in any case of the letters a to z.
inline bool IsField(QStringView name)
{
    static constexpr std::string_view fields[] = {
        "RECID", "OBJID", "RECTIME", "RECNUMBER", "USERDELETED", "RECDELETED", "RECTYPE", "RECSTATE",
        "SENSORFUEL", "SENSORSUPPFUEL", "SENSORTEMP", "SENSORROTA", "SENSORBIN", "SENSORANALOG", "SENSORACC",
        "GPSTIME", "GPSSATNUM", "GPSDIR", "GPSSPEED", "GPSSTATUS", "GPSLONGITUDE", "GPSLATITUDE", "GPSALTITUDE",
        "DRIVERKEY", "DRIVERID", "CANODOMETER", "CANSPEED", "CANFUEL", "CALCFUEL", "CALCDIST", "CALCFILLING",
        "CALCODOMETER", "CALCDELETED", "POINTID", "MSGDATA"};
    for (const std::string_view f : fields) {
        if (qsizetype(f.size()) != name.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; same && i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            same = (c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c) == char16_t(f[size_t(i)]);
        }
        if (same)
            return true;
    }
    return false;
}

struct Read
{
    bool whole = false;  // what reading the fields' texts returns
    DbRecData record;    // a default record with the fields read into it
};

// The fields' texts as the XML reader gives them, in document order, each
// written plainly (every '<' and '&' as a reference) as an element of its
// own, and read into a default record. Nothing when the text is no
// well-formed UTF-8 document (a character no document holds makes it none:
// Qt's reader passes over a NUL unseen), or holds what a field's text as an
// XML reader gives it and as the record reader does are not meant to agree
// on: a field holding an element (the record reader takes it as text), a
// field with attributes (it passes those over) or inside another field, a
// document type or an entity it declares, or a carriage return (which an
// XML reader folds into a line feed). A field written as an empty-element
// tag is passed over, as the record reader does.
inline std::optional<Read> Of(const QByteArray &text)
{
    const QString decoded = QString::fromUtf8(text);
    if (decoded.toUtf8() != text || XMLParcer::XmlCharsOnly(decoded) != decoded || text.contains('\r'))
        return std::nullopt;
    QXmlStreamReader xml(decoded);
    QByteArray plain = "<R>";
    bool inField = false;
    QString fieldText;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (inField)
                return std::nullopt;
            if (IsField(xml.qualifiedName())) {
                if (!xml.attributes().isEmpty() || !xml.namespaceDeclarations().isEmpty())
                    return std::nullopt;
                // "<NAME/>" is not the field for the record reader: its
                // name runs to the '>', the '/' in it, as the tokenizer of
                // the program's own files reads one.
                const qsizetype after = qsizetype(xml.characterOffset());
                if (after >= 2 && decoded[after - 2] == u'/')
                    break;
                inField = true;
                fieldText.clear();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (inField) {
                QByteArray escaped;
                for (const char c : fieldText.toUtf8())
                    escaped += c == '<' ? QByteArray("&#60;") : c == '&' ? QByteArray("&#38;") : QByteArray(1, c);
                const QByteArray name = xml.qualifiedName().toUtf8();
                plain += "<" + name + ">" + escaped + "</" + name + ">";
                inField = false;
            }
            break;
        case QXmlStreamReader::Characters:
            if (inField)
                fieldText += xml.text();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        default:
            break;
        }
    }
    if (xml.hasError())
        return std::nullopt;
    Read out;
    out.whole = out.record.ReadXml(plain + "</R>");
    return out;
}

} // namespace XmlReaderRecord
