#include "reports/AlarmRules.h"

#include "common/Exception.h"
#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "records/ServerXml.h"

#include <QDomElement>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

uint32_t AlarmRules::Mask(RuleMode mode) const
{
    uint32_t mask = 0;
    for (int i = 0; i < InputCount; ++i)
        if (inputs[size_t(i)] == mode)
            mask |= 1u << i;
    return mask;
}

namespace AlarmRulesDocument {

namespace {

// An error inside a CHECK element: ends that CHECK only.
struct CheckError
{
};

// The text of an element that holds text only. An element with child
// elements where a text is expected is an error of the document.
QString leafText(const QDomElement &e)
{
    if (e.isNull())
        return QString();
    if (!e.firstChildElement().isNull())
        throw Exception(QStringLiteral("Element %1 holds elements instead of text").arg(e.tagName()));
    return e.text();
}

QString childText(const QDomElement &parent, const char *name)
{
    return leafText(parent.firstChildElement(QLatin1String(name)));
}

int32_t checkInt(const QString &text)
{
    try {
        return TextUtil::ToInt(text);
    } catch (const EConvertError &) {
        throw CheckError{};
    }
}

RuleMode modeOf(char kind)
{
    switch (kind) {
    case 'A': return RuleMode::Alarm;
    case 'W': return RuleMode::Warning;
    default: return RuleMode::None;
    }
}

void readSection(AlarmRules &rules, char kind, const QDomElement &section)
{
    if (section.isNull())
        return;
    for (QDomElement child = section.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (name == QLatin1String("EVENT")) {
            const QDomElement value = child.firstChildElement(QStringLiteral("VALUE"));
            if (value.isNull())
                continue;
            QString text;
            try {
                text = leafText(value);
            } catch (const Exception &) {
                throw CheckError{};
            }
            unsigned char bytes[4] = {0, 0, 0, 0};
            TextUtil::HexToBin(bytes, 4, text);
            const uint32_t mask = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
                                  | uint32_t(bytes[3]) << 24;
            for (int i = 0; i < AlarmRules::InputCount; ++i)
                if (mask & (1u << i))
                    rules.inputs[size_t(i)] = modeOf(kind);
        } else if (name == QLatin1String("SPEED")) {
            QString text;
            try {
                text = childText(child, "VALUE");
            } catch (const Exception &) {
                throw CheckError{};
            }
            rules.speedLimit = QString::number(checkInt(text));
            rules.speedMode = kind == 'A' ? RuleMode::Alarm : RuleMode::Warning;
        } else if (name == QLatin1String("POINT")) {
            PointDesc p;
            try {
                p.x = checkInt(childText(child, "X"));
                p.y = checkInt(childText(child, "Y"));
                p.D = checkInt(childText(child, "D"));
                p.name = childText(child, "NAME");
            } catch (const Exception &) {
                throw CheckError{};
            }
            p.kind = kind;
            rules.points.append(p);
        }
    }
}

// False when an error ended the reading of the CHECK.
bool readCheck(AlarmRules &rules, const QDomElement &check)
{
    rules.inputs.fill(RuleMode::None);
    if (check.isNull())
        return true;
    try {
        readSection(rules, 'A', check.firstChildElement(QStringLiteral("ALARM")));
        readSection(rules, 'W', check.firstChildElement(QStringLiteral("WARNING")));
        readSection(rules, 'N', check.firstChildElement(QStringLiteral("NONE")));
    } catch (const CheckError &) {
        // What was read before the bad element stays.
        return false;
    }
    return true;
}

void readMessaging(AlarmRules &rules, const QDomElement &messaging)
{
    if (messaging.isNull())
        return;
    int smsCount = 0;
    int emailCount = 0;
    for (QDomElement msg = messaging.firstChildElement(); !msg.isNull(); msg = msg.nextSiblingElement()) {
        const QString action = childText(msg, "ONACTION");
        const QString destination = childText(msg, "MSGDEST");
        const QString type = childText(msg, "MSGTYPE");
        Recipient *r = nullptr;
        if (type == QLatin1String("S"))
            r = &rules.sms[smsCount++ == 0 ? 0 : 1];
        else if (type == QLatin1String("E"))
            r = &rules.email[emailCount++ == 0 ? 0 : 1];
        if (!r)
            continue;
        // Loaded as the server keeps it: the editor's typing filters would
        // cut characters off a valid address.
        r->destination = destination;
        if (action.contains(QLatin1Char('A')))
            r->alarm = true;
        if (action.contains(QLatin1Char('W')))
            r->warning = true;
    }
}

void setAlarmDefaults(AlarmRules &rules)
{
    for (int i = 0; i < AlarmRules::InputCount; ++i)
        if (rules.available[size_t(i)] && PrvOrvelProperties::IsAlarmInputMask(1u << i))
            rules.inputs[size_t(i)] = RuleMode::Alarm;
}

QString escaped(const QString &text)
{
    return XMLParcer::EscapeText(text);
}

QString maskText(uint32_t mask)
{
    const unsigned char bytes[4] = {uchar(mask), uchar(mask >> 8), uchar(mask >> 16), uchar(mask >> 24)};
    return TextUtil::BinToHex(bytes, 4);
}

QString writePoints(const AlarmRules &rules, char kind)
{
    QString out;
    for (const PointDesc &p : rules.points) {
        if (p.kind != kind)
            continue;
        if (p.name.isEmpty())
            out += p.D < 1 ? QStringLiteral("<POINT><NAME>WARNING: ZONE_IN</NAME>")
                           : QStringLiteral("<POINT><NAME>WARNING: ZONE_OUT</NAME>");
        else
            out += QStringLiteral("<POINT><NAME>") + escaped(p.name) + QStringLiteral("</NAME>");
        out += QStringLiteral("<X>%1</X><Y>%2</Y><D>%3</D></POINT>").arg(p.x).arg(p.y).arg(p.D);
    }
    return out;
}

QString writeMessage(const Recipient &r, const char *type)
{
    if (r.destination.isEmpty() || !(r.alarm || r.warning))
        return QString();
    return QStringLiteral("<MSG><MSGDEST>") + escaped(r.destination) + QStringLiteral("</MSGDEST><MSGTYPE>")
           + QLatin1String(type) + QStringLiteral("</MSGTYPE><ONACTION>") + (r.alarm ? QStringLiteral("A") : QString())
           + (r.warning ? QStringLiteral("W") : QString()) + QStringLiteral("</ONACTION></MSG>");
}

} // namespace

ReadResult Read(AlarmRules &rules, const QByteArray &answer, int objectId, const DeviceVariant *variant)
{
    ReadResult result;
    if (variant) {
        for (int i = 0; i < AlarmRules::InputCount; ++i) {
            const uint32_t bit = 1u << i;
            const bool available = PrvOrvelProperties::SupportsInputs(*variant, bit);
            rules.available[size_t(i)] = available;
            rules.inputs[size_t(i)] = available && PrvOrvelProperties::IsAlarmInputMask(bit) ? RuleMode::Alarm
                                                                                            : RuleMode::None;
        }
    }
    rules.inputsWritten = true;
    rules.speedLimit.clear();
    rules.speedMode = RuleMode::None;
    rules.points.clear();
    rules.email.fill(Recipient{});
    rules.sms.fill(Recipient{});

    if (answer.isEmpty())
        return result;

    QDomElement lastCheck;
    bool checkLooked = false;
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        const QDomElement root = doc.documentElement();
        if (root.tagName() != QLatin1String("CONFIG"))
            throw Exception(QStringLiteral("CONFIG expected"));
        result.outcome = ReadOutcome::Read;
        for (QDomElement items = root.firstChildElement(QStringLiteral("ITEMS")); !items.isNull();
             items = items.nextSiblingElement(QStringLiteral("ITEMS"))) {
            const QDomElement objid = items.firstChildElement(QStringLiteral("OBJID"));
            const QDomElement companyid = items.firstChildElement(QStringLiteral("COMPANYID"));
            const QDomElement messaging = items.firstChildElement(QStringLiteral("MESSAGING"));
            if (!objid.isNull()) {
                lastCheck = items.firstChildElement(QStringLiteral("CHECK"));
                checkLooked = true;
                int id = -1;
                try {
                    id = TextUtil::ToInt(leafText(objid));
                } catch (const EConvertError &) {
                    id = -1;
                }
                if (id != objectId)
                    continue;
                if (!readCheck(rules, lastCheck))
                    result.whole = false;
            } else if (!companyid.isNull()) {
                if (!readCheck(rules, items.firstChildElement(QStringLiteral("CHECK"))))
                    result.whole = false;
            }
            readMessaging(rules, messaging);
        }
    } catch (const Exception &) {
        if (result.outcome != ReadOutcome::Read)
            result.outcome = ReadOutcome::Unreadable;
        result.whole = false;
    }
    result.checkSeen = checkLooked && !lastCheck.isNull();
    if (variant && !result.checkSeen)
        setAlarmDefaults(rules);
    return result;
}

