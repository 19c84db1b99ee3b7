// The push-pin file's format: its code page as this program and the older
// client read it, the rule that tells it, the tags as the reader steps
// through them, records read and written back.
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinFile.h"

#include "platform/CodePage.h"
#include "tests/support/OlderClientPushpins.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace pushpinfile_test {

MapText Text(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

QString FromText(const char *text)
{
    return QString::fromUtf8(text);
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

using OlderClientPushpins::AsOlderClientReadsFile;
using OlderClientPushpins::OlderPin;

// A push-pin file as the older client writes it: its code page 1250 bytes
// under the ISO 8859-2 declaration, "<" and "&" as references.
QByteArray OlderClientsFile(const QList<OlderPin> &pins)
{
    const auto escaped = [](const QString &text) {
        return CodePage::toCp1250(text).replace('&', "&#38;").replace('<', "&#60;").replace('\r', QByteArray());
    };
    QByteArray file = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
                      "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n<pushpins>\r\n";
    int at = 0;
    for (const OlderPin &p : pins) {
        ++at;
        file += "<pushpin>\r\n <bitmap>" + escaped(p.bitmap) + "</bitmap>\r\n <lat>52,0</lat>\r\n <lon>21,0</lon>\r\n"
                " <lat_num>" + QByteArray::number(52000000 + at) + "</lat_num>\r\n <lon_num>"
              + QByteArray::number(21000000 + at) + "</lon_num>\r\n <text>" + escaped(p.text) + "</text>\r\n <comment>"
              + escaped(p.comment) + "</comment>\r\n <category>" + escaped(p.category) + "</category>\r\n</pushpin>\r\n";
    }
    return file + "</pushpins>\r\n";
}

// What the older client shows of a text this program wrote: a character
// code page 1250 lacks went in as a reference, read as its number's low
// eight bits.
QString OlderReading(const QString &text)
{
    QString out;
    for (const char32_t u : text.toUcs4()) {
        const QString c = QString::fromUcs4(&u, 1);
        if (CodePage::Cp1250Unheld(c).isEmpty()) {
            out += c;
        } else if ((u & 0xFF) != 0) {
            const char byte = char(u & 0xFF);
            out += CodePage::fromCp1250(QByteArrayView(&byte, 1));
        }
    }
    return out;
}

QList<OlderPin> OlderPins(const MapPushpinDatabase &db)
{
    QList<OlderPin> out;
    for (const MapPushpinRecord &r : db.records)
        out.append({FromText(r.text), FromText(r.comment),
                    r.category >= 0 && r.category < db.GetCategoryCount() ? FromText(db.GetCategoryName(r.category))
                                                                           : QString(),
                    FromText(db.GetCategoryBitmap(r.category))});
    return out;
}

class PushpinFileFormat : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // A database of one record with the text in every field (its bitmap
    // name the text and ".bmp"), after a record holding a dash when asked.
    static void Fill(MapPushpinDatabase &db, const QString &text, bool dashFirst)
    {
        int at = 0;
        for (const QString &t : dashFirst ? QStringList{QStringLiteral("– myślnik"), text} : QStringList{text}) {
            MapPushpinRecord r;
            r.lon = 21000000 + ++at;
            r.lat = 52000000 + at;
            r.text = Text(t);
            r.comment = Text(t);
            r.category = db.GetCategoryIndex(Text(t));
            db.SetCategoryBitmap(r.category, Text(t + QStringLiteral(".bmp")));
            db.Add(r);
        }
    }

    QTemporaryDir m_dir;
};

struct TextCase
{
    const char *text;
    bool held; // code page 1250 holds every character
};

const TextCase kTexts[] = {
    {"Łąka ±5", true},
    {"Ą ¦", true},
    {"Ľubochňa ľadovec ˇ", true},
    {"±5 °C", true},
    {"Łąka", true},
    {"Źródło – „cytat” … ‚x‘ ’y’", true},
    {"€ 5 ‰ ™ • † ‡", true},
    {"Ś ś Ź ź Ť ť Š š Ž ž", true},
    {"§ ¨ © « ¬ ® ° µ ¶ · » × ÷", true},
    {"ŕ á â ă ä ĺ ć ç č é ę ë ě í î ď đ ń ň ó ô ő ö ř ů ú ű ü ý ţ ˙", true},
    {"˘ Ł ¤ Ş ˛ ł ´ ¸ ş ˝ Ż ż", true},
    {"Ä Ö Ü ß ü Ő Ű", true},
    {"a<b&c > d", true},
    {"zwykły tekst", true},
    {"only ASCII", true},
    {"Москва", false},
    {"strzałka → w prawo", false},
    {"uśmiech 😀", false},
    {"Klaipėda", false},
    {"Αθήνα ±", false},
};

// Every text, in every field: saved and read back by this program exactly,
// and read by the older client as written wherever code page 1250 holds
// it (otherwise as its references' low eight bits, which the save tells);
// the same after the one record holding a dash is deleted and the file
// saved again, and after the save only of texts already there, which tells
// nothing more.
TEST_F(PushpinFileFormat, EveryTextReadsBackHereAndInTheOlderClient)
{
    int n = 0;
    for (const TextCase &c : kTexts) {
        for (const bool dashFirst : {false, true}) {
            const QString text = QString::fromUtf8(c.text);
            SCOPED_TRACE(std::string(c.text) + (dashFirst ? ", after a record with a dash" : ""));
            const QString path = Path(QStringLiteral("texts-%1.xml").arg(++n));
            MapPushpinDatabase db;
            Fill(db, text, dashFirst);
            ASSERT_TRUE(db.Save(Text(path))) << db.LastSave().error.toStdString();
            EXPECT_EQ(db.LastSave().notice.contains(text), !c.held) << db.LastSave().notice.toStdString();
            if (dashFirst) {
                // The dash goes, and the file is saved again.
                db.Delete(0);
                ASSERT_TRUE(db.Save(Text(path)));
            } else {
                ASSERT_TRUE(db.Save(Text(path)));
            }
            EXPECT_FALSE(db.LastSave().notice.contains(text)) << db.LastSave().notice.toStdString();

            MapPushpinDatabase back;
            back.Load(Text(path), false);
            const OlderPin expected{text, text, text, text + QStringLiteral(".bmp")};
            EXPECT_EQ(OlderPins(back), QList<OlderPin>{expected});
            const QString older = c.held ? text : OlderReading(text);
            EXPECT_EQ(AsOlderClientReadsFile(ReadAll(path)),
                      QList<OlderPin>({{older, older, older, older + QStringLiteral(".bmp")}}));
        }
    }
}

// The older client's own files (code page 1250 bytes, no telling comment):
// read as it wrote them, also when only some records hold a byte code page
// 1250 alone writes; then saved by this program with a pin added, and read
// by the older client as it wrote them.
TEST_F(PushpinFileFormat, TheOlderClientsFilesReadAsItWroteThem)
{
    const struct
    {
        const char *legend;
        QList<OlderPin> pins;
    } cases[] = {
        {"Łąka and ±5 °C in two records", {{"Łąka", "", "", ""}, {"pomiar", "±5 °C", "", ""}}},
        {"Ą and ¦ in one text", {{"Ą ¦", "Ą ¦", "Ą ¦", ""}}},
        {"Ąą beside ¬ and ¶", {{"Ąą", "¬ ¶", "", ""}}},
        {"a dash beside ±", {{"– ±", "", "", ""}}},
        {"Łódź, ul. Źródlana", {{"Łódź, ul. Źródlana", "brama od północy", "Klienci", "ikona.bmp"}}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const QString path = Path(QStringLiteral("older-%1.xml").arg(++n));
        ASSERT_TRUE(WriteAll(path, OlderClientsFile(c.pins)));
        MapPushpinDatabase db;
        db.Load(Text(path), true);
        EXPECT_EQ(OlderPins(db), c.pins);
        MapPushpinRecord added;
        added.lon = 1;
        added.lat = 2;
        added.text = Text(QStringLiteral("dodany"));
        ASSERT_TRUE(db.Add(added));
        ASSERT_TRUE(db.Save(db.GetFileName()));
        QList<OlderPin> expected = c.pins;
        expected.append({QStringLiteral("dodany"), QString(), QString(), QString()});
        EXPECT_EQ(AsOlderClientReadsFile(ReadAll(path)), expected);
        MapPushpinDatabase back;
        back.Load(Text(path), false);
        EXPECT_EQ(OlderPins(back), expected);
    }
}

// One rule for the reader and the writer: a byte code page 1250 alone
// writes makes the file code page 1250, whatever else it holds; any other
// file is ISO 8859-2. Two files that look alike in their other bytes read
// apart by that one byte.
TEST(PushpinFileCodePage, OneByteCodePage1250AloneWritesTellsTheFile)
{
    const struct
    {
        const char *legend;
        QByteArray bytes;
        bool cp1250;
        const char *reads;
    } cases[] = {
        {"a dash", "\x96", true, "–"},
        {"the euro sign", "\x80", true, "€"},
        {"Ą", "\xA5", true, "Ą"},
        {"ą", "\xB9", true, "ą"},
        {"ą beside ±, which ISO 8859-2 reads as ą", "\xB9 \xB1", true, "ą ±"},
        {"Ą beside ¦ and ¬", "\xA5 \xA6 \xAC", true, "Ą ¦ ¬"},
        {"± alone", "\xB1", false, "ą"},
        {"¦ and ź at the ISO 8859-2 places", "\xA6\xBC", false, "Śź"},
        {"ž at the ISO 8859-2 place", "\xBE", false, "ž"},
        {"letters both code pages place alike", "\xA3\xF3" "d\xBF", false, "Łódż"},
        {"ASCII", "abc", false, "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(MapPushpinFile::LooksLikeCp1250(c.bytes), c.cp1250);
        EXPECT_EQ(QString::fromUtf8(MapPushpinFile::FileToUtf8(c.bytes)), QString::fromUtf8(c.reads));
    }
}

// The writer: every character code page 1250 holds as its byte, never as
// a reference (the older client would read a reference's low eight bits);
// any other as a reference; the comment that tells the code page only where
// the bytes would otherwise be taken for ISO 8859-2 and read differently,
// and once. A comment that looks like it but lacks its dash tells nothing;
// the comment standing elsewhere in the head still tells.
TEST(PushpinFileCodePage, TheWriterWritesBytesAndTellsWhereTheyWouldBeMisread)
{
    const QByteArray comment = MapPushpinFile::ToFileBytes(MapPushpinFile::TellingComment);
    ASSERT_TRUE(comment.contains('\x96'));
    const QByteArray declaration = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>";
    const QByteArray stylesheet = "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>";
    const auto file = [&](const QByteArray &head, const char *text) {
        return declaration + head + "\r\n" + stylesheet + "\r\n<pushpins>\r\n<pushpin>\r\n <text>" + text
             + "</text>\r\n</pushpin>\r\n</pushpins>\r\n";
    };
    const QByteArray lookalike = "\r\n<!-- Windows-1250 - strona kodowa tekstów tego pliku -->";
    const struct
    {
        const char *legend;
        QByteArray utf8;
        QByteArray text;  // as the file's bytes hold it
        int comments;     // how many telling comments the file holds
    } cases[] = {
        {"ASCII", file("", "abc"), "abc", 0},
        {"ź, which tells", file("", "Łódź"), "\xA3\xF3" "d\x9F", 0},
        {"letters both code pages place alike", file("", "Łódż"), "\xA3\xF3" "d\xBF", 0},
        {"ą, which tells", file("", "Łąka"), "\xA3\xB9" "ka", 0},
        {"± alone", file("", "±5 °C"), "\xB1" "5 \xB0" "C", 1},
        {"Ľubochňa ľadovec ˇ", file("", "Ľubochňa ľadovec ˇ"), "\xBC" "uboch\xF2" "a \xBE" "adovec \xA1", 1},
        {"¦ alone", file("", "¦"), "\xA6", 1},
        {"the comment already after the declaration", file("\r\n" + MapPushpinFile::TellingComment, "±"), "\xB1", 1},
        {"a comment that looks like it, without its dash", file(lookalike, "±"), "\xB1", 1},
        {"Cyrillic and an arrow", file("", "Москва →"), "&#1052;&#1086;&#1089;&#1082;&#1074;&#1072; &#8594;", 0},
        {"an emoji beside ±", file("", "😀 ±"), "&#128512; \xB1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const QByteArray bytes = MapPushpinFile::ToFileBytes(c.utf8);
        EXPECT_TRUE(bytes.contains("<text>" + c.text + "</text>")) << bytes.toStdString();
        EXPECT_EQ(bytes.count(comment), c.comments);
        if (c.comments > 0 && !c.utf8.contains(MapPushpinFile::TellingComment)) {
            // Right after the declaration, on a line of its own.
            EXPECT_TRUE(bytes.startsWith(declaration + "\r\n" + comment + "\r\n"));
        }
        // Read back as written.
        ASSERT_EQ(MapPushpinFile::Read(bytes)->pins.size(), 1);
        const QByteArray text = c.utf8.mid(c.utf8.indexOf("<text>") + 6);
        EXPECT_EQ(QByteArray(MapPushpinFile::Read(bytes)->pins.at(0).record.text.c_str()), text.left(text.indexOf('<')));
    }
    // The comment standing elsewhere in the head: the file tells without a
    // second one.
    const QByteArray moved = declaration + "\r\n" + stylesheet + "\r\n" + MapPushpinFile::TellingComment
                           + "\r\n<pushpins>\r\n<pushpin><text>±</text></pushpin></pushpins>";
    EXPECT_EQ(MapPushpinFile::ToFileBytes(moved).count(comment), 1);
}

// The texts as the older client reads them from this program's file.
TEST(PushpinFileCodePage, TheOlderClientsReadingOfATextThisProgramWrote)
{
    const struct
    {
        const char *text, *older;
    } cases[] = {
        {"Łąka ±5", "Łąka ±5"},
        {"→", "’"},          // U+2192: 0x92
        {"Москва", "\x1C>A:20"}, // U+041C ... low bytes as code page 1250
        {"Ā", ""},           // U+0100: 0
        {"😀", "\x00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString expected = QString::fromUtf8(c.older);
        expected.remove(QChar(0));
        EXPECT_EQ(MapPushpinFile::AsOlderClientReads(QString::fromUtf8(c.text)), expected);
    }
}

// LAT_NUM and LON_NUM: a decimal integer after blanks and one sign, up to
// the first other character, held within 32 bits.
TEST(PushpinFileReader, NumbersAreReadAsTheWriterWritesThem)
{
    const struct
    {
        const char *text;
        int32_t value;
    } cases[] = {
        {"52000000", 52000000},  {"-21000000", -21000000}, {"  +17", 17},         {"\t\r\n-5", -5},
        {"12abc", 12},           {"", 0},                  {"abc", 0},           {"-", 0},
        {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-99999999999", INT32_MIN}, {"1 2", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapPushpinFile::ReadDecimal(c.text), c.value) << c.text;
}

// The tags as the reader steps through them: a '<' begins a tag that ends
// at the next '>'; "<?" and "<!" begin one passed over; the name is
// upper-cased (a-z) up to its first blank, an empty element's closing '/'
// with it.
TEST(PushpinFileReader, TagsAreTakenApartAsTheReaderStepsThroughThem)
{
    using Tag = MapPushpinFile::ScannedTag;
    const struct
    {
        const char *text;
        QList<std::pair<Tag::Kind, QString>> tags;
    } cases[] = {
        {"<a>x</a>", {{Tag::Start, "A"}, {Tag::End, "A"}}},
        {"<text lang=\"pl\">x</TEXT>", {{Tag::Start, "TEXT"}, {Tag::End, "TEXT"}}},
        {"<?xml version=\"1.0\"?><!-- c --><b/>", {{Tag::Other, ""}, {Tag::Other, ""}, {Tag::Start, "B/"}}},
        {"<!-- a > b -->", {{Tag::Other, ""}}},
        {"<żółw>x</żółw>", {{Tag::Start, "żółW"}, {Tag::End, "żółW"}}}, // a-z alone upper-cased
        {"<cut", {{Tag::Start, "CUT"}}},
        {"text only", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QList<std::pair<Tag::Kind, QString>> got;
        for (const Tag &t : MapPushpinFile::ScanTags(QByteArray(c.text)))
            got.append({t.kind, t.kind == Tag::Other ? QString() : t.name});
        EXPECT_EQ(got.size(), c.tags.size());
        for (qsizetype i = 0; i < got.size() && i < c.tags.size(); ++i) {
            EXPECT_EQ(got[i].first, c.tags[i].first) << i;
            EXPECT_EQ(got[i].second, c.tags[i].second) << i;
        }
    }
}

// Whole files and damaged ones, as the reader takes them: which records,
// and whether the file was whole. Records start at "<pushpin>" in any
// letter case; "<pushpins>" is no record.
TEST(PushpinFileReader, RecordsAreTakenWholeOrNotAtAll)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n";
    const QByteArray tail = "</pushpins>\r\n";
    const struct
    {
        const char *legend;
        QByteArray bytes;
        bool whole;
        QStringList texts;
    } cases[] = {
        {"two records", head + "<pushpin><text>A</text></pushpin><pushpin><text>B</text></pushpin>" + tail, true,
         {"A", "B"}},
        {"names in capitals", head + "<PUSHPIN><TEXT>A</TEXT></PUSHPIN>" + tail, true, {"A"}},
        {"no record", head + tail, true, {}},
        {"empty", "", false, {}},
        {"cut after the category", head + "<pushpin><text>A</text><category>k</category></push", false, {"A"}},
        {"cut in the text", head + "<pushpin><text>A</text></pushpin><pushpin><text>B", false, {"A"}},
        {"a stray < in a record", head + "<pushpin><text>A<</text></pushpin><pushpin><text>B</text></pushpin>" + tail,
         false, {"B"}},
        {"a field holding an element", head + "<pushpin><text><b>A</b></text></pushpin>" + tail, false, {}},
        {"the root left open", head + "<pushpin><text>A</text></pushpin>", false, {"A"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const auto image = MapPushpinFile::Read(c.bytes);
        EXPECT_EQ(image->whole, c.whole);
        QStringList texts;
        for (const MapPushpinFile::FilePin &pin : image->pins)
            texts << QString::fromUtf8(pin.record.text.c_str());
        EXPECT_EQ(texts, c.texts);
    }
}

// A record changed here is written from the element it was read from: the
// changed fields' texts replaced, everything else (other programs' elements,
// attributes, comments, the coordinate texts of an unmoved record) as it
// stood; a field it lacks is added before its end tag. What is written reads
// back as the record now is.
TEST(PushpinFileWriter, AChangedRecordKeepsWhatItsElementHeldBeyondTheChange)
{
    const QByteArray element = "<pushpin>\r\n <!-- inny program -->\r\n <bitmap>b.bmp</bitmap>\r\n <lat>52,5</lat>\r\n"
                               " <lat_num>52500000</lat_num>\r\n <lon_num>21000000</lon_num>\r\n"
                               " <text lang=\"pl\">Dom</text>\r\n <ocena>5</ocena>\r\n</pushpin>";
    const auto read = MapPushpinFile::Read("<pushpins>" + element + "</pushpins>");
    ASSERT_EQ(read->pins.size(), 1);
    const MapPushpinSource &source = *read->pins.at(0).record.source;
    using Fields = MapPushpinSource::Fields;
    const struct
    {
        const char *legend;
        std::function<void(Fields &)> change;
        QList<QByteArray> kept;   // parts of the element still there
        QList<QByteArray> gone;   // parts no longer there
    } cases[] = {
        {"the text", [](Fields &f) { f.text = "Dom & ogród"; }, {"<!-- inny program -->", "<ocena>5</ocena>", "lang=\"pl\"", "<lat>52,5</lat>"},
         {">Dom<"}},
        {"a comment it lacked", [](Fields &f) { f.comment = "nowy"; }, {"<text lang=\"pl\">Dom</text>", "<ocena>5</ocena>"}, {}},
        {"the place", [](Fields &f) { f.lat = 52600000; }, {"<!-- inny program -->", "<ocena>5</ocena>"},
         {"<lat>52,5</lat>", "52500000"}},
        {"the category", [](Fields &f) { f.category = "Sklepy"; }, {"<bitmap>b.bmp</bitmap>", "<ocena>5</ocena>"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        Fields now = source.read;
        c.change(now);
        const QByteArray patched = MapPushpinFile::PatchedRecordXml(source, now, false);
        ASSERT_FALSE(patched.isEmpty());
        for (const QByteArray &part : c.kept)
            EXPECT_TRUE(patched.contains(part)) << part.toStdString() << " in " << patched.toStdString();
        for (const QByteArray &part : c.gone)
            EXPECT_FALSE(patched.contains(part)) << part.toStdString() << " in " << patched.toStdString();
        const auto back = MapPushpinFile::Read(MapPushpinFile::ToFileBytes("<pushpins>" + patched + "</pushpins>"));
        ASSERT_EQ(back->pins.size(), 1);
        EXPECT_TRUE(MapPushpinFile::SameFields(MapPushpinFile::FieldsRead(back->pins.at(0)), now));
    }
    // Unchanged, a record written anew is the writer's own layout.
    const QByteArray fresh = MapPushpinFile::FreshRecordXml(source.read);
    EXPECT_TRUE(fresh.startsWith("<pushpin>\r\n <bitmap>b.bmp</bitmap>\r\n <lat>"));
    EXPECT_TRUE(fresh.endsWith(" <category></category>\r\n</pushpin>"));
}

// A file read again with the records of an earlier reading at hand takes a
// record from there only when its whole text up to the next record is the
// same, and once: read so, a file gives exactly what it gives read alone.
// Records alike but for a letter, or for what follows them, are read anew;
// a record of the same text moved elsewhere is the one read before; one
// standing twice is the one read before and a new one.
TEST(PushpinFileReader, ARecordIsTakenFromAnEarlierReadingOnlyWhenItsTextIsTheSame)
{
    const auto record = [](const char *text, const char *comment = "") {
        return QByteArray("<pushpin>\r\n <lat_num>1</lat_num>\r\n <text>") + text + "</text>\r\n <comment>" + comment
             + "</comment>\r\n</pushpin>";
    };
    const QByteArray head = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n";
    const auto file = [&](const QList<QByteArray> &records, const QByteArray &between = "\r\n") {
        QByteArray out = head;
        for (const QByteArray &r : records)
            out += r + between;
        return out + "</pushpins>\r\n";
    };
    const QByteArray first = file({record("A"), record("B"), record("C"), record("D")});
    const auto before = MapPushpinFile::Read(first);
    ASSERT_TRUE(before->whole);
    const struct
    {
        const char *legend;
        QByteArray bytes;
        QList<bool> taken; // record by record: the one read before
    } cases[] = {
        {"the same file", first, {true, true, true, false}},
        {"a letter changed", file({record("A"), record("b"), record("C"), record("D")}), {true, false, true, false}},
        {"a comment changed, the same length", file({record("A", "x"), record("B", "y"), record("C"), record("D")}),
         {false, false, true, false}},
        {"another thing after each", file({record("A"), record("B"), record("C"), record("D")}, "<!-- -->\r\n"),
         {false, false, false, false}},
        {"moved", file({record("C"), record("A"), record("B"), record("D")}), {true, true, true, false}},
        {"twice", file({record("A"), record("A"), record("D")}), {true, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const auto alone = MapPushpinFile::Read(c.bytes);
        const auto again = MapPushpinFile::Read(c.bytes, {before.get()});
        EXPECT_EQ(again->whole, alone->whole);
        EXPECT_EQ(again->head, alone->head);
        EXPECT_EQ(again->tail, alone->tail);
        ASSERT_EQ(again->pins.size(), alone->pins.size());
        ASSERT_EQ(again->pins.size(), c.taken.size());
        for (qsizetype i = 0; i < again->pins.size(); ++i) {
            const MapPushpinFile::FilePin &a = again->pins.at(i), &b = alone->pins.at(i);
            EXPECT_TRUE(MapPushpinFile::SameFields(MapPushpinFile::FieldsRead(a), MapPushpinFile::FieldsRead(b))) << i;
            EXPECT_EQ(a.record.source->xml, b.record.source->xml) << i;
            EXPECT_EQ(a.record.source->extras, b.record.source->extras) << i;
            EXPECT_EQ(a.after, b.after) << i;
            EXPECT_EQ(a.clean, b.clean) << i;
            bool earlier = false;
            for (const MapPushpinFile::FilePin &p : before->pins)
                earlier = earlier || p.record.source == a.record.source;
            EXPECT_EQ(earlier, c.taken.at(i)) << i;
        }
    }

    // Records alike in the earlier reading: each of them is taken by one
    // record at most, however many alike follow.
    // The last read is taken first, as it always was; twins that differ in
    // what follows them are told apart by it.
    const QByteArray twins = file({record("A"), record("A"), record("B"), record("D")});
    const auto twinsBefore = MapPushpinFile::Read(twins);
    ASSERT_TRUE(twinsBefore->whole);
    const auto sourceOf = [](const MapPushpinFile::Image &image, qsizetype i) {
        return image.pins.at(i).record.source.get();
    };
    {
        const auto again = MapPushpinFile::Read(twins, {twinsBefore.get()});
        ASSERT_EQ(again->pins.size(), 4);
        EXPECT_EQ(sourceOf(*again, 0), sourceOf(*twinsBefore, 1));
        EXPECT_EQ(sourceOf(*again, 1), sourceOf(*twinsBefore, 0));
    }
    const QByteArray end = "\r\n</pushpins>\r\n";
    const QByteArray apartBefore = head + record("A") + " \r\n" + record("A") + "\r\n" + record("D") + end;
    const auto twinsApart = MapPushpinFile::Read(apartBefore);
    ASSERT_TRUE(twinsApart->whole);
    const struct
    {
        const char *legend;
        const MapPushpinFile::Image *before;
        QByteArray bytes;
        QList<bool> taken;
    } alike[] = {
        {"the same twins", twinsBefore.get(), twins, {true, true, true, false}},
        {"three alike", twinsBefore.get(), file({record("A"), record("A"), record("A"), record("D")}), {true, true, false, false}},
        {"the twins apart", twinsBefore.get(), file({record("A"), record("B"), record("A"), record("D")}), {true, true, true, false}},
        {"one of them", twinsBefore.get(), file({record("B"), record("A"), record("D")}), {true, true, false}},
        {"twins told apart by what follows, the older one first", twinsApart.get(),
         head + record("A") + " \r\n" + record("A") + " \r\n" + record("A") + "\r\n" + record("D") + end,
         {true, false, true, false}},
    };
    for (const auto &c : alike) {
        SCOPED_TRACE(c.legend);
        const auto again = MapPushpinFile::Read(c.bytes, {c.before});
        ASSERT_EQ(again->pins.size(), c.taken.size());
        QSet<const MapPushpinSource *> sources;
        for (qsizetype i = 0; i < again->pins.size(); ++i) {
            const MapPushpinSource *source = again->pins.at(i).record.source.get();
            EXPECT_FALSE(sources.contains(source)) << i;
            sources.insert(source);
            bool earlier = false;
            for (const MapPushpinFile::FilePin &p : c.before->pins)
                earlier = earlier || p.record.source.get() == source;
            EXPECT_EQ(earlier, c.taken.at(i)) << i;
        }
    }
}

// A record or a field commented out by hand, quoted in a CDATA section or in
// a processing instruction, is none: the reader passes over each whole, as
// an XML reader does, also when it holds what looks like its end ("->",
// "-- >", "]]", "?"). A comment of no tags, or one that never closes (text
// as the tokenizer takes it), changes nothing.
TEST(PushpinFileReader, ARecordOrAFieldInACommentASectionOrAnInstructionIsNone)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n";
    const QByteArray tail = "</pushpins>\r\n";
    const QByteArray old = "<pushpin><text>Stary magazyn</text><lat_num>52000000</lat_num><lon_num>21000000</lon_num>"
                           "<category>x</category></pushpin>";
    const QByteArray real = "<pushpin>\r\n <lat_num>52100000</lat_num>\r\n <lon_num>21100000</lon_num>\r\n"
                            " <text>Nowy</text>\r\n <category>x</category>\r\n</pushpin>\r\n";
    const struct
    {
        const char *legend;
        QByteArray bytes;
        QStringList texts;
    } cases[] = {
        {"a record commented out before a real one", head + "<!-- usuniety: " + old + " -->\r\n" + real + tail, {"Nowy"}},
        {"a record commented out after a real one", head + real + "<!-- usuniety: " + old + " -->\r\n" + tail, {"Nowy"}},
        {"a record in a CDATA section", head + "<![CDATA[" + old + "]]>\r\n" + real + tail, {"Nowy"}},
        {"a record in an instruction", head + "<?notatka " + old + "?>\r\n" + real + tail, {"Nowy"}},
        {"a comment holding end look-alikes, a record right after it",
         head + "<!-- a -> b -- > c --!> " + old + " ]]> ?> -->" + real + tail, {"Nowy"}},
        {"a section holding ]] and > before its end", head + "<![CDATA[ ]] > " + old + " ]]>" + real + tail, {"Nowy"}},
        {"a field commented out inside a record",
         head + "<pushpin>\r\n <!-- <text>Stary</text> -->\r\n <lat_num>1</lat_num>\r\n <lon_num>2</lon_num>\r\n"
                " <text>Nowy</text>\r\n <category>x</category>\r\n</pushpin>\r\n" + tail,
         {"Nowy"}},
        {"a field's text and an element in a comment after it",
         head + "<pushpin>\r\n <text>Nowy</text><!-- <comment>c</comment> > -->\r\n <category>x</category>\r\n"
                "</pushpin>\r\n" + tail,
         {"Nowy"}},
        {"a comment of no tags", head + "<!-- uwaga -->\r\n" + real + tail, {"Nowy"}},
        {"two real records around a commented one",
         head + real + "<!--" + old + "-->" + QByteArray(real).replace("Nowy", "Drugi") + tail, {"Nowy", "Drugi"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const auto image = MapPushpinFile::Read(c.bytes);
        EXPECT_TRUE(image->whole);
        QStringList texts;
        for (const MapPushpinFile::FilePin &pin : image->pins)
            texts << QString::fromUtf8(pin.record.text.c_str());
        EXPECT_EQ(texts, c.texts);
    }

    // Through the database: the record commented out stays out, and stays
    // in the file as it stood, at a save of a change.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    const QByteArray comment = "<!-- usuniety: " + old + " -->";
    ASSERT_TRUE(WriteAll(path, head + comment + "\r\n" + real + tail));
    MapPushpinDatabase db;
    db.Load(Text(path), true);
    ASSERT_EQ(db.GetRecordCount(), 1);
    EXPECT_EQ(FromText(db.GetRecord(0).text), QStringLiteral("Nowy"));
    db.GetRecord(0).comment = Text(QStringLiteral("brama"));
    ASSERT_TRUE(db.Save(Text(path)));
    EXPECT_TRUE(ReadAll(path).contains(comment));
    MapPushpinDatabase again;
    again.Load(Text(path), false);
    ASSERT_EQ(again.GetRecordCount(), 1);
    EXPECT_EQ(FromText(again.GetRecord(0).comment), QStringLiteral("brama"));
}

} // namespace pushpinfile_test
