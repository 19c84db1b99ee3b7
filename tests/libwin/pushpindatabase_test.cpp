// The push-pin database: categories and duplicates, the push-pin file as
// written and as read back, the loading notice and the save question.
#include "libwin/MapPushpinDatabase.h"

#include "common/SXMLParcer.h"
#include "platform/CodePage.h"
#include "records/GeoCoord.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TightFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every text of the database is UTF-8: texts, comments, category names,
// bitmap names and file names.
MapText U8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

QString FromU8(const char *text)
{
    return QString::fromUtf8(text);
}

MapPushpinRecord Pin(int lon, int lat, const QString &text, const QString &comment = QString(), int category = 0)
{
    MapPushpinRecord r;
    r.lon = lon;
    r.lat = lat;
    r.text = U8(text);
    r.comment = U8(comment);
    r.category = category;
    return r;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Real files in a temporary folder; the global coordinate format and the
// loading notice are put back after each test.
class PushpinFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedFormat = CoordinateFormat::Global();
        CoordinateFormat::Global() = CoordinateFormat();
    }
    void TearDown() override
    {
        CoordinateFormat::Global() = m_savedFormat;
        MapPushpinDatabase::SetLoadingNotice(nullptr, nullptr);
    }

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    // The same in a folder held in memory, for the sweeps that read and save
    // a file thousands of times (each save waits for the disk): a small
    // file system of the test's own, or the temporary folder where none can
    // be made.
    QString MemoryPath(const QString &name)
    {
        if (!m_memory)
            m_memory = std::make_unique<TightFolder>(TightFolder::Small(64 << 20));
        return m_memory->path().isEmpty() || !m_memory->error().isEmpty() ? Path(name) : m_memory->filePath(name);
    }

    // A push-pin file holding the given records, wrapped as the writer does;
    // its path, empty when it could not be written.
    QString WriteFile(const QString &name, const QByteArray &records)
    {
        const QString path = Path(name);
        const QByteArray file =
            "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n" + records + "</pushpins>\r\n";
        return WriteAll(path, file) ? path : QString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TightFolder> m_memory;
    CoordinateFormat m_savedFormat;
};

TEST(MapPushpinDatabase, StartsEmptyWithTheEmptyCategory)
{
    MapPushpinDatabase db;
    EXPECT_TRUE(db.records.empty());
    ASSERT_EQ(db.categories.size(), 1u);
    EXPECT_STREQ(db.categories.front().c_str(), "");
    EXPECT_EQ(db.bitmaps.size(), 1000u);
    for (const MapText &b : db.bitmaps)
        EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(db.file_name.Length(), 0);
    EXPECT_FALSE(db.modified);
}

TEST(MapPushpinDatabase, CategoriesAreFoundIgnoringLetterCaseAndClearEmptiesThem)
{
    MapPushpinDatabase db;
    EXPECT_EQ(db.GetCategoryIndex(""), 0);
    EXPECT_EQ(db.GetCategoryIndex("Parking"), 1);
    EXPECT_EQ(db.GetCategoryIndex("PARKING"), 1);
    EXPECT_EQ(db.GetCategoryIndex("parking"), 1);
    EXPECT_EQ(db.GetCategoryIndex("Stacja"), 2);
    EXPECT_EQ(db.GetCategoryCount(), 3);
    EXPECT_STREQ(db.GetCategoryName(1), "Parking"); // as first given

    db.SetCategoryBitmap(1, "parking.bmp");
    db.file_name = "pinezki.pin";
    db.modified = true;
    db.Add(Pin(1, 2, QStringLiteral("A"), QString(), 1));
    db.Clear();
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_EQ(db.GetCategoryCount(), 0); // the empty name of entry 0 too
    EXPECT_STREQ(db.GetCategoryBitmap(1), "parking.bmp");
    EXPECT_STREQ(db.GetFileName(), "pinezki.pin");
    EXPECT_TRUE(db.modified);
    EXPECT_EQ(db.GetCategoryIndex("Stacja"), 0);
}

TEST(MapPushpinDatabase, AddSkipsTheSamePositionWithTheSameTextIgnoringCase)
{
    struct Case { const char *legend; int lon, lat; const char *text; bool added; };
    const Case cases[] = {
        {"same position, text in other case", 21000000, 52000000, "DWORZEC", false},
        {"same position, same text", 21000000, 52000000, "Dworzec", false},
        {"same position, other text", 21000000, 52000000, "Dworzec PKS", true},
        {"other latitude", 21000000, 52000001, "Dworzec", true},
        {"other longitude", 21000001, 52000000, "Dworzec", true},
    };
    for (const Case &c : cases) {
        MapPushpinDatabase db;
        ASSERT_TRUE(db.Add(Pin(21000000, 52000000, QStringLiteral("Dworzec"))));
        EXPECT_EQ(db.Add(Pin(c.lon, c.lat, QString::fromLatin1(c.text))), c.added) << c.legend;
        EXPECT_EQ(db.GetRecordCount(), c.added ? 2 : 1) << c.legend;
        EXPECT_FALSE(db.modified) << c.legend;
    }
}

// Texts and category names are UTF-8, compared byte for byte with only a-z
// folded to A-Z: letters of other alphabets, the Polish ones included, keep
// their case, so records and categories users told apart by it stay apart.
TEST(MapPushpinDatabase, LetterCaseIsFoldedForAToZOnly)
{
    struct Case { const char *first, *second; bool same; };
    const Case cases[] = {
        {"Abc", "aBC", true},
        {"dom", "DOM", true},
        {"Å»" "abka 1", "Å»" "ABKA 1", true}, // the same "Ż", a-z differ in case
        {"łódź", "ŁÓDŹ", false},
        {"ŻABKA", "żabka", false},
        {"Łódź ząb", "ŁÓDŹ ZĄB", false},
        {"x Ś", "x ś", false},
        {"Москва", "МОСКВА", false},
        {"Αθήνα", "ΑΘΉΝΑ", false},
        {"Klaipėda", "KLAIPĖDA", false},
        {"ь", "ќ", false},
        {"Dom", "Dom 2", false},
    };
    for (const Case &c : cases) {
        MapPushpinDatabase db;
        ASSERT_TRUE(db.Add(Pin(1, 2, QString::fromUtf8(c.first))));
        EXPECT_EQ(db.Add(Pin(1, 2, QString::fromUtf8(c.second))), !c.same) << c.first << " / " << c.second;
        EXPECT_EQ(db.GetRecordCount(), c.same ? 1 : 2) << c.first << " / " << c.second;
        const int index = db.GetCategoryIndex(U8(QString::fromUtf8(c.first)));
        EXPECT_EQ(db.GetCategoryIndex(U8(QString::fromUtf8(c.second))) == index, c.same) << c.first << " / " << c.second;
        EXPECT_EQ(db.GetCategoryCount(), c.same ? 2 : 3) << c.first << " / " << c.second;
    }
}

TEST(MapPushpinDatabase, RecordsAreIndexedInOrderOfAddition)
{
    MapPushpinDatabase db;
    for (int i = 0; i < 4; ++i)
        db.Add(Pin(i, i, QString::number(i)));
    db.GetRecord(2).comment = "zmieniony";
    db.Delete(1);
    ASSERT_EQ(db.GetRecordCount(), 3);
    EXPECT_STREQ(db.GetRecord(0).text, "0");
    EXPECT_STREQ(db.GetRecord(1).text, "2");
    EXPECT_STREQ(db.GetRecord(1).comment, "zmieniony");
    EXPECT_STREQ(db.GetRecords().back().text, "3");
}

TEST(MapPushpinDatabase, CategoriesFrom1000OnHaveNoBitmap)
{
    MapPushpinDatabase db;
    db.SetCategoryBitmap(999, "last.bmp");
    db.SetCategoryBitmap(1000, "beyond.bmp");
    EXPECT_STREQ(db.GetCategoryBitmap(999), "last.bmp");
    EXPECT_STREQ(db.GetCategoryBitmap(1000), "");
}

TEST_F(PushpinFile, SavedFileLayout)
{
    MapPushpinDatabase db;
    const int parking = db.GetCategoryIndex(U8(QStringLiteral("Parking <strzeżony>")));
    db.SetCategoryBitmap(parking, "p&r.bmp");
    db.Add(Pin(-1500000, 52250000, QStringLiteral("a<b&c"), QStringLiteral("dwie\r\nlinie"), parking));
    db.Add(Pin(0, -7, QStringLiteral("Łódź")));
    const QString path = Path(QStringLiteral("p.pin"));
    ASSERT_TRUE(db.Save(U8(path)));

    const QByteArray expected =
        "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n"
        "<pushpins>\r\n"
        "<pushpin>\r\n"
        " <bitmap>p&#38;r.bmp</bitmap>\r\n"
        " <lat>52,250000\xB0 N</lat>\r\n"
        " <lon>01,500000\xB0 W</lon>\r\n"
        " <lat_num>52250000</lat_num>\r\n"
        " <lon_num>-1500000</lon_num>\r\n"
        " <text>a&#60;b&#38;c</text>\r\n"
        " <comment>dwie\nlinie</comment>\r\n"
        " <category>Parking &#60;strze\xBFony></category>\r\n"
        "</pushpin>\r\n"
        "<pushpin>\r\n"
        " <bitmap></bitmap>\r\n"
        " <lat>00,000007\xB0 S</lat>\r\n"
        " <lon>00,000000\xB0 E</lon>\r\n"
        " <lat_num>-7</lat_num>\r\n"
        " <lon_num>0</lon_num>\r\n"
        " <text>\xA3\xF3\x64\x9F</text>\r\n" // code page 1250, as the older client writes it
        " <comment></comment>\r\n"
        " <category></category>\r\n"
        "</pushpin>\r\n"
        "</pushpins>\r\n";
    EXPECT_EQ(ReadAll(path), expected);
}

// Files of older versions hold code page 1250 bytes under the ISO 8859-2
// prolog; both kinds read back the same texts.
TEST_F(PushpinFile, OlderCodePage1250FilesAreReadLeniently)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n<pushpin>\r\n"
                            " <lat_num>1</lat_num>\r\n <lon_num>2</lon_num>\r\n <text>%1</text>\r\n"
                            "</pushpin>\r\n</pushpins>\r\n";
    struct Case { const char *legend; QByteArray text; };
    const Case cases[] = {
        {"ISO 8859-2", "\xA6wi\xEAtokrzyska \xB1\xBC"},
        {"code page 1250", "\x8Cwi\xEAtokrzyska \xB9\x9F"},
    };
    for (const Case &c : cases) {
        const QString path = Path(QStringLiteral("old.pin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(body).replace("%1", c.text));
        f.close();
        MapPushpinDatabase db;
        db.Load(U8(path), false);
        ASSERT_EQ(db.GetRecordCount(), 1) << c.legend;
        EXPECT_EQ(FromU8(db.GetRecord(0).text), QString::fromUtf8("Świętokrzyska ąź")) << c.legend;
    }
}

// Every coordinate format: the texts differ, the positions come back exact.
TEST_F(PushpinFile, RoundTripKeepsEverythingInEveryCoordinateFormat)
{
    struct Case { int style; bool signedForm; };
    const Case cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {2, true}};
    for (const Case &c : cases) {
        const std::string legend = "style " + std::to_string(c.style) + (c.signedForm ? " signed" : "");
        CoordinateFormat::Global().style = c.style;
        CoordinateFormat::Global().signedForm = c.signedForm;

        MapPushpinDatabase db;
        const int fuel = db.GetCategoryIndex(U8(QStringLiteral("Stacja paliw")));
        db.SetCategoryBitmap(fuel, U8(QStringLiteral("stacja_żółta.bmp")));
        db.Add(Pin(21012345, 52229876, QStringLiteral("a<b&c"), QStringLiteral("wiersz 1\nwiersz 2 &#60;"), fuel));
        db.Add(Pin(-179999999, -89999999, QStringLiteral("Zażółć gęślą jaźń")));
        // The file name holds letters outside ASCII as well.
        const MapText file = U8(Path(QStringLiteral("pinezki-źdźbło.pin")));
        ASSERT_TRUE(db.Save(file)) << legend;

        MapPushpinDatabase back;
        back.Load(file, true);
        EXPECT_STREQ(back.GetFileName(), file) << legend;
        ASSERT_EQ(back.GetRecordCount(), 2) << legend;
        const MapPushpinRecord &a = back.GetRecord(0);
        EXPECT_EQ(a.lon, 21012345) << legend;
        EXPECT_EQ(a.lat, 52229876) << legend;
        EXPECT_EQ(FromU8(a.text), "a<b&c") << legend;
        EXPECT_EQ(FromU8(a.comment), "wiersz 1\nwiersz 2 &#60;") << legend;
        EXPECT_EQ(FromU8(back.GetCategoryName(a.category)), "Stacja paliw") << legend;
        EXPECT_EQ(FromU8(back.GetCategoryBitmap(a.category)), "stacja_żółta.bmp") << legend;
        const MapPushpinRecord &b = back.GetRecord(1);
        EXPECT_EQ(b.lon, -179999999) << legend;
        EXPECT_EQ(b.lat, -89999999) << legend;
        EXPECT_EQ(FromU8(b.text), "Zażółć gęślą jaźń") << legend;
        EXPECT_EQ(b.category, 0) << legend;
        EXPECT_FALSE(back.modified) << legend;
    }
}

// The older client's code page 1250 holds dashes, quotes, the euro sign and
// "ś": they go into the file as its bytes; characters it lacks go in as
// numeric references; all come back exactly.
TEST_F(PushpinFile, CharactersOutsideCodePage1250AreWrittenAsReferencesAndReadBack)
{
    const QString text = QStringLiteral("Rondo – Dmowskiego — „Ś” … 5 € «x» ±1 © ™ ‰");
    const QString comment = QStringLiteral("šš Ľ ‚a‘ ’b“ • † ‡ ‹› Klaipėda 200 m² ½ → № Жук Ωμέγα 😀");
    const QString category = QStringLiteral("Stacje – „Orlen”");
    MapPushpinDatabase db;
    const int c = db.GetCategoryIndex(U8(category));
    db.SetCategoryBitmap(c, U8(QStringLiteral("ikona…€.bmp")));
    db.Add(Pin(21000000, 52000000, text, comment, c));
    const QString path = Path(QStringLiteral("znaki.pin"));
    ASSERT_TRUE(db.Save(U8(path)));

    const QByteArray file = ReadAll(path);
    EXPECT_FALSE(file.mid(file.indexOf("<pushpins>")).contains('?')); // nothing became "?"
    EXPECT_TRUE(file.contains(" <text>Rondo \x96 Dmowskiego \x97 \x84\x8C\x94 \x85 5 \x80 \xABx\xBB "
                              "\xB1\x31 \xA9 \x99 \x89</text>"));
    EXPECT_TRUE(file.contains("<comment>\x9A\x9A \xBC \x82\x61\x91 \x92\x62\x93 \x95 \x86 \x87 \x8B\x9B "));
    // Outside the Basic Multilingual Plane: one reference, not two halves.
    EXPECT_TRUE(file.contains(" Klaip&#279;da 200 m&#178; &#189; &#8594; &#8470; &#1046;&#1091;&#1082; "
                              "&#937;&#956;&#941;&#947;&#945; &#128512;</comment>"));

    MapPushpinDatabase back;
    back.Load(U8(path), false);
    ASSERT_EQ(back.GetRecordCount(), 1);
    EXPECT_EQ(FromU8(back.GetRecord(0).text), text);
    EXPECT_EQ(FromU8(back.GetRecord(0).comment), comment);
    EXPECT_EQ(FromU8(back.GetCategoryName(back.GetRecord(0).category)), category);
    EXPECT_EQ(FromU8(back.GetCategoryBitmap(back.GetRecord(0).category)), QStringLiteral("ikona…€.bmp"));
}

