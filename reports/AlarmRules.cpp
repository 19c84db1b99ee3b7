#include "reports/AlarmRules.h"

#include "common/Exception.h"
#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "records/ServerXml.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QDomProcessingInstruction>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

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

using Path = Source::Path;

const QString kTexts = QStringLiteral("OrvelClient*DestinationForm*");

// An error inside a CHECK element: ends that CHECK only. where names the
// element ("ALARM/SPEED").
struct CheckError
{
    QString where;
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

const char *sectionName(char kind)
{
    switch (kind) {
    case 'A': return "ALARM";
    case 'W': return "WARNING";
    default: return "NONE";
    }
}

// The mask of an EVENT VALUE text as the reader decodes it: pairs of
// hexadecimal digits, least significant byte first, up to the first pair
// that is none.
uint32_t decodeMask(const QString &text)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    TextUtil::HexToBin(bytes, 4, text);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// How many bytes of a mask text the reader takes: the leading pairs of
// hexadecimal digits, at most four; none of a text of odd length.
int decodedBytes(const QString &text)
{
    if (text.size() % 2 != 0)
        return 0;
    int n = 0;
    while (n < 4 && 2 * n + 1 < text.size() && isHexDigit(text[2 * n]) && isHexDigit(text[2 * n + 1]))
        ++n;
    return n;
}

// The path of a node: its index among its parent's child nodes, and so up
// to the document node.
Path pathOf(const QDomNode &node)
{
    Path path;
    for (QDomNode n = node; !n.parentNode().isNull(); n = n.parentNode()) {
        int index = 0;
        for (QDomNode s = n.previousSibling(); !s.isNull(); s = s.previousSibling())
            ++index;
        path.prepend(index);
    }
    return path;
}

QDomElement elementAt(const QDomDocument &doc, const Path &path)
{
    if (path.isEmpty())
        return QDomElement();
    QDomNode n = doc;
    for (int index : path) {
        n = n.firstChild();
        for (int i = 0; i < index && !n.isNull(); ++i)
            n = n.nextSibling();
        if (n.isNull())
            return QDomElement();
    }
    return n.toElement();
}

// A part of the server's rules that a writing drops: the line the question
// names it by, and where its element stands (placeOf).
struct Lost
{
    QString text;
    QString place;
};

// Where an element stands below CONFIG, each step numbered among its
// parent's elements of its name when there are several
// ("CHECK/ALARM/SPEED[2]"); the step of the ITEMS left out when the
// document has one.
QString placeOf(const QDomElement &element)
{
    QStringList steps;
    for (QDomElement e = element; !e.isNull() && !e.parentNode().isDocument(); e = e.parentNode().toElement()) {
        const QString name = e.tagName();
        int index = 0;
        int count = 0;
        for (QDomElement s = e.parentNode().firstChildElement(name); !s.isNull(); s = s.nextSiblingElement(name)) {
            ++count;
            if (s == e)
                index = count;
        }
        steps.prepend(count > 1 ? QStringLiteral("%1[%2]").arg(name).arg(index) : name);
    }
    if (!steps.isEmpty() && steps.first() == QLatin1String("ITEMS"))
        steps.removeFirst();
    return steps.join(QLatin1Char('/'));
}

// The places (placeOf) of one parent's child elements, its children
// numbered in one pass: asked for every child of a name, in their order.
// Naming each of many siblings by placeOf would count all of them for each.
class ChildPlaces
{
public:
    explicit ChildPlaces(const QDomElement &parent) : m_parent(placeOf(parent)), m_top(parent.parentNode().isDocument())
    {
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ++m_count[e.tagName()];
    }

    QString next(const QDomElement &child)
    {
        const QString name = child.tagName();
        const int count = m_count.value(name);
        const int index = ++m_seen[name];
        const QString step = count > 1 ? QStringLiteral("%1[%2]").arg(name).arg(index) : name;
        if (m_top)
            return step == QLatin1String("ITEMS") ? QString() : step;
        return m_parent.isEmpty() ? step : m_parent + QLatin1Char('/') + step;
    }

private:
    QString m_parent;
    bool m_top;
    QHash<QString, int> m_count;
    QHash<QString, int> m_seen;
};

// The lines of the parts lost, in their order: a part whose line reads like
// another's names its element as well, so that the user can tell which
// goes. Two lines are alike only for one part named twice, which none is.
QStringList toldApart(const QList<Lost> &lost)
{
    QHash<QString, int> lines;
    for (const Lost &l : lost)
        ++lines[l.text];
    QStringList out;
    for (const Lost &l : lost) {
        if (lines.value(l.text) > 1 && !l.place.isEmpty())
            out << Translate(kTexts + QStringLiteral("LostPartAt"), QStringLiteral("%1 (element %2)"))
                       .arg(l.text, l.place);
        else
            out << l.text;
    }
    return out;
}

// The child elements called name (any name: empty).
QList<QDomElement> childElements(const QDomElement &parent, const QString &name)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        out.append(e);
    return out;
}

