// The push-pin file. Checked: what a load reads, a save writes and a second
// load reads back whole and the same (positions, texts, comments, category
// names and bitmaps, byte for byte but for the carriage returns the writer
// drops), also when the first file was damaged; the texts read are
// well-formed UTF-8 whatever the file holds; reading never throws anything
// but the tokenizer's own error, and when it tells of damage the file's
// bytes are in the copy it names, the file itself unchanged. A save over
// the file read never replaces ".old" by less than the file held: ".old"
// then holds the file as read (a whole read), or stays the backup it was,
// the file's bytes being in their copy (a damaged read), so ".old" is never
// an empty or a damaged file; and a file changed on disk since it was read
// (restored by hand) is what ".old" holds.
#include "common/SXMLParcer.h"
#include "libwin/MapPushpinDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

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

// The file's writer drops carriage returns from texts (its lines end in CR
// LF); the database as it will read back is built without them, through the
// same Add and category look-up as loading.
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
    MapPushpinDatabase expected;
    WithoutCarriageReturns(first, expected);
    MapPushpinDatabase second;
    second.Load(PinsName(copy), false); // whole: it throws nothing
    // Every text comes back exactly, characters ISO 8859-2 lacks included.
    FUZZ_CHECK(pins(expected) == pins(second));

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
    return 0;
}