TEST_F(PushpinFile, SavingKeepsThePreviousFileAsOld)
{
    const QString path = Path(QStringLiteral("p.pin"));
    const MapText file = U8(path);
    MapPushpinDatabase db;
    db.Add(Pin(1, 1, QStringLiteral("first")));
    ASSERT_TRUE(db.Save(file)); // a first save has nothing to keep
    EXPECT_FALSE(QFile::exists(path + ".old"));
    const QByteArray first = ReadAll(path);

    db.Add(Pin(2, 2, QStringLiteral("second")));
    ASSERT_TRUE(db.Save(file));
    EXPECT_EQ(ReadAll(path + ".old"), first);
    const QByteArray second = ReadAll(path);
    EXPECT_NE(second, first);

    db.Add(Pin(3, 3, QStringLiteral("third")));
    ASSERT_TRUE(db.Save(file));
    EXPECT_EQ(ReadAll(path + ".old"), second);
}

TEST_F(PushpinFile, SavingWhereNoFileCanBeCreatedFails)
{
    MapPushpinDatabase db;
    db.Add(Pin(1, 1, QStringLiteral("x")));
    EXPECT_FALSE(db.Save(U8(Path(QStringLiteral("no-such-folder/p.pin")))));
    EXPECT_TRUE(db.Save(MapText())); // no name: nothing to do
}

struct ExpectedPin
{
    int lon, lat;
    const char *text; // UTF-8
    const char *category;
};

TEST_F(PushpinFile, ReadingHandWrittenFiles)
{
    struct Case
    {
        const char *legend;
        QByteArray records;
        std::vector<ExpectedPin> pins;
        std::vector<std::pair<const char *, const char *>> bitmaps; // category, bitmap
    };
    const Case cases[] = {
        {"element names in any letter case; TESTER and unknown elements change nothing",
         "<PushPin><TEXT>Dom</TEXT><Lat_Num>52000000</Lat_Num><LON_num>21000000</LON_num>"
         "<tester>x</tester><Category>Praca</Category><extra>1</extra><bitmap>dom.bmp</bitmap></PushPin>",
         {{21000000, 52000000, "Dom", "Praca"}},
         {{"Praca", "dom.bmp"}}},
        {"numbers decide over the texts that come before them",
         "<pushpin><lat>10,5</lat><lon>20,25</lon><lat_num>  -52000001</lat_num><lon_num>+21000001</lon_num>"
         "<text>A</text></pushpin>",
         {{21000001, -52000001, "A", ""}},
         {}},
        {"decimal-degree texts alone give the position",
         "<pushpin><lat>52,123456</lat><lon>-21,5</lon><text>B</text></pushpin>",
         {{-21500000, 52123456, "B", ""}},
         {}},
        {"a degrees-and-minutes text alone gives its whole degrees",
         "<pushpin><lat>52\xB0 15,0000\x92 N</lat><text>C</text></pushpin>",
         {{0, 52000000, "C", ""}},
         {}},
        {"a number without digits gives 0",
         "<pushpin><lat>10,5</lat><lat_num>abc</lat_num><text>D</text></pushpin>",
         {{0, 0, "D", ""}},
         {}},
        {"duplicates in the file are added once; categories ignore letter case",
         "<pushpin><text>Dom</text><category>Praca</category></pushpin>"
         "<pushpin><text>DOM</text><category>PRACA</category></pushpin>"
         "<pushpin><text>Dom 2</text><category>praca</category></pushpin>",
         {{0, 0, "Dom", "Praca"}, {0, 0, "Dom 2", "Praca"}},
         {}},
        {"only a-z are folded: a file's records and categories told apart by other letters' case all stay",
         "<pushpin><text>\xB3\xF3\x64\xBC</text><category>\xAF" "ABKA</category></pushpin>"
         "<pushpin><text>\xA3\xD3" "D" "\xAC</text><category>\xBF" "abka</category></pushpin>"
         "<pushpin><text>Abc</text><category>Praca</category></pushpin>"
         "<pushpin><text>aBC</text><category>PRACA</category></pushpin>",
         {{0, 0, "łódź", "ŻABKA"}, {0, 0, "ŁÓDŹ", "żabka"}, {0, 0, "Abc", "Praca"}},
         {}},
        {"a record without BITMAP empties its category's bitmap name",
         "<pushpin><text>1</text><category>Praca</category><bitmap>praca.bmp</bitmap></pushpin>"
         "<pushpin><text>2</text><category>Sklep</category><bitmap>sklep.bmp</bitmap></pushpin>"
         "<pushpin><text>3</text><category>Praca</category></pushpin>",
         {{0, 0, "1", "Praca"}, {0, 0, "2", "Sklep"}, {0, 0, "3", "Praca"}},
         {{"Praca", ""}, {"Sklep", "sklep.bmp"}}},
        {"a skipped duplicate still sets its category's bitmap name",
         "<pushpin><text>1</text><category>Praca</category><bitmap>a.bmp</bitmap></pushpin>"
         "<pushpin><text>1</text><category>Praca</category><bitmap>b.bmp</bitmap></pushpin>",
         {{0, 0, "1", "Praca"}},
         {{"Praca", "b.bmp"}}},
        {"references of any code point give their character, '?' for a number that names none",
         "<pushpin><text>&#8211;&#8212; &#8222;x&#8221; &#8230; &#8364; &#171;&#187; &#177;&#169; &#261;&#65;"
         "&#12354;&#128512;&#99999999;&#55296;</text></pushpin>",
         {{0, 0, "–— „x” … € «» ±© ąAあ😀??", ""}},
         {}},
        {"hexadecimal references read as their decimal twins",
         "<pushpin><text>&#x20AC;&#8364;&#x20ac; &#X41;&#x1F600; &#x110000;</text>"
         "<category>&#x41a;&#1082;</category></pushpin>",
         {{0, 0, "€€€ A😀 ?", "Кк"}},
         {}},
        {"references and code page 1250 letters in texts",
         "<pushpin><text>\xA3\xF3\x64\x9F &#60;1&#38;2&#62;</text><comment>a\nb</comment></pushpin>",
         {{0, 0, "Łódź <1&2>", ""}},
         {}},
    };
    for (const Case &c : cases) {
        MapPushpinDatabase db;
        const QString path = WriteFile(QStringLiteral("hand.pin"), c.records);
        ASSERT_FALSE(path.isEmpty());
        db.Load(U8(path), false);
        EXPECT_EQ(db.GetFileName().Length(), 0) << c.legend; // not remembered
        ASSERT_EQ(db.GetRecordCount(), int(c.pins.size())) << c.legend;
        for (size_t i = 0; i < c.pins.size(); ++i) {
            const MapPushpinRecord &r = db.GetRecord(int(i));
            EXPECT_EQ(r.lon, c.pins[i].lon) << c.legend << " #" << i;
            EXPECT_EQ(r.lat, c.pins[i].lat) << c.legend << " #" << i;
            EXPECT_EQ(FromU8(r.text), QString::fromUtf8(c.pins[i].text)) << c.legend << " #" << i;
            EXPECT_STREQ(db.GetCategoryName(r.category), c.pins[i].category) << c.legend << " #" << i;
        }
        for (const auto &[category, bitmap] : c.bitmaps)
            EXPECT_STREQ(db.GetCategoryBitmap(db.GetCategoryIndex(U8(QString::fromUtf8(category)))), bitmap)
                << c.legend << " " << category;
    }
}

TEST_F(PushpinFile, LoadingAddsToWhatIsThereAndSkipsWhatItHolds)
{
    const QString path = WriteFile(QStringLiteral("p.pin"), "<pushpin><text>A</text><lat_num>1</lat_num></pushpin>"
                                                            "<pushpin><text>B</text><lat_num>2</lat_num></pushpin>");
    ASSERT_FALSE(path.isEmpty());
    MapPushpinDatabase db;
    db.Add(Pin(0, 5, QStringLiteral("own")));
    db.modified = true;
    db.Load(U8(path), true);
    EXPECT_EQ(db.GetRecordCount(), 3);
    db.Load(U8(path), true);
    EXPECT_EQ(db.GetRecordCount(), 3);
    EXPECT_TRUE(db.modified); // loading leaves the flag alone
    EXPECT_EQ(FromU8(db.GetFileName()), path);
}

TEST_F(PushpinFile, MissingFileOrEmptyNameLoadsNothing)
{
    int shown = 0, hidden = 0;
    MapPushpinDatabase::SetLoadingNotice([&] { ++shown; }, [&] { ++hidden; });
    MapPushpinDatabase db;
    db.Load("", true);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(db.GetFileName().Length(), 0);

    const MapText missing = U8(Path(QStringLiteral("missing.pin")));
    EXPECT_NO_THROW(db.Load(missing, true));
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_STREQ(db.GetFileName(), missing); // remembered, so a save creates it
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
}

TEST_F(PushpinFile, MalformedFileKeepsWhatWasReadAndHidesTheNotice)
{
    const QByteArray longText(10001, 'x');
    const QByteArray longName(257, 'n');
    const QByteArray good = "<pushpin><text>A</text></pushpin><pushpin><text>B</text></pushpin>";
    struct Case { const char *legend; QByteArray tail; };
    const Case cases[] = {
        {"text over 10000 bytes", "<pushpin><text>" + longText + "</text></pushpin>"},
        {"tag name over 256 bytes", "<pushpin><" + longName + ">1</pushpin>"},
    };
    for (const Case &c : cases) {
        bool visible = false;
        int shown = 0;
        MapPushpinDatabase::SetLoadingNotice([&] { visible = true; ++shown; }, [&] { visible = false; });
        MapPushpinDatabase db;
        const QString path = WriteFile(QStringLiteral("bad.pin"), good + c.tail);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_THROW(db.Load(U8(path), true), XMLParcerError) << c.legend;
        EXPECT_EQ(shown, 1) << c.legend;
        EXPECT_FALSE(visible) << c.legend;
        EXPECT_EQ(db.GetRecordCount(), 2) << c.legend;
    }
}

// A file cut short anywhere before its last end tag (inside a tag, inside a
// text, between two records) is damaged, and told so: the whole records read
// before the cut stay, a record cut inside its fields is not taken, one cut
// after its last field (in its own end tag) is, and the loading notice is
// closed. A file cut after its last end tag is whole; an empty file (cut
// before its first byte) is damaged too: told, and copied.
TEST_F(PushpinFile, AFileCutShortAnywhereIsToldAndKeepsTheWholeRecordsBeforeTheCut)
{
    MapPushpinDatabase saved;
    for (int i = 0; i < 3; ++i)
        saved.Add(Pin(21000000 + i, 52000000 + i, QStringLiteral("Punkt %1").arg(i), QStringLiteral("uwaga")));
    const QString path = MemoryPath(QStringLiteral("full.pin"));
    ASSERT_TRUE(saved.Save(U8(path)));
    const QByteArray file = ReadAll(path);
    const qsizetype wholeFrom = file.lastIndexOf("</pushpins>") + qsizetype(std::strlen("</pushpins>"));
    ASSERT_GT(wholeFrom, 0);

    const QString cutPath = MemoryPath(QStringLiteral("cut.pin"));
    QList<qsizetype> untold, wrongCount;
    // The notice outlives the loop's body (the last load below still calls it).
    bool visible = false;
    MapPushpinDatabase::SetLoadingNotice([&] { visible = true; }, [&] { visible = false; });
    for (qsizetype cut = 1; cut <= file.size(); ++cut) {
        const QByteArray bytes = file.left(cut);
        ASSERT_TRUE(WriteAll(cutPath, bytes));
        visible = false;
        MapPushpinDatabase db;
        bool told = false;
        try {
            db.Load(U8(cutPath), true);
        } catch (const XMLParcerError &) {
            told = true;
        }
        if (told != (cut < wholeFrom))
            untold << cut;
        if (db.GetRecordCount() != bytes.count("</category>"))
            wrongCount << cut;
        EXPECT_FALSE(visible) << cut;
        for (const QString &copy : QFileInfo(cutPath).dir().entryList({QStringLiteral("cut.pin.damaged*")}))
            QFile::remove(QFileInfo(cutPath).dir().filePath(copy));
    }
    EXPECT_EQ(untold, QList<qsizetype>{}) << untold.size() << " of " << file.size() << " cuts misjudged";
    EXPECT_EQ(wrongCount, QList<qsizetype>{});

    ASSERT_TRUE(WriteAll(cutPath, QByteArray()));
    MapPushpinDatabase db;
    QString message;
    try {
        db.Load(U8(cutPath), true);
    } catch (const XMLParcerError &e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(cutPath + QStringLiteral(".damaged"))) << message.toStdString();
    EXPECT_TRUE(QFile::exists(cutPath + QStringLiteral(".damaged")));
    EXPECT_EQ(db.GetRecordCount(), 0);
}

TEST_F(PushpinFile, CategoriesBeyondTheBitmapSlotsLoadWithoutTheirBitmaps)
{
    QByteArray records;
    for (int i = 1; i <= 1001; ++i)
        records += "<pushpin><text>" + QByteArray::number(i) + "</text><category>c" + QByteArray::number(i)
                 + "</category><bitmap>b" + QByteArray::number(i) + "</bitmap></pushpin>";
    MapPushpinDatabase db;
    const QString path = WriteFile(QStringLiteral("many.pin"), records);
    ASSERT_FALSE(path.isEmpty());
    db.Load(U8(path), false);
    ASSERT_EQ(db.GetRecordCount(), 1001);
    EXPECT_EQ(db.GetRecord(1000).category, 1001);
    EXPECT_STREQ(db.GetCategoryBitmap(999), "b999");
    EXPECT_STREQ(db.GetCategoryBitmap(1001), "");
}

TEST_F(PushpinFile, SaveIfModifiedAsksAndSavesOnYes)
{
    using Answer = Prompt::Answer;
    struct Case
    {
        const char *legend;
        bool modified;
        bool withFile;
        bool writable;
        std::vector<Answer> answers;
        int prompts;
        bool saved;
        bool modifiedAfter;
    };
    const Case cases[] = {
        {"not modified", false, true, true, {}, 0, false, false},
        {"modified, no remembered file", true, false, true, {}, 0, false, true},
        {"modified, Yes", true, true, true, {Answer::Yes}, 1, true, false},
        {"modified, No", true, true, true, {Answer::No}, 1, false, true},
        {"modified, Yes, file cannot be written", true, true, false, {Answer::Yes}, 2, false, true},
    };
    for (const Case &c : cases) {
        ScriptedPrompt prompt;
        for (Answer a : c.answers)
            prompt.enqueue(a);
        const QString path = c.writable ? Path(QStringLiteral("ask.pin")) : Path(QStringLiteral("gone/ask.pin"));
        QFile::remove(path);
        MapPushpinDatabase db;
        db.Add(Pin(1, 2, QStringLiteral("A")));
        if (c.withFile)
            db.file_name = U8(path);
        db.modified = c.modified;

        db.SaveIfModified();
        ASSERT_EQ(prompt.count(), c.prompts) << c.legend;
        if (c.prompts > 0) {
            const Prompt::Request &q = prompt.requests().first();
            EXPECT_EQ(q.text, QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?")) << c.legend;
            EXPECT_EQ(q.caption, QString()) << c.legend;
            EXPECT_EQ(q.buttons, Prompt::Buttons::YesNo) << c.legend;
        }
        if (c.prompts > 1) {
            // The file and why it could not be written.
            EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error) << c.legend;
            EXPECT_TRUE(prompt.last().text.startsWith(
                QStringLiteral("Nie można zapisać obiektów użytkownika do pliku %1\n").arg(path)))
                << prompt.last().text.toStdString();
            EXPECT_TRUE(prompt.last().text.contains(qt_error_string(ENOENT))) << prompt.last().text.toStdString();
        }
        EXPECT_EQ(QFile::exists(path), c.saved) << c.legend;
        EXPECT_EQ(db.modified, c.modifiedAfter) << c.legend;
    }
}