// Recipients kept inside CHECK: how many messages, and their destinations.
QString innerRecipients(const QDomElement &messaging)
{
    const QList<QDomElement> messages = childElements(messaging, QString());
    QStringList destinations;
    for (const QDomElement &message : messages) {
        const QString destination = message.firstChildElement(QStringLiteral("MSGDEST")).text();
        if (!destination.isEmpty())
            destinations << destination;
    }
    QString line = Translate(kTexts + QStringLiteral("LostInnerRecipients"),
                             QStringLiteral("odbiorcy zapisani wewnątrz elementu CHECK (wiadomości: %1)"))
                       .arg(messages.size());
    if (!destinations.isEmpty())
        line += QStringLiteral(": ") + destinations.join(QStringLiteral(", "));
    return line;
}

QString speedLost(char kind, const QDomElement &speed)
{
    const QString value = speed.firstChildElement(QStringLiteral("VALUE")).text();
    const QString line =
        kind == 'A'
            ? Translate(kTexts + QStringLiteral("LostAlarmSpeed"), QStringLiteral("prędkość alarmowa %1"))
            : Translate(kTexts + QStringLiteral("LostWarningSpeed"), QStringLiteral("prędkość ostrzegawcza %1"));
    return line.arg(value);
}

// An element the question can name only by its place.
Lost elementLost(const QString &place)
{
    return Lost{Translate(kTexts + QStringLiteral("LostElement"), QStringLiteral("element %1")).arg(place), place};
}

// ---- reading

// One reading: the rules, the document they come from and how far the
// recipient slots are filled.
struct Reading
{
    AlarmRules &rules;
    Source &source;
    int sms = 0;
    int email = 0;
    QString stoppedAt;
};

void readSection(Reading &r, char kind, const QDomElement &section)
{
    if (section.isNull())
        return;
    const Path sectionPath = pathOf(section);
    int index = -1;
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling()) {
        ++index;
        const QDomElement child = node.toElement();
        if (child.isNull())
            continue;
        const QString name = child.tagName();
        try {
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
                // Bits 24 to 31 stand for no input row; the writing keeps them.
                const uint32_t mask = decodeMask(text);
                for (int i = 0; i < AlarmRules::InputCount; ++i)
                    if (mask & (1u << i))
                        r.rules.inputs[size_t(i)] = modeOf(kind);
            } else if (name == QLatin1String("SPEED")) {
                QString text;
                try {
                    text = childText(child, "VALUE");
                } catch (const Exception &) {
                    throw CheckError{};
                }
                r.rules.speedLimit = QString::number(checkInt(text));
                r.rules.speedMode = kind == 'A' ? RuleMode::Alarm : RuleMode::Warning;
                r.source.speed = sectionPath + Path{index};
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
                p.source = int(r.source.points.size());
                r.source.points.append(sectionPath + Path{index});
                r.rules.points.append(p);
            }
        } catch (const CheckError &) {
            throw CheckError{QLatin1String(sectionName(kind)) + QLatin1Char('/') + name};
        }
    }
}

// False when an error ended the reading of the CHECK.
bool readCheck(Reading &r, const QDomElement &check)
{
    r.rules.inputs.fill(RuleMode::None);
    ++r.source.checkReadings;
    r.source.check = check.isNull() ? Path() : pathOf(check);
    if (check.isNull())
        return true;
    r.source.checks.append(r.source.check);
    try {
        readSection(r, 'A', check.firstChildElement(QStringLiteral("ALARM")));
        readSection(r, 'W', check.firstChildElement(QStringLiteral("WARNING")));
        readSection(r, 'N', check.firstChildElement(QStringLiteral("NONE")));
    } catch (const CheckError &e) {
        // What was read before the bad element stays.
        if (r.stoppedAt.isEmpty())
            r.stoppedAt = QStringLiteral("CHECK/") + e.where;
        return false;
    }
    return true;
}

