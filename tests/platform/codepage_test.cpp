// Windows-1250 and ISO 8859-2 conversions: the Polish letters both ways, the
// round trip of every byte, and '?' for what a code page cannot hold.
#include "platform/CodePage.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

struct PolishLetter
{
    char16_t unicode;
    unsigned char cp1250;
    unsigned char latin2;
};

// The 18 Polish letters; 8 of them sit at different bytes in the two pages.
const PolishLetter kPolish[] = {
    {u'Ą', 0xA5, 0xA1}, {u'ą', 0xB9, 0xB1}, {u'Ć', 0xC6, 0xC6}, {u'ć', 0xE6, 0xE6},
    {u'Ę', 0xCA, 0xCA}, {u'ę', 0xEA, 0xEA}, {u'Ł', 0xA3, 0xA3}, {u'ł', 0xB3, 0xB3},
    {u'Ń', 0xD1, 0xD1}, {u'ń', 0xF1, 0xF1}, {u'Ó', 0xD3, 0xD3}, {u'ó', 0xF3, 0xF3},
    {u'Ś', 0x8C, 0xA6}, {u'ś', 0x9C, 0xB6}, {u'Ź', 0x8F, 0xAC}, {u'ź', 0x9F, 0xBC},
    {u'Ż', 0xAF, 0xAF}, {u'ż', 0xBF, 0xBF},
};

TEST(CodePage, PolishLettersBothWaysInBothPages)
{
    for (const PolishLetter &l : kPolish) {
        SCOPED_TRACE(QString(QChar(l.unicode)).toStdString());
        const QString s(QChar(l.unicode));
        const char cp = static_cast<char>(l.cp1250);
        const char l2 = static_cast<char>(l.latin2);
        EXPECT_EQ(CodePage::fromCp1250(QByteArrayView(&cp, 1)), s);
        EXPECT_EQ(CodePage::toCp1250(s), QByteArray(1, cp));
        EXPECT_EQ(CodePage::fromLatin2(QByteArrayView(&l2, 1)), s);
        EXPECT_EQ(CodePage::toLatin2(s), QByteArray(1, l2));
    }
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(CodePage::toCp1250(CodePage::fromCp1250(all)), all);
    EXPECT_EQ(CodePage::toLatin2(CodePage::fromLatin2(all)), all);
    // Each page maps its 256 bytes to 256 different characters.
    for (const QString &decoded : {CodePage::fromCp1250(all), CodePage::fromLatin2(all)}) {
        ASSERT_EQ(decoded.size(), 256);
        QSet<QChar> distinct(decoded.begin(), decoded.end());
        EXPECT_EQ(distinct.size(), 256);
    }
}

TEST(CodePage, SignsOutsideTheLettersMapToTheirOwnBytes)
{
    // The euro sign and the typographic quotes exist only in Windows-1250;
    // ISO 8859-2 has C1 controls at 0x80..0x9F.
    EXPECT_EQ(CodePage::fromCp1250("\x80\x84\x94"), QString::fromUtf16(u"€„”"));
    EXPECT_EQ(CodePage::toCp1250(u"€„”"), QByteArray("\x80\x84\x94"));
    EXPECT_EQ(CodePage::toLatin2(u"€"), QByteArray("?"));
    EXPECT_EQ(CodePage::fromLatin2("\x80"), QString(QChar(0x80)));
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    // unheld: what Windows-1250 wrote as '?', each character once; a '?'
    // of the text itself is no loss.
    struct Case { const char16_t *text; const char *cp1250; const char *latin2; const char16_t *unheld; };
    const Case cases[] = {
        {u"żółw", "\xBF\xF3\xB3w", "\xBF\xF3\xB3w", u""},
        {u"日本", "??", "??", u"日本"},
        {u"a😀b😀", "a?b?", "a?b?", u"😀"}, // one character outside the basic plane
        {u"ñ?ñ", "???", "???", u"ñ"},
        {u"ab😀cd\u00A0\u2003", "ab?cd\xA0?", "ab?cd\xA0?", u"😀\u2003"}, // U+00A0 is 0xA0 in both
        {u"", "", "", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(CodePage::toCp1250(QStringView(c.text)), QByteArray(c.cp1250));
        EXPECT_EQ(CodePage::toLatin2(QStringView(c.text)), QByteArray(c.latin2));
        EXPECT_EQ(CodePage::Cp1250Unheld(QStringView(c.text)).join(QString()), QString::fromUtf16(c.unheld));
    }
}

} // namespace
