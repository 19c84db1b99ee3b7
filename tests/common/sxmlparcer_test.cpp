// The tag-and-text tokenizer and its escaping writer: token sequences for
// well-formed and broken inputs, the three size limits, file input, and the
// escape/tokenize round trip.
#include "common/SXMLParcer.h"

#include <QFile>
#include <QTemporaryDir>

#include <QList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One delivered token in comparable form; equality covers all three fields so a wrong kind, name
// or text each shows, and the stream operator lets gtest print both vectors when they differ.
struct Token
{
    // Holds the parser's TokenKind, StartTag or EndTag (S and E in the tables).
    int kind;
    QByteArray name;
    QByteArray text;
    friend bool operator==(const Token &a, const Token &b)
    {
        return a.kind == b.kind && a.name == b.name && a.text == b.text;
    }
    friend std::ostream &operator<<(std::ostream &os, const Token &t)
    {
        return os << "{" << t.kind << ", \"" << t.name.toStdString() << "\", \"" << t.text.toStdString() << "\"}";
    }
};

// What one tokenize pass produced: the tokens read before the stop, plus the error text if an
// exception caused the stop.
struct TokenRun
{
    std::vector<Token> tokens; // the end-of-input token is not listed
    QString error;             // message of the exception that ended it, if any
};

// Steps until the end of the input or an exception; a bounded number of
// steps catches an endless loop.
TokenRun tokenize(SXMLParcer &p)
{
    TokenRun run;
    try {
        // The inputs here yield far fewer than 1000 tokens, so hitting the bound means NextTag
        // never reported the end.
        for (int step = 0; step < 1000; ++step) {
            const int result = p.NextTag();
            // NextTag's return code is fixed per kind: 2 for a start tag, 3 for an end tag and 1
            // at the end of input, as the other tests check by number.
            EXPECT_EQ(result, p.TokenKind == SXMLParcer::EndOfInput ? 1 : p.TokenKind + 1);
            if (p.TokenKind == SXMLParcer::EndOfInput)
                return run;
            // Name and text are kept as raw bytes so 8-bit content, as in the file test, is
            // compared exactly rather than through a UTF-8 decode.
            run.tokens.push_back({p.TokenKind, p.TagNameBytes(), p.TagTextBytes()});
            // The decoded fields reuse their buffers from step to step.
            EXPECT_EQ(p.TagName, QString::fromUtf8(p.TagNameBytes()));
            EXPECT_EQ(p.TagText, QString::fromUtf8(p.TagTextBytes()));
        }
        ADD_FAILURE() << "no end of input";
    } catch (const XMLParcerError &e) {
        run.error = e.Message();
    }
    return run;
}

// A fresh parser for each input, so no position or buffer from an earlier case carries over.
TokenRun tokenize(const QByteArray &input)
{
    SXMLParcer p;
    p.SetText(input);
    return tokenize(p);
}

constexpr int S = SXMLParcer::StartTag;
constexpr int E = SXMLParcer::EndTag;