void readMessaging(Reading &r, const QDomElement &messaging)
{
    if (messaging.isNull())
        return;
    ++r.source.messagingReadings;
    const Path messagingPath = pathOf(messaging);
    r.source.messaging = messagingPath;
    int index = -1;
    for (QDomNode node = messaging.firstChild(); !node.isNull(); node = node.nextSibling()) {
        ++index;
        const QDomElement msg = node.toElement();
        if (msg.isNull())
            continue;
        QString action;
        QString destination;
        QString type;
        try {
            action = childText(msg, "ONACTION");
            destination = childText(msg, "MSGDEST");
            type = childText(msg, "MSGTYPE");
        } catch (const Exception &) {
            if (r.stoppedAt.isEmpty())
                r.stoppedAt = QStringLiteral("MESSAGING/") + msg.tagName();
            throw;
        }
        // Each slot shows one message, the first two of each type: a slot
        // filled again by a later message would show (and write back) that
        // message's number with the flags of both.
        Recipient *recipient = nullptr;
        Path *slot = nullptr;
        if (type == QLatin1String("S") && r.sms < 2) {
            recipient = &r.rules.sms[size_t(r.sms)];
            slot = &r.source.sms[size_t(r.sms++)];
        } else if (type == QLatin1String("E") && r.email < 2) {
            recipient = &r.rules.email[size_t(r.email)];
            slot = &r.source.email[size_t(r.email++)];
        }
        if (!recipient)
            continue;
        // Loaded as the server keeps it: the editor's typing filters would
        // cut characters off a valid address.
        recipient->destination = destination;
        recipient->alarm = action.contains(QLatin1Char('A'));
        recipient->warning = action.contains(QLatin1Char('W'));
        *slot = messagingPath + Path{index};
    }
}

void setAlarmDefaults(AlarmRules &rules)
{
    for (int i = 0; i < AlarmRules::InputCount; ++i)
        if (rules.available[size_t(i)] && PrvOrvelProperties::IsAlarmInputMask(1u << i))
            rules.inputs[size_t(i)] = RuleMode::Alarm;
}

// ---- writing

QString maskText(uint32_t mask)
{
    const unsigned char bytes[4] = {uchar(mask), uchar(mask >> 8), uchar(mask >> 16), uchar(mask >> 24)};
    return TextUtil::BinToHex(bytes, 4);
}

// A text from the editor as the rules carry it: what XML can hold, without
// the carriage returns of line ends (as XMLParcer::EscapeText writes it).
QString editorText(const QString &text)
{
    return XMLParcer::XmlCharsOnly(text).remove(QLatin1Char('\r'));
}

// Texts and attribute values as they were read: '<' and '&' as character
// references (as XMLParcer::EscapeText writes them), the '>' of "]]>", and
// a carriage return the document held as a reference, so that it reads
// back the same; an attribute value also its quote and the blanks the
// parser would otherwise make spaces of.
QString escapedText(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'<')
            out += QLatin1String("&#60;");
        else if (c == u'&')
            out += QLatin1String("&#38;");
        else if (c == u'>' && out.endsWith(QLatin1String("]]")))
            out += QLatin1String("&#62;");
        else if (c == u'\r')
            out += QLatin1String("&#13;");
        else if (attribute && c == u'"')
            out += QLatin1String("&#34;");
        else if (attribute && c == u'\n')
            out += QLatin1String("&#10;");
        else if (attribute && c == u'\t')
            out += QLatin1String("&#9;");
        else
            out += c;
    }
    return out;
}

// An element on one line, every element with an opening and a closing tag
// as the editor writes them ("<NONE></NONE>").
void serialise(const QDomNode &node, QString &out)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement e = node.toElement();
        out += QLatin1Char('<') + e.tagName();
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            out += QLatin1Char(' ') + a.name() + QStringLiteral("=\"") + escapedText(a.value(), true)
                   + QLatin1Char('"');
        }
        out += QLatin1Char('>');
        for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
            serialise(child, out);
        out += QStringLiteral("</") + e.tagName() + QLatin1Char('>');
        break;
    }
    case QDomNode::TextNode:
    case QDomNode::CDATASectionNode:
        out += escapedText(node.nodeValue(), false);
        break;
    case QDomNode::CommentNode:
        out += QStringLiteral("<!--") + node.nodeValue() + QStringLiteral("-->");
        break;
    case QDomNode::EntityReferenceNode:
        // What the document's own entity stood for.
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            serialise(child, out);
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        out += QStringLiteral("<?") + pi.target() + QLatin1Char(' ') + pi.data() + QStringLiteral("?>");
        break;
    }
    default:
        break;
    }
}

void setLeafText(QDomElement e, const QString &text)
{
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    if (!text.isEmpty())
        e.appendChild(e.ownerDocument().createTextNode(text));
}