// What a record reads back as: position, texts, category name and its
// bitmap name, all as text.
struct PinImage
{
    int lon = 0, lat = 0;
    QString text, comment, category, bitmap;
    bool operator==(const PinImage &) const = default;
};

void PrintTo(const PinImage &p, std::ostream *os)
{
    *os << "{" << p.lon << ", " << p.lat << ", \"" << p.text.left(40).toStdString() << "\" (" << p.text.size()
        << "), \"" << p.comment.left(40).toStdString() << "\" (" << p.comment.size() << "), \""
        << p.category.left(40).toStdString() << "\", \"" << p.bitmap.left(40).toStdString() << "\"}";
}

QList<PinImage> Pins(const MapPushpinDatabase &db)
{
    QList<PinImage> out;
    for (const MapPushpinRecord &r : db.records) {
        const bool named = r.category >= 0 && r.category < db.GetCategoryCount();
        out.append({r.lon, r.lat, FromU8(r.text), FromU8(r.comment),
                    named ? FromU8(db.GetCategoryName(r.category)) : QString(), FromU8(db.GetCategoryBitmap(r.category))});
    }
    return out;
}

// Loads a file into the database; the message it told (empty when it told
// none), and in told whether it threw.
QString LoadTold(MapPushpinDatabase &db, const QString &path, bool remember, bool *told = nullptr)
{
    QString message;
    bool thrown = false;
    try {
        db.Load(U8(path), remember);
    } catch (const XMLParcerError &e) {
        thrown = true;
        message = e.Message();
    }
    if (told)
        *told = thrown;
    return message;
}

// Loads a file into a new database; told says whether it threw.
QList<PinImage> PinsIn(const QString &path, bool *told = nullptr, QString *message = nullptr)
{
    MapPushpinDatabase db;
    const QString said = LoadTold(db, path, false, told);
    if (message)
        *message = said;
    return Pins(db);
}

// The damaged copies Load made of a file.
QStringList DamagedCopies(const QString &path)
{
    const QFileInfo info(path);
    QStringList out;
    for (const QString &name : info.dir().entryList({info.fileName() + QStringLiteral(".damaged*")}, QDir::Files | QDir::System))
        out << info.dir().filePath(name);
    return out;
}

void RemoveDamagedCopies(const QString &path)
{
    for (const QString &copy : DamagedCopies(path))
        QFile::remove(copy);
}

// A database of n pins with everything a record holds: a category with a
// bitmap, texts with Polish letters, "<" and "&", a comment of two lines.
void FillPins(MapPushpinDatabase &db, int n)
{
    const int shop = db.GetCategoryIndex(U8(QStringLiteral("Sklep „Żabka”")));
    db.SetCategoryBitmap(shop, U8(QStringLiteral("/home/muñoz/ikony/sklep.bmp")));
    const int fuel = db.GetCategoryIndex(U8(QStringLiteral("Stacja <24h>")));
    db.SetCategoryBitmap(fuel, U8(QStringLiteral("stacja.bmp")));
    for (int i = 1; i <= n; ++i)
        db.Add(Pin(21000000 + i * 1111, 52000000 - i * 777, QStringLiteral("Punkt %1 – Łódź & <okolice>").arg(i),
                   QStringLiteral("uwaga %1\nwiersz drugi").arg(i), i % 3 == 0 ? 0 : (i % 2 ? shop : fuel)));
}

// Damage after a record's end tag (between records, or in the frame around
// them) is told, and costs that record nothing, with or without a category.
TEST_F(PushpinFile, DamageAfterARecordsEndTagKeepsTheRecord)
{
    const QByteArray head = "<pushpins>\r\n<pushpin><text>A</text></pushpin>";
    const QByteArray withCategory = "<pushpins>\r\n<pushpin><text>A</text><category>K</category></pushpin>";
    struct Case { const char *legend; QByteArray file; };
    const Case cases[] = {
        {"a tag name over 256 bytes after it", head + "<" + QByteArray(300, 'n') + ">"},
        {"cut in the closing </pushpins>", head + "\r\n</pushpi"},
        {"cut inside a stray tag", head + "<b"},
        {"a stray end tag", head + "</x></pushpins>"},
        {"a stray start tag never closed", head + "<x></pushpins>"},
        {"no </pushpins>", head},
        {"with a category, cut in the closing </pushpins>", withCategory + "</push"},
    };
    const QString path = Path(QStringLiteral("after.pin"));
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteAll(path, c.file));
        RemoveDamagedCopies(path);
        bool told = false;
        const QList<PinImage> read = PinsIn(path, &told);
        EXPECT_TRUE(told) << c.legend;
        ASSERT_EQ(read.size(), 1) << c.legend;
        EXPECT_EQ(read.front().text, QStringLiteral("A")) << c.legend;
        EXPECT_EQ(ReadAll(path + ".damaged"), c.file) << c.legend;
    }
}

// The reader counts the bytes it reads back: UTF-8 without carriage
// returns, "<" and "&" one byte each though the file holds five. Save
// refuses a text, comment, category name or bitmap name one byte past the
// limit, writing nothing (the file and its backup stay as they were); at
// the limit every field comes back exactly.
TEST_F(PushpinFile, SaveRefusesATextItsReaderWouldNotTakeBackWhole)
{
    const QString cjk = QStringLiteral("北");
    const QString emoji = QStringLiteral("😀");
    struct Case { const char *legend; QString text; int bytes; };
    const Case cases[] = {
        {"ASCII at the limit", QString(10000, u'x'), 10000},
        {"ASCII one past", QString(10001, u'x'), 10001},
        {"Polish 2-byte letters at the limit", QString(5000, u'ą'), 10000},
        {"Polish one past", QString(5000, u'ą') + u'a', 10001},
        {"3-byte CJK at the limit", cjk.repeated(3333) + u'a', 10000},
        {"3-byte CJK one past", cjk.repeated(3333) + QStringLiteral("ab"), 10001},
        {"4-byte emoji at the limit", emoji.repeated(2500), 10000},
        {"4-byte emoji one past", emoji.repeated(2500) + u'a', 10001},
        {"< and & at the limit (50000 bytes in the file)", QStringLiteral("<&").repeated(5000), 10000},
        {"< and & one past", QStringLiteral("<&").repeated(5000) + u'<', 10001},
        {"carriage returns do not count", QStringLiteral("x\r\n").repeated(5000), 10000},
        {"one past with carriage returns", QStringLiteral("x\r\n").repeated(5000) + u'y', 10001},
    };
    enum Field { Text, Comment, Category, Bitmap };
    const char *const fieldNames[] = {"text", "comment", "category", "bitmap"};
    const QString path = Path(QStringLiteral("limit.pin"));
    for (const Case &c : cases) {
        EXPECT_EQ(MapPushpinDatabase::FileTextBytes(U8(c.text)), c.bytes) << c.legend;
        const bool fits = c.bytes <= MapPushpinDatabase::kMaxTextBytes;
        EXPECT_EQ(MapPushpinDatabase::FitsFile(U8(c.text)), fits) << c.legend;
        for (const Field field : {Text, Comment, Category, Bitmap}) {
            const std::string legend = std::string(c.legend) + ", " + fieldNames[field];
            // A file saved twice before: it and its backup must survive a refusal.
            MapPushpinDatabase before;
            before.Add(Pin(1, 1, QStringLiteral("stary")));
            ASSERT_TRUE(before.Save(U8(path)));
            ASSERT_TRUE(before.Save(U8(path)));
            const QByteArray file = ReadAll(path), old = ReadAll(path + ".old");

            MapPushpinDatabase db;
            db.Add(Pin(2, 2, QStringLiteral("przed")));
            MapPushpinRecord r = Pin(3, 3, field == Text ? c.text : QStringLiteral("długi"),
                                     field == Comment ? c.text : QString());
            if (field == Category || field == Bitmap)
                r.category = db.GetCategoryIndex(U8(field == Category ? c.text : QStringLiteral("kategoria")));
            if (field == Bitmap)
                db.SetCategoryBitmap(r.category, U8(c.text));
            db.Add(r);
            db.Add(Pin(4, 4, QStringLiteral("po")));
            const QList<PinImage> expected = [&] {
                QList<PinImage> pins = Pins(db);
                for (PinImage &p : pins)
                    for (QString *t : {&p.text, &p.comment, &p.category, &p.bitmap})
                        t->remove(u'\r');
                return pins;
            }();

            EXPECT_EQ(db.Save(U8(path)), fits) << legend;
            if (fits) {
                bool told = true;
                EXPECT_EQ(PinsIn(path, &told), expected) << legend;
                EXPECT_FALSE(told) << legend;
            } else {
                EXPECT_EQ(ReadAll(path), file) << legend;
                EXPECT_EQ(ReadAll(path + ".old"), old) << legend;
            }
            EXPECT_FALSE(QFile::exists(path + ".tmp")) << legend;
        }
    }
}

