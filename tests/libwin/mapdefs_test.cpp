// Base types of the map library: owned texts, the byte file, the bit set,
// the assertion handler, the case-insensitive helpers and the segment distance.
#include "libwin/MapDefs.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each case builds a MapText from at most n characters of the source. The text ends at the first
// NUL or after n characters, whichever comes first, and a zero or negative n gives an empty text.
// For example, "he\0llo" with n=6 stops at the embedded NUL and gives "he", length 2.
TEST(MapText, BoundedConstructorStopsAtCountOrNul)
{
    struct Case { const char *source; int n; const char *expected; };
    // The fixed array below holds no NUL, so a constructor that read past
    // n characters would be caught by the sanitizers and by the content check.
    static const char noNul[4] = {'a', 'b', 'c', 'd'};
    const Case cases[] = {
        {"hello", 0, ""},
        {"hello", -3, ""},
        {"hello", 3, "hel"},
        {"hello", 50, "hello"},
        {"he\0llo", 6, "he"},
        {noNul, 4, "abcd"},
        {noNul, 2, "ab"},
    };
    for (const Case &c : cases) {
        MapText t(c.source, c.n);
        EXPECT_STREQ(t.c_str(), c.expected) << "n=" << c.n;
        // Length must agree with strlen of the expected text. A stored length that counted past
        // the embedded NUL would give 6 instead of 2 for the "he\0llo" case and fail here.
        EXPECT_EQ(t.Length(), int(std::strlen(c.expected)));
    }
}

// A text is assigned and appended to itself, first through a reference and then through its own
// c_str() pointer. Each time the source must be read before the buffer is rewritten or regrown.
TEST(MapText, SelfAssignmentAndSelfAppend)
{
    MapText t("abc");
    const MapText &alias = t;
    t = alias;
    EXPECT_STREQ(t.c_str(), "abc");
    t += alias;
    EXPECT_STREQ(t.c_str(), "abcabc");
    // c_str() points into t's own buffer, which this append grows from 6 to 12 characters. All six
    // original characters must still be copied.
    t += t.c_str();
    EXPECT_STREQ(t.c_str(), "abcabcabcabc");
}

// Texts short enough to sit inside the object and longer ones on the heap
// copy, move and grow the same way, also across that border.
TEST(MapText, CopyMoveAndAppendAcrossTheInlineBorder)
{
    // Every step below runs for each of the lengths 0, 7, 15, 16 and 40. SCOPED_TRACE names the
    // length of a failing case.
    for (const std::string &s : std::vector<std::string>{"", "PARKING", std::string(15, 'a'), std::string(16, 'b'), std::string(40, 'c')}) {
        SCOPED_TRACE(s.size());
        MapText a(s.c_str());
        MapText copy(a);
        EXPECT_EQ(std::string(copy.c_str()), s);
        MapText moved(std::move(copy));
        EXPECT_EQ(std::string(moved.c_str()), s);
        // A moved-from text must still give a non-null c_str(), so reading it after the move
        // cannot dereference null.
        EXPECT_NE(copy.c_str(), nullptr);
        // target starts with a long text, so the move assignment must deal with that earlier
        // storage whatever the length of the incoming text.
        MapText target("some earlier text well past sixteen");
        target = std::move(moved);
        EXPECT_EQ(std::string(target.c_str()), s);
        target = a;
        EXPECT_EQ(std::string(target.c_str()), s);
        // Appending a text to itself doubles it in place; "PARKING" becomes "PARKINGPARKING".
        target += target;
        EXPECT_EQ(std::string(target.c_str()), s + s);
        target += "xyz";
        EXPECT_EQ(std::string(target.c_str()), s + s + "xyz");
        std::vector<MapText> list(3, a);
        // Growing from 3 to 200 elements makes the vector reallocate and move every text. Each one
        // must still equal s, which catches a move that left a pointer into the storage of the old
        // element.
        list.resize(200, a); // regrowth moves the texts
        for (const MapText &t : list)
            ASSERT_EQ(std::string(t.c_str()), s);
    }
}

TEST(MapText, ConcatenationBuildsNewTextAndLeavesOperands)
{
    const MapText a("Ul. "), b("Główna");
    // a + b builds a new text, and + " 5" then appends a C string to that result. The operands
    // stay as they were, and the bytes are compared exactly as the literal encodes them.
    const MapText c = a + b + " 5";
    EXPECT_STREQ(c.c_str(), "Ul. Główna 5");
    EXPECT_STREQ(a.c_str(), "Ul. ");
    MapText empty;
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_NE(empty.c_str(), nullptr);
    // A null pointer gives an empty text of length 0.
    MapText fromNull(static_cast<const char *>(nullptr));
    EXPECT_EQ(fromNull.Length(), 0);
}