QDomElement textElement(QDomDocument &doc, const QString &name, const QString &text)
{
    QDomElement e = doc.createElement(name);
    setLeafText(e, text);
    return e;
}

// The first child element called name; a new one (first or last child)
// when there is none.
QDomElement childOrNew(QDomElement parent, const QString &name, bool first)
{
    QDomElement child = parent.firstChildElement(name);
    if (!child.isNull())
        return child;
    child = parent.ownerDocument().createElement(name);
    if (first)
        parent.insertBefore(child, QDomNode());
    else
        parent.appendChild(child);
    return child;
}

QString actionText(const Recipient &r)
{
    return (r.alarm ? QStringLiteral("A") : QString()) + (r.warning ? QStringLiteral("W") : QString());
}

// The action letters of a recipient written over those read: its flags
// first, then the letters the editor does not know, as they came.
QString actionText(const Recipient &r, QString read)
{
    read.remove(QLatin1Char('A'));
    read.remove(QLatin1Char('W'));
    return actionText(r) + read;
}

// A recipient the editor writes: a destination and a flag.
bool written(const Recipient &r)
{
    return !r.destination.isEmpty() && (r.alarm || r.warning);
}

} // namespace

namespace {

// The rules as they are written: a speed limit without a speed mode is not
// (the box keeps what was typed when the mode is switched off again).
AlarmRules asWritten(const AlarmRules &rules)
{
    AlarmRules out = rules;
    if (out.speedMode == RuleMode::None)
        out.speedLimit.clear();
    return out;
}

} // namespace

bool Changed(const AlarmRules &rules, const Source &source)
{
    return !(asWritten(rules) == asWritten(source.loaded));
}

namespace {

// The rules written into a copy of the source's document (see the top of
// AlarmRules.h), and what of that document the writing drops.
class Writer
{
public:
    Writer(const AlarmRules &rules, const Source &source)
        : m_rules(rules), m_loaded(source.loaded), m_inputsRead(source.inputsRead), m_changed(Changed(rules, source))
    {
        const bool kept = source.Kept();
        if (kept) {
            m_doc = source.doc.cloneNode(true).toDocument();
            // Every element the source names, found before a change moves it.
            m_check = elementAt(m_doc, source.check);
            m_messaging = elementAt(m_doc, source.messaging);
            m_speed = elementAt(m_doc, source.speed);
            for (const Path &p : source.points)
                m_points.append(elementAt(m_doc, p));
            for (size_t i = 0; i < 2; ++i) {
                m_email[i] = elementAt(m_doc, source.email[i]);
                m_sms[i] = elementAt(m_doc, source.sms[i]);
            }
        } else if (!source.doc.isNull()) {
            m_lost << Lost{Translate(kTexts + QStringLiteral("LostSeveralParts"),
                                     QStringLiteral("reguły i odbiorcy z %1 elementów ITEMS dokumentu na serwerze: "
                                                    "zapisane zostanie tylko to, co pokazuje okno"))
                               .arg(std::max(source.checkReadings, source.messagingReadings)),
                           QString()};
        }
        // No CHECK read: the rules shown are the editor's own, written whole.
        m_whole = m_check.isNull();
        if (m_whole) {
            m_check = m_doc.createElement(QStringLiteral("CHECK"));
            for (char kind : {'A', 'W', 'N'})
                m_check.appendChild(m_doc.createElement(QLatin1String(sectionName(kind))));
        }
    }

    QString Write()
    {
        writeInputs();
        writeSpeed();
        writePoints();
        writeRecipients();
        QString out;
        serialise(m_check, out);
        return out;
    }

    QStringList Losses() const { return toldApart(m_lost); }

private:
    QDomElement section(char kind, bool create)
    {
        const QString name = QLatin1String(sectionName(kind));
        QDomElement s = m_check.firstChildElement(name);
        if (!s.isNull() || !create)
            return s;
        s = m_doc.createElement(name);
        // In the order ALARM, WARNING, NONE among the sections there are.
        const QString order[3] = {QStringLiteral("ALARM"), QStringLiteral("WARNING"), QStringLiteral("NONE")};
        const int at = kind == 'A' ? 0 : kind == 'W' ? 1 : 2;
        for (int later = at + 1; later < 3; ++later) {
            const QDomElement next = m_check.firstChildElement(order[later]);
            if (!next.isNull())
                return m_check.insertBefore(s, next).toElement();
        }
        for (int earlier = at - 1; earlier >= 0; --earlier) {
            const QDomElement previous = m_check.firstChildElement(order[earlier]);
            if (!previous.isNull())
                return m_check.insertAfter(s, previous).toElement();
        }
        return m_check.appendChild(s).toElement();
    }

