// Language files: entry syntax, comments, "\n", code page 1250, first key
// wins, a bad line stops the load, and defaults whenever a key is missing.
#include "common/Translator.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TranslatorTest : public ::testing::Test
{
protected:
    // Writes the bytes as a language file and returns its path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // EXPECT is used instead of ASSERT because a gtest ASSERT cannot stand in a function that
        // returns a value. If the open fails, the path is still returned, and the later LoadFile
        // fails the test.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile destructor closes the file and flushes the bytes before the caller loads the
        // returned path.
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(TranslatorTest, EntriesOfAWellFormedFile)
{
    // The text goes through code page 1250, so the Polish letters reach the loader in that
    // encoding. In the source, "\\n" is a backslash followed by n, which the loader turns into a
    // line break. "\\\\n" becomes a backslash and a line break, so a backslash does not escape the
    // next one. "end\\n   " gives "end\n", so trailing blanks are trimmed before the break is
    // replaced.
    const QByteArray file = CodePage::toCp1250(
        u"# comment line\r\n"
        u"A:=b\r\n"
        u"   Spaced key  :=   spaced text \t\r\n"
        u"\r\n"
        u"   \t  \r\n"
        u"   # indented comment:=not an entry\r\n"
        u"Split:=x:=y\r\n"
        u":=empty key\r\n"
        u"EmptyText:=\r\n"
        u"Key#Hash:=hash inside the key\r\n"
        u"Lines:=one\\ntwo\r\n"
        u"OnlyBreak:=\\n\r\n"
        u"Backslash:=\\\\n\r\n"
        u"Trailing:=end\\n   \r\n"
        u"OrvelClient*Connection*ServerConnError:=Błąd komunikacji z serwerem!\r\n"
        u"Zażółć:=gęślą jaźń\r\n"
        u"A:=second occurrence\r\n"
        u"LastWithoutNewline:=last");

    struct Case { const char *key; const char16_t *text; };
    // Comment lines, blank lines and the indented "#" line are missing from this list even though
    // that line holds ":=". So "#" is checked after leading blanks are trimmed, and only at the
    // start of the line. The second "A" is missing too, because the first value is kept.
    const Case expected[] = {
        {"A", u"b"},
        {"Spaced key", u"spaced text"},
        {"Split", u"x:=y"},
        {"", u"empty key"},
        {"EmptyText", u""},
        {"Key#Hash", u"hash inside the key"},
        {"Lines", u"one\ntwo"},
        {"OnlyBreak", u"\n"},
        {"Backslash", u"\\\n"},
        {"Trailing", u"end\n"},
        {"OrvelClient*Connection*ServerConnError", u"Błąd komunikacji z serwerem!"},
        {"Zażółć", u"gęślą jaźń"},
        {"LastWithoutNewline", u"last"},
    };

    TTranslator t;
    ASSERT_TRUE(t.LoadFile(write("ok.trs", file)));
    for (const Case &c : expected) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromUtf8(c.key);
        ASSERT_TRUE(t.GetDictionary().contains(key));
        EXPECT_EQ(t.GetDictionary().value(key), QString::fromUtf16(c.text));
    }
    // The size check catches any extra entry, such as a comment read as a key or a duplicate "A".
    EXPECT_EQ(t.GetDictionary().size(), std::size(expected));
}

TEST_F(TranslatorTest, LineWithoutSeparatorStopsTheLoadAndKeepsEarlierEntries)
{
    TTranslator t;
    // LoadFile returns false at the line without ":=". "Before", read earlier, stays in the
    // dictionary, and nothing after the bad line is read.
    EXPECT_FALSE(t.LoadFile(write("bad.trs", "Before:=1\nno separator here\nAfter:=2\n")));
    EXPECT_EQ(t.Translate("Before", "d"), "1");
    EXPECT_EQ(t.Translate("After", "d"), "d");
}

TEST_F(TranslatorTest, OverlongLineIsReadInPieces)
{
    // A line of up to 9998 bytes (line feed included) is one read; longer
    // lines arrive in pieces, and a piece without ":=" is a bad line.
    const QByteArray fits = "Long:=" + QByteArray(9998 - 7, 'x') + "\n";
    // "fits" is 6 + 9991 + 1 = 9998 bytes, one read. tooLong's first line is 10005 bytes. Its
    // first piece is "Long:=" plus 9992 x's. The leftover 6 x's and the line feed hold no ":=", so
    // the load stops there and "After" is never read.
    const QByteArray tooLong = "Long:=" + QByteArray(9998, 'x') + "\nAfter:=2\n";

    TTranslator t1;
    EXPECT_TRUE(t1.LoadFile(write("fits.trs", fits)));
    EXPECT_EQ(t1.Translate("Long", "").size(), 9998 - 7);

    TTranslator t2;
    EXPECT_FALSE(t2.LoadFile(write("long.trs", tooLong)));
    EXPECT_EQ(t2.Translate("Long", "").size(), 9998 - 6);
    EXPECT_EQ(t2.Translate("After", "d"), "d");
}

TEST_F(TranslatorTest, MissingOrEmptyPathLeavesDefaults)
{
    TTranslator t;
    EXPECT_FALSE(t.LoadFile(QString()));
    // An empty path and a missing file both return false and leave the dictionary untouched.
    EXPECT_FALSE(t.LoadFile(m_dir.filePath("missing.trs")));
    EXPECT_TRUE(t.GetDictionary().isEmpty());
    EXPECT_EQ(t.Translate("OrvelClient*X", "Domyślny"), "Domyślny");
}

TEST_F(TranslatorTest, FirstFileWinsForKeysInBoth)
{
    TTranslator t;
    ASSERT_TRUE(t.LoadFile(write("1.trs", "Key:=first\n")));
    // Loads add to one dictionary: the second file adds new keys but cannot replace "Key".
    ASSERT_TRUE(t.LoadFile(write("2.trs", "Key:=second\nOther:=other\n")));
    EXPECT_EQ(t.Translate("Key", ""), "first");
    EXPECT_EQ(t.Translate("Other", ""), "other");
}

TEST_F(TranslatorTest, LookupTrimsTheKeyAndIsCaseSensitive)
{
    TTranslator t;
    ASSERT_TRUE(t.LoadFile(write("k.trs", "Libdlg*ChooseDateForm*Caption:=Choose date\n")));
    struct Case { const char *key; const char *expected; };
    const Case cases[] = {
        {"Libdlg*ChooseDateForm*Caption", "Choose date"},
        {"  Libdlg*ChooseDateForm*Caption\t", "Choose date"},
        {"libdlg*choosedateform*caption", " default "},
        {"", " default "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The default comes back exactly as passed, spaces included: only the looked-up key is
        // trimmed.
        EXPECT_EQ(t.Translate(c.key, " default "), c.expected);
    }
}

TEST_F(TranslatorTest, GlobalInstanceServesTheFreeFunctions)
{
    // The free functions share one process-wide translator. This first check holds only while
    // nothing earlier in the process has loaded this key into it.
    EXPECT_EQ(Translate("Test*Global*Key", "Polski"), "Polski");
    EXPECT_FALSE(LoadLanguageFile(QString()));
    ASSERT_TRUE(LoadLanguageFile(write("g.trs", "Test*Global*Key:=English\n")));
    EXPECT_EQ(Translate("Test*Global*Key", "Polski"), "English");

    // A separate translator is never loaded and answers with defaults.
    TTranslator separate;
    EXPECT_EQ(separate.Translate("Test*Global*Key", "Polski"), "Polski");
}

} // namespace
