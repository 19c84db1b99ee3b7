// The two server answers that fill the live store with many objects at once:
// the company's object list and the answer to SUBSCRIBE.
#include "client/FleetTable.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "platform/Prompt.h"
#include "records/PrvOrvelProperties.h"
#include "records/ServerXml.h"

#include <QDomAttr>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNode>

namespace {

// A text of the markup below with '&', '<' (and '"' in an attribute) as
// decimal references: the record reader decodes those, where a named
// reference ("&lt;", as the document itself would write it) vanishes.
void AppendEscaped(QString &out, const QString &text, bool attribute)
{
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&#38;");
        else if (c == u'<')
            out += QLatin1String("&#60;");
        else if (attribute && c == u'"')
            out += QLatin1String("&#34;");
        else
            out += c;
    }
}

void AppendMarkup(QString &out, const QDomElement &e)
{
    out += u'<' + e.tagName();
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        out += u' ' + a.name() + QLatin1String("=\"");
        AppendEscaped(out, a.value(), true);
        out += u'"';
    }
    out += u'>';
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            AppendMarkup(out, n.toElement());
        else if (n.isText()) // CDATA sections too
            AppendEscaped(out, n.nodeValue(), false);
    }
    out += QLatin1String("</") + e.tagName() + u'>';
}

// The element's whole markup, as the record reader reads it: its texts
// (the message of a record) with every character the answer held; that of
// an empty element when it is missing.
QString ChildMarkup(const QDomElement &parent, const char *name)
{
    const QDomElement e = parent.firstChildElement(QLatin1String(name));
    if (e.isNull())
        return QStringLiteral("<%1/>").arg(QLatin1String(name));
    QString out;
    AppendMarkup(out, e);
    return out;
}

void ShowReadError(const QString &message)
{
    Prompt::message(Prompt::Icon::None,
                    Translate(QStringLiteral("OrvelClient*CSGroupXMLAnalysis*Error"), QStringLiteral("Błąd")), message);
}

// The hardware code and firmware variant of a ROW: from OBJHARDWARE when it
// has a text (a code that is not a number leaves Hardware as it was and the
// variant is looked up with that), else the unknown variant with the first
// letter of OBJTYPE, case kept.
void ReadVariant(ObjectDesc &object, const QDomElement &row)
{
    const QString hardware = ServerXml::ChildText(row, "OBJHARDWARE");
    object.Variant = DeviceVariant();
    if (!hardware.isEmpty()) {
        bool ok = false;
        const int code = hardware.trimmed().toInt(&ok);
        if (ok)
            object.Hardware = code;
        PrvOrvelProperties::FindByCode(object.Variant, uint32_t(object.Hardware));
        return;
    }
    const QString type = ServerXml::ChildText(row, "OBJTYPE");
    if (!type.isEmpty())
        PrvOrvelProperties::SetTypeLetter(object.Variant, type.at(0).toLatin1());
}

template <typename Fn>
void ReadRows(const QByteArray &utf8, const QString &root, Fn fn)
{
    try {
        const QDomDocument doc = ServerXml::Load(utf8);
        const QDomElement top = ServerXml::RequireRoot(doc, root);
        for (QDomElement row = top.firstChildElement(QStringLiteral("ROW")); !row.isNull();
             row = row.nextSiblingElement(QStringLiteral("ROW")))
            fn(row);
    } catch (const Exception &e) {
        ShowReadError(e.Message());
    } catch (const std::exception &e) {
        ShowReadError(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

void FleetTable::ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids, const QString &text)
{
    ParseObjectList(objects, ids, text.toUtf8());
}

void FleetTable::ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids, const QByteArray &utf8)
{
    ReadRows(utf8, QStringLiteral("OBJ"), [&](const QDomElement &row) {
        const int id = TextUtil::ToInt(ServerXml::ChildText(row, "OBJID"));
        ObjectDesc &object = objects[id];
        object.Name = ServerXml::ChildText(row, "OBJNAME");
        object.Id = id;
        const auto number = [&](const char *name, int &field) {
            const QString text = ServerXml::ChildText(row, name);
            if (!text.isEmpty())
                field = TextUtil::ToInt(text);
        };
        number("OBJTANK", object.Tank);
        number("OBJSUPPTANK", object.SuppTank);
        number("OBJPERIOD", object.Period);
        ReadVariant(object, row);
        number("GROUPID", object.GroupId);
        if (const QString version = ServerXml::ChildText(row, "OBJVERSION"); !version.isEmpty())
            object.Version = version;
        if (const QString ext = ServerXml::ChildText(row, "OBJEXTNAME"); !ext.isEmpty())
            object.ExtName = ext;
        if (const QString config = ServerXml::ChildText(row, "HARDWARECONFIG"); !config.isEmpty()) {
            ParseHardwareConfig(object.HardwareConfig, config);
            object.HardwareConfigText = config;
        }
        ids.append(id);
    });
}

void FleetTable::ParseHardwareConfig(unsigned char (&destination)[12], const QString &text)
{
    const QString digits = text.size() >= 25 ? text.left(24) : text;
    TextUtil::HexToBin(destination, sizeof destination, digits);
}

void FleetTable::OnSubscribeAnswer(const QString &text)
{
    OnSubscribeAnswer(text.toUtf8());
}

void FleetTable::OnSubscribeAnswer(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return;
    ReadRows(utf8, QStringLiteral("SUBSCRIBE"), [&](const QDomElement &row) {
        const int id = TextUtil::ToInt(ServerXml::ChildText(row, "OBJID"));
        if (!m_store.HasObject(id))
            return;
        ObjectDesc &object = m_store.GetOrCreateObject(id);
        const QString recordMarkup = ChildMarkup(row, "REC_DATA");
        const QDomElement lastValid = row.firstChildElement(QStringLiteral("LAST_VALID_POS_REC_DATA"));

        object.LastCheckedRec = TextUtil::ToLongInt(ServerXml::ChildText(row, "LASTCHECKEDREC"));
        object.LastAlarmRec = TextUtil::ToLongInt(ServerXml::ChildText(row, "LASTALARMREC"));
        object.LastSmsRec = TextUtil::ToLongInt(ServerXml::ChildText(row, "LASTSMSREC"));
        object.LastWarningRec = TextUtil::ToLongInt(ServerXml::ChildText(row, "LASTWARNINGREC"));
        const bool gprs = TextUtil::ToInt(ServerXml::ChildText(row, "GPRS")) != 0;
        object.Gprs = gprs;
        ReadVariant(object, row);
        object.Name = ServerXml::ChildText(row, "OBJNAME");
        object.Version = ServerXml::ChildText(row, "OBJVERSION");

        object.Rec = DbRecData();
        object.Rec.ReadXml(recordMarkup);

        // The last fixed position comes from the current record when it has
        // a fix, else from the last record that had one. A missing or empty
        // element, or one without a fix, is no position: (0, 0) would put
        // the object off the coast of Africa.
        if (object.Rec.IsPositionValid()) {
            object.TakeValidPosition(object.Rec);
        } else if (!lastValid.isNull() && lastValid.hasChildNodes()) {
            DbRecData valid;
            valid.ReadXml(ChildMarkup(row, "LAST_VALID_POS_REC_DATA"));
            object.TakeValidPosition(valid);
        }

        if (object.Rec.CALCDELETED == 0)
            object.Rec.SetCalcFuelFromSensors();

        if (object.Row == -1) {
            AddObjectRow(id, false);
            object.Gprs = gprs;
            FillObjectRow(id);
            object.LiveTime = 0;
            ShowObjectCount();
        }
    });
}