// Bytes compare as unsigned values, so 'Z' (0x5A) < 'a' (0x61) and 'z' (0x7A) < 0xA3. When one
// text is a prefix of the other, the shorter one comes first, and equal texts are not less.
TEST(MapText, OrdersBytesUnsignedShorterPrefixFirst)
{
    struct Case { const char *a; const char *b; bool less; };
    const Case cases[] = {
        {"ab", "abc", true},
        {"abc", "ab", false},
        {"", "a", true},
        {"Z", "a", true},
        {"z", "\xA3", true}, // 0xA3 (a Polish capital L with stroke) sorts after ASCII
        {"abc", "abc", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapText(c.a) < MapText(c.b), c.less) << c.a << " < " << c.b;
}

// MapStrDiffNoCase returns true when the texts differ, including when one is a prefix of the
// other. Only A-Z and a-z fold together, so digits and '_' must match exactly, and the high bytes
// in the accented case count as different.
TEST(MapStrDiffNoCase, OnlyAsciiLettersFoldTogether)
{
    struct Case { const char *a; const char *b; bool differ; };
    const Case cases[] = {
        {"abc", "ABC", false},
        {"abc", "ab", true},
        {"ab", "abc", true},
        {"", "", false},
        {"Main Street", "MAIN STREET", false},
        {"\xB3\xF3" "d\x9F", "\xA3\xD3" "D\x8F", true}, // accented letters stay as they are
        {"x1_", "X1_", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapStrDiffNoCase(c.a, c.b), c.differ) << c.a << " vs " << c.b;
}

// MapStrFindNoCase returns the byte offset of the first match, or -1 if there is none. An empty
// part also gives -1, not 0. For "abcabc" and "CA" the first match is at offset 2.
TEST(MapStrFindNoCase, FindsByteOffsetIgnoringCase)
{
    // Polish texts arrive in code page 1250.
    const QByteArray lodz = CodePage::toCp1250(QStringView(u"ul. Łódzka 12"));
    // In code page 1250 each of these letters is one byte, so the match in "ul. Łódzka 12" starts
    // at byte 5. That match needs the accented capital to match its small form in this search.
    const QByteArray odz = CodePage::toCp1250(QStringView(u"ÓDZ"));
    struct Case { QByteArray text; QByteArray part; int expected; };
    const Case cases[] = {
        {"Main Street", "STREET", 5},
        {"Main Street", "main", 0},
        {"Main Street", "avenue", -1},
        {"Main Street", "", -1},
        {"", "a", -1},
        {lodz, odz, 5},
        {"abcabc", "CA", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapStrFindNoCase(MapText(c.text.constData()), MapText(c.part.constData())), c.expected)
            << c.text.constData() << " / " << c.part.constData();
}

// The nearest point of segment ab to p is clamped to the segment's ends and truncated to integers,
// and the distance to it is truncated too. For (1,1) against (0,0)-(3,1): t = (3+1)/10 = 0.4 gives
// (1.2, 0.4), truncated to (1, 0), so the distance is 1. The last case has a difference of 4e9,
// which overflows a 32-bit int.
TEST(MapPointSegmentDistance, MeasuresToTruncatedNearestPoint)
{
    struct Case { MapPoint p, a, b; double expected; };
    const Case cases[] = {
        {{3, 4}, {0, 0}, {10, 0}, 4},     // projection inside the segment
        {{3, 4}, {0, 0}, {0, 0}, 5},      // a == b: distance to a
        {{13, 4}, {0, 0}, {10, 0}, 5},    // beyond b: measures to b
        {{-3, 4}, {0, 0}, {10, 0}, 5},    // before a: measures to a
        {{1, 1}, {0, 0}, {3, 1}, 1},      // projection (1.2, 0.4) truncated to (1, 0)
        {{0, 2}, {0, 0}, {3, 3}, 1},      // nearest (1, 1): sqrt(2) truncated
        {{2000000000, 0}, {-2000000000, 0}, {-2000000000, 0}, 4000000000.0}, // no 32-bit overflow
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapPointSegmentDistance(c.p, c.a, c.b), c.expected)
            << "p=(" << c.p.x << "," << c.p.y << ")";
}

// MapListAdvance steps forward for a positive count and back for a negative one. From begin, +3
// reaches 40, then -2 from there reaches 20.
TEST(MapListAdvance, MovesBothWays)
{
    MapList<int> list{10, 20, 30, 40};
    auto it = MapListAdvance(list.begin(), 3);
    EXPECT_EQ(*it, 40);
    EXPECT_EQ(*MapListAdvance(it, -2), 20);
    EXPECT_EQ(*MapListAdvance(it, 0), 40);
}

// Each test gets its own QTemporaryDir, which is removed together with the fixture; path() names a
// file inside it.
class MapFileTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    void writeFile(const char *name, const QByteArray &bytes)
    {
        QFile f(path(name));
        // A fatal assertion inside a void helper returns only from the helper, so callers wrap
        // writeFile in ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir m_dir;
};

// An empty file is at its end as soon as it opens, and ReadChar there returns 0 instead of
// throwing.
TEST_F(MapFileTest, EmptyFileReadsZeroAndIsAtEnd)
{
    ASSERT_NO_FATAL_FAILURE(writeFile("empty", {}));
    MapFile f;
    ASSERT_TRUE(f.Open(path("empty").toLocal8Bit(), MapFile::ReadOnly));
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.ReadChar(), 0);
    EXPECT_EQ(f.GetSize(), 0);
}

// A MapFile that was never opened acts like one at its end. Opening a missing path or a folder
// fails and leaves it closed, and Close on a closed file still returns true.
TEST_F(MapFileTest, ClosedOrMissingFile)
{
    MapFile f;
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.ReadChar(), 0);
    EXPECT_FALSE(f.Open(path("missing").toLocal8Bit(), MapFile::ReadOnly));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Open(m_dir.path().toLocal8Bit(), MapFile::ReadOnly)) << "a folder is no file";
    EXPECT_TRUE(f.Close());
}