// A token's text is whatever follows its tag up to the next '<'. So in "junk<A>1</A>tail" the
// leading junk is dropped and "tail" belongs to the end tag. Numeric references keep the low byte
// of their value: 321 is 0x141 and gives 'A'. Zero, empty and named references add nothing. In the
// comment case the comment ends at the first '>', which makes " <B>" a real tag with " -->" as its
// text.
TEST(SXMLParcer, TokenSequences)
{
    struct Case
    {
        const char *legend;
        QByteArray input;
        std::vector<Token> tokens;
    };
    const Case cases[] = {
        {"declaration then element", R"(<?xml version="1.0" encoding="UTF-8"?><OBJ>5</OBJ>)",
         {{S, "OBJ", "5"}, {E, "OBJ", ""}}},
        {"names are upper-cased, attributes stay in the name", R"(<obj id="7"><Row>x</Row></obj>)",
         {{S, R"(OBJ ID="7")", ""}, {S, "ROW", "x"}, {E, "ROW", ""}, {E, "OBJ", ""}}},
        {"empty-element tag keeps its slash", "<a><br/></a>", {{S, "A", ""}, {S, "BR/", ""}, {E, "A", ""}}},
        {"text runs to the next tag, blanks included", "<A> 1 2\n</A>", {{S, "A", " 1 2\n"}, {E, "A", ""}}},
        {"references, decimal and hexadecimal", "<A>a&#38;b&#60;c&amp;d&#x41;e&#0;f&#321;g&lt;h&#X142;&#x;i</A>",
         {{S, "A", "a&b<cdAefAghBi"}, {E, "A", ""}}},
        {"reference with digits then letters", "<A>&#65z;</A>", {{S, "A", "A"}, {E, "A", ""}}},
        {"text before the first tag is skipped", "junk<A>1</A>tail", {{S, "A", "1"}, {E, "A", "tail"}}},
        {"comment holding '>' ends there", "<!-- a > <B> --><A/>", {{S, "B", " -->"}, {S, "A/", ""}}},
        {"doctype and processing instruction", "<!DOCTYPE x><?pi?><A></A>", {{S, "A", ""}, {E, "A", ""}}},
        {"input ends inside a declaration", "<A>1</A><?xml version", {{S, "A", "1"}, {E, "A", ""}}},
        {"input ends inside a tag name", "<A>1</AB", {{S, "A", "1"}, {E, "AB", ""}}},
        {"input ends after '<'", "<", {{S, "", ""}}},
        {"input ends inside a named reference", "<A>x&amp", {{S, "A", "x"}}},
        {"input ends inside a numeric reference", "<A>x&#65", {{S, "A", "xA"}}},
        {"a bare '&' ends its text at the next tag, not past it", "<A>x & y</A><B>2 &#65</B><C>3</C>",
         {{S, "A", "x "}, {E, "A", ""}, {S, "B", "2 "}, {E, "B", ""}, {S, "C", "3"}, {E, "C", ""}}},
        {"UTF-8 bytes pass through", "<N>Zażółć</N>", {{S, "N", "Zażółć"}, {E, "N", ""}}},
        {"empty input", "", {}},
    };
    // Every input in this table must parse without an exception.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const TokenRun run = tokenize(c.input);
        EXPECT_EQ(run.error, QString());
        EXPECT_EQ(run.tokens, c.tokens);
    }
}