// Damage met in the field: a comment longer than the reader takes (written
// by an older version), a stray "<" with 300 bytes after it, a file cut in
// the final ">" of its last record. The records held whole are read, the
// damage is told with the name of a byte-for-byte copy, and the two saves
// that follow (the user adds a pin) keep every record read, on disk and in
// the backup; the backup of the last good file stays through the first.
TEST_F(PushpinFile, ADamagedFileKeepsItsWholeRecordsThroughTheNextSaves)
{
    struct Case
    {
        const char *legend;
        int pins;
        std::function<QByteArray(const QByteArray &)> damage;
        QList<int> kept; // 1-based numbers of the pins read
    };
    const Case cases[] = {
        {"a comment over the reader's limit in the third of five", 5,
         [](const QByteArray &f) { return QByteArray(f).replace("uwaga 3\n", QByteArray(10001, 'x') + '\n'); },
         {1, 2, 4, 5}},
        {"a stray < with 300 bytes after it in the middle of six", 6,
         [](const QByteArray &f) {
             const qsizetype at = f.indexOf("Punkt 3") + 3;
             return f.left(at) + '<' + QByteArray(300, 'y') + f.mid(at);
         },
         {1, 2, 4, 5, 6}},
        {"cut in the final > of the last record", 6,
         [](const QByteArray &f) { return f.left(f.lastIndexOf("</pushpin>") + 9); },
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        const QString path = Path(QStringLiteral("pinezki.xml"));
        MapPushpinDatabase saved;
        FillPins(saved, c.pins);
        ASSERT_TRUE(saved.Save(U8(path)));
        ASSERT_TRUE(saved.Save(U8(path))); // the backup: the last good file
        const QByteArray good = ReadAll(path);
        const QByteArray damaged = c.damage(good);
        ASSERT_NE(damaged, good) << c.legend;
        ASSERT_TRUE(WriteAll(path, damaged));
        RemoveDamagedCopies(path);

        MapPushpinDatabase db;
        const QString message = LoadTold(db, path, true);
        const QString copy = path + QStringLiteral(".damaged");
        EXPECT_EQ(message, QStringLiteral("Plik obiektów użytkownika %1 jest uszkodzony. Wczytano obiekty zapisane w "
                                          "całości; kopię pliku zachowano jako %2.")
                               .arg(path, copy))
            << c.legend;
        EXPECT_EQ(ReadAll(path), damaged) << c.legend; // read, not changed
        EXPECT_EQ(ReadAll(copy), damaged) << c.legend;
        QList<PinImage> expected;
        for (int n : c.kept)
            expected << Pins(saved)[n - 1];
        EXPECT_EQ(Pins(db), expected) << c.legend << ": " << db.GetRecordCount() << " of " << c.pins << " read";

        db.Add(Pin(1, 2, QStringLiteral("nowy")));
        expected << Pins(db).back();
        ASSERT_TRUE(db.Save(db.GetFileName())) << c.legend;
        EXPECT_EQ(PinsIn(path), expected) << c.legend;
        EXPECT_EQ(ReadAll(path + ".old"), good) << c.legend;
        ASSERT_TRUE(db.Save(db.GetFileName())) << c.legend;
        const QList<PinImage> onDisk = PinsIn(path), inBackup = PinsIn(path + ".old");
        EXPECT_EQ(onDisk, expected) << c.legend << ": " << onDisk.size() << " of " << c.pins + 1 << " on disk";
        EXPECT_EQ(inBackup, expected) << c.legend << ": " << inBackup.size() << " of " << c.pins + 1 << " in the backup";
        EXPECT_EQ(ReadAll(copy), damaged) << c.legend;
    }
}

// A six-pin file cut, or with a stray "<" inserted, at every byte offset of
// its head, of a record in the middle and of its last record, and at every
// fifth offset elsewhere (the other records repeat the same structure),
// then the program's next steps: load, add a pin, save,
// save again. Every pin whose fields lie whole before the damage, and every
// pin after it, is read and reaches the disk; no record is read that the
// file did not hold; a read not told of damage read everything; the damaged
// bytes are in their copy; the backup never holds fewer pins than were read.
TEST_F(PushpinFile, DamageSweepLosesNoRecordHeldWholeOnDiskOrInTheBackup)
{
    const QString path = MemoryPath(QStringLiteral("sweep.xml"));
    MapPushpinDatabase saved;
    FillPins(saved, 6);
    ASSERT_TRUE(saved.Save(U8(path)));
    const QByteArray good = ReadAll(path);
    const QList<PinImage> all = Pins(saved);
    QList<qsizetype> start, fieldsEnd;
    for (qsizetype at = good.indexOf("<pushpin>"); at >= 0; at = good.indexOf("<pushpin>", at + 1)) {
        start << at;
        fieldsEnd << good.indexOf("</category>", at) + qsizetype(std::strlen("</category>"));
    }
    ASSERT_EQ(start.size(), 6);

    QStringList lost, foreign, untold, badCopy, badSave, shortBackup;
    int told = 0, cases = 0;
    for (const bool cut : {true, false}) {
        for (qsizetype at = cut ? 1 : 0; at <= good.size();
             at += at < start[0] || (at >= start[2] && at < start[3]) || at >= start[5] ? 1 : 5) {
            const QByteArray damaged = cut ? good.left(at) : good.left(at) + '<' + good.mid(at);
            const QString legend = QStringLiteral("%1 at %2").arg(cut ? QStringLiteral("cut") : QStringLiteral("< inserted")).arg(at);
            ++cases;
            ASSERT_TRUE(WriteAll(path, damaged));
            ASSERT_TRUE(WriteAll(path + ".old", good));
            RemoveDamagedCopies(path);

            MapPushpinDatabase db;
            bool wasTold = false;
            try {
                db.Load(U8(path), true);
            } catch (const XMLParcerError &) {
                wasTold = true;
            }
            told += wasTold;
            const QList<PinImage> read = Pins(db);
            for (qsizetype i = 0; i < 6; ++i)
                if ((fieldsEnd[i] <= at || (!cut && start[i] >= at)) && !read.contains(all[i]))
                    lost << legend + QStringLiteral(" pin %1").arg(i + 1);
            for (const PinImage &p : read)
                if (!all.contains(p))
                    foreign << legend;
            if (!wasTold && read.size() != 6)
                untold << legend;
            if (DamagedCopies(path) != (wasTold ? QStringList{path + ".damaged"} : QStringList{})
                || (wasTold && ReadAll(path + ".damaged") != damaged))
                badCopy << legend;

            db.Add(Pin(1, 2, QStringLiteral("nowy")));
            const QList<PinImage> expected = Pins(db);
            if (!db.Save(db.GetFileName()) || PinsIn(path) != expected || PinsIn(path + ".old").size() < read.size())
                badSave << legend + QStringLiteral(" (first save)");
            if (!db.Save(db.GetFileName()) || PinsIn(path) != expected)
                badSave << legend + QStringLiteral(" (second save)");
            if (PinsIn(path + ".old") != expected)
                shortBackup << legend;
            if (wasTold && ReadAll(path + ".damaged") != damaged)
                badCopy << legend + QStringLiteral(" after the saves");
        }
    }
    EXPECT_GT(told, cases / 2);
    EXPECT_EQ(lost, QStringList{}) << lost.size() << " pins lost in " << cases << " damaged files";
    EXPECT_EQ(foreign, QStringList{}) << foreign.size();
    EXPECT_EQ(untold, QStringList{}) << untold.size();
    EXPECT_EQ(badCopy, QStringList{}) << badCopy.size();
    EXPECT_EQ(badSave, QStringList{}) << badSave.size();
    EXPECT_EQ(shortBackup, QStringList{}) << shortBackup.size();
}

// The copy of a damaged file never replaces an earlier copy nor writes
// through a symbolic link; an earlier copy of the same bytes serves again;
// with every name taken there is no copy, and then the file is not replaced
// by a save until it is read whole.
TEST_F(PushpinFile, TheCopyOfADamagedFileTakesAFreeNameBesideIt)
{
    const QByteArray damaged = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n<pushpin>\r\n"
                               " <text>A</text>\r\n <category></category>\r\n</pushpin>\r\n<pushpin>\r\n <text>B";
    struct Case
    {
        const char *legend;
        std::function<void(const QString &path)> prepare;
        QString copy; // its name after the file's, empty for none
        std::function<bool(const QString &path)> untouched;
    };
    const auto writeAll = [](const QString &p, const QByteArray &b) { return WriteAll(p, b); };
    const Case cases[] = {
        {"a first copy", [](const QString &) {}, QStringLiteral(".damaged"), [](const QString &) { return true; }},
        {"an earlier copy of other bytes stays",
         [&](const QString &p) { writeAll(p + ".damaged", "earlier"); }, QStringLiteral(".damaged-2"),
         [](const QString &p) { return ReadAll(p + ".damaged") == "earlier"; }},
        {"an earlier copy of the same bytes serves again",
         [&](const QString &p) { writeAll(p + ".damaged", damaged); }, QStringLiteral(".damaged"),
         [](const QString &p) { return !QFile::exists(p + ".damaged-2"); }},
        {"a symbolic link to a file is not written through",
         [&](const QString &p) {
             writeAll(QFileInfo(p).dir().filePath("target.txt"), "target");
             QFile::link(QFileInfo(p).dir().filePath("target.txt"), p + ".damaged");
         },
         QStringLiteral(".damaged-2"),
         [](const QString &p) { return ReadAll(QFileInfo(p).dir().filePath("target.txt")) == "target"; }},
        {"a dangling symbolic link makes no file where it points",
         [](const QString &p) { QFile::link(QFileInfo(p).dir().filePath("nowhere.txt"), p + ".damaged"); },
         QStringLiteral(".damaged-2"),
         [](const QString &p) { return !QFile::exists(QFileInfo(p).dir().filePath("nowhere.txt")); }},
        {"every name taken",
         [&](const QString &p) {
             writeAll(p + ".damaged", "x");
             for (int n = 2; n <= 100; ++n)
                 writeAll(p + QStringLiteral(".damaged-%1").arg(n), "x");
         },
         QString(), [](const QString &p) { return ReadAll(p + ".damaged-100") == "x"; }},
    };
    int folder = 0;
    for (const Case &c : cases) {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::number(++folder)));
        const QString path = Path(QStringLiteral("%1/pinezki.xml").arg(folder));
        ASSERT_TRUE(WriteAll(path, damaged));
        ASSERT_TRUE(WriteAll(path + ".old", "backup"));
        c.prepare(path);

        MapPushpinDatabase db;
        const QString message = LoadTold(db, path, true);
        EXPECT_EQ(db.GetRecordCount(), 1) << c.legend;
        EXPECT_TRUE(c.untouched(path)) << c.legend;
        if (c.copy.isEmpty()) {
            EXPECT_EQ(message, QStringLiteral("Plik obiektów użytkownika %1 jest uszkodzony. Wczytano obiekty zapisane "
                                              "w całości; kopii pliku nie udało się zachować, więc nie zostanie on "
                                              "zastąpiony.")
                                   .arg(path))
                << c.legend;
            EXPECT_FALSE(db.Save(db.GetFileName())) << c.legend;
            EXPECT_EQ(ReadAll(path), damaged) << c.legend;
        } else {
            EXPECT_TRUE(message.endsWith(QStringLiteral("kopię pliku zachowano jako ") + path + c.copy + u'.'))
                << c.legend << ": " << message.toStdString();
            EXPECT_EQ(ReadAll(path + c.copy), damaged) << c.legend;
            EXPECT_FALSE(QFileInfo(path + c.copy).isSymLink()) << c.legend;
            EXPECT_TRUE(db.Save(db.GetFileName())) << c.legend;
            EXPECT_EQ(PinsIn(path).size(), 1) << c.legend;
        }
        EXPECT_EQ(ReadAll(path + ".old"), "backup") << c.legend;
    }
}

// The process's umask for as long as it lives.
class PushpinUmask
{
public:
    explicit PushpinUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~PushpinUmask() { ::umask(m_old); }
    PushpinUmask(const PushpinUmask &) = delete;
    PushpinUmask &operator=(const PushpinUmask &) = delete;

private:
    mode_t m_old;
};

mode_t PushpinMode(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file read whole, damaged or empty, and by the save what stands on disk:
// the file as read, one restored by hand, one a second instance saved (a
// second database on the same file, which added a pin), an empty one, or
// none. Whatever stands there and is not what was read is kept as ".old",
// unless it is empty (".old" is never replaced by nothing); what was read
// is kept too: the file as read (a whole read) in ".old", a damaged or an
// empty one in its copy, with ".old", the last good file, left as it was.
// Then each side saves a second time (this one with nothing new, the second
// instance with another pin, this one again with another): every pin either
// saved, and every pin of the file that stood on disk, is in the file this
// one leaves.
TEST_F(PushpinFile, ASaveKeepsWhatStoodOnDiskAndDiffersFromWhatWasRead)
{
    MapPushpinDatabase goodPins;
    FillPins(goodPins, 3);
    const QString path = Path(QStringLiteral("pinezki.xml"));
    ASSERT_TRUE(goodPins.Save(U8(path)));
    const QByteArray good = ReadAll(path);
    const auto fileOf = [&](const QString &text) {
        MapPushpinDatabase db;
        db.Add(Pin(5, 5, text));
        const QString other = Path(QStringLiteral("other.xml"));
        QFile::remove(other);
        EXPECT_TRUE(db.Save(U8(other)));
        return ReadAll(other);
    };
    const QByteArray backup = fileOf(QStringLiteral("kopia zapasowa"));
    const QByteArray restored = fileOf(QStringLiteral("przywrócony z kopii"));

    enum class Read { Whole, Damaged, Empty };
    enum class Disk { AsRead, Restored, SecondInstance, Emptied, Removed };
    const struct
    {
        const char *name;
        Read read;
        QByteArray bytes;
    } reads[] = {
        {"whole", Read::Whole, good},
        {"damaged", Read::Damaged, good.left(good.lastIndexOf("</pushpin>") - 20)},
        {"empty", Read::Empty, QByteArray()},
    };
    const struct
    {
        const char *name;
        Disk disk;
    } disks[] = {
        {"as read", Disk::AsRead},
        {"restored by hand", Disk::Restored},
        {"saved by a second instance", Disk::SecondInstance},
        {"emptied", Disk::Emptied},
        {"removed", Disk::Removed},
    };
    QStringList failed, lost;
    for (const auto &r : reads) {
        for (const auto &d : disks) {
            const QString legend = QStringLiteral("%1 read, %2").arg(QLatin1String(r.name), QLatin1String(d.name));
            SCOPED_TRACE(legend.toStdString());
            RemoveDamagedCopies(path);
            ASSERT_TRUE(WriteAll(path, r.bytes));
            ASSERT_TRUE(WriteAll(path + ".old", backup));

            MapPushpinDatabase db;
            bool told = false;
            LoadTold(db, path, true, &told);
            EXPECT_EQ(told, r.read != Read::Whole);
            if (r.read != Read::Whole) {
                EXPECT_EQ(DamagedCopies(path), QStringList{path + ".damaged"});
                EXPECT_EQ(ReadAll(path + ".damaged"), r.bytes);
                EXPECT_TRUE(QFile::exists(path + ".damaged"));
            }

            QByteArray onDisk = r.bytes;
            std::unique_ptr<MapPushpinDatabase> second;
            switch (d.disk) {
            case Disk::AsRead: break;
            case Disk::Restored:
                ASSERT_TRUE(WriteAll(path, restored));
                onDisk = restored;
                break;
            case Disk::SecondInstance:
                second = std::make_unique<MapPushpinDatabase>();
                LoadTold(*second, path, true);
                second->Add(Pin(7, 7, QStringLiteral("drugiej instancji")));
                ASSERT_TRUE(second->Save(second->GetFileName()));
                onDisk = ReadAll(path);
                break;
            case Disk::Emptied:
                ASSERT_TRUE(WriteAll(path, QByteArray()));
                onDisk.clear();
                break;
            case Disk::Removed:
                ASSERT_TRUE(QFile::remove(path));
                onDisk.clear();
                break;
            }

            db.Add(Pin(1, 2, QStringLiteral("nowy")));
            ASSERT_TRUE(db.Save(db.GetFileName()));
            EXPECT_EQ(PinsIn(path), Pins(db));
            QByteArray expectedOld = backup;
            if (d.disk == Disk::AsRead && r.read == Read::Whole)
                expectedOld = r.bytes;
            else if (d.disk == Disk::Restored || d.disk == Disk::SecondInstance)
                expectedOld = onDisk;
            const QByteArray old = ReadAll(path + ".old");
            EXPECT_EQ(old, expectedOld);
            if (old != expectedOld)
                failed << legend;
            if (r.read != Read::Whole)
                EXPECT_EQ(ReadAll(path + ".damaged"), r.bytes);

            const QString stood = Path(QStringLiteral("stood.xml"));
            ASSERT_TRUE(WriteAll(stood, onDisk));
            QList<PinImage> saved = PinsIn(stood);
            ASSERT_TRUE(db.Save(db.GetFileName()));
            if (second) {
                second->Add(Pin(8, 8, QStringLiteral("drugiej instancji, drugi")));
                ASSERT_TRUE(second->Save(second->GetFileName()));
                saved += Pins(*second);
            }
            db.Add(Pin(3, 4, QStringLiteral("nowy, drugi")));
            ASSERT_TRUE(db.Save(db.GetFileName()));
            saved += Pins(db);
            const QList<PinImage> final = PinsIn(path);
            EXPECT_EQ(final, Pins(db));
            for (const PinImage &p : saved)
                if (final.count(p) != 1)
                    lost << legend + QStringLiteral(": ") + p.text;
        }
    }
    EXPECT_EQ(failed, QStringList{}) << failed.size() << " of " << std::size(reads) * std::size(disks)
                                     << " saves lost what stood on disk or in the backup";
    EXPECT_EQ(lost, QStringList{}) << lost.size() << " pins saved by either side lost after the second saves";
}

// A save keeps the file's permissions, and so do its ".old" and the copy of
// a damaged read; a new push-pin file is its owner's alone, whatever the
// umask (it holds the user's own places).
TEST_F(PushpinFile, SavesKeepTheFilesModeAndANewFileIsPrivate)
{
    const PushpinUmask mask(022);
    MapPushpinDatabase db;
    FillPins(db, 2);
    const QString fresh = Path(QStringLiteral("nowy.xml"));
    ASSERT_TRUE(db.Save(U8(fresh)));
    EXPECT_EQ(PushpinMode(fresh), mode_t(0600));

    QStringList failed;
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644), mode_t(0660)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        const QString path = Path(QStringLiteral("pinezki-%1.xml").arg(mode, 0, 8));
        ASSERT_TRUE(db.Save(U8(path)));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(db.Save(U8(path)));
        EXPECT_EQ(PushpinMode(path), mode);
        EXPECT_EQ(PushpinMode(path + ".old"), mode);

        // Damaged: its copy is as private as the file was.
        const QByteArray file = ReadAll(path);
        ASSERT_TRUE(WriteAll(path, file.left(file.size() / 2)));
        MapPushpinDatabase again;
        bool told = false;
        LoadTold(again, path, true, &told);
        EXPECT_TRUE(told);
        EXPECT_EQ(PushpinMode(path + ".damaged"), mode);
        ASSERT_TRUE(again.Save(again.GetFileName()));
        EXPECT_EQ(PushpinMode(path), mode);
        if (PushpinMode(path) != mode || PushpinMode(path + ".damaged") != mode)
            failed << QString::number(mode, 8);
    }
    EXPECT_EQ(failed, QStringList{}) << "modes lost";
}

