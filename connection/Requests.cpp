/*
 * Builds the request messages of the server link and reads refusals out of answers. Each builder
 * returns a Message with a type code and body bytes. Most bodies are XML fragments nested by plain
 * string joining through element() and then converted to code page 1250 by cp1250(). The login and
 * alarm-check bodies instead come from document(), which writes them with an XML writer. Refusal
 * works on an answer's payload text.
 */
#include "connection/Requests.h"

#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "common/Version.h"
#include "connection/DataConnection.h"
#include "platform/CodePage.h"

#include <QXmlStreamWriter>

namespace Requests {

namespace {

Message cp1250(quint8 type, const QString &text)
{
    return Message{type, CodePage::toCp1250(text)};
}

// The value goes in unchanged, so it may itself be nested elements: element("OBJID", "5") gives
// <OBJID>5</OBJID>.
QString element(const char *name, const QString &value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value);
}

// Works for QList and QVector alike. Ids {5, 7} with name OBJID give
// <OBJID>5</OBJID><OBJID>7</OBJID>, and an empty list gives an empty string.
template <typename List>
QString idElements(const char *name, const List &ids)
{
    QString s;
    for (int id : ids)
        s += element(name, QString::number(id));
    return s;
}

QString stamp(double dateTime)
{
    return TextUtil::FormatDateTime(dateTime);
}

QString fromTo(double from, double to)
{
    return element("FROM", stamp(from)) + element("TO", stamp(to));
}

// An XML document of one root with text children, serialised in UTF-8
// with its declaration.
QByteArray document(const char *root, const QList<QPair<const char *, QString>> &children)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QLatin1String(root));
    for (const auto &[name, text] : children)
        w.writeTextElement(QLatin1String(name), text);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Unlike the fragments built by element(), the writer escapes each child's text, so a password
// containing < or & reaches the server as entities.
Message login(const LoginData &d, const QString &password)
{
    const QByteArray doc = document("LOGIN", {
        {"COMPANY", d.company},
        {"USER", d.user},
        {"PASSWORD", password},
        {"VERSION", ClientVersionText()},
        {"DISTRIBUTION", d.distribution},
        {"LANGUAGE", d.language},
    });
    // The body is what follows the XML declaration.
    const qsizetype end = doc.indexOf("?>");
    return Message{MsgLogin, end < 0 ? doc : doc.mid(end + 2)};
}

} // namespace

// Major 3, minor 5 and build 120 give "3.05.0120": the minor is padded to two digits, the build is
// not.
QString ClientVersionText()
{
    // "%i.%02i" of major and minor, ".0", the build number.
    return QString::asprintf("%i.%02i", Version::Major, Version::Minor) + QStringLiteral(".0")
        + QString::number(Version::Build);
}

Message Login(const LoginData &data)
{
    return login(data, data.password);
}

// The same body with the password replaced by MaskedPassword. An empty password stays empty, so
// the masked body still shows whether one was given.
Message LoginMasked(const LoginData &data)
{
    return login(data, data.password.isEmpty() ? QString() : QString::fromLatin1(MaskedPassword));
}

// These four requests carry no body, only their type code.
Message RequestObjects() { return Message{MsgGetObjects, {}}; }
Message RequestGprsObjects() { return Message{MsgGetGprsObjects, {}}; }
Message RequestDrivers() { return Message{MsgGetDrivers, {}}; }
Message RequestGroups() { return Message{MsgGetGroups, {}}; }

Message Subscribe(const QList<int> &objectIds)
{
    return cp1250(MsgSubscribe, element("SUBSCRIBE", idElements("OBJID", objectIds)));
}

Message Unsubscribe(const QList<int> &objectIds)
{
    return cp1250(MsgUnsubscribe, element("UNSUBSCRIBE", idElements("OBJID", objectIds)));
}

// Its body equals that of Subscribe with an empty list; only the type code differs, 60 instead of
// 4.
Message SubscribeAll()
{
    return cp1250(MsgSubscribeAll, QStringLiteral("<SUBSCRIBE></SUBSCRIBE>"));
}

// commandHex goes into DATA as given, in the hexadecimal form that CommandDesc::ToHex produces.
Message SendCommand(int objectId, const QString &commandHex)
{
    return cp1250(MsgSendCommand,
                  element("SENDCOMMAND", element("OBJID", QString::number(objectId)) + element("DATA", commandHex)));
}

// Built by document(), so unlike the fragment requests the body keeps its XML declaration, and its
// text is escaped by the writer and encoded as UTF-8 rather than converted to code page 1250.
Message CheckAlarm(int objectId, qint64 recordId, const QString &description, const QString &status)
{
    return Message{MsgCheckAlarm, document("CHECKALARM", {
        {"RECID", QString::number(recordId)},
        {"OBJID", QString::number(objectId)},
        {"TEXT", description},
        {"STATUS", status},
    })};
}

Message RequestAlarmList(int objectId)
{
    return cp1250(MsgAlarmList, element("ALARMLIST", QString::number(objectId)));
}

Message SetDelStatus(qint64 recordId, int status)
{
    return cp1250(MsgSetDelStatus, element("SET_DEL_STATUS", element("RECID", QString::number(recordId))
                                                                 + element("STATUS", QString::number(status))));
}

Message RequestObjData(int objectId)
{
    return cp1250(MsgObjData, element("OBJDATA", element("OBJID", QString::number(objectId))));
}

Message GetObjectConfig(int objectId)
{
    return cp1250(MsgGetConfig, element("CONFIG", element("ITEMS", element("OBJID", QString::number(objectId)))));
}