    void writeInputs()
    {
        if (!m_rules.inputsWritten)
            return; // the company's rows: the masks go back as read
        if (m_whole) {
            for (char kind : {'A', 'W'})
                section(kind, true).insertBefore(newEvent(kind, m_rules.Mask(modeOf(kind))), QDomNode());
            return;
        }
        // Rows that are the unit's defaults, not the masks read, are all
        // written with any change (read back, they must stay the defaults);
        // otherwise only those changed.
        if (!m_inputsRead && !m_changed)
            return;
        uint32_t changed = 0;
        for (int i = 0; i < AlarmRules::InputCount; ++i)
            if (!m_inputsRead || m_rules.inputs[size_t(i)] != m_loaded.inputs[size_t(i)])
                changed |= 1u << i;
        if (!changed)
            return;
        for (char kind : {'A', 'W', 'N'}) {
            // A changed row's bit: set in the first mask of its new section
            // the reader takes whole, cleared in every other mask; all other
            // bits, and what of a text the reader does not take, stay.
            const uint32_t wanted = kind == 'N' ? 0 : m_rules.Mask(modeOf(kind)) & changed;
            bool placed = false;
            for (const QDomElement &event : childElements(section(kind, false), QStringLiteral("EVENT"))) {
                QDomElement value = event.firstChildElement(QStringLiteral("VALUE"));
                if (value.isNull() || !value.firstChildElement().isNull())
                    continue; // no mask the reader takes
                const QString text = value.text();
                const int bytes = decodedBytes(text);
                // Whole: the text is all mask, or its first four bytes are.
                const bool whole = bytes == 4 || 2 * bytes == text.size();
                const uint32_t mask = decodeMask(text);
                const uint32_t now = (mask & ~changed) | (whole && !placed ? wanted : 0);
                placed = placed || whole;
                if (now != mask)
                    setLeafText(value, rewrittenMask(now, text, bytes));
            }
            if (!placed && kind != 'N' && (wanted || !m_inputsRead))
                section(kind, true).insertBefore(newEvent(kind, wanted), QDomNode());
        }
    }

    // A mask written over the text it was read from: the bytes the reader
    // took, the rest of the text as it came. A text the reader took whole
    // but short ("01") is written in full.
    static QString rewrittenMask(uint32_t mask, const QString &text, int bytes)
    {
        if (2 * bytes == text.size())
            return maskText(mask);
        return maskText(mask).left(2 * bytes) + text.mid(2 * bytes);
    }

    QDomElement newEvent(char kind, uint32_t mask)
    {
        QDomElement event = m_doc.createElement(QStringLiteral("EVENT"));
        event.appendChild(textElement(m_doc, QStringLiteral("NAME"), QLatin1String(sectionName(kind))
                                                                       + QStringLiteral(": EVENT")));
        event.appendChild(textElement(m_doc, QStringLiteral("VALUE"), maskText(mask)));
        return event;
    }