TEST_F(MapFileTest, WriteThenReadRawBytes)
{
    // CR LF, a NUL and 0xFF would be changed or cut by text-mode or C-string handling. The size 6
    // is passed explicitly because the NUL would otherwise end the array.
    const QByteArray bytes("A\r\nB\0\xFF", 6);
    {
        MapFile f;
        ASSERT_TRUE(f.Open(path("raw").toLocal8Bit(), MapFile::WriteOnly));
        f.Write(bytes.constData(), int(bytes.size()));
        ASSERT_TRUE(f.Close());
    }
    MapFile f;
    ASSERT_TRUE(f.Open(path("raw").toLocal8Bit(), MapFile::ReadOnly));
    EXPECT_EQ(f.GetSize(), 6);
    char buf[6];
    f.Read(buf, 6);
    EXPECT_EQ(QByteArray(buf, 6), bytes) << "no text-mode translation";
    EXPECT_TRUE(f.Eof());
}

// A file opened for writing replaces the old one whole at Close(); until
// then, and when the MapFile goes without Close(), the old one stays.
TEST_F(MapFileTest, WriteOnlyReplacesTheFileWholeAtClose)
{
    // This reads "old" through QFile, apart from MapFile, and returns "<missing>" when the file
    // cannot be opened so that a removed file shows in the failure message.
    const auto content = [this] {
        QFile q(path("old"));
        return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray("<missing>");
    };
    ASSERT_NO_FATAL_FAILURE(writeFile("old", "0123456789"));
    {
        MapFile f;
        ASSERT_TRUE(f.Open(path("old").toLocal8Bit(), MapFile::WriteOnly));
        // GetSize reports what has been written so far, not the 10 bytes still on disk.
        EXPECT_EQ(f.GetSize(), 0);
        f.Write("xy", 2);
        EXPECT_EQ(f.GetSize(), 2);
        EXPECT_EQ(content(), QByteArray("0123456789")) << "written into the old file";
    }
    // f was destroyed without Close, so the old content must survive.
    EXPECT_EQ(content(), QByteArray("0123456789")) << "a file never closed replaced the old one";
    MapFile f;
    ASSERT_TRUE(f.Open(path("old").toLocal8Bit(), MapFile::WriteOnly));
    f.Write("xy", 2);
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(content(), QByteArray("xy"));
    // After Close, "old" must be the only file left in the folder, hidden files included.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old")});
}

TEST_F(MapFileTest, FailuresThrowWithTheirMessage)
{
    ASSERT_NO_FATAL_FAILURE(writeFile("short", "abc"));
    MapFile f;
    ASSERT_TRUE(f.Open(path("short").toLocal8Bit(), MapFile::ReadOnly));
    char buf[8];
    struct Case { const char *message; std::function<void()> op; };
    const Case cases[] = {
        {"reading file error", [&] { f.Seek(0); f.Read(buf, 4); }},
        {"file access error", [&] { f.Seek(-1); }},
        {"writing file error", [&] { f.Write("x", 1); }}, // opened for reading
    };
    for (const Case &c : cases) {
        try {
            c.op();
            // This line is reached only when op returned without throwing.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const MapException &e) {
            EXPECT_STREQ(e.message, c.message);
            EXPECT_STREQ(e.file, "MapFile");
            EXPECT_GT(e.line, 0);
        }
    }
}