// Limits: 256 bytes for a name, 10000 produced bytes for a text, and 20 digits in a numeric
// reference. The text limit counts output, not input. "&#0;&amp;" adds nothing, so 10000 bytes
// followed by them still pass. 9999 bytes plus "&#65;" make exactly 10000. A text overflow throws
// while the start tag that owns the text is still being read, so no tokens precede it.
TEST(SXMLParcer, SizeLimits)
{
    const QByteArray name256(256, 'N'), name257(257, 'N');
    const QByteArray text10000(10000, 't'), text10001(10001, 't');
    const QByteArray digits20 = "00000000000000000065", digits21 = "000000000000000000065";
    struct Case
    {
        const char *legend;
        QByteArray input;
        QString error;       // empty: no exception
        size_t tokensBefore; // tokens delivered before the end or the error
    };
    const Case cases[] = {
        {"name of 256", "<" + name256 + ">x</" + name256 + ">", {}, 2},
        {"name of 257", "<A></A><" + name257 + ">x", "XMLParcer error i_tag<MAX_TAG_SIZE", 2},
        {"text of 10000", "<A>" + text10000 + "</A>", {}, 2},
        {"text of 10001", "<A>" + text10001 + "</A>", "XMLParcer error (i_text<MAX_TAG_TEXT)", 0},
        {"text of 10000 ending in a reference", "<A>" + text10000.left(9999) + "&#65;</A>", {}, 2},
        {"reference pushing text to 10001", "<A>" + text10000 + "&#65;</A>", "XMLParcer error (i_text<MAX_TAG_TEXT)", 0},
        {"vanishing reference at the limit", "<A>" + text10000 + "&#0;&amp;</A>", {}, 2},
        {"reference of 21 characters", "<A>&#" + digits20 + ";</A>", {}, 2},
        {"reference of 22 characters", "<A>&#" + digits21 + ";</A>", "XMLParcer error i>20", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const TokenRun run = tokenize(c.input);
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(run.tokens.size(), c.tokensBefore);
    }
    // With both limits reached at once and the input ending in text, the single start tag still
    // carries the full name and text.
    SXMLParcer p;
    p.SetText("<" + name256 + ">" + text10000);
    EXPECT_EQ(p.NextTag(), 2);
    EXPECT_EQ(p.TagName, QString::fromLatin1(name256));
    EXPECT_EQ(p.TagText, QString::fromLatin1(text10000));
}

TEST(SXMLParcer, DecodedFieldsAndInputForms)
{
    SXMLParcer p;
    // A QString input is read as UTF-8. SetText returns '<' for these inputs and 0 for the empty
    // one below. Names come back upper-cased, and the text has its reference decoded.
    EXPECT_EQ(p.SetText(QString::fromUtf8("<name>Gęś &#38; syn</name>")), '<');
    EXPECT_EQ(p.NextTag(), 2);
    EXPECT_EQ(p.TagName, "NAME");
    EXPECT_EQ(p.TagText, QString::fromUtf8("Gęś & syn"));

    // A new input restarts from its beginning.
    EXPECT_EQ(p.SetText(MapText("<RECID>12</RECID>")), '<');
    EXPECT_EQ(p.NextTag(), 2);
    EXPECT_EQ(p.TagName, "RECID");
    EXPECT_EQ(p.TagText, "12");
    // The end tag's code is 3. After it come end-of-input reports, which repeat.
    EXPECT_EQ(p.NextTag(), 3);
    EXPECT_EQ(p.NextTag(), 1);
    EXPECT_EQ(p.NextTag(), 1); // stays at the end
    EXPECT_EQ(p.TokenKind, SXMLParcer::EndOfInput);

    // A reference above 127 adds one byte, which is not UTF-8 on its own.
    p.SetText(QByteArray("<A>&#233;</A>"));
    EXPECT_EQ(p.NextTag(), 2);
    EXPECT_EQ(p.TagTextBytes(), "\xE9");
    // The lone byte 0xE9 is not valid UTF-8, so the decoded field holds the replacement character.
    EXPECT_EQ(p.TagText, QString(QChar::ReplacementCharacter));

    // An empty input returns 0 from SetText and reads as an immediate end.
    EXPECT_EQ(p.SetText(QByteArray()), 0);
    EXPECT_EQ(p.NextTag(), 1);

    // Plain and non-ASCII fields in turn; the input is read where it lies,
    // shared with the caller, not copied.
    const QByteArray mixed = QString::fromUtf8("<A>Łódź</A><B>plain</B><C>ż</C>").toUtf8();
    p.SetText(mixed);
    const QString expected[] = {QString::fromUtf8("Łódź"), QStringLiteral("plain"), QString::fromUtf8("ż")};
    for (const QString &text : expected) {
        // The first NextTag reads a start tag with its text; the second skips over its end tag.
        p.NextTag();
        EXPECT_EQ(p.TagText, text);
        p.NextTag();
    }
    // Still shared means the parser holds a reference to the same data instead of its own copy.
    EXPECT_FALSE(mixed.isDetached());
}

// A reader that installs a reference decoder gets the code point itself
// (beyond U+10FFFF held at 0x110000); one that ends inside a tag learns it.
TEST(SXMLParcer, ReferenceDecoderAndTagsCutShort)
{
    SXMLParcer p;
    QList<char32_t> seen;
    // The decoder's returned bytes replace the reference. In this input "&#0;" and the digitless
    // "&#xzz;" never reach it, and both values past U+10FFFF arrive as 1114112, which is 0x110000.
    p.SetReferenceDecoder([&](char32_t c) {
        seen.append(c);
        return QByteArray("[") + QByteArray::number(uint(c)) + "]";
    });
    p.SetText(QByteArray("<A>x&#8211;&#233;&#0;&#99999999999;&#x41;&#60;&#x20ac;&#xFFFFFFFFFF;&#xzz;</A>"));
    EXPECT_EQ(p.NextTag(), 2);
    EXPECT_TRUE(p.LastTagComplete());
    EXPECT_EQ(p.TagTextBytes(), "x[8211][233][1114112][65][60][8364][1114112]");
    EXPECT_EQ(seen, (QList<char32_t>{8211, 233, 0x110000, 65, 60, 8364, 0x110000}));

    // Ends in "<B" with no '>': the parser still delivers B as a start tag, but LastTagComplete
    // reports it as cut short.
    p.SetText(QByteArray("<A>1</A><B"));
    EXPECT_EQ(p.NextTag(), 2);
    EXPECT_TRUE(p.LastTagComplete());
    EXPECT_EQ(p.NextTag(), 3);
    EXPECT_TRUE(p.LastTagComplete());
    EXPECT_EQ(p.NextTag(), 2);
    EXPECT_EQ(p.TagName, "B");
    EXPECT_FALSE(p.LastTagComplete());
    EXPECT_EQ(p.NextTag(), 1);
}

// The XML declaration is skipped. The CR-LF after each tag becomes that token's text, and the code
// page 1250 bytes come through unchanged.
TEST(SXMLParcer, ReadsFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pins.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An 8-bit (code page 1250) name: the caller decodes the raw bytes.
        f.write("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<PINS>\r\n<PIN>\xA3\xF3\x64\xBC</PIN>\r\n</PINS>\r\n");
    }
    SXMLParcer p;
    // OpenFile returns '<' here, the same value SetText gives for input opening with a tag.
    EXPECT_EQ(p.OpenFile(path), '<');
    const TokenRun run = tokenize(p);
    EXPECT_EQ(run.error, QString());
    const std::vector<Token> expected = {
        {S, "PINS", "\r\n"}, {S, "PIN", "\xA3\xF3\x64\xBC"}, {E, "PIN", "\r\n"}, {E, "PINS", "\r\n"}};
    EXPECT_EQ(run.tokens, expected);

    SXMLParcer missing;
    // A missing file returns 0 and then reads as empty input.
    EXPECT_EQ(missing.OpenFile(dir.filePath("missing.xml")), 0);
    EXPECT_EQ(missing.NextTag(), 1);
    EXPECT_EQ(missing.TokenKind, SXMLParcer::EndOfInput);
}