// Links at the file's name and beside it: the file is not saved through a
// link at its name (it stays a link, its target as it was); a link or a
// file at "<name>.tmp" is no business of a save; a link at "<name>.old" is
// replaced as a name, its target left alone.
TEST_F(PushpinFile, NothingIsWrittenThroughALinkAtTheFileOrBesideIt)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target.xml"));
    MapPushpinDatabase db;
    FillPins(db, 2);
    const QString path = Path(QStringLiteral("pinezki.xml"));
    const struct
    {
        const char *legend;
        const char *suffix; // where the link stands
        bool saved;
    } cases[] = {
        {"a link at the name", "", false},
        {"a link at .tmp", ".tmp", true},
        {"a link at .old", ".old", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
            QFile::remove(Path(name));
        ASSERT_TRUE(WriteAll(target, "someone else's file"));
        if (*c.suffix)
            ASSERT_TRUE(db.Save(U8(path)));
        const QString link = path + QLatin1String(c.suffix);
        ASSERT_TRUE(QFile::link(target, link));
        const QByteArray before = ReadAll(path);
        EXPECT_EQ(db.Save(U8(path)), c.saved);
        EXPECT_EQ(ReadAll(target), "someone else's file");
        if (c.suffix == QLatin1String(".tmp"))
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (c.suffix == QLatin1String(".old")) {
            EXPECT_FALSE(QFileInfo(link).isSymLink());
            EXPECT_EQ(ReadAll(link), before);
        }
        if (!c.saved)
            EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
    // A file of the user's at ".tmp" stays as it was.
    ASSERT_TRUE(WriteAll(path + ".tmp", "user's notes"));
    ASSERT_TRUE(db.Save(U8(path)));
    EXPECT_EQ(ReadAll(path + ".tmp"), "user's notes");
}

// A full disk or a read-only folder: the save fails and says so, the file
// and its backup stay as they were, nothing is left beside them, and the
// changes are offered again.
TEST_F(PushpinFile, AFullDiskOrAReadOnlyFolderKeepTheFileAndTellTheSave)
{
    MapPushpinDatabase small;
    FillPins(small, 1);
    const QString made = Path(QStringLiteral("made.xml"));
    ASSERT_TRUE(small.Save(U8(made)));
    const QByteArray file = ReadAll(made);
    ASSERT_TRUE(small.Save(U8(made)));
    const QByteArray backup = ReadAll(made) + "\r\n";

    TightFolder full = TightFolder::Small(16 * 1024);
    TIGHT_FOLDER_OR_SKIP(full);
    TightFolder locked = TightFolder::ReadOnly({{QStringLiteral("pinezki.xml"), file},
                                                {QStringLiteral("pinezki.xml.old"), backup}});
    TIGHT_FOLDER_OR_SKIP(locked);
    ASSERT_TRUE(WriteAll(full.filePath(QStringLiteral("pinezki.xml")), file));
    ASSERT_TRUE(WriteAll(full.filePath(QStringLiteral("pinezki.xml.old")), backup));
    for (const TightFolder *folder : {&full, &locked}) {
        SCOPED_TRACE(folder == &full ? "a full disk" : "a read-only folder");
        const QString path = folder->filePath(QStringLiteral("pinezki.xml"));
        MapPushpinDatabase db;
        LoadTold(db, path, true);
        ASSERT_EQ(db.GetRecordCount(), 1);
        for (int i = 0; i < 300; ++i)
            db.Add(Pin(i, i, QStringLiteral("punkt %1 z długim opisem, żeby plik nie zmieścił się na dysku").arg(i)));
        db.modified = true;
        EXPECT_FALSE(db.Save(db.GetFileName()));

        ScriptedPrompt prompt;
        prompt.enqueue(Prompt::Answer::Yes);
        db.SaveIfModified();
        ASSERT_EQ(prompt.count(), 2);
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error);
        EXPECT_TRUE(prompt.last().text.contains(path));
        // Why, in the system's words.
        EXPECT_TRUE(prompt.last().text.contains(qt_error_string(folder == &full ? ENOSPC : EROFS)))
            << prompt.last().text.toStdString();
        EXPECT_TRUE(db.modified);
        EXPECT_EQ(ReadAll(path), file);
        EXPECT_EQ(ReadAll(path + ".old"), backup);
        EXPECT_EQ(QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  (QStringList{QStringLiteral("pinezki.xml"), QStringLiteral("pinezki.xml.old")}));
    }
}

// The form asks before a rename or a move whether the database already holds
// the same pin (the rule Add applies), the record itself left out.
TEST(MapPushpinDatabase, FindRecordAppliesTheRuleOfAdd)
{
    MapPushpinDatabase db;
    ASSERT_TRUE(db.Add(Pin(1, 2, QStringLiteral("Parking"))));
    ASSERT_TRUE(db.Add(Pin(1, 2, QStringLiteral("Dworzec"))));
    ASSERT_TRUE(db.Add(Pin(3, 4, QStringLiteral("Parking"))));
    ASSERT_TRUE(db.Add(Pin(1, 2, QStringLiteral("Łódź"))));
    struct Case { const char *legend; int lon, lat; const char *text; int except, found; };
    const Case cases[] = {
        {"a new pin in other letter case", 1, 2, "PARKING", -1, 0},
        {"a record renamed to its own name in other case", 1, 2, "PARKING", 0, -1},
        {"a record renamed to another's name in other case", 1, 2, "parking", 1, 0},
        {"a record renamed to a free name", 1, 2, "Parking 2", 1, -1},
        {"the same name at another position", 3, 4, "pARKING", 0, 2},
        {"a position no record has", 3, 5, "Parking", -1, -1},
        {"letters beyond a-z keep their case", 1, 2, "ŁÓDŹ", -1, -1},
        {"letters beyond a-z in the same case", 1, 2, "Łódź", 1, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.FindRecord(c.lon, c.lat, U8(QString::fromUtf8(c.text)), c.except), c.found) << c.legend;
}

// Whatever Add took, a save and a load give back, in the same order.
TEST_F(PushpinFile, ADatabaseBuiltThroughAddComesBackWhole)
{
    MapPushpinDatabase db;
    const char *const names[] = {"Parking", "PARKING", "parking", "Parking 2", "ŁÓDŹ", "łódź", "Łódź", "żabka", "ŻABKA"};
    for (int position = 0; position < 2; ++position)
        for (const char *name : names)
            db.Add(Pin(position, position, QString::fromUtf8(name)));
    ASSERT_EQ(db.GetRecordCount(), 2 * 7);
    const QString path = Path(QStringLiteral("add.pin"));
    ASSERT_TRUE(db.Save(U8(path)));
    bool told = true;
    EXPECT_EQ(PinsIn(path, &told), Pins(db));
    EXPECT_FALSE(told);
}

// File names and bitmap names are UTF-8: a name with letters no 8-bit code
// page holds is written and read under its own name, and bitmap names come
// back exactly.
TEST_F(PushpinFile, FileAndBitmapNamesKeepEveryCharacter)
{
    const QStringList bitmaps = {QStringLiteral("/home/muñoz/ikony/auto.bmp"), QStringLiteral("ikony/北京.bmp"),
                                 QStringLiteral("значок.bmp"), QStringLiteral("😀 znak.bmp"), QStringLiteral("żółw.bmp")};
    const QStringList files = {QStringLiteral("muñoz/obiekty_北京.xml"), QStringLiteral("Москва/пины.xml"),
                               QStringLiteral("😀/pinezki 😀.xml"), QStringLiteral("Zażółć/gęślą jaźń.pin")};
    for (const QString &name : files) {
        const QString path = Path(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << name.toStdString();
        MapPushpinDatabase db;
        for (const QString &bitmap : bitmaps) {
            const int category = db.GetCategoryIndex(U8(QStringLiteral("kategoria ") + bitmap));
            db.SetCategoryBitmap(category, U8(bitmap));
            db.Add(Pin(category, category, bitmap, QString(), category));
        }
        ASSERT_TRUE(db.Save(U8(path))) << name.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << name.toStdString();
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()})
            << name.toStdString();

        MapPushpinDatabase back;
        back.Load(U8(path), true);
        EXPECT_EQ(FromU8(back.GetFileName()), path);
        EXPECT_EQ(Pins(back), Pins(db)) << name.toStdString();
        // Saved again under the remembered name: the same file, kept as ".old".
        ASSERT_TRUE(back.Save(back.GetFileName())) << name.toStdString();
        EXPECT_EQ(PinsIn(path + ".old"), Pins(db)) << name.toStdString();
    }
}

// A push-pin file as the older client writes it: the writer's layout, its
// code page 1250 bytes under the ISO 8859-2 declaration, "<" and "&" as
// "&#60;" and "&#38;".
QByteArray OlderClientFile(const QList<PinImage> &pins)
{
    QByteArray out = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
                     "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n<pushpins>\r\n";
    const auto field = [&out](const char *name, const QString &value) {
        const QByteArray bytes = CodePage::toCp1250(value).replace('&', "&#38;").replace('<', "&#60;");
        out += " <" + QByteArray(name) + '>' + bytes + "</" + QByteArray(name) + ">\r\n";
    };
    for (const PinImage &p : pins) {
        out += "<pushpin>\r\n";
        field("bitmap", p.bitmap);
        field("lat", GeoCoord::FormatLatitude(MapPoint(p.lon, p.lat)));
        field("lon", GeoCoord::FormatLongitude(MapPoint(p.lon, p.lat)));
        field("lat_num", QString::number(p.lat));
        field("lon_num", QString::number(p.lon));
        field("text", p.text);
        field("comment", p.comment);
        field("category", p.category);
        out += "</pushpin>\r\n";
    }
    return out + "</pushpins>\r\n";
}

// The push-pins as the older client reads a file: its bytes as code page
// 1250, one character each, a numeric reference as the low eight bits of
// its number (its tokenizer's way), the last of LAT_NUM and LAT (LON_NUM
// and LON) deciding; each record with its own category and bitmap texts.
QList<PinImage> OlderClientReads(const QString &path)
{
    SXMLParcer parser;
    parser.SetReferenceDecoder([](char32_t codePoint) { return QByteArray(1, char(codePoint & 0xFF)); });
    parser.SetText(ReadAll(path));
    QList<PinImage> pins;
    PinImage pin;
    for (parser.NextTag(); parser.TokenKind != SXMLParcer::EndOfInput; parser.NextTag()) {
        const QString text = CodePage::fromCp1250(parser.TagTextBytes());
        if (parser.TokenKind == SXMLParcer::EndTag) {
            if (parser.TagName == QLatin1String("PUSHPIN"))
                pins.append(pin);
            continue;
        }
        const QString &tag = parser.TagName;
        if (tag == QLatin1String("PUSHPIN"))
            pin = PinImage();
        else if (tag == QLatin1String("LAT_NUM"))
            pin.lat = text.toInt();
        else if (tag == QLatin1String("LON_NUM"))
            pin.lon = text.toInt();
        else if (tag == QLatin1String("TEXT"))
            pin.text = text;
        else if (tag == QLatin1String("COMMENT"))
            pin.comment = text;
        else if (tag == QLatin1String("CATEGORY"))
            pin.category = text;
        else if (tag == QLatin1String("BITMAP"))
            pin.bitmap = text;
    }
    return pins;
}

// The older client's file, with its texts in every field: read as written,
// saved (over itself, and to a new file), and read back as written, by this
// program and by the older client.
TEST_F(PushpinFile, TheOlderClientsCodePage1250TextsComeBackAsWritten)
{
    const QStringList texts = {
        QStringLiteral("Kraków – Gdynia"), QStringLiteral("Koszt 5 €"),       QStringLiteral("„Biedronka”"),
        QStringLiteral("Šumperk, Žilina"), QStringLiteral("temp. ±5 °C"),     QStringLiteral("Wjazd ¦"),
        QStringLiteral("Dostawa… do 8:00"), QStringLiteral("Łęczyca"),         QStringLiteral("Gdańsk"),
        QStringLiteral("Żółw & <syn>"),
    };
    QList<PinImage> written;
    for (qsizetype i = 0; i < texts.size(); ++i)
        written.append({21000000 + int(i), 52000000 - int(i), texts[i], texts[(i + 1) % texts.size()],
                        texts[(i + 2) % texts.size()], texts[(i + 3) % texts.size()] + QStringLiteral(".bmp")});
    const QString path = Path(QStringLiteral("starszy.xml"));
    ASSERT_TRUE(WriteAll(path, OlderClientFile(written)));

    MapPushpinDatabase db;
    bool told = true;
    LoadTold(db, path, true, &told);
    EXPECT_FALSE(told);
    const QList<PinImage> read = Pins(db);
    ASSERT_EQ(read.size(), written.size());
    QStringList changed;
    for (qsizetype i = 0; i < read.size(); ++i)
        if (read[i].text != written[i].text)
            changed << read[i].text;
    EXPECT_EQ(changed, QStringList{}) << changed.size() << " of " << texts.size() << " texts changed";
    EXPECT_EQ(read, written);

    const QString copy = Path(QStringLiteral("kopia.xml"));
    ASSERT_TRUE(db.Save(U8(copy)));
    ASSERT_TRUE(db.Save(db.GetFileName()));
    for (const QString &saved : {copy, path}) {
        SCOPED_TRACE(saved.toStdString());
        EXPECT_EQ(PinsIn(saved), written);
        EXPECT_EQ(OlderClientReads(saved), written);
    }
}

// Every character code page 1250 holds: each of 0x80 to 0x9F alone in an
// older client's file tells the code page; all of them in one file come
// back; and every character either code page holds, alone in a file this
// program wrote, reads back as written, here and in the older client.
TEST_F(PushpinFile, EveryCharacterOfEitherCodePageIsReadAsItsWriterWroteIt)
{
    QList<PinImage> all;
    QStringList alone;
    const QString path = MemoryPath(QStringLiteral("znak.xml"));
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char b = char(byte);
        const QString c = CodePage::fromCp1250(QByteArrayView(&b, 1));
        if (c.at(0).unicode() < 0xA0 && c.at(0).unicode() >= 0x80)
            continue; // one of the five bytes code page 1250 leaves undefined
        const PinImage pin{byte, byte, QStringLiteral("znak %1 (%2)").arg(c).arg(byte, 0, 16), QString(), QString(), QString()};
        all.append(pin);
        if (byte > 0x9F)
            continue;
        ASSERT_TRUE(WriteAll(path, OlderClientFile({pin})));
        if (PinsIn(path) != QList<PinImage>{pin})
            alone << pin.text;
    }
    EXPECT_EQ(alone, QStringList{}) << alone.size() << " characters 0x80-0x9F misread alone";
    ASSERT_TRUE(WriteAll(path, OlderClientFile(all)));
    MapPushpinDatabase db;
    db.Load(U8(path), true);
    EXPECT_EQ(Pins(db), all);
    ASSERT_TRUE(db.Save(db.GetFileName()));
    EXPECT_EQ(PinsIn(path), all);

    QStringList misread, olderMisread;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char b = char(byte);
        for (const QString &c : {CodePage::fromLatin2(QByteArrayView(&b, 1)), CodePage::fromCp1250(QByteArrayView(&b, 1))}) {
            if (c.at(0).unicode() < 0xA0)
                continue; // no character of either code page
            MapPushpinDatabase own;
            const QString text = QStringLiteral("znak ") + c;
            own.Add(Pin(byte, byte, text, text));
            ASSERT_TRUE(own.Save(U8(path)));
            if (PinsIn(path) != Pins(own))
                misread << text;
            // Code page 1250's "ˇ", "Ľ" and "ľ" stand where ISO 8859-2 has
            // "Ą", "ź" and "ž", and alone in a file no byte tells which: they
            // go in as references, which the older client cannot read.
            if (OlderClientReads(path) != Pins(own) && !QStringLiteral("ˇĽľ").contains(c))
                olderMisread << text;
        }
    }
    EXPECT_EQ(misread, QStringList{}) << misread.size() << " characters misread";
    EXPECT_EQ(olderMisread, QStringList{}) << olderMisread.size() << " characters misread by the older client";
}

// The copies a save kept of another program's file beside it.
QStringList ConflictCopies(const QString &path)
{
    const QFileInfo info(path);
    QStringList out;
    for (const QString &name : info.dir().entryList({info.fileName() + QStringLiteral(".conflict*")}, QDir::Files))
        out << info.dir().filePath(name);
    return out;
}

