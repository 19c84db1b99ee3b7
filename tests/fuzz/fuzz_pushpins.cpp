// The push-pin file. Checked: what a load reads, a save writes and a second
// load reads back whole and the same (positions, texts, comments, category
// names and bitmaps, byte for byte but for carriage returns: a text written
// anew loses them), also when the first file was damaged; the texts read are
// well-formed UTF-8 whatever the file holds; reading never throws anything
// but the tokenizer's own error, and when it tells of damage the file's
// bytes are in the copy it names, the file itself unchanged. A save over
// the file read never replaces ".old" by less than the file held: ".old"
// then holds the file as read (a whole read), or stays the backup it was,
// the file's bytes being in their copy (a damaged read), so ".old" is never
// an empty or a damaged file; and a file changed on disk since it was read
// (restored by hand) is what ".old" holds.
// Both code pages: the input's lines as texts of the older client's file
// (its code page 1250 bytes under the ISO 8859-2 declaration) are read as
// it wrote them, and come back so from this program's file, read by this
// program and by the older client (its tokenizer: bytes as code page 1250,
// a reference as its number's low eight bits). The input's lines as texts
// of any characters (UTF-8) come back from this program's file exactly,
// and the older client reads each character code page 1250 holds as it is.
// Two instances on the input file: each reads it, the other one deletes a
// record, adds one and saves, then this one adds one and saves: every
// record of the other's save is in the file this one leaves, with its own.
// This one reads the file again after the other's next save: the record the
// other deleted then is not in the file this one saves next. A file saved
// again untouched keeps its bytes. No save leaves its lock behind.
// The input in a comment, in a CDATA section or in an instruction before a
// record: the file holds that one record, whatever the input looks like.
#include "common/SXMLParcer.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinFile.h"
#include "platform/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/OlderClientPushpins.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cerrno>
#include <tuple>

#include <signal.h>
#include <unistd.h>