    void writeSpeed()
    {
        // A limit without a mode is not written: switched off both times,
        // the speed is as read whatever the box holds.
        const bool limitChanged = m_rules.speedLimit != m_loaded.speedLimit;
        if (!m_whole && m_rules.speedMode == m_loaded.speedMode
            && (!limitChanged || m_rules.speedMode == RuleMode::None))
            return;
        // A new limit of the mode shown goes where the shown one came from;
        // the other SPEED elements stay.
        if (!m_speed.isNull() && m_rules.speedMode != RuleMode::None) {
            const bool inAlarm = m_speed.parentNode().nodeName() == QLatin1String("ALARM");
            if ((m_rules.speedMode == RuleMode::Alarm) == inAlarm) {
                if (limitChanged)
                    setLeafText(childOrNew(m_speed, QStringLiteral("VALUE"), false), editorText(m_rules.speedLimit));
                return;
            }
        }
        // Another mode: the editor's one speed replaces every SPEED; the
        // one shown moves to its new section with what it holds.
        for (char kind : {'A', 'W', 'N'}) {
            // Named where they stand before any of them is taken out.
            const QDomElement parent = section(kind, false);
            const QList<QDomElement> speeds = childElements(parent, QStringLiteral("SPEED"));
            ChildPlaces places(parent);
            for (const QDomElement &speed : speeds) {
                const QString place = places.next(speed);
                if (speed != m_speed)
                    m_lost << Lost{speedLost(kind, speed), place};
            }
            for (QDomElement speed : speeds)
                speed.parentNode().removeChild(speed);
        }
        if (m_rules.speedMode == RuleMode::None)
            return;
        const char kind = m_rules.speedMode == RuleMode::Alarm ? 'A' : 'W';
        const QString name = QLatin1String(sectionName(kind)) + QStringLiteral(": SPEED");
        QDomElement speed = m_speed;
        if (speed.isNull()) {
            speed = m_doc.createElement(QStringLiteral("SPEED"));
            speed.appendChild(textElement(m_doc, QStringLiteral("NAME"), name));
            speed.appendChild(textElement(m_doc, QStringLiteral("VALUE"), editorText(m_rules.speedLimit)));
        } else {
            // The name the editor gives its speed follows the section.
            QDomElement label = speed.firstChildElement(QStringLiteral("NAME"));
            for (char was : {'A', 'W', 'N'})
                if (!label.isNull() && label.firstChildElement().isNull()
                    && label.text() == QLatin1String(sectionName(was)) + QStringLiteral(": SPEED"))
                    setLeafText(label, name);
            if (limitChanged)
                setLeafText(childOrNew(speed, QStringLiteral("VALUE"), false), editorText(m_rules.speedLimit));
        }
        // Before the points in ALARM, after them in WARNING.
        QDomElement s = section(kind, true);
        const QDomElement point = s.firstChildElement(QStringLiteral("POINT"));
        if (kind == 'A' && !point.isNull())
            s.insertBefore(speed, point);
        else
            s.appendChild(speed);
    }

    // A point goes after the last point of its section; in WARNING without
    // points before the speed.
    void placePoint(QDomElement point, char kind)
    {
        QDomElement s = section(kind, true);
        QDomElement last;
        for (QDomElement p = s.firstChildElement(QStringLiteral("POINT")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("POINT")))
            last = p;
        const QDomElement speed = s.firstChildElement(QStringLiteral("SPEED"));
        if (!last.isNull())
            s.insertAfter(point, last);
        else if (kind == 'W' && !speed.isNull())
            s.insertBefore(point, speed);
        else
            s.appendChild(point);
    }

    static QString pointName(const PointDesc &p)
    {
        if (!p.name.isEmpty())
            return editorText(p.name);
        return p.D < 1 ? QStringLiteral("WARNING: ZONE_IN") : QStringLiteral("WARNING: ZONE_OUT");
    }

    void writePoints()
    {
        QHash<int, const PointDesc *> read;
        for (const PointDesc &p : m_loaded.points)
            if (p.source >= 0)
                read.insert(p.source, &p);
        QSet<int> shown;
        for (const PointDesc &p : m_rules.points)
            shown.insert(p.source);
        // Points deleted in the editor.
        for (int i = 0; i < m_points.size(); ++i)
            if (!shown.contains(i) && !m_points[i].isNull())
                m_points[i].parentNode().removeChild(m_points[i]);
        QSet<int> done;
        for (const PointDesc &p : m_rules.points) {
            const bool known = p.source >= 0 && p.source < m_points.size() && !m_points[p.source].isNull()
                               && read.contains(p.source) && !done.contains(p.source);
            if (!known) {
                QDomElement point = m_doc.createElement(QStringLiteral("POINT"));
                point.appendChild(textElement(m_doc, QStringLiteral("NAME"), pointName(p)));
                point.appendChild(textElement(m_doc, QStringLiteral("X"), QString::number(p.x)));
                point.appendChild(textElement(m_doc, QStringLiteral("Y"), QString::number(p.y)));
                point.appendChild(textElement(m_doc, QStringLiteral("D"), QString::number(p.D)));
                placePoint(point, p.kind);
                continue;
            }
            done.insert(p.source);
            const PointDesc &was = *read.value(p.source);
            QDomElement point = m_points[p.source];
            if (p == was)
                continue;
            // Only the fields changed: the rest of the element (and anything
            // in it the editor does not know) stays.
            if (p.kind != was.kind)
                placePoint(point.parentNode().removeChild(point).toElement(), p.kind);
            if (p.x != was.x)
                setLeafText(point.firstChildElement(QStringLiteral("X")), QString::number(p.x));
            if (p.y != was.y)
                setLeafText(point.firstChildElement(QStringLiteral("Y")), QString::number(p.y));
            if (p.D != was.D)
                setLeafText(point.firstChildElement(QStringLiteral("D")), QString::number(p.D));
            if (p.name != was.name)
                setLeafText(childOrNew(point, QStringLiteral("NAME"), true), pointName(p));
        }
    }