// Two instances on one file (two dispatchers naming it, or the program
// started twice): both read it; then each makes a change and saves, makes
// another and saves again, the two in every order they can take. The file
// ends holding every pin either added, once. A change made after taking in
// the other side's change to the same pin (or a deletion) stands. Made
// without having seen it: a pin deleted on one side is gone unless the
// other side changed it, and then the change stays and a save told so; a
// pin (or a category's picture) both sides changed is there in one
// version, the other's version in the file kept beside it, and told (a
// pin renamed on one side is that pin changed, as long as the renaming
// side saves with the other's change in the file; a rename in the file
// before the other side's save is a deletion and an addition to it, and
// both versions stand); a new category comes with its picture. Nothing else is in the file
// (nothing deleted comes back, nothing is there twice). The first steps
// (on one pin) and the second steps (on others) each meet every step of the
// other side, in every order.
TEST_F(PushpinFile, TwoInstancesSavingInTurnLoseNothingEitherSaved)
{
    enum class Act { AddOwn, AddShared, Delete, Comment, Rename, Picture };
    struct Step
    {
        Act act;
        int pin; // 1 to 3: the file's pin it touches
    };
    const Step firsts[] = {{Act::AddShared, 0}, {Act::Delete, 1}, {Act::Comment, 1}, {Act::Rename, 1}};
    const Step seconds[] = {{Act::AddOwn, 0}, {Act::Delete, 2}, {Act::Comment, 2}, {Act::Picture, 3}};
    // Each pair of first steps with four pairs of second steps, in turn.
    QList<std::array<Step, 4>> plans; // A's first and second, B's first and second
    int turn = 0;
    for (const Step &a1 : firsts)
        for (const Step &b1 : firsts)
            for (int k = 0; k < 4; ++k, ++turn)
                plans.append({a1, seconds[turn % 4], b1, seconds[(turn / 4 + turn) % 4]});

    const QString path = MemoryPath(QStringLiteral("wspolny.xml"));
    MapPushpinDatabase start;
    const int shop = start.GetCategoryIndex(U8(QStringLiteral("Sklep")));
    start.SetCategoryBitmap(shop, "sklep.bmp");
    const int fuel = start.GetCategoryIndex(U8(QStringLiteral("Stacja")));
    start.SetCategoryBitmap(fuel, "stacja.bmp");
    start.Add(Pin(1, 1, QStringLiteral("Magazyn"), QStringLiteral("brama od północy"), shop));
    start.Add(Pin(2, 2, QStringLiteral("Baza"), QString(), 0));
    start.Add(Pin(3, 3, QStringLiteral("Orlen"), QStringLiteral("24h"), fuel));
    ASSERT_TRUE(start.Save(U8(path)));
    const QByteArray base = ReadAll(path);
    const QList<PinImage> basePins = Pins(start);

    const auto indexOf = [](MapPushpinDatabase &db, const QString &text) {
        for (int i = 0; i < db.GetRecordCount(); ++i)
            if (FromU8(db.GetRecord(i).text) == text)
                return i;
        return -1;
    };
    const auto own = [](char side, int n) {
        return PinImage{1000 * side + n, 7, QStringLiteral("Nowy %1%2").arg(side).arg(n), QString(),
                        QStringLiteral("Kategoria %1").arg(side), QStringLiteral("%1.bmp").arg(side)};
    };
    const PinImage shared{500, 500, QStringLiteral("Wspólny"), QString(), QString(), QString()};
    // Does the step; false when the pin it touches is gone (the other
    // side deleted it, and this one took that in).
    const auto apply = [&](MapPushpinDatabase &db, char side, const Step &s, int n) {
        const int at = s.pin > 0 ? indexOf(db, basePins[s.pin - 1].text) : -1;
        if (s.pin > 0 && at < 0)
            return false;
        switch (s.act) {
        case Act::AddOwn: {
            const PinImage p = own(side, n);
            const int c = db.GetCategoryIndex(U8(p.category));
            db.SetCategoryBitmap(c, U8(p.bitmap));
            db.Add(Pin(p.lon, p.lat, p.text, p.comment, c));
            break;
        }
        case Act::AddShared: db.Add(Pin(shared.lon, shared.lat, shared.text)); break;
        case Act::Delete: db.Delete(at); break;
        case Act::Comment: db.GetRecord(at).comment = U8(QStringLiteral("uwaga %1").arg(side)); break;
        case Act::Rename: db.GetRecord(at).text = U8(basePins[s.pin - 1].text + QLatin1Char(' ') + QLatin1Char(side)); break;
        case Act::Picture: db.SetCategoryBitmap(db.GetRecord(at).category, U8(QStringLiteral("stacja %1.bmp").arg(side))); break;
        }
        return true;
    };
    // What a side's step made of a pin of the file; none for a deletion.
    const auto version = [&](char side, const Step &s) -> std::optional<PinImage> {
        PinImage p = basePins[s.pin - 1];
        switch (s.act) {
        case Act::Delete: return std::nullopt;
        case Act::Comment: p.comment = QStringLiteral("uwaga %1").arg(side); break;
        case Act::Rename: p.text += QStringLiteral(" %1").arg(side); break;
        case Act::Picture: p.bitmap = QStringLiteral("stacja %1.bmp").arg(side); break;
        default: break;
        }
        return p;
    };

    QStringList lost, extra, untold, badCopy;
    int scenarios = 0, bothChanged = 0, deletedAndChanged = 0;
    for (const auto &[a1, a2, b1, b2] : plans)
                    for (int order = 0; order < 256; ++order) {
                        if (__builtin_popcount(unsigned(order)) != 4)
                            continue;
                        ++scenarios;
                        const QString legend = QStringLiteral("A %1,%2 B %3,%4 order %5")
                                                   .arg(int(a1.act)).arg(int(a2.act)).arg(int(b1.act)).arg(int(b2.act))
                                                   .arg(order, 8, 2, QLatin1Char('0'));
                        ASSERT_TRUE(WriteAll(path, base));
                        QFile::remove(path + ".old");
                        for (const QString &copy : ConflictCopies(path))
                            QFile::remove(copy);
                        MapPushpinDatabase dbA, dbB;
                        dbA.Load(U8(path), true);
                        dbB.Load(U8(path), true);
                        const Step stepsA[] = {a1, a2}, stepsB[] = {b1, b2};
                        struct Done
                        {
                            Step step;
                            int n;    // its number (1, 2)
                            int time; // when in the order
                        };
                        QList<Done> didA, didB;     // the steps done
                        QList<int> savedA, savedB; // when each saved
                        int doneA = 0, doneB = 0;
                        QStringList notices;
                        for (int i = 0; i < 8; ++i) {
                            const bool isA = order & (1 << i);
                            MapPushpinDatabase &db = isA ? dbA : dbB;
                            int &done = isA ? doneA : doneB;
                            if (done % 2 == 0) {
                                const Step &step = (isA ? stepsA : stepsB)[done / 2];
                                if (apply(db, isA ? 'A' : 'B', step, done / 2 + 1))
                                    (isA ? didA : didB).append({step, done / 2 + 1, i});
                            } else {
                                (isA ? savedA : savedB).append(i);
                                ASSERT_TRUE(db.Save(db.GetFileName())) << legend.toStdString();
                                if (!db.LastSave().notice.isEmpty())
                                    notices << db.LastSave().notice;
                            }
                            ++done;
                        }

                        // What the file must hold: per pin of the file, and the pins added.
                        QList<PinImage> must;
                        QList<std::pair<PinImage, PinImage>> either;
                        bool tell = false;
                        for (int pin = 1; pin <= 3; ++pin) {
                            const Done *byA = nullptr, *byB = nullptr;
                            for (const Done &d : didA)
                                if (d.step.pin == pin)
                                    byA = &d;
                            for (const Done &d : didB)
                                if (d.step.pin == pin)
                                    byB = &d;
                            const Step *a = byA ? &byA->step : nullptr, *b = byB ? &byB->step : nullptr;
                            // Whether a side made its change after taking in the other's: it
                            // saved after the other saved that change, before its own.
                            const auto informed = [](const Done &mine, const QList<int> &mySaves, const Done &other,
                                                     const QList<int> &otherSaves) {
                                int told = 99;
                                for (int t : otherSaves)
                                    if (t > other.time)
                                        told = std::min(told, t);
                                for (int t : mySaves)
                                    if (t > told && t < mine.time)
                                        return true;
                                return false;
                            };
                            if (a && b && informed(*byA, savedA, *byB, savedB)) {
                                b = nullptr;
                            } else if (a && b && informed(*byB, savedB, *byA, savedA)) {
                                a = nullptr;
                            }
                            if (!a && !b) {
                                must << basePins[pin - 1];
                            } else if (!a || !b) {
                                if (const auto v = a ? version('A', *a) : version('B', *b))
                                    must << *v;
                            } else if (a->act == b->act && a->act != Act::Delete && a->act != Act::Rename) {
                                either << std::pair{*version('A', *a), *version('B', *b)};
                                tell = true;
                            } else if ((a->act == Act::Rename) != (b->act == Act::Rename) && a->act != Act::Delete
                                       && b->act != Act::Delete) {
                                // A rename meets the other side's change to the record: when
                                // that change was in the file as the renaming side saved its
                                // rename, both changed one record (its version stays, the
                                // other's in the copy); saved later, the other side finds its
                                // record renamed away, and both stand.
                                const auto savedAfter = [](const Done &d, const QList<int> &saves) {
                                    for (int t : saves)
                                        if (t > d.time)
                                            return t;
                                    return 99;
                                };
                                const bool aRenamed = a->act == Act::Rename;
                                const int renameSaved = aRenamed ? savedAfter(*byA, savedA) : savedAfter(*byB, savedB);
                                const int changeSaved = aRenamed ? savedAfter(*byB, savedB) : savedAfter(*byA, savedA);
                                if (changeSaved < renameSaved) {
                                    either << (aRenamed ? std::pair{*version('A', *a), *version('B', *b)}
                                                        : std::pair{*version('B', *b), *version('A', *a)});
                                } else {
                                    must << *version('A', *a) << *version('B', *b);
                                }
                                tell = true;
                            } else {
                                for (const auto &v : {version('A', *a), version('B', *b)})
                                    if (v)
                                        must << *v;
                                // Either side's change meets the other's (a deletion, a rename
                                // away from the key): told, in whichever order they saved.
                                tell = tell || !(a->act == Act::Delete && b->act == Act::Delete);
                            }
                        }
                        for (const Done &d : didA)
                            if (d.step.act == Act::AddOwn)
                                must << own('A', d.n);
                        for (const Done &d : didB)
                            if (d.step.act == Act::AddOwn)
                                must << own('B', d.n);
                        if (a1.act == Act::AddShared || b1.act == Act::AddShared)
                            must << shared;

                        const QList<PinImage> final = PinsIn(path);
                        for (const PinImage &p : must)
                            if (final.count(p) != 1)
                                lost << legend + QStringLiteral(": ") + p.text + QStringLiteral(" / ") + p.comment + QStringLiteral(" / ") + p.bitmap;
                        QList<PinImage> kept;
                        for (const QString &copy : ConflictCopies(path))
                            kept += PinsIn(copy);
                        for (const auto &[x, y] : either) {
                            const bool xIn = final.count(x) == 1, yIn = final.count(y) == 1;
                            if (xIn == yIn)
                                lost << legend + QStringLiteral(": both versions of ") + x.text;
                            else if (!kept.contains(xIn ? y : x))
                                badCopy << legend + QStringLiteral(": ") + x.text;
                        }
                        if (final.size() != must.size() + either.size())
                            extra << legend + QStringLiteral(": %1 pins, %2 expected").arg(final.size()).arg(must.size() + either.size());
                        if (tell && notices.isEmpty())
                            untold << legend;
                        bothChanged += !either.isEmpty();
                        deletedAndChanged += tell && either.isEmpty();
                    }
    EXPECT_EQ(lost, QStringList{}) << lost.size() << " pins lost in " << scenarios << " orders";
    EXPECT_EQ(extra, QStringList{}) << extra.size() << " of " << scenarios << " files hold pins they should not";
    EXPECT_EQ(badCopy, QStringList{}) << badCopy.size();
    EXPECT_EQ(untold, QStringList{}) << untold.size() << " of " << scenarios << " untold";
    EXPECT_GT(bothChanged, 0);
    EXPECT_GT(deletedAndChanged, 0);
}

// A document as an XML reader sees it: each element (with its attributes),
// text, comment and processing instruction, in document order, named by its
// path; a record's path names it by its number (lat_num), so that records
// are compared with themselves wherever they stand.
QStringList DocumentItems(const QByteArray &file, QString *error = nullptr)
{
    QXmlStreamReader reader(MapPushpinDatabase::ReadableDocument(file));
    struct Open
    {
        QString name;
        QString label;
    };
    QList<Open> open;
    QStringList items;
    QList<qsizetype> recordItems; // where the open record's items begin
    const auto where = [&open] {
        QStringList names;
        for (const Open &o : open)
            names << o.label;
        return names.join(QLatin1Char('/'));
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            QStringList attributes;
            for (const QXmlStreamAttribute &a : reader.attributes())
                attributes << a.name().toString() + QLatin1Char('=') + a.value().toString();
            open.append({reader.name().toString(), reader.name().toString()});
            if (reader.name() == QLatin1String("pushpin"))
                recordItems.append(items.size());
            items << where() + QLatin1Char('[') + attributes.join(QLatin1Char(' ')) + QLatin1Char(']');
            break;
        }
        case QXmlStreamReader::EndElement:
            if (open.back().name == QLatin1String("pushpin") && !recordItems.isEmpty()) {
                // The record's number names it in each of its items.
                const qsizetype from = recordItems.takeLast();
                QString number;
                for (qsizetype i = from; i < items.size(); ++i)
                    if (items[i].contains(QLatin1String("/lat_num: ")))
                        number = items[i].section(QLatin1String("/lat_num: "), 1);
                for (qsizetype i = from; i < items.size(); ++i)
                    items[i].replace(QLatin1String("/pushpin"), QLatin1String("/pushpin ") + number);
            }
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace())
                items << where() + QStringLiteral(": ") + reader.text().toString();
            break;
        case QXmlStreamReader::Comment:
            items << where() + QStringLiteral(" <!--") + reader.text().toString() + QStringLiteral("-->");
            break;
        case QXmlStreamReader::ProcessingInstruction:
            items << where() + QStringLiteral(" <?") + reader.processingInstructionTarget().toString() + QLatin1Char(' ')
                         + reader.processingInstructionData().toString() + QStringLiteral("?>");
            break;
        default: break;
        }
    }
    if (error)
        *error = reader.hasError() ? reader.errorString() : QString();
    return items;
}