QString Write(const AlarmRules &rules)
{
    if (rules.defaults)
        return QStringLiteral("<CHECK></CHECK>");
    QString out = QStringLiteral("<CHECK><ALARM>");
    if (rules.inputsWritten)
        out += QStringLiteral("<EVENT><NAME>ALARM: EVENT</NAME><VALUE>") + maskText(rules.Mask(RuleMode::Alarm))
               + QStringLiteral("</VALUE></EVENT>");
    if (rules.speedMode == RuleMode::Alarm)
        out += QStringLiteral("<SPEED><NAME>ALARM: SPEED</NAME><VALUE>") + escaped(rules.speedLimit)
               + QStringLiteral("</VALUE></SPEED>");
    out += writePoints(rules, 'A');
    out += QStringLiteral("</ALARM><WARNING>");
    if (rules.inputsWritten)
        out += QStringLiteral("<EVENT><NAME>WARNING: EVENT</NAME><VALUE>") + maskText(rules.Mask(RuleMode::Warning))
               + QStringLiteral("</VALUE></EVENT>");
    out += writePoints(rules, 'W');
    if (rules.speedMode == RuleMode::Warning)
        out += QStringLiteral("<SPEED><NAME>WARNING: SPEED</NAME><VALUE>") + escaped(rules.speedLimit)
               + QStringLiteral("</VALUE></SPEED>");
    out += QStringLiteral("</WARNING><NONE>");
    out += writePoints(rules, 'N');
    out += QStringLiteral("</NONE><MESSAGING>");
    out += writeMessage(rules.email[0], "E");
    out += writeMessage(rules.email[1], "E");
    out += writeMessage(rules.sms[0], "S");
    out += writeMessage(rules.sms[1], "S");
    out += QStringLiteral("</MESSAGING></CHECK>");
    return out;
}

