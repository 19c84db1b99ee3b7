#pragma once
// Small, fast reader for the flat XML the program and the server write
// (telemetry records, the push-pin file, stored lists). It steps from tag to
// tag and hands the caller the upper-cased tag name and the text following
// the tag, with no tree and no attribute handling:
//
//     SXMLParcer p;
//     p.SetText(answer);
//     for (p.NextTag(); p.TokenKind != SXMLParcer::EndOfInput; p.NextTag())
//         if (p.TokenKind == SXMLParcer::StartTag && p.TagName == "RECID") ...
//
// It works on 8-bit bytes. TagName and TagText are decoded from UTF-8 after
// each step (what the server sends); callers whose input holds other 8-bit
// texts read TagTextBytes() and decode it themselves.
//
// Rules: declarations, processing instructions and comments ("<?", "<!") are
// skipped up to their first '>'. Everything between '<' and '>' is the name,
// attributes included. Text runs to the next '<'; "&#NNN;" (decimal) or
// "&#xHHH;" (hexadecimal) adds the byte NNN mod 256 (a reader that installs
// SetReferenceDecoder turns the code point NNN into its own bytes instead),
// any other reference from '&' to ';' vanishes. A reference ends before a
// '<' that comes before its ';' (a bare '&' in a text): it yields nothing
// and the text ends at that tag. Names over
// 256 bytes, texts over 10000 bytes and numeric references over 21
// characters throw XMLParcerError; the reader is then mid-input and is not
// used further.
//
// Each instance is used by one thread at a time.

#include "common/Exception.h"
#include "libwin/MapDefs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <functional>

class XMLParcerError : public Exception
{
public:
    using Exception::Exception;
};

class SXMLParcer
{
public:
    enum Kind { StartTag = 1, EndTag = 2, EndOfInput = 3 };
    static constexpr int MaxTagSize = 256;
    static constexpr int MaxTagText = 10000;

    SXMLParcer();
    ~SXMLParcer();
    SXMLParcer(const SXMLParcer &) = delete;
    SXMLParcer &operator=(const SXMLParcer &) = delete;

    // Reads from the file from now on; a file that cannot be opened reads as
    // an empty input. Returns the first character (0 for an empty input).
    char OpenFile(const QString &path);
    // Reads from a copy of the text from now on, from its start. Returns the
    // first character (0 for an empty input). The QString form reads the
    // text's UTF-8 bytes.
    char SetText(const MapText &text);
    char SetText(const QByteArray &text);
    char SetText(const QString &text);

    // Advances to the next start or end tag and sets TagName, TagText and
    // TokenKind. Returns TokenKind + 1 (2 start, 3 end, 1 end of input).
    // Throws XMLParcerError for the limits above.
    int NextTag();

    // How a numeric reference is written into the text from now on: the
    // bytes the decoder gives for its code point (values beyond U+10FFFF
    // arrive as 0x110000). None (the default): the byte NNN mod 256. A
    // reference to 0 adds nothing either way.
    void SetReferenceDecoder(std::function<QByteArray(char32_t codePoint)> decoder)
    {
        m_referenceDecoder = std::move(decoder);
    }

    // False when the input ended inside the last tag, before its '>' (a file
    // cut short); the tag was still delivered with the name read so far.
    bool LastTagComplete() const { return m_tagComplete; }
    // False when the input ended in the text after the last tag, with no
    // '<' after it: the text of an element whose end tag never came, when
    // that tag was a start tag.
    bool LastTextComplete() const { return m_textComplete; }

    // Raw bytes of the last tag name and text (before UTF-8 decoding).
    QByteArray TagNameBytes() const { return QByteArray(m_name, m_nameLength); }
    QByteArray TagTextBytes() const { return QByteArray(m_text, m_textLength); }

    QString TagName;      // upper-cased (a to z only), at most 256 bytes
    QString TagText;      // at most 10000 bytes, references decoded
    int TokenKind = EndOfInput;

private:
    char ReadChar();
    int ReadTag();
    void ReadReference();
    void AppendText(char c);
    void Decode(QString &field, const char *bytes, int length);

    QByteArray m_input;
    qsizetype m_position = 0;
    bool m_ended = true;   // no more characters: the lookahead is past the end
    char m_current = 0;    // one-character lookahead

    char m_name[MaxTagSize + 1];
    int m_nameLength = 0;
    char m_text[MaxTagText + 1];
    int m_textLength = 0;
    bool m_tagComplete = true;
    bool m_textComplete = true;
    std::function<QByteArray(char32_t)> m_referenceDecoder;

    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// The matching escaping writer for element texts: '<' becomes "&#60;", '&'
// becomes "&#38;", the '>' of "]]>" becomes "&#62;" (the one sequence XML
// forbids in a text), carriage returns are dropped, every other byte is
// copied.
namespace XMLParcer {

// Writes the escaped copy of the zero-terminated text into buffer, which must
// hold 5 * strlen(text) + 1 bytes, and returns buffer.
char *EscapeChars(char *buffer, const char *text);
// The same for a text, of any length. A character that no XML document can
// hold (see IsXmlChar) is dropped too, so that the element it goes into is
// always well-formed; the boxes the texts come from keep such characters
// out in the first place (TypedText).
QString EscapeText(const QString &text);

// Whether an XML 1.0 document can hold the character, in any form: tab,
// line feed, carriage return, and everything from the blank on except the
// surrogates, U+FFFE and U+FFFF.
bool IsXmlChar(char32_t c);
// The text without the characters no XML document can hold (an unpaired
// surrogate included).
QString XmlCharsOnly(const QString &text);

// What a box lets a user enter into a text that goes into a document: no
// control character other than tab and the line ends, and nothing else a
// document cannot hold (an unpaired surrogate included).
struct KeptText
{
    QString text;
    int caret = 0;       // moved back over what was removed before it
    qsizetype removed = 0;
    QList<qsizetype> removedAt; // where in the given text, ascending
};
KeptText KeepTypedText(const QString &text, int caret = 0);

} // namespace XMLParcer