// A push-pin file another program wrote, holding what this program does not
// show: a comment and an instruction before the root, attributes on the
// root, elements and comments between records, elements (nested, with
// attributes) and comments inside records, attributes on fields, a comment
// after the root. Read and saved untouched, it is written back byte for
// byte; after one change, every item of it a reader sees is as it was but
// for what the change made.
TEST_F(PushpinFile, WhatThisProgramDoesNotShowIsWrittenBackAsItCame)
{
    // In code page 1250, as the older client and this program write it; the
    // same in ISO 8859-2, as this program's earlier versions wrote it, is
    // written back in code page 1250 with every text and part as it read.
    const QString text = QString::fromUtf8(
        "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n"
        "<!-- wspólny plik floty -->\r\n"
        "<?dispatch wersja=\"7\"?>\r\n"
        "<pushpins owner=\"baza\" revision=\"12\">\r\n"
        "<meta><author>Zbigniew Ł.</author><exported>2024-03-01</exported></meta>\r\n"
        "<pushpin>\r\n"
        " <bitmap>sklep.bmp</bitmap>\r\n"
        " <lat>52,000001° N</lat>\r\n"
        " <lon>21,000001° E</lon>\r\n"
        " <lat_num>52000001</lat_num>\r\n"
        " <lon_num>21000001</lon_num>\r\n"
        " <!-- sprawdzony w marcu -->\r\n"
        " <text lang=\"pl\">Magazyn Łódź</text>\r\n"
        " <comment>brama od północy</comment>\r\n"
        " <category>Sklep</category>\r\n"
        " <extra source=\"gps\"><accuracy unit=\"m\">5</accuracy><seen>2024-02-28</seen></extra>\r\n"
        "</pushpin>\r\n"
        "<!-- poniżej punkty tymczasowe -->\r\n"
        "<pushpin>\r\n"
        " <bitmap></bitmap>\r\n"
        " <lat>52,000002° N</lat>\r\n"
        " <lon>21,000002° E</lon>\r\n"
        " <lat_num>52000002</lat_num>\r\n"
        " <lon_num>21000002</lon_num>\r\n"
        " <text>Objazd</text>\r\n"
        " <comment></comment>\r\n"
        " <category></category>\r\n"
        " <valid_until>2024-12-31</valid_until>\r\n"
        "</pushpin>\r\n"
        "<group name=\"stałe\"><note>bez zmian</note></group>\r\n"
        "<pushpin>\r\n"
        " <tester>x</tester>\r\n"
        " <lat_num>52000003</lat_num>\r\n"
        " <lon_num>21000003</lon_num>\r\n"
        " <text>Parking &#8222;Pod Lipami&#8221;</text>\r\n"
        " <category>Parking</category>\r\n"
        "</pushpin>\r\n"
        "<trailer/>\r\n"
        "</pushpins>\r\n"
        "<!-- koniec -->\r\n");
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "ISO 8859-2" : "code page 1250");
        const QByteArray file = earlier ? CodePage::toLatin2(text) : CodePage::toCp1250(text);
        QString error;
        const QStringList original = DocumentItems(file, &error);
        ASSERT_EQ(error, QString());
        ASSERT_EQ(original.filter(QStringLiteral("/text: ")).size(), 3);
        const QString path = Path(QStringLiteral("obcy.xml"));
        const auto indexOf = [](MapPushpinDatabase &db, const char *text) {
            for (int i = 0; i < db.GetRecordCount(); ++i)
                if (FromU8(db.GetRecord(i).text).startsWith(QString::fromUtf8(text)))
                    return i;
            return -1;
        };
        const QString second = QStringLiteral("pushpins/pushpin 52000002");
        const QString third = QStringLiteral("pushpins/pushpin 52000003");
        // The items of a record this program writes.
        const auto written = [&](const MapPushpinRecord &r) {
            MapPushpinDatabase one;
            one.Add(r);
            const QString alone = Path(QStringLiteral("jeden.xml"));
            EXPECT_TRUE(one.Save(U8(alone)));
            return DocumentItems(ReadAll(alone)).filter(QStringLiteral("pushpins/pushpin "));
        };
        // The list with the items of a record (prefix) that follow the last of
        // them.
        const auto after = [](QStringList items, const QString &prefix, const QStringList &added) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i].startsWith(prefix))
                    at = i;
            for (qsizetype i = 0; i < added.size(); ++i)
                items.insert(at + 1 + i, added[i]);
            return items;
        };
        const auto replaced = [](QStringList items, const QString &from, const QString &to) {
            items[items.indexOf(from)] = to;
            return items;
        };
        struct Case
        {
            const char *legend;
            std::function<void(MapPushpinDatabase &)> change;
            QStringList items; // what a reader sees in the file saved
        };
        const Case cases[] = {
            {"nothing changed", [](MapPushpinDatabase &) {}, original},
            {"a text changed",
             [&](MapPushpinDatabase &db) { db.GetRecord(indexOf(db, "Magazyn")).text = U8(QStringLiteral("Magazyn główny")); },
             replaced(original, QStringLiteral("pushpins/pushpin 52000001/text: Magazyn Łódź"),
                      QStringLiteral("pushpins/pushpin 52000001/text: Magazyn główny"))},
            {"a comment given to a record written without one",
             [&](MapPushpinDatabase &db) { db.GetRecord(indexOf(db, "Parking")).comment = U8(QStringLiteral("płatny, strzeżony")); },
             after(original, third, {third + QStringLiteral("/comment[]"), third + QStringLiteral("/comment: płatny, strzeżony")})},
            {"another category",
             [&](MapPushpinDatabase &db) {
                 db.GetRecord(indexOf(db, "Objazd")).category = db.GetCategoryIndex(U8(QStringLiteral("Sklep")));
             },
             after(after(original, second + QStringLiteral("/bitmap[]"), {second + QStringLiteral("/bitmap: sklep.bmp")}),
                   second + QStringLiteral("/category[]"), {second + QStringLiteral("/category: Sklep")})},
            {"a record moved",
             [&](MapPushpinDatabase &db) {
                 MapPushpinRecord &r = db.GetRecord(indexOf(db, "Objazd"));
                 r.lat = 52000009;
                 r.lon = 21000009;
             },
             [&] {
                 QStringList items;
                 for (QString item : original) {
                     item.replace(QStringLiteral("52,000002° N"), QStringLiteral("52,000009° N"))
                         .replace(QStringLiteral("21,000002° E"), QStringLiteral("21,000009° E"))
                         .replace(QLatin1String("52000002"), QLatin1String("52000009"))
                         .replace(QLatin1String("21000002"), QLatin1String("21000009"));
                     items << item;
                 }
                 return items;
             }()},
            {"a record deleted", [&](MapPushpinDatabase &db) { db.Delete(indexOf(db, "Objazd")); },
             [&] {
                 QStringList items = original;
                 items.removeIf([&](const QString &item) { return item.startsWith(second); });
                 return items;
             }()},
            {"a record added", [](MapPushpinDatabase &db) { db.Add(Pin(21000004, 52000004, QStringLiteral("Nowy"))); },
             after(original, QStringLiteral("pushpins/trailer"), written(Pin(21000004, 52000004, QStringLiteral("Nowy"))))},
            {"a category's picture changed",
             [](MapPushpinDatabase &db) { db.SetCategoryBitmap(db.GetCategoryIndex("Parking"), "parking.bmp"); },
             after(original, third, {third + QStringLiteral("/bitmap[]"), third + QStringLiteral("/bitmap: parking.bmp")})},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.legend);
            ASSERT_TRUE(WriteAll(path, file));
            MapPushpinDatabase db;
            db.Load(U8(path), true);
            ASSERT_EQ(db.GetRecordCount(), 3);
            c.change(db);
            const QList<PinImage> expected = Pins(db);
            ASSERT_TRUE(db.Save(db.GetFileName()));
            const QByteArray saved = ReadAll(path);
            if (c.items == original)
                EXPECT_EQ(saved, earlier ? CodePage::toCp1250(text) : file);
            const QStringList items = DocumentItems(saved, &error);
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(error, QString());
            EXPECT_EQ(PinsIn(path), expected);
            // Saved again untouched: the same bytes.
            ASSERT_TRUE(db.Save(db.GetFileName()));
            EXPECT_EQ(ReadAll(path), saved);
        }
    }
}

// A file without a record: the first one saved goes inside its root, the
// rest of the file as it stood; a root that cannot hold one ("<pushpins/>")
// gives way to the writer's own frame. Either way the file is well-formed
// and reads back.
TEST_F(PushpinFile, TheFirstRecordOfAFileWithoutOneGoesInsideItsRoot)
{
    const struct
    {
        const char *legend;
        QByteArray file;
        QStringList frame; // what a reader sees of the file, the record aside
    } cases[] = {
        {"an empty root with a comment and attributes",
         "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<!-- puste -->\r\n<pushpins owner=\"baza\">\r\n"
         "<!-- tu beda punkty -->\r\n</pushpins>\r\n",
         {QStringLiteral(" <!-- puste -->"), QStringLiteral("pushpins[owner=baza]"),
          QStringLiteral("pushpins <!-- tu beda punkty -->")}},
        {"a root closed in its own tag",
         "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins/>\r\n",
         {QStringLiteral(" <?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>"), QStringLiteral("pushpins[]")}},
    };
    const QString path = Path(QStringLiteral("pusty.xml"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(WriteAll(path, c.file));
        MapPushpinDatabase db;
        bool told = true;
        LoadTold(db, path, true, &told);
        ASSERT_FALSE(told);
        db.Add(Pin(21000000, 52000000, QStringLiteral("Pierwszy")));
        ASSERT_TRUE(db.Save(db.GetFileName()));
        QString error;
        QStringList items = DocumentItems(ReadAll(path), &error);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(items.filter(QStringLiteral("pushpins/pushpin 52000000")).size(), 14) << items.join('|').toStdString();
        items.removeIf([](const QString &item) { return item.startsWith(QLatin1String("pushpins/pushpin ")); });
        EXPECT_EQ(items, c.frame);
        EXPECT_EQ(PinsIn(path), Pins(db));
    }
}

// A record whose text stands twice, the second time with a comment inside
// (the reader takes the text before the comment, from the last element):
// renamed, it reads back renamed, the comment and the rest kept, and no
// part of it is told lost.
TEST_F(PushpinFile, AFieldInAnElementTheEditCannotReachIsGivenOnceMore)
{
    const QByteArray file = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n<pushpin>\r\n"
                            " <lat_num>1</lat_num>\r\n <lon_num>2</lon_num>\r\n <text>Stary</text>\r\n"
                            " <category>Praca</category>\r\n <text>Stary<!-- dopisane recznie -->!</text>\r\n"
                            " <tester>x</tester>\r\n</pushpin>\r\n</pushpins>\r\n";
    const QString path = Path(QStringLiteral("dwa.xml"));
    ASSERT_TRUE(WriteAll(path, file));
    MapPushpinDatabase db;
    db.Load(U8(path), true);
    ASSERT_EQ(db.GetRecordCount(), 1);
    ASSERT_EQ(FromU8(db.GetRecord(0).text), QStringLiteral("Stary"));
    db.GetRecord(0).text = U8(QStringLiteral("Nowy"));
    ASSERT_TRUE(db.Save(db.GetFileName()));
    EXPECT_EQ(db.LastSave().notice, QString());
    const QByteArray saved = ReadAll(path);
    EXPECT_TRUE(saved.contains("<!-- dopisane recznie -->")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<tester>x</tester>")) << saved.toStdString();
    EXPECT_EQ(PinsIn(path), Pins(db));
}

// A record both instances changed since they read the file: this one's
// version is saved, the other's file is kept beside it first, as
// "<name>.conflict", and the save names it. Copies of earlier conflicts do
// not stop it: the one copy is replaced, and no save is refused for them.
// Only a copy that cannot be made at all (a folder at its name) refuses the
// save, which says why, the other's file left as it was.
TEST_F(PushpinFile, ARecordBothChangedKeepsTheOtherVersionBesideTheFile)
{
    const QString path = Path(QStringLiteral("pinezki.xml"));
    const struct
    {
        const char *legend;
        int earlierCopies; // "x" files at ".conflict", ".conflict-2", ...
        bool folderAtCopy;
        bool saved;
    } cases[] = {
        {"copied", 0, false, true},
        {"copies of earlier conflicts beside it", 100, false, true},
        {"a folder where the copy goes", 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QDir(path + ".conflict").removeRecursively();
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(Path(name));
        MapPushpinDatabase start;
        FillPins(start, 2);
        ASSERT_TRUE(start.Save(U8(path)));
        MapPushpinDatabase mine, other;
        mine.Load(U8(path), true);
        other.Load(U8(path), true);
        other.GetRecord(1).comment = U8(QStringLiteral("zmieniony tam"));
        ASSERT_TRUE(other.Save(other.GetFileName()));
        const QByteArray others = ReadAll(path);
        for (int n = 1; n <= c.earlierCopies; ++n)
            ASSERT_TRUE(WriteAll(path + (n == 1 ? QString(".conflict") : QStringLiteral(".conflict-%1").arg(n)), "x"));
        if (c.folderAtCopy)
            ASSERT_TRUE(QDir().mkdir(path + ".conflict"));
        mine.GetRecord(1).comment = U8(QStringLiteral("zmieniony tutaj"));

        const bool saved = mine.Save(mine.GetFileName());
        EXPECT_EQ(saved, c.saved);
        if (!c.saved) {
            EXPECT_TRUE(mine.LastSave().error.startsWith(path + QStringLiteral(": "))) << mine.LastSave().error.toStdString();
            EXPECT_EQ(ReadAll(path), others);
            continue;
        }
        EXPECT_EQ(PinsIn(path), Pins(mine));
        EXPECT_EQ(FromU8(mine.GetRecord(1).comment), QStringLiteral("zmieniony tutaj"));
        EXPECT_EQ(ReadAll(path + ".conflict"), others);
        for (int n = 2; n <= c.earlierCopies; ++n)
            EXPECT_EQ(ReadAll(path + QStringLiteral(".conflict-%1").arg(n)), "x") << n;
        EXPECT_TRUE(mine.LastSave().notice.contains(QStringLiteral("Obiekty zmienione w obu programach: 1")))
            << mine.LastSave().notice.toStdString();
        EXPECT_TRUE(mine.LastSave().notice.contains(path + ".conflict")) << mine.LastSave().notice.toStdString();
    }
}

// What another program left at the name by the time of the save, when it
// cannot be read whole (cut short): it is never replaced unkept. It is
// copied beside the file as a damaged read is, the records it holds whole
// are taken in, nothing it lacks is removed, ".old" stays the last good
// file, and the save tells so; with every name for a copy taken the save is
// refused and says why, the file left as it was.
TEST_F(PushpinFile, AFileAnotherProgramLeftDamagedIsKeptAndWhatItHoldsWholeTakenIn)
{
    const QString path = Path(QStringLiteral("pinezki.xml"));
    for (const bool copyPossible : {true, false}) {
        SCOPED_TRACE(copyPossible ? "copied" : "no name left for a copy");
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(Path(name));
        MapPushpinDatabase start;
        FillPins(start, 3);
        ASSERT_TRUE(start.Save(U8(path)));
        ASSERT_TRUE(start.Save(U8(path)));
        const QByteArray lastGood = ReadAll(path + ".old");

        MapPushpinDatabase db, other;
        db.Load(U8(path), true);
        other.Load(U8(path), true);
        other.Add(Pin(7, 7, QStringLiteral("obcy 1")));
        other.Add(Pin(8, 8, QStringLiteral("obcy 2")));
        ASSERT_TRUE(other.Save(other.GetFileName()));
        const QByteArray whole = ReadAll(path);
        const QByteArray cut = whole.left(whole.indexOf("obcy 2"));
        ASSERT_TRUE(WriteAll(path, cut));
        if (!copyPossible)
            for (int n = 1; n <= 100; ++n)
                ASSERT_TRUE(WriteAll(path + (n == 1 ? QString(".damaged") : QStringLiteral(".damaged-%1").arg(n)), "x"));
        const QByteArray backup = ReadAll(path + ".old");

        db.Add(Pin(1, 2, QStringLiteral("nowy")));
        ScriptedPrompt prompt;
        const bool saved = db.SaveAndTell(db.GetFileName(), QStringLiteral("Błąd"));
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(saved, copyPossible);
        if (!copyPossible) {
            EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error);
            EXPECT_TRUE(prompt.last().text.contains(path)) << prompt.last().text.toStdString();
            EXPECT_EQ(ReadAll(path), cut);
            EXPECT_EQ(ReadAll(path + ".old"), backup);
            continue;
        }
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Information);
        EXPECT_TRUE(prompt.last().text.contains(path + ".damaged")) << prompt.last().text.toStdString();
        EXPECT_EQ(ReadAll(path + ".damaged"), cut);
        QStringList texts;
        for (const PinImage &p : PinsIn(path))
            texts << p.text;
        EXPECT_EQ(texts, QStringList({QStringLiteral("Punkt 1 – Łódź & <okolice>"), QStringLiteral("Punkt 2 – Łódź & <okolice>"),
                                      QStringLiteral("Punkt 3 – Łódź & <okolice>"), QStringLiteral("nowy"),
                                      QStringLiteral("obcy 1")}));
        EXPECT_EQ(PinsIn(path), Pins(db));
        EXPECT_EQ(ReadAll(path + ".old"), backup); // the last good file, not the cut one
        EXPECT_EQ(backup, lastGood);
    }
}

// Pins in the order of their places and texts, for lists whose order differs.
QList<PinImage> sortedPins(QList<PinImage> pins)
{
    std::sort(pins.begin(), pins.end(), [](const PinImage &a, const PinImage &b) {
        return std::tie(a.lon, a.lat, a.text, a.comment) < std::tie(b.lon, b.lat, b.text, b.comment);
    });
    return pins;
}

// A record moved or renamed here is still the record it was read as: when
// the other instance changed that record meanwhile, both changed it (this
// one's version stays, the other's file is kept beside it, and the save
// tells so) instead of the record standing twice; when the other deleted
// it, the save tells that it stays. Saved the other way round, the other
// instance finds the record renamed away in the file (a deletion and an
// addition to it): both versions stay, and that is told too. Nothing either
// saved is lost, and the saves that follow change nothing.
TEST_F(PushpinFile, ARecordMovedOrRenamedHereIsTheRecordItWasRead)
{
    enum class Act { None, Move, MoveAlike, Rename, Comment, Category, Delete };
    const auto apply = [](MapPushpinDatabase &db, Act act, const QString &side) {
        MapPushpinRecord &r = db.GetRecord(1);
        switch (act) {
        case Act::None: break;
        case Act::Move: r.lon += side == QLatin1String("A") ? 100 : 200; break;
        case Act::MoveAlike: r.lon += 100; break;
        case Act::Rename: r.text = U8(QStringLiteral("Punkt 2 – ") + side); break;
        case Act::Comment: r.comment = U8(QStringLiteral("uwaga ") + side); break;
        case Act::Category: r.category = db.GetCategoryIndex(U8(QStringLiteral("Kategoria ") + side)); break;
        case Act::Delete: db.Delete(1); break;
        }
    };
    struct Case
    {
        Act here, there;
        int versions;    // of the record in the file once both saved, this one last
        bool conflict;   // the other's file kept beside it
        const char *told; // in this one's notice
    };
    const Case cases[] = {
        {Act::Move, Act::None, 1, false, nullptr},
        {Act::Move, Act::Comment, 1, true, "Obiekty zmienione w obu programach: 1"},
        {Act::Move, Act::Category, 1, true, "Obiekty zmienione w obu programach: 1"},
        {Act::Move, Act::Move, 2, false, "Obiekty zmienione tutaj, a usunięte w innym programie, pozostają: 1"},
        {Act::MoveAlike, Act::MoveAlike, 1, false, nullptr},
        {Act::Move, Act::Delete, 1, false, "Obiekty zmienione tutaj, a usunięte w innym programie, pozostają: 1"},
        {Act::Rename, Act::None, 1, false, nullptr},
        {Act::Rename, Act::Comment, 1, true, "Obiekty zmienione w obu programach: 1"},
        {Act::Rename, Act::Rename, 2, false, "Obiekty zmienione tutaj, a usunięte w innym programie, pozostają: 1"},
        {Act::Rename, Act::Delete, 1, false, "Obiekty zmienione tutaj, a usunięte w innym programie, pozostają: 1"},
    };
    const QString path = MemoryPath(QStringLiteral("przesuniete.xml"));
    MapPushpinDatabase start;
    FillPins(start, 3);
    const PinImage read = Pins(start).at(1);
    ASSERT_TRUE(start.Save(U8(path)));
    const QByteArray baseFile = ReadAll(path);
    // The versions of the record in a list: each at the place or with the
    // text it had, or at the place it was moved to.
    const auto versionsIn = [&read](const QList<PinImage> &pins) {
        QList<PinImage> out;
        for (const PinImage &p : pins)
            if (p.lat == read.lat && p.text.startsWith(QStringLiteral("Punkt 2")))
                out << p;
        return out;
    };
    for (const Case &c : cases) {
        for (const bool hereLast : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(c.here) << " here, " << int(c.there) << " there, "
                                            << (hereLast ? "saved last" : "saved first"));
            for (const QString &name : QFileInfo(path).dir().entryList({QStringLiteral("przesuniete.xml*")}, QDir::Files))
                QFile::remove(QFileInfo(path).dir().filePath(name));
            ASSERT_TRUE(WriteAll(path, baseFile));
            MapPushpinDatabase here, there;
            here.Load(U8(path), true);
            there.Load(U8(path), true);
            apply(here, c.here, QStringLiteral("A"));
            apply(there, c.there, QStringLiteral("B"));
            const QList<PinImage> mine = versionsIn(Pins(here)), theirs = versionsIn(Pins(there));
            MapPushpinDatabase &first = hereLast ? there : here, &last = hereLast ? here : there;
            ASSERT_TRUE(first.Save(first.GetFileName()));
            ASSERT_TRUE(last.Save(last.GetFileName()));
            const QString notice = last.LastSave().notice;
            const QList<PinImage> file = PinsIn(path);
            EXPECT_EQ(file, Pins(last));
            QList<PinImage> kept;
            for (const QString &copy : ConflictCopies(path))
                kept += PinsIn(copy);
            // Nothing lost: each side's changed version is in the file, or in
            // the copy beside it with the other side's in the file.
            for (const QList<PinImage> &versions : {mine, theirs})
                for (const PinImage &v : versions)
                    if (!(v == read))
                        EXPECT_TRUE(file.contains(v) || (kept.contains(v) && !versionsIn(file).isEmpty()))
                            << v.text.toStdString() << " " << v.comment.toStdString();
            EXPECT_EQ(file.size(), 2 + versionsIn(file).size());
            if (hereLast) {
                EXPECT_EQ(versionsIn(file).size(), c.versions);
                EXPECT_EQ(!kept.isEmpty(), c.conflict);
                if (c.told)
                    EXPECT_TRUE(notice.contains(QString::fromUtf8(c.told))) << notice.toStdString();
                else
                    EXPECT_EQ(notice, QString());
            } else if (c.there != Act::None && !(c.here == Act::MoveAlike && c.there == Act::MoveAlike)) {
                EXPECT_NE(notice, QString()); // the other's change met this one's
            }
            // Each saves again: nothing changes any more.
            ASSERT_TRUE(first.Save(first.GetFileName()));
            ASSERT_TRUE(last.Save(last.GetFileName()));
            EXPECT_EQ(PinsIn(path), file);
            EXPECT_EQ(sortedPins(Pins(first)), sortedPins(file));
        }
    }
}