    void writeRecipients()
    {
        const struct
        {
            const Recipient &now;
            const Recipient &was;
            QDomElement message;
            const char *type;
        } recipients[] = {
            {m_rules.email[0], m_loaded.email[0], m_email[0], "E"},
            {m_rules.email[1], m_loaded.email[1], m_email[1], "E"},
            {m_rules.sms[0], m_loaded.sms[0], m_sms[0], "S"},
            {m_rules.sms[1], m_loaded.sms[1], m_sms[1], "S"},
        };
        QDomElement messaging = m_messaging;
        for (const auto &slot : recipients) {
            QDomElement message = slot.message;
            if (message.isNull()) {
                if (!written(slot.now))
                    continue;
                if (messaging.isNull())
                    messaging = m_doc.createElement(QStringLiteral("MESSAGING"));
                message = m_doc.createElement(QStringLiteral("MSG"));
                message.appendChild(textElement(m_doc, QStringLiteral("MSGDEST"), editorText(slot.now.destination)));
                message.appendChild(textElement(m_doc, QStringLiteral("MSGTYPE"), QLatin1String(slot.type)));
                message.appendChild(textElement(m_doc, QStringLiteral("ONACTION"), actionText(slot.now)));
                messaging.appendChild(message);
                continue;
            }
            if (slot.now == slot.was)
                continue;
            // A recipient the user emptied, or took its last flag from, is
            // taken off, as the editor writes only those with a destination
            // and a flag. One that had neither as read keeps its message
            // for the part the user changed.
            const bool flagged = slot.now.alarm || slot.now.warning;
            if ((slot.now.destination.isEmpty() && !slot.was.destination.isEmpty())
                || (!flagged && (slot.was.alarm || slot.was.warning))) {
                message.parentNode().removeChild(message);
                continue;
            }
            if (slot.now.destination != slot.was.destination)
                setLeafText(childOrNew(message, QStringLiteral("MSGDEST"), true), editorText(slot.now.destination));
            if (slot.now.alarm != slot.was.alarm || slot.now.warning != slot.was.warning) {
                QDomElement action = childOrNew(message, QStringLiteral("ONACTION"), false);
                setLeafText(action, actionText(slot.now, action.text()));
            }
        }
        // Recipients kept inside CHECK are none the editor read: the server
        // takes a MESSAGING there for the recipients, so written back they
        // would notify numbers that got nothing so far.
        const QList<QDomElement> inner = childElements(m_check, QStringLiteral("MESSAGING"));
        ChildPlaces places(m_check);
        for (const QDomElement &messaging : inner)
            m_lost << Lost{innerRecipients(messaging), places.next(messaging)};
        for (const QDomElement &messaging : inner)
            m_check.removeChild(messaging);
        if (messaging.isNull()) {
            if (!m_whole)
                return; // none read, none written
            messaging = m_doc.createElement(QStringLiteral("MESSAGING"));
        }
        // The recipients go last into CHECK.
        m_check.appendChild(messaging);
    }

    const AlarmRules &m_rules;
    const AlarmRules &m_loaded;
    QDomDocument m_doc;
    QDomElement m_check;
    QDomElement m_messaging;
    QDomElement m_speed;
    QList<QDomElement> m_points;
    std::array<QDomElement, 2> m_email;
    std::array<QDomElement, 2> m_sms;
    bool m_inputsRead = true;
    bool m_changed = false;
    bool m_whole = true;
    QList<Lost> m_lost;
};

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
    rules.defaults = false;

    if (answer.isEmpty()) {
        result.source.loaded = rules;
        return result;
    }

    Reading reading{rules, result.source, 0, 0, QString()};
    QDomElement lastCheck;
    bool checkLooked = false;
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        const QDomElement root = doc.documentElement();
        if (root.tagName() != QLatin1String("CONFIG"))
            throw Exception(QStringLiteral("CONFIG expected"));
        result.outcome = ReadOutcome::Read;
        result.source.doc = doc;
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
                } catch (const Exception &) {
                    reading.stoppedAt = QStringLiteral("ITEMS/OBJID");
                    throw;
                }
                if (id != objectId)
                    continue;
                if (!readCheck(reading, lastCheck))
                    result.whole = false;
            } else if (!companyid.isNull()) {
                if (!readCheck(reading, items.firstChildElement(QStringLiteral("CHECK"))))
                    result.whole = false;
            }
            readMessaging(reading, messaging);
        }
    } catch (const Exception &) {
        if (result.outcome != ReadOutcome::Read)
            result.outcome = ReadOutcome::Unreadable;
        result.whole = false;
    }
    result.stoppedAt = reading.stoppedAt;
    result.checkSeen = checkLooked && !lastCheck.isNull();
    if (variant && !result.checkSeen) {
        setAlarmDefaults(rules);
        result.source.inputsRead = false;
    }
    result.source.loaded = rules;
    return result;
}