bool SpeedLimitMissing(const AlarmRules &rules)
{
    return rules.speedMode != RuleMode::None && rules.speedLimit.isEmpty() && !rules.defaults;
}

bool SpeedLimitReadable(const QString &limit)
{
    // Decimal digits, with the '-' of a negative limit read from the server,
    // read as the reader reads them.
    const QString digits = limit.startsWith(QLatin1Char('-')) ? limit.mid(1) : limit;
    if (digits.isEmpty() || FilterDigits(digits, 0).text != digits)
        return false;
    try {
        TextUtil::ToInt(limit);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

bool IsValidEmail(const QString &address)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
    if (!re.match(address).hasMatch())
        return false;
    const QString local = address.section(QLatin1Char('@'), 0, 0);
    return !local.startsWith(QLatin1Char('.')) && !local.endsWith(QLatin1Char('.'))
           && !local.contains(QStringLiteral(".."));
}

namespace {

template <typename Keep>
Filtered filter(const QString &text, int caret, Keep keep)
{
    Filtered out;
    out.caret = caret;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (keep(text[i], out.text.size())) {
            out.text += text[i];
        } else if (i < caret) {
            --out.caret;
        }
    }
    if (out.caret < 0)
        out.caret = 0;
    if (out.caret > out.text.size())
        out.caret = int(out.text.size());
    return out;
}

} // namespace