// EscapeChars writes into the caller's buffer, NUL-terminates it and returns the same pointer. The
// buffer is prefilled with 'X' so that a missing terminator would show. '<' and '&' become
// five-character references and every CR is dropped. '>' is escaped only when "]]" precedes it,
// even if a dropped CR stood between. So in "]]]>]>" only the first '>' changes.
TEST(XMLParcerEscape, EscapesLessThanAmpersandAndCdataEndDropsCarriageReturns)
{
    struct Case { const char *text, *escaped; };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"<&>", "&#60;&#38;>"},
        {"\"q\" 'a' \xC5\xBC", "\"q\" 'a' \xC5\xBC"},
        {"&#60;", "&#38;#60;"},
        // "]]>" may not stand in a text: its '>' is escaped, also where a
        // dropped character stood between.
        {"Strefa ]]> A", "Strefa ]]&#62; A"},
        {"]]\r>", "]]&#62;"},
        {"]]]>]>", "]]]&#62;]>"},
        {"] ]>", "] ]>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Five output bytes per input character at most ("&#60;"), plus the terminator.
        std::vector<char> buffer(5 * std::strlen(c.text) + 1, 'X');
        EXPECT_EQ(XMLParcer::EscapeChars(buffer.data(), c.text), buffer.data());
        EXPECT_STREQ(buffer.data(), c.escaped);
        EXPECT_EQ(XMLParcer::EscapeText(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped));
    }
    // Worst case fills the whole buffer the caller must provide.
    std::vector<char> buffer(5 * 3 + 1);
    // Three characters times five plus one is 16, so the buffer is filled exactly.
    EXPECT_STREQ(XMLParcer::EscapeChars(buffer.data(), "<<&"), "&#60;&#60;&#38;");

    // No size bound on the text form.
    const QString big(20000, u'&');
    // 20000 ampersands times five characters each is 100000.
    EXPECT_EQ(XMLParcer::EscapeText(big).size(), 100000);
}

// The plain '>' in "c > d" stays unescaped and tokenizes back as text. The "&&" returns via
// "&#38;&#38;", and only the dropped CR differs from the original.
TEST(XMLParcerEscape, EscapedTextTokenizesBackToTheOriginal)
{
    const QString original = QString::fromUtf8("a < b && c > d; \"ł\"\r\nnext");
    SXMLParcer p;
    p.SetText("<DATA>" + XMLParcer::EscapeText(original) + "</DATA>");
    ASSERT_EQ(p.NextTag(), 2);
    EXPECT_EQ(p.TagText, QString(original).remove(u'\r'));
}

} // namespace
