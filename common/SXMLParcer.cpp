#include "common/SXMLParcer.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// Numeric references: '#' and at most 20 further characters up to the ';'.
constexpr int kMaxReference = 21;

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of a digit in base 10 or 16, -1 for any other character.
int DigitValue(char c, unsigned base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

SXMLParcer::SXMLParcer()
{
    m_name[0] = 0;
    m_text[0] = 0;
}

SXMLParcer::~SXMLParcer() = default;

char SXMLParcer::OpenFile(const QString &path)
{
    QFile file(path);
    m_input = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_position = 0;
    return ReadChar();
}

char SXMLParcer::SetText(const MapText &text)
{
    return SetText(QByteArray(text.c_str()));
}

char SXMLParcer::SetText(const QByteArray &text)
{
    m_input = text;
    m_position = 0;
    return ReadChar();
}

char SXMLParcer::SetText(const QString &text)
{
    return SetText(text.toUtf8());
}

char SXMLParcer::ReadChar()
{
    if (m_position < m_input.size()) {
        // Read through the const form: the buffer is shared with the caller's
        // and must not be copied.
        m_current = m_input.constData()[m_position++];
        m_ended = false;
    } else {
        m_current = 0;
        m_ended = true;
    }
    return m_current;
}

int SXMLParcer::NextTag()
{
    while (!m_ended) {
        if (m_current != '<') {
            ReadChar();
            continue;
        }
        const int kind = ReadTag();
        if (kind == 0) { // declaration or comment: go on after its '>'
            ReadChar();
            continue;
        }
        TokenKind = kind;
        return kind + 1;
    }
    TokenKind = EndOfInput;
    return 1;
}

// Reads the tag at the lookahead '<' and the text after it. Returns 0 for a
// declaration or comment (the lookahead is then its closing '>' or the end),
// else StartTag or EndTag.
int SXMLParcer::ReadTag()
{
    if (m_current != '<')
        throw XMLParcerError(QStringLiteral("XMLParcer error last_ch!='<'"));
    ReadChar();
    if (m_current == '?' || m_current == '!') {
        while (!m_ended && m_current != '>')
            ReadChar();
        return 0;
    }
    int kind = StartTag;
    if (m_current == '/') {
        kind = EndTag;
        ReadChar();
    }

    m_nameLength = 0;
    while (!m_ended && m_current != '>') {
        if (m_nameLength >= MaxTagSize)
            throw XMLParcerError(QStringLiteral("XMLParcer error i_tag<MAX_TAG_SIZE"));
        m_name[m_nameLength++] = upper(m_current);
        ReadChar();
    }
    m_name[m_nameLength] = 0;
    m_tagComplete = !m_ended;

    m_textLength = 0;
    ReadChar();
    while (!m_ended && m_current != '<') {
        if (m_current == '&') {
            ReadReference();
            if (m_current == '<')
                continue; // a bare '&': the text ends at the next tag
        } else {
            AppendText(m_current);
        }
        ReadChar();
    }
    m_text[m_textLength] = 0;
    m_textComplete = !m_ended;

    Decode(TagName, m_name, m_nameLength);
    Decode(TagText, m_text, m_textLength);
    return kind;
}

// Decodes into the field's own buffer, which keeps its capacity from step to
// step, so that walking a document does not allocate once the fields have
// grown (unless the caller keeps copies of them).
void SXMLParcer::Decode(QString &field, const char *bytes, int length)
{
    field.resize(length); // UTF-8 never decodes to more UTF-16 units than bytes
    QChar *begin = field.data();
    // Plain ASCII, the usual tag and value, is its own UTF-16.
    int ascii = 0;
    while (ascii < length && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
        begin[ascii] = QLatin1Char(bytes[ascii]);
        ++ascii;
    }
    if (ascii == length)
        return;
    m_decoder.resetState();
    QChar *end = m_decoder.appendToBuffer(begin, QByteArrayView(bytes, length));
    field.truncate(end - begin);
}

// The lookahead is '&'. Leaves the lookahead on the closing ';' (or at the
// end). No reference holds a '<': a bare '&' (a text written unescaped, as
// "A & B") ends at the next tag instead of taking it with it, and yields
// nothing; the lookahead is then that '<'.
void SXMLParcer::ReadReference()
{
    ReadChar();
    if (m_current != '#') {
        // Named references vanish, up to and including their ';'.
        while (!m_ended && m_current != ';' && m_current != '<')
            ReadChar();
        return;
    }
    int count = 1; // the '#'
    unsigned value = 0;     // the byte: NNN mod 256
    char32_t codePoint = 0; // NNN, held at 0x110000 beyond the last code point
    bool digits = true;
    unsigned base = 10;
    ReadChar();
    // "&#x20AC;" is the hexadecimal form of "&#8364;".
    if (!m_ended && (m_current == 'x' || m_current == 'X')) {
        base = 16;
        ++count;
        ReadChar();
    }
    while (!m_ended && m_current != ';' && m_current != '<') {
        if (count >= kMaxReference)
            throw XMLParcerError(QStringLiteral("XMLParcer error i>20"));
        ++count;
        // Digits up to the first other character count.
        const int digit = DigitValue(m_current, base);
        if (digits && digit >= 0) {
            value = (value * base + unsigned(digit)) & 0xFFu;
            codePoint = std::min<char32_t>(codePoint * base + char32_t(digit), 0x110000);
        } else {
            digits = false;
        }
        ReadChar();
    }
    if (m_current == '<')
        return;
    if (m_referenceDecoder) {
        if (codePoint != 0)
            for (const char c : m_referenceDecoder(codePoint))
                AppendText(c);
        return;
    }
    if (value != 0)
        AppendText(static_cast<char>(value));
}

void SXMLParcer::AppendText(char c)
{
    if (m_textLength >= MaxTagText)
        throw XMLParcerError(QStringLiteral("XMLParcer error (i_text<MAX_TAG_TEXT)"));
    m_text[m_textLength++] = c;
}

namespace XMLParcer {

char *EscapeChars(char *buffer, const char *text)
{
    char *out = buffer;
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '<':
            std::memcpy(out, "&#60;", 5);
            out += 5;
            break;
        case '&':
            std::memcpy(out, "&#38;", 5);
            out += 5;
            break;
        case '>':
            // Looked for in what is written: a dropped character between
            // "]]" and '>' must not join them.
            if (out - buffer >= 2 && out[-1] == ']' && out[-2] == ']') {
                std::memcpy(out, "&#62;", 5);
                out += 5;
            } else {
                *out++ = *p;
            }
            break;
        case '\r':
            break;
        default:
            *out++ = *p;
        }
    }
    *out = 0;
    return buffer;
}

