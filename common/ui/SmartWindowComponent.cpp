/*
 * Reads one control's XML description into the component's members, looking its value up in the
 * caller's values element. The constructor runs Parse, which requires the root tag to equal the
 * kind name, reads NAME and its value, then reads each property that has text. Bad integers throw
 * EConvertError part way through, so members read before the bad property keep their new values.
 * The static helpers trim, read numbers strictly, check XML names and turn item text into lines.
 */
#include "common/ui/SmartWindowComponent.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/XmlDocument.h"

#include <QBuffer>
#include <QDomDocument>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Text of the child element tag when it exists and holds more than blanks
// and control characters.
bool propertyText(const QDomElement &parent, const QString &tag, QString &text)
{
    // Only the first child with that tag counts; later duplicates are ignored.
    const QDomElement e = parent.firstChildElement(tag);
    if (e.isNull())
        return false;
    text = TSmartWindowComponent::TrimControl(e.text());
    return !text.isEmpty();
}

} // namespace

TSmartWindowComponent::TSmartWindowComponent(const QByteArray &controlText, const QDomElement &values,
                                             const QString &kindName)
    : m_text(controlText), m_values(values), m_kind(kindName)
{
    Parse();
}

void TSmartWindowComponent::Parse()
{
    // An empty description leaves every member at its default.
    if (m_text.isEmpty())
        return;
    const QDomDocument doc = XmlDocument::Parse(m_text);
    const QDomElement e = doc.documentElement();
    // A root of another kind is treated like an empty description.
    if (e.tagName() != m_kind)
        return;

    // NAME counts as present whenever its text is not empty before trimming,
    // so a NAME of blanks is looked up under the empty name and fails there.
    const QDomElement nameElement = e.firstChildElement(QStringLiteral("NAME"));
    if (!nameElement.isNull() && !nameElement.text().isEmpty()) {
        name = TrimControl(nameElement.text());
        // LookupValue can throw for a name that is not an XML name or for an unreadable JPEG,
        // which ends Parse here.
        value = LookupValue(name);
    }

    QString t;
    // A missing or blank property keeps the member's default. Out-of-range coordinates are clamped
    // rather than rejected, e.g. LEFT far below -kMaxCoordinate becomes -kMaxCoordinate.
    if (propertyText(e, QStringLiteral("LEFT"), t))
        left = ClampCoordinate(ReadInteger(t));
    if (propertyText(e, QStringLiteral("TOP"), t))
        top = ClampCoordinate(ReadInteger(t));
    if (propertyText(e, QStringLiteral("WIDTH"), t))
        width = ClampSize(ReadInteger(t));
    if (propertyText(e, QStringLiteral("HEIGHT"), t))
        height = ClampSize(ReadInteger(t));
    if (propertyText(e, QStringLiteral("CAPTION"), t))
        caption = t;
    if (propertyText(e, QStringLiteral("ITEMS"), t))
        items = ItemsToLines(t);
    // Only the exact text "true" gives true; "True" or "1" give false.
    if (propertyText(e, QStringLiteral("VISIBLE"), t))
        visible = t == QLatin1String("true");
    if (propertyText(e, QStringLiteral("ENABLED"), t))
        enabled = t == QLatin1String("true");
    if (propertyText(e, QStringLiteral("READONLY"), t))
        readOnly = t == QLatin1String("true");
    // Fractions are truncated toward zero: "2.9" gives 2, "-2.9" gives -2.
    if (propertyText(e, QStringLiteral("INCREMENT"), t))
        increment = ReadTruncatedNumber(t);
    if (propertyText(e, QStringLiteral("MINVALUE"), t))
        minimum = ReadTruncatedNumber(t);
    if (propertyText(e, QStringLiteral("MAXVALUE"), t))
        maximum = ReadTruncatedNumber(t);
    // propertyText only succeeds on non-empty text, so at(0) exists; only the first character is
    // used.
    if (propertyText(e, QStringLiteral("PASSWORD"), t))
        passwordChar = t.at(0);
}