namespace {

using Pin = std::tuple<int32_t, int32_t, QByteArray, QByteArray, QByteArray, QByteArray>;

QByteArray CategoryName(const MapPushpinDatabase &db, int category)
{
    return category >= 0 && category < db.GetCategoryCount() ? QByteArray(db.GetCategoryName(category)) : QByteArray();
}

QList<Pin> pins(const MapPushpinDatabase &db)
{
    QList<Pin> out;
    for (const MapPushpinRecord &r : db.records)
        out.append({r.lon, r.lat, QByteArray(r.text.c_str()), QByteArray(r.comment.c_str()),
                    CategoryName(db, r.category), QByteArray(db.GetCategoryBitmap(r.category).c_str())});
    return out;
}

// The file's writer drops the carriage returns of a text it writes anew
// (its lines end in CR LF) and keeps those of one it writes back as it read
// it; a database is compared with what reads back without them, built
// through the same Add and category look-up as loading.
void WithoutCarriageReturns(MapPushpinDatabase &from, MapPushpinDatabase &to)
{
    auto strip = [](const char *t) {
        const QByteArray b = QByteArray(t).replace('\r', QByteArray());
        return MapText(b.constData(), int(b.size()));
    };
    for (const MapPushpinRecord &r : from.records) {
        MapPushpinRecord copy = r;
        copy.text = strip(r.text);
        copy.comment = strip(r.comment);
        copy.category = to.GetCategoryIndex(strip(CategoryName(from, r.category).constData()));
        to.Add(copy);
        to.SetCategoryBitmap(copy.category, strip(from.GetCategoryBitmap(r.category)));
    }
}

QList<Pin> Plain(MapPushpinDatabase &db)
{
    MapPushpinDatabase plain;
    WithoutCarriageReturns(db, plain);
    return pins(plain);
}

QByteArray FuzzReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool IsUtf8(const char *text)
{
    const QByteArray bytes(text);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

void FuzzWriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
}

// Saves wait for the disk: the files go to a folder in memory where there
// is one, named after the process. The folders of processes that ended
// without removing theirs (a finding ends the process at once) go first.
QString PinsFolder()
{
    static const QString base = QStringLiteral("/dev/shm");
    static const QString prefix = QStringLiteral("fuzz_pushpins-");
    static QTemporaryDir memory = [] {
        for (const QString &name : QDir(base).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks)) {
            bool number = false;
            const pid_t pid = pid_t(name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toInt(&number));
            if (number && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
                QDir(QDir(base).filePath(name)).removeRecursively();
        }
        return QTemporaryDir(QDir(base).filePath(prefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
    }();
    return memory.isValid() ? memory.path() : FuzzTempDir();
}

MapText PinsName(const QString &path)
{
    return MapText(path.toUtf8().constData());
}

// Loads the file; whether it told of damage.
bool LoadTellsDamage(MapPushpinDatabase &db, const QString &path)
{
    try {
        db.Load(PinsName(path), true);
    } catch (const XMLParcerError &) {
        return true;
    }
    return false;
}

// Reads a file this program wrote: it is whole.
QList<Pin> PinsIn(const QString &path)
{
    MapPushpinDatabase db;
    FUZZ_CHECK(!LoadTellsDamage(db, path));
    return Plain(db);
}

// The records of a file as the older client's tokenizer reads them: text,
// comment and category of each.
QList<QList<QString>> OlderClientReads(const QByteArray &bytes)
{
    QList<QList<QString>> pins;
    for (const OlderClientPushpins::OlderPin &p : OlderClientPushpins::AsOlderClientReadsFile(bytes))
        pins.append({p.text, p.comment, p.category});
    return pins;
}

// The input's lines (without the carriage returns and NULs its writer
// cannot write) as texts, comments and category names of a file the older
// client wrote: its code page 1250 bytes, "<" and "&" as references, one
// record a line, after a record whose dash (0x96) its files hold wherever a
// text has one.
void OlderClientTextsComeBack(const QByteArray &input)
{
    QByteArray file = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n"
                      "<pushpin>\r\n <lat_num>-1</lat_num>\r\n <text>\x96</text>\r\n</pushpin>\r\n";
    QList<QString> texts;
    for (QByteArray line : input.split('\n').mid(0, 8)) {
        line = line.left(300).replace('\r', QByteArray()).replace('\0', ' ');
        const QByteArray escaped = QByteArray(line).replace('&', "&#38;").replace('<', "&#60;");
        file += "<pushpin>\r\n <lat_num>" + QByteArray::number(texts.size()) + "</lat_num>\r\n <text>" + escaped
              + "</text>\r\n <comment>" + escaped + "</comment>\r\n <category>" + escaped + "</category>\r\n</pushpin>\r\n";
        texts.append(CodePage::fromCp1250(line));
    }
    file += "</pushpins>\r\n";
    const QString path = QDir(PinsFolder()).filePath(QStringLiteral("older.xml"));
    FuzzWriteAll(path, file);
    MapPushpinDatabase db;
    FUZZ_CHECK(!LoadTellsDamage(db, path));
    FUZZ_CHECK(db.GetRecordCount() == texts.size() + 1 && QString::fromUtf8(db.GetRecord(0).text.c_str()) == QStringLiteral("–"));
    for (int i = 0; i < texts.size(); ++i) {
        const MapPushpinRecord &r = db.GetRecord(i + 1);
        FUZZ_CHECK(QString::fromUtf8(r.text.c_str()) == texts[i] && QString::fromUtf8(r.comment.c_str()) == texts[i]);
        FUZZ_CHECK(MapStrDiffNoCase(db.GetCategoryName(r.category), r.text) == false);
    }
    const QList<Pin> read = Plain(db);
    FUZZ_CHECK(db.Save(db.GetFileName()));
    FUZZ_CHECK(PinsIn(path) == read);
    // The older client reads its own texts back from this program's file.
    const QList<QList<QString>> older = OlderClientReads(FuzzReadFile(path));
    FUZZ_CHECK(older.size() == texts.size() + 1 && older[0][0] == QStringLiteral("–"));
    for (int i = 0; i < texts.size(); ++i)
        FUZZ_CHECK(older[i + 1] == QList<QString>({texts[i], texts[i], texts[i]}));
}

// The input's lines as texts of any characters: written by this program and
// read back exactly; in the older client each character code page 1250
// holds reads as it is, any other as its number's low eight bits.
void TextsOfAnyCharacterComeBack(const QByteArray &input)
{
    MapPushpinDatabase db;
    QList<QString> texts;
    for (QByteArray line : input.split('\n').mid(0, 8)) {
        line = line.left(300).replace('\r', QByteArray()).replace('\0', ' ');
        const QByteArray utf8 = QString::fromUtf8(line).toUtf8();
        MapPushpinRecord r;
        r.lat = int32_t(texts.size());
        r.text = MapText(utf8.constData(), int(utf8.size()));
        r.comment = r.text;
        r.category = db.GetCategoryIndex(r.text);
        if (db.Add(r))
            texts.append(QString::fromUtf8(utf8));
    }
    const QString path = QDir(PinsFolder()).filePath(QStringLiteral("any.xml"));
    QFile::remove(path);
    FUZZ_CHECK(db.Save(PinsName(path)));
    FUZZ_CHECK(PinsIn(path) == Plain(db));
    const QList<QList<QString>> older = OlderClientReads(FuzzReadFile(path));
    FUZZ_CHECK(older.size() == texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QString expected;
        for (const char32_t u : texts[i].toUcs4()) {
            const QString c = QString::fromUcs4(&u, 1);
            if (CodePage::Cp1250Unheld(c).isEmpty()) {
                expected += c;
            } else if ((u & 0xFF) != 0) {
                const char byte = char(u & 0xFF);
                expected += CodePage::fromCp1250(QByteArrayView(&byte, 1));
            }
        }
        FUZZ_CHECK(older[i][0] == expected && older[i][1] == expected);
    }
}

// Two instances on the input file, the other one saving between this one's
// read and its save: what the other saved is never lost, and what this one
// leaves is its list. Saved again untouched, the file keeps its bytes.
void TwoInstancesLoseNothing(const QByteArray &input)
{
    const QString path = QDir(PinsFolder()).filePath(QStringLiteral("shared.xml"));
    for (const QString &name : QDir(PinsFolder()).entryList({QStringLiteral("shared.xml*")}, QDir::Files))
        QFile::remove(QDir(PinsFolder()).filePath(name));
    FuzzWriteAll(path, input);
    MapPushpinDatabase mine, other;
    LoadTellsDamage(mine, path);
    LoadTellsDamage(other, path);
    MapPushpinRecord r;
    r.lon = 1;
    r.lat = -1;
    r.text = MapText("inny");
    // The other deletes its first record, when it has one but the one it
    // adds.
    if (other.GetRecordCount() > 0 && !(other.GetRecord(0).lon == 1 && other.GetRecord(0).lat == -1))
        other.Delete(0);
    other.Add(r);
    FUZZ_CHECK(other.Save(other.GetFileName()));
    const QList<Pin> others = PinsIn(path);
    r.text = MapText("ten");
    mine.Add(r);
    FUZZ_CHECK(mine.Save(mine.GetFileName()));
    const QList<Pin> after = PinsIn(path);
    for (const Pin &p : others)
        FUZZ_CHECK(after.contains(p));
    FUZZ_CHECK(after == Plain(mine));

    const QByteArray saved = FuzzReadFile(path);
    MapPushpinDatabase again;
    FUZZ_CHECK(!LoadTellsDamage(again, path));
    FUZZ_CHECK(again.Save(again.GetFileName()));
    FUZZ_CHECK(FuzzReadFile(path) == saved);

    // The other deletes another record and saves; this one reads the file
    // again and saves: the record stays deleted.
    FUZZ_CHECK(!LoadTellsDamage(other, path));
    const int count = other.GetRecordCount();
    int gone = -1;
    for (int i = 0; i < count && gone < 0; ++i) {
        const MapPushpinRecord &p = other.GetRecord(i);
        if (!(p.lon == 1 && p.lat == -1))
            gone = i;
    }
    if (gone < 0)
        return;
    // Each record as a reader gets it back; the deleted one is checked only
    // when no other record reads back alike.
    const QList<Pin> all = pins(other);
    const auto plain = [](const Pin &p) {
        const auto strip = [](QByteArray t) { return t.replace('\r', QByteArray()); };
        return Pin{std::get<0>(p), std::get<1>(p), strip(std::get<2>(p)), strip(std::get<3>(p)),
                   strip(std::get<4>(p)), strip(std::get<5>(p))};
    };
    const Pin deleted = plain(all.at(gone));
    int alike = 0;
    for (const Pin &p : all)
        alike += plain(p) == deleted ? 1 : 0;
    other.Delete(gone);
    FUZZ_CHECK(other.Save(other.GetFileName()));
    FUZZ_CHECK(!LoadTellsDamage(mine, path));
    FUZZ_CHECK(mine.Save(mine.GetFileName()));
    if (alike == 1)
        FUZZ_CHECK(!PinsIn(path).contains(deleted));
}

// The input commented out, quoted in a section or in an instruction, before
// one record: the file holds that record alone, read whole.
void QuotedInputIsNoRecord(const QByteArray &input)
{
    static const QByteArray head = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n";
    static const QByteArray record = "<pushpin>\r\n <lat_num>52000000</lat_num>\r\n <lon_num>21000000</lon_num>\r\n"
                                     " <text>Nowy</text>\r\n <category>x</category>\r\n</pushpin>\r\n</pushpins>\r\n";
    // Each quoted so that it holds no end of its own.
    const auto without = [&input](const QByteArray &end) {
        QByteArray inner = input;
        while (inner.contains(end))
            inner.replace(end, end.left(end.size() - 1));
        return inner;
    };
    QByteArray comment = without("--");
    if (comment.endsWith('-'))
        comment += ' ';
    const QByteArray quoted[] = {"<!--" + comment + "-->", "<![CDATA[" + without("]]>") + "]]>",
                                 "<?notatka " + without("?>") + "?>"};
    for (const QByteArray &q : quoted) {
        const auto image = MapPushpinFile::Read(head + q + "\r\n" + record);
        FUZZ_CHECK(image->whole && image->pins.size() == 1
                   && QByteArrayView(image->pins.front().record.text.c_str()) == QByteArrayView("Nowy"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    static const QByteArray backup = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n</pushpins>\r\n";
    static const QByteArray restored = backup + "\r\n";
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = QDir(PinsFolder()).filePath(QStringLiteral("pins.xml"));
    const QString copyPath = path + QStringLiteral(".damaged");
    FuzzWriteAll(path, input);
    FuzzWriteAll(path + QStringLiteral(".old"), backup);
    QFile::remove(copyPath);
    MapPushpinDatabase first;
    bool damaged = false;
    try {
        first.Load(PinsName(path), true);
        FUZZ_CHECK(!QFile::exists(copyPath));
    } catch (const XMLParcerError &e) {
        // The records held whole stay; they must still round-trip.
        damaged = true;
        FUZZ_CHECK(e.Message().contains(copyPath));
        FUZZ_CHECK(QFile::exists(copyPath) && FuzzReadFile(copyPath) == input);
    }
    FUZZ_CHECK(FuzzReadFile(path) == input);
    for (const MapPushpinRecord &r : first.records)
        FUZZ_CHECK(IsUtf8(r.text) && IsUtf8(r.comment) && IsUtf8(CategoryName(first, r.category).constData()));
    const QString copy = QDir(PinsFolder()).filePath(QStringLiteral("pins-saved.xml"));
    FUZZ_CHECK(first.Save(PinsName(copy)));
    MapPushpinDatabase second;
    second.Load(PinsName(copy), false); // whole: it throws nothing
    // Every text comes back exactly, characters ISO 8859-2 lacks included.
    FUZZ_CHECK(Plain(first) == Plain(second));

    // Saved over the file read: what the file held is kept beside it, and
    // ".old" is a whole file, never an empty or a damaged one.
    FUZZ_CHECK(first.Save(PinsName(path)));
    const QByteArray old = FuzzReadFile(path + QStringLiteral(".old"));
    FUZZ_CHECK(old == (damaged ? backup : input));
    FUZZ_CHECK(!old.isEmpty());
    MapPushpinDatabase kept;
    FUZZ_CHECK(!LoadTellsDamage(kept, path + QStringLiteral(".old")));
    if (damaged)
        FUZZ_CHECK(FuzzReadFile(copyPath) == input);
    // Read again, then restored by hand before the save: the restored file
    // is kept, whatever the read was.
    FuzzWriteAll(path, input);
    FuzzWriteAll(path + QStringLiteral(".old"), backup);
    MapPushpinDatabase third;
    FUZZ_CHECK(LoadTellsDamage(third, path) == damaged);
    FuzzWriteAll(path, restored);
    FUZZ_CHECK(third.Save(PinsName(path)));
    FUZZ_CHECK(FuzzReadFile(path + QStringLiteral(".old")) == restored);
    QFile::remove(copyPath);

    OlderClientTextsComeBack(input);
    TextsOfAnyCharacterComeBack(input);
    TwoInstancesLoseNothing(input);
    QuotedInputIsNoRecord(input);
    for (const QString &name : QDir(PinsFolder()).entryList(QDir::Files | QDir::Hidden))
        FUZZ_CHECK(!name.endsWith(QStringLiteral(".lock")));
    return 0;
}