Filtered FilterDigits(const QString &text, int caret)
{
    return filter(text, caret, [](QChar c, qsizetype) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

Filtered FilterPhone(const QString &text, int caret)
{
    return filter(text, caret, [](QChar c, qsizetype kept) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c == QLatin1Char('+') && kept == 0);
    });
}

} // namespace AlarmRulesDocument

// ---------------------------------------------------------------- points

const PointDesc *DestinationPoints::AtRow(int row) const
{
    if (row < 1 || row > m_points.size())
        return nullptr;
    return &m_points[row - 1];
}

int32_t DestinationPoints::ZoneSize(const QString &distanceKm, int zoneIndex)
{
    const double km = TextUtil::ToFloat(distanceKm);
    const QString key = QStringLiteral("OrvelClient*DestinationForm*");
    if (km < 0)
        throw Exception(Translate(key + QStringLiteral("NegativeZoneSize"),
                                  QStringLiteral("Wielkość strefy nie może być ujemna: %1")).arg(distanceKm));
    // A text in whole metres gives whole metres, also where its product is
    // a hair off (1.005 * 1000 is 1004.9999999999999).
    const double metres = km * 1000.0;
    const double whole = std::round(metres);
    if (!std::isfinite(metres) || whole > 2147483647.0)
        throw Exception(Translate(key + QStringLiteral("ZoneSizeTooLarge"),
                                  QStringLiteral("Wielkość strefy jest za duża: %1")).arg(distanceKm));
    if (std::fabs(metres - whole) > std::max(1e-7, whole * 1e-12))
        throw Exception(Translate(key + QStringLiteral("ZoneSizeInMetres"),
                                  QStringLiteral("Wielkość strefy podaje się z dokładnością do 1 m (0.001 km): %1"))
                            .arg(distanceKm));
    const int32_t d = int32_t(whole);
    if (zoneIndex == 0 && d < 1)
        throw Exception(Translate(key + QStringLiteral("ExitZoneTooSmall"),
                                  QStringLiteral("Strefa wyjazdu musi mieć co najmniej 1 m (0.001 km).")));
    return zoneIndex == 0 ? d : -d;
}

char DestinationPoints::KindLetter(int kindIndex)
{
    switch (kindIndex) {
    case 0: return 'A';
    case 1: return 'W';
    default: return 'N';
    }
}

std::optional<QString> DestinationPoints::build(MapPoint position, const Fields &fields, PointDesc &point) const
{
    try {
        point.D = ZoneSize(fields.distanceKm, fields.zoneIndex);
    } catch (const Exception &e) {
        return e.Message();
    }
    point.x = position.x;
    point.y = position.y;
    point.kind = KindLetter(fields.kindIndex);
    point.name = fields.name;
    return std::nullopt;
}

std::optional<QString> DestinationPoints::Add(MapPoint position, const Fields &fields)
{
    PointDesc point;
    if (auto error = build(position, fields, point))
        return error;
    m_points.append(point);
    return std::nullopt;
}

std::optional<QString> DestinationPoints::Change(int row, MapPoint position, const Fields &fields)
{
    PointDesc point;
    if (auto error = build(position, fields, point))
        return error;
    if (row >= 1 && row <= m_points.size())
        m_points[row - 1] = point;
    return std::nullopt;
}

bool DestinationPoints::Delete(int row)
{
    if (row < 1 || row > m_points.size())
        return false;
    m_points.removeAt(row - 1);
    return true;
}

DestinationPoints::Fields DestinationPoints::FieldsOf(const PointDesc &point)
{
    Fields f;
    f.distanceKm = QString::number(std::abs(double(point.D)) * 0.001, 'g', 15);
    f.zoneIndex = point.D < 1 ? 1 : 0;
    f.kindIndex = point.kind == 'A' ? 0 : point.kind == 'W' ? 1 : 2;
    f.name = point.name;
    return f;
}

QString DestinationPoints::DistanceText(int32_t D)
{
    return QString::number(std::abs(double(D)) * 0.001, 'g', 15) + QStringLiteral(" km.");
}

QString DestinationPoints::KindText(const PointDesc &point)
{
    return QString(QLatin1Char(point.kind));
}