// Three instances on one file, each changing other records (a pin moved, a
// comment, a deletion, a rename, a record put in a new category with its
// picture, pins added), saving in every order, then once more each; the
// file meanwhile replaced by an empty one, or removed, before the first
// save. Every change of every instance is in the file at the end, nothing
// twice, and every instance holds what the file holds.
TEST_F(PushpinFile, ThreeInstancesSavingInEveryOrderLoseNothing)
{
    const QString path = MemoryPath(QStringLiteral("trzy.xml"));
    MapPushpinDatabase start;
    FillPins(start, 6);
    const QList<PinImage> base = Pins(start);
    ASSERT_TRUE(start.Save(U8(path)));
    const QByteArray baseFile = ReadAll(path);
    const std::function<void(MapPushpinDatabase &)> changes[3] = {
        [](MapPushpinDatabase &db) {
            db.GetRecord(0).lat += 5;
            db.Add(Pin(1, 1, QStringLiteral("Nowy A – ą")));
        },
        [](MapPushpinDatabase &db) {
            db.GetRecord(1).comment = U8(QStringLiteral("uwaga B „pilne”"));
            db.Delete(2);
        },
        [](MapPushpinDatabase &db) {
            db.GetRecord(3).text = U8(QStringLiteral("Punkt 4 – przemianowany"));
            const int fresh = db.GetCategoryIndex(U8(QStringLiteral("Nowa kategoria C")));
            db.SetCategoryBitmap(fresh, U8(QStringLiteral("nowa.bmp")));
            db.GetRecord(4).category = fresh;
            db.Add(Pin(2, 2, QStringLiteral("Nowy C")));
        },
    };
    QList<PinImage> expected = base;
    expected[0].lat += 5;
    expected[1].comment = QStringLiteral("uwaga B „pilne”");
    expected[3].text = QStringLiteral("Punkt 4 – przemianowany");
    expected[4].category = QStringLiteral("Nowa kategoria C");
    expected[4].bitmap = QStringLiteral("nowa.bmp");
    expected.removeAt(2);
    expected << PinImage{1, 1, QStringLiteral("Nowy A – ą"), QString(), QString(), QString()}
             << PinImage{2, 2, QStringLiteral("Nowy C"), QString(), QString(), QString()};
    enum class Meanwhile { Nothing, Emptied, Removed };
    for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::Emptied, Meanwhile::Removed}) {
        std::array<int, 3> order = {0, 1, 2};
        do {
            SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2] << ", file "
                                            << int(meanwhile));
            ASSERT_TRUE(WriteAll(path, baseFile));
            for (const QString &copy : ConflictCopies(path))
                QFile::remove(copy);
            std::array<MapPushpinDatabase, 3> dbs;
            for (int i = 0; i < 3; ++i) {
                dbs[size_t(i)].Load(U8(path), true);
                changes[i](dbs[size_t(i)]);
            }
            if (meanwhile == Meanwhile::Emptied)
                ASSERT_TRUE(WriteAll(path, QByteArray()));
            else if (meanwhile == Meanwhile::Removed)
                ASSERT_TRUE(QFile::remove(path));
            for (int round = 0; round < 2; ++round)
                for (const int i : order)
                    ASSERT_TRUE(dbs[size_t(i)].Save(dbs[size_t(i)].GetFileName()));
            const QList<PinImage> file = PinsIn(path);
            EXPECT_EQ(sortedPins(file), sortedPins(expected));
            for (const MapPushpinDatabase &db : dbs)
                EXPECT_EQ(sortedPins(Pins(db)), sortedPins(file));
            EXPECT_EQ(ConflictCopies(path), QStringList());
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Add, the reading of a file and the save's merge know a record by one key:
// its place and its text as the file gives it back, a-z folded. A carriage
// return (a file's "&#13;") is dropped by the writer, so a text with one is
// the text without it; a blank or a line feed the writer keeps make another
// text.
TEST_F(PushpinFile, AddTheReadingAndTheSaveKnowARecordByOneKey)
{
    struct Case { const char *legend, *inFile, *text; bool same; };
    const Case cases[] = {
        {"a carriage return the writer drops", "Punkt&#13;", "Punkt\r", true},
        {"a carriage return and a-z in other case", "PUNKT&#13;", "PUNKT\r", true},
        {"a carriage return inside", "Pun&#13;kt", "Pun\rkt", true},
        {"a trailing blank", "Punkt ", "Punkt ", false},
        {"a line feed the writer keeps", "Punkt&#10;", "Punkt\n", false},
        {"letters beyond a-z in other case", "PUNKT&#13;Å", "PUNKT\rÅ", false},
    };
    const auto record = [](const char *text) {
        return QByteArray("<pushpin>\r\n <lat_num>52000000</lat_num>\r\n <lon_num>21000000</lon_num>\r\n <text>")
            + text + "</text>\r\n <category></category>\r\n</pushpin>\r\n";
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const int count = c.same ? 1 : 2;
        const QString second = QString::fromUtf8(c.text);
        // Add, whichever of the two stands first.
        for (const bool plainFirst : {true, false}) {
            MapPushpinDatabase db;
            ASSERT_TRUE(db.Add(Pin(21000000, 52000000, plainFirst ? QStringLiteral("Punkt") : second)));
            EXPECT_EQ(db.Add(Pin(21000000, 52000000, plainFirst ? second : QStringLiteral("Punkt"))), !c.same)
                << "plain text first: " << plainFirst;
        }
        // A file holding both.
        const QString both = WriteFile(QStringLiteral("both.pin"), record("Punkt") + record(c.inFile));
        ASSERT_FALSE(both.isEmpty());
        EXPECT_EQ(PinsIn(both).size(), count);
        // Added here to the file's record, saved, read back: the database
        // holds what the file holds.
        const QString one = WriteFile(QStringLiteral("one.pin"), record("Punkt"));
        ASSERT_FALSE(one.isEmpty());
        MapPushpinDatabase db;
        db.Load(U8(one), true);
        db.Add(Pin(21000000, 52000000, second));
        ASSERT_TRUE(db.Save(U8(one)));
        const QList<PinImage> file = PinsIn(one);
        EXPECT_EQ(file.size(), count);
        EXPECT_EQ(db.GetRecordCount(), file.size());
    }
}

// A save that fails tells the file once, with its reason under it: the
// reason, which names the file itself, gives only its why there. A reason
// naming another file keeps that name.
TEST_F(PushpinFile, AFailedSaveNamesTheFileOnceWithItsReason)
{
    const QString folder = Path(QStringLiteral("tylko-odczyt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("cel.pin")), Path(QStringLiteral("link.pin"))));
    const struct
    {
        const char *legend;
        QString path;
        QString reason;
        bool tooLong;
    } cases[] = {
        {"no such folder", Path(QStringLiteral("brak/pins.pin")), qt_error_string(ENOENT), false},
        {"the name is a symbolic link", Path(QStringLiteral("link.pin")), QStringLiteral("dowiązanie symboliczne"),
         false},
        {"a text too long for the file", Path(QStringLiteral("dlugi.pin")), QStringLiteral("bajtów"), true},
        {"a folder this user may not write", QDir(folder).filePath(QStringLiteral("pins.pin")),
         qt_error_string(EACCES), false},
    };
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        if (c.reason == qt_error_string(EACCES) && ::geteuid() == 0)
            continue; // the superuser writes anywhere
        MapPushpinDatabase db;
        ASSERT_TRUE(db.Add(Pin(1, 2, c.tooLong ? QString(MapPushpinDatabase::kMaxTextBytes + 1, QLatin1Char('x'))
                                               : QStringLiteral("A"))));
        ScriptedPrompt prompt;
        EXPECT_FALSE(db.SaveAndTell(U8(c.path), QStringLiteral("Zapis")));
        ASSERT_EQ(prompt.count(), 1);
        const QString text = prompt.last().text;
        const QString native = QDir::toNativeSeparators(c.path);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Nie można zapisać obiektów użytkownika do pliku %1\n").arg(native)))
            << text.toStdString();
        EXPECT_EQ(text.count(native), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