// The company settings use the object form with COMPANYID 0 in place of OBJID. In the setters,
// first and second are ready-made element text placed right after that id.
Message GetCompanyConfig()
{
    return cp1250(MsgGetConfig, element("CONFIG", element("ITEMS", element("COMPANYID", QStringLiteral("0")))));
}

Message SetObjectConfig(int objectId, const QString &first, const QString &second)
{
    return cp1250(MsgSetConfig,
                  element("CONFIG", element("ITEMS", element("OBJID", QString::number(objectId)) + first + second)));
}

Message SetCompanyConfig(const QString &first, const QString &second)
{
    return cp1250(MsgSetConfig,
                  element("CONFIG", element("ITEMS", element("COMPANYID", QStringLiteral("0")) + first + second)));
}

// extraParams is appended inside PARAMS after FROM and TO as ready XML text.
Message RequestReport(const QString &reportType, const QVector<int> &objectIds, double from, double to,
                      const QString &extraParams)
{
    return cp1250(MsgGetReport,
                  element("GET_REPORT", element("REPORT_TYPE", reportType)
                                            + element("PARAMS", element("OBJID_LIST", idElements("OBJID", objectIds))
                                                                    + fromTo(from, to) + extraParams)));
}

Message RequestGeneralReport(const QVector<int> &objectIds, double from, double to, int timeCorrection)
{
    return cp1250(MsgGetReport,
                  element("GET_REPORT",
                          element("REPORT_TYPE", QStringLiteral("GENERAL"))
                              + element("PARAMS", element("OBJID_LIST", idElements("OBJID", objectIds))
                                                      + fromTo(from, to) + element("CHARSET", QStringLiteral("UTF8"))
                                                      + element("TIME_CORRECTION", QString::number(timeCorrection)))));
}

Message RequestDriversReport(const QVector<int> &driverIds, double from, double to)
{
    return cp1250(MsgGetReport,
                  element("GET_REPORT",
                          element("REPORT_TYPE", QStringLiteral("DRIVERS"))
                              + element("PARAMS", element("DRIVERID_LIST", idElements("DRIVERID", driverIds))
                                                      + fromTo(from, to) + element("CHARSET", QStringLiteral("UTF8")))));
}

// Reading sends only the record id. Writing also sends the text, and its length limit counts bytes
// after escaping and conversion.
Message RequestAlarmData(qint64 recordId, const QString &text, bool write)
{
    const QString recid = element("RECID", QString::number(recordId));
    if (!write)
        return cp1250(MsgAlarmData, QStringLiteral("<DATA><TYPE>READ</TYPE>") + recid + QStringLiteral("</DATA>"));

    QByteArray escaped = CodePage::toCp1250(XMLParcer::EscapeText(text));
    // Suppose the cut falls inside "&#60;" and leaves "&#6". The last & then has no ; after it, so
    // the text is cut back to just before it. When the last & already has its ; the text stays as
    // cut.
    if (escaped.size() > MaxAlarmText) {
        escaped.truncate(MaxAlarmText);
        // Never leave half an entity ("&#60;" or "&#38;") at the end.
        const qsizetype amp = escaped.lastIndexOf('&');
        if (amp >= 0 && escaped.indexOf(';', amp) < 0)
            escaped.truncate(amp);
    }
    // The escaped text is already in code page 1250, so it is appended as bytes rather than
    // converted a second time.
    Message m = cp1250(MsgAlarmData, QStringLiteral("<DATA><TYPE>WRITE</TYPE>") + recid + QStringLiteral("<TEXT>"));
    m.body += escaped;
    m.body += "</TEXT></DATA>";
    return m;
}

Message RequestObjInfo(int objectId, const QString &fields, bool write)
{
    const QString id = element("OBJID", QString::number(objectId));
    if (!write)
        return cp1250(MsgObjInfo, element("OBJINFO", id + QStringLiteral("<TYPE>READ</TYPE>")));
    return cp1250(MsgObjInfo, element("OBJINFO", id + QStringLiteral("<TYPE>WRITE</TYPE>") + fields));
}

Message RequestRecData(int objectId, double from, double to)
{
    return cp1250(MsgRecData, element("RECDATA", element("OBJID", QString::number(objectId)) + fromTo(from, to)));
}

// An object's track sends DRIVERID 0. RequestDriverTrackData below does the reverse, putting the
// driver in DRIVERID and a fixed value in OBJID.
Message RequestTrackData(int objectId, double from, double to)
{
    return cp1250(MsgTrackData,
                  element("TRACKDATA", element("OBJID", QString::number(objectId))
                                           + element("DRIVERID", QStringLiteral("0")) + fromTo(from, to)
                                           + element("CHARSET", QStringLiteral("UTF8"))));
}

Message RequestDriverTrackData(int driverId, double from, double to)
{
    return cp1250(MsgTrackData,
                  element("TRACKDATA", element("OBJID", QStringLiteral("10000000"))
                                           + element("DRIVERID", QString::number(driverId)) + fromTo(from, to)
                                           + element("CHARSET", QStringLiteral("UTF8"))));
}

// The text is decoded as UTF-8 and trimmed. "ERROR 7" followed by a NUL and more bytes gives
// "ERROR 7". Any text that does not start with ERROR gives an empty string, which means the answer
// is no refusal.
QString Refusal(const QByteArray &answer)
{
    // The answer's text runs to its first NUL.
    const qsizetype end = answer.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? answer : answer.left(end)).trimmed();
    if (!text.startsWith(QLatin1String("ERROR")))
        return QString();
    return text;
}

} // namespace Requests
