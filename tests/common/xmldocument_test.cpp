// Reading a whole XML text into a document, keeping the texts of elements
// that hold nothing but blanks: every character the class library counts as
// a blank, as the escaping writer writes it, alone, in runs, mixed with the
// ASCII blanks and as references; and what else the document holds read as
// the plain parser reads it.
#include "common/SXMLParcer.h"
#include "common/XmlDocument.h"

#include <QChar>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Every blank an XML document can hold.
QList<char32_t> everyBlank()
{
    QList<char32_t> out;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (QChar::isSpace(c) && XMLParcer::IsXmlChar(c))
            out.append(c);
    return out;
}

QString hexOf(const QString &text)
{
    QString out;
    for (const char32_t c : text.toUcs4())
        out += QStringLiteral("U+%1 ").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return out.trimmed();
}

} // namespace

TEST(XmlDocumentBlankTexts, EveryBlankAsTheWriterWritesItReadsBack)
{
    const QList<char32_t> blanks = everyBlank();
    // The class library's set: the ASCII ones, U+0085, U+00A0, U+1680,
    // U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
    ASSERT_EQ(blanks.size(), 4 + 1 + 1 + 1 + 11 + 2 + 1 + 1 + 1);
    const auto s = [](char32_t c, int n = 1) { return QString::fromUcs4(&c, 1).repeated(n); };
    QList<QString> texts;
    for (const char32_t c : blanks) {
        texts << s(c) << s(c, 3) << QStringLiteral(" ") + s(c) + QStringLiteral("\t ") << s(c) + QStringLiteral("\n");
    }
    texts << s(0x00A0) + s(0x3000) + s(0x2028) + s(0x2009);
    int lost = 0;
    for (const QString &text : texts) {
        SCOPED_TRACE(hexOf(text).toStdString());
        // What the writer makes of it (a carriage return is left out).
        const QString written = XMLParcer::EscapeText(text);
        const QString expected = QString(text).remove(QLatin1Char('\r'));
        const QByteArray doc = (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><ITEM><NAME>") + written +
                                QStringLiteral("</NAME><EMPTY></EMPTY><OTHER>x</OTHER></ITEM></ROOT>"))
                                   .toUtf8();
        const QDomDocument d = XmlDocument::ParseKeepingBlankTexts(doc);
        const QDomElement item = d.documentElement().firstChildElement(QStringLiteral("ITEM"));
        const QString read = item.firstChildElement(QStringLiteral("NAME")).text();
        lost += read != expected;
        EXPECT_EQ(hexOf(read), hexOf(expected));
        EXPECT_EQ(item.firstChildElement(QStringLiteral("EMPTY")).text(), QString());
        EXPECT_EQ(item.firstChildElement(QStringLiteral("OTHER")).text(), QStringLiteral("x"));
    }
    EXPECT_EQ(lost, 0) << "of " << texts.size() << " texts of blanks";
}

// Blanks written as references, blanks between elements, and texts that are
// more than blanks: as the plain parser reads them.
TEST(XmlDocumentBlankTexts, ReferencesAndOtherTexts)
{
    const struct
    {
        const char *legend;
        const char *xml;
        const char *name; // NAME's text, UTF-8
    } rows[] = {
        {"a no-break space as a reference", "<R><NAME>&#160;</NAME></R>", "\xc2\xa0"},
        {"an ideographic space as a hexadecimal reference", "<R><NAME>&#x3000;</NAME></R>", "\xe3\x80\x80"},
        {"a reference among blanks", "<R><NAME>\xc2\xa0&#x2003; </NAME></R>", "\xc2\xa0\xe2\x80\x83 "},
        {"a name with blanks around it", "<R><NAME>\xc2\xa0 a \xe3\x80\x80</NAME></R>", "\xc2\xa0 a \xe3\x80\x80"},
        {"blanks between elements are no text", "<R>\xc2\xa0\n <NAME>a</NAME>\xe2\x80\xa8</R>", "a"},
        {"an empty element", "<R><NAME/></R>", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.legend);
        const QDomDocument d = XmlDocument::ParseKeepingBlankTexts(QByteArray(r.xml));
        const QDomElement root = d.documentElement();
        EXPECT_EQ(hexOf(root.firstChildElement(QStringLiteral("NAME")).text()), hexOf(QString::fromUtf8(r.name)));
        // Between the elements: nothing but elements.
        for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling())
            EXPECT_TRUE(n.isElement());
    }
}