QString Write(const AlarmRules &rules, const Source &source)
{
    if (rules.defaults)
        return QStringLiteral("<CHECK></CHECK>");
    return Writer(rules, source).Write();
}

QString Write(const AlarmRules &rules)
{
    return Write(rules, Source{});
}

namespace {

QString inputNumbers(uint32_t mask)
{
    QStringList numbers;
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i))
            numbers << QString::number(i);
    return numbers.join(QStringLiteral(", "));
}

// A rule of a section, standing at place, as the question names it; none
// for a mask that names no input and holds nothing else.
std::optional<Lost> ruleLost(char kind, const QDomElement &rule, const QString &place)
{
    const QString name = rule.tagName();
    if (name == QLatin1String("EVENT")) {
        const QDomElement value = rule.firstChildElement(QStringLiteral("VALUE"));
        if (value.isNull() || !value.firstChildElement().isNull())
            return elementLost(place);
        const QString text = value.text();
        const uint32_t mask = decodeMask(text);
        if (mask == 0) {
            if (2 * decodedBytes(text) == text.size())
                return std::nullopt;
            return elementLost(place);
        }
        const QString inputs = inputNumbers(mask);
        const QString line =
            kind == 'A'   ? Translate(kTexts + QStringLiteral("LostAlarmInputs"),
                                      QStringLiteral("alarm na wejściach %1"))
            : kind == 'W' ? Translate(kTexts + QStringLiteral("LostWarningInputs"),
                                      QStringLiteral("ostrzeżenie na wejściach %1"))
                          : Translate(kTexts + QStringLiteral("LostNoAlarmInputs"),
                                      QStringLiteral("bez alarmu na wejściach %1"));
        return Lost{line.arg(inputs), place};
    }
    if (name == QLatin1String("SPEED"))
        return Lost{speedLost(kind, rule), place};
    if (name == QLatin1String("POINT")) {
        const QString pointName = rule.firstChildElement(QStringLiteral("NAME")).text();
        const QString line =
            pointName.isEmpty()
                ? Translate(kTexts + QStringLiteral("LostUnnamedPoint"), QStringLiteral("punkt docelowy bez nazwy"))
                : Translate(kTexts + QStringLiteral("LostPoint"), QStringLiteral("punkt docelowy „%1”"))
                      .arg(pointName);
        return Lost{line, place};
    }
    return elementLost(place);
}

// What the empty rules ("Domyślne") take off the server: every part of
// every CHECK read. Recipients beside CHECK stay where they are.
QList<Lost> defaultsLosses(const Source &source)
{
    QList<Lost> lost;
    if (source.doc.isNull())
        return lost;
    for (const Path &path : source.checks) {
        const QDomElement check = elementAt(source.doc, path);
        ChildPlaces parts(check);
        for (QDomElement part = check.firstChildElement(); !part.isNull(); part = part.nextSiblingElement()) {
            const QString place = parts.next(part);
            const QString name = part.tagName();
            const char kind = name == QLatin1String("ALARM")     ? 'A'
                              : name == QLatin1String("WARNING") ? 'W'
                              : name == QLatin1String("NONE")    ? 'N'
                                                                 : '\0';
            if (kind) {
                ChildPlaces rules(part);
                for (QDomElement rule = part.firstChildElement(); !rule.isNull(); rule = rule.nextSiblingElement())
                    if (const std::optional<Lost> l = ruleLost(kind, rule, rules.next(rule)))
                        lost << *l;
            } else if (name == QLatin1String("MESSAGING")) {
                lost << Lost{innerRecipients(part), place};
            } else {
                lost << elementLost(place);
            }
        }
    }
    return lost;
}

} // namespace

QStringList Losses(const AlarmRules &rules, const Source &source)
{
    if (rules.defaults)
        return toldApart(defaultsLosses(source));
    if (!Changed(rules, source))
        return QStringList();
    Writer writer(rules, source);
    writer.Write();
    return writer.Losses();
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
    // The point stays the one it was read as: what of it the user did not
    // change goes back as read.
    if (row >= 1 && row <= m_points.size()) {
        point.source = m_points[row - 1].source;
        m_points[row - 1] = point;
    }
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