QString TSmartWindowComponent::LookupValue(const QString &lookupName)
{
    if (m_values.isNull())
        return {};
    if (!IsXmlName(lookupName))
        throw Exception(QStringLiteral("'%1' is not a valid XML element name").arg(lookupName));

    // Read only: nothing here creates or changes a node of the caller's element.
    const QDomElement child = m_values.firstChildElement(lookupName);
    if (child.isNull())
        return {};
    const QDomNodeList nodes = child.childNodes();
    // A child holding exactly one text or CDATA node gives that node's value untrimmed. Mixed
    // content such as text plus an element falls through to the JPEG check.
    if (nodes.count() == 1 && (nodes.at(0).isText() || nodes.at(0).isCDATASection()))
        return nodes.at(0).nodeValue();
    if (nodes.isEmpty())
        return {};

    // The JPEG case sets picture as a side effect while the returned value stays empty. Two hex
    // digits make one byte, so half the text length plus one is enough room, and HexToBin's count
    // limits the data.
    const QDomElement jpeg = child.firstChildElement(QStringLiteral("JPEG"));
    if (!jpeg.isNull() && jpeg.hasChildNodes()) {
        const QString hex = jpeg.text();
        std::vector<unsigned char> bytes(hex.size() / 2 + 1);
        const int count = TextUtil::HexToBin(bytes.data(), qsizetype(bytes.size()), hex);
        QByteArray data(reinterpret_cast<const char *>(bytes.data()), count);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        QImage image;
        if (!reader.read(&image))
            throw Exception(QStringLiteral("JPEG error: %1").arg(reader.errorString()));
        picture = image;
    }
    return {};
}

QString TSmartWindowComponent::ItemsToLines(const QString &text)
{
    QString s = TrimControl(text);
    qsizetype i;
    // Each ';' and the character after it become one newline, so "a; b; c" gives "a\nb\nc". The
    // qMin covers a ';' at the very end, which is replaced alone.
    while ((i = s.indexOf(QLatin1Char(';'))) >= 0)
        s.replace(i, qMin<qsizetype>(2, s.size() - i), QStringLiteral("\n"));
    return s;
}

QStringList TSmartWindowComponent::Lines(const QString &listText)
{
    QStringList lines;
    QString current;
    bool open = false;
    // CR, LF and a CRLF pair each end a line. A last line without a terminator is kept only when
    // it is not empty: "a\n\n" gives ["a", ""].
    for (qsizetype i = 0; i < listText.size(); ++i) {
        const QChar c = listText.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < listText.size() && listText.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lines << current;
            current.clear();
            open = false;
        } else {
            current += c;
            open = true;
        }
    }
    if (open)
        lines << current;
    return lines;
}

QString TSmartWindowComponent::TrimControl(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    // Every code up to 32 counts as a blank, so spaces, tabs and line breaks all go; an all-blank
    // text gives an empty string.
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

int TSmartWindowComponent::ReadInteger(const QString &trimmedText)
{
    // Only ASCII digits with at most one leading sign pass: "+", "1.0" and " 1" throw. toInt then
    // also fails on overflow, so "99999999999" throws.
    bool ok = !trimmedText.isEmpty();
    for (qsizetype i = 0; ok && i < trimmedText.size(); ++i) {
        const QChar c = trimmedText.at(i);
        ok = c.isDigit() && c.unicode() < 128;
        // A sign is accepted only at position 0 and only when more characters follow, which must
        // still be digits.
        if (!ok && i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-')) && trimmedText.size() > 1)
            ok = true;
    }
    int result = 0;
    if (ok)
        result = trimmedText.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(trimmedText));
    return result;
}

int TSmartWindowComponent::ClampCoordinate(int value)
{
    return std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
}

int TSmartWindowComponent::ClampSize(int value)
{
    return std::clamp(value, 0, kMaxCoordinate);
}

int TSmartWindowComponent::ReadTruncatedNumber(const QString &trimmedText)
{
    const double d = TextUtil::ToFloat(trimmedText);
    const double t = std::trunc(d);
    // NaN, infinity and results outside the int range throw, e.g. "3e9".
    if (!std::isfinite(t) || t < double(std::numeric_limits<int>::min())
        || t > double(std::numeric_limits<int>::max()))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(trimmedText));
    return int(t);
}

bool TSmartWindowComponent::IsXmlName(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The first character must be a letter, '_' or ':'; later ones may also be digits, marks,
        // '-', '.' or a middle dot. "1a" and "a b" fail.
        const bool start = c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
        const bool inner = start || c.isDigit() || c.isMark() || c == QLatin1Char('-') || c == QLatin1Char('.')
                           || c.unicode() == 0xB7;
        if (!(i == 0 ? start : inner))
            return false;
    }
    return true;
}