TEST_F(MapFileTest, ByteWiseReadingMixesWithBlockReadsAndSeeks)
{
    // The read-ahead of ReadChar must not move the position that Read,
    // Seek and GetSize see.
    QByteArray big;
    // Byte i is 'a' + i % 26, so a wrong position shows up as a wrong letter.
    for (int i = 0; i < 200000; ++i)
        big.append(char('a' + i % 26));
    ASSERT_NO_FATAL_FAILURE(writeFile("big", big));
    MapFile f;
    ASSERT_TRUE(f.Open(path("big").toLocal8Bit(), MapFile::ReadOnly));
    EXPECT_EQ(f.ReadChar(), 'a');
    EXPECT_EQ(f.ReadChar(), 'b');
    char buf[3];
    f.Read(buf, 3);
    EXPECT_EQ(QByteArray(buf, 3), QByteArray("cde"));
    EXPECT_EQ(f.ReadChar(), 'f');
    // GetSize between two ReadChar calls must not move the position, so the next byte is still
    // 'g'.
    EXPECT_EQ(f.GetSize(), 200000);
    EXPECT_EQ(f.ReadChar(), 'g');
    f.Seek(199999);
    // 199999 = 26 * 7692 + 7, so the last byte is 'h', and reading it reaches the end.
    EXPECT_EQ(f.ReadChar(), big.at(199999));
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.ReadChar(), 0);

    // Seeking back to 0 after the end restarts reading, and reading until Eof must give all 200000
    // bytes in order.
    f.Seek(0);
    QByteArray all;
    while (!f.Eof())
        all.append(f.ReadChar());
    EXPECT_EQ(all, big);
}

TEST(MapBitVector, BitsLiveLeastSignificantFirst)
{
    MapBitVector v;
    // Resize takes a count of bytes: 2 bytes hold bits 0 to 15, and Size reports 2.
    v.Resize(2);
    EXPECT_EQ(v.Size(), 2);
    v.Set(0);
    v.Set(9);
    v.Set(15);
    EXPECT_EQ(v.Get(0), 1);
    EXPECT_EQ(v.Get(1), 0);
    EXPECT_EQ(v.Get(9), 1);
    EXPECT_EQ(v.Get(15), 1);
    v.Clear(9);
    EXPECT_EQ(v.Get(9), 0);
    // Resizing clears the bits, so bit 0, set above, reads 0 afterwards.
    v.Resize(1);
    EXPECT_EQ(v.Get(0), 0) << "resizing clears all bits";
}

class MapDeathTest : public ::testing::Test
{
protected:
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // program.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MapDeathTest, BitOutsideTheBytesEndsTheProgram)
{
    // Parentheses are escaped for the regular expression, and any line number matches. Bit 16 lies
    // in byte 2, outside two bytes, and a vector never resized has no bytes, so even bit 0 fails.
    const char *expected = "Assertion failed: \\(n/8\\) < size, file MapDefs, line [0-9]+";
    EXPECT_DEATH({ MapBitVector v; v.Resize(2); v.Get(16); }, expected);
    EXPECT_DEATH({ MapBitVector v; v.Resize(2); v.Set(16); }, expected);
    EXPECT_DEATH({ MapBitVector v; v.Clear(0); }, expected);
    EXPECT_DEATH({ MapBitVector v; v.Resize(2); v.Set(-1); }, "Assertion failed: n >= 0");
}

TEST_F(MapDeathTest, AssertShowsErrorBoxCaptionedWithProgramName)
{
    // The handler runs in the dying child; it writes what it was given to
    // standard error, where the death test reads it. The caption is this
    // test program's file name.
    const std::string program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    // The handler is installed inside the death statement, so only the dying child uses it. The
    // icon is printed as a number, and the parentheses in the expected text are escaped.
    EXPECT_DEATH(
        {
            Prompt::setHandler([](const Prompt::Request &r) {
                std::fprintf(stderr, "icon=%d caption=%s text=%s\n", int(r.icon),
                             qPrintable(r.caption), qPrintable(r.text));
                return Prompt::Answer::Ok;
            });
            MapAssert("_layer < LayerNum()", "MapData", 42);
        },
        "icon=3 caption=" + program + " text=Assertion failed: _layer < LayerNum\\(\\), file MapData, line 42");
}

} // namespace