namespace {

// The text less each UTF-16 unit that refused names, and less every
// unpaired surrogate; a surrogate pair stays whole. removed is told the
// index of each unit left out.
template <typename Refused, typename Removed>
QString keepUnits(const QString &text, Refused refused, Removed removed)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate() || refused(c)) {
            removed(i);
        } else {
            out += c;
        }
    }
    return out;
}

bool notXml(QChar c)
{
    return !IsXmlChar(c.unicode());
}

} // namespace

QString EscapeText(const QString &text)
{
    const QString kept = XmlCharsOnly(text);
    QString out;
    out.reserve(kept.size());
    for (const QChar c : kept) {
        if (c == u'<')
            out += QLatin1String("&#60;");
        else if (c == u'&')
            out += QLatin1String("&#38;");
        else if (c == u'>' && out.endsWith(QLatin1String("]]")))
            out += QLatin1String("&#62;");
        else if (c != u'\r')
            out += c;
    }
    return out;
}

bool IsXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c < 0xD800)
        return true;
    if (c < 0xE000)
        return false;
    if (c < 0xFFFE)
        return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

QString XmlCharsOnly(const QString &text)
{
    return keepUnits(text, notXml, [](qsizetype) {});
}

KeptText KeepTypedText(const QString &text, int caret)
{
    KeptText out;
    out.caret = caret;
    const auto refused = [](QChar c) {
        const char32_t u = c.unicode();
        const bool lineOrTab = u == 0x09 || u == 0x0A || u == 0x0D;
        return (c.category() == QChar::Other_Control && !lineOrTab) || notXml(c);
    };
    out.text = keepUnits(text, refused, [&](qsizetype i) {
        out.removedAt.append(i);
        if (i < caret)
            --out.caret;
    });
    out.removed = out.removedAt.size();
    out.caret = std::clamp(out.caret, 0, int(out.text.size()));
    return out;
}

} // namespace XMLParcer
