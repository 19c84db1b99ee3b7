#include "libwin/MapPushpinDatabase.h"

#include "common/FileFailure.h"
#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "libwin/MapPushpinFile.h"
#include "libwin/MapPushpinManager.h"
#include "libwin/MapPushpinMerge.h"
#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/Prompt.h"
#include "platform/ReplacedFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLatin1Char>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

MapPushpinDatabase *MapGlobalPushpinDatabase = nullptr;

using namespace MapPushpinFile;
using namespace MapPushpinMerge;

namespace {

std::function<void()> &LoadingNoticeShow()
{
    static std::function<void()> show;
    return show;
}

std::function<void()> &LoadingNoticeHide()
{
    static std::function<void()> hide;
    return hide;
}

// Shows the loading notice for as long as it lives, so that the notice goes
// away also when the reader throws.
class LoadingNotice
{
public:
    LoadingNotice()
    {
        if (LoadingNoticeShow())
            LoadingNoticeShow()();
    }
    ~LoadingNotice()
    {
        if (LoadingNoticeHide())
            LoadingNoticeHide()();
    }
    LoadingNotice(const LoadingNotice &) = delete;
    LoadingNotice &operator=(const LoadingNotice &) = delete;
};

QString PathOf(const MapText &fileName)
{
    return QString::fromUtf8(fileName.c_str(), fileName.Length());
}

// The key under which what was read from a file or written to it is
// remembered: the file itself, whatever name it was reached by. Links are
// followed (a folder reached through a link, "./", "../"), so that one file
// read under one name and saved under another is merged against what was
// read, and a name whose link now leads to another folder is another file.
QString BaseKey(const QString &path)
{
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (!file.isEmpty())
        return file;
    // No file there (yet): its folder, followed.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}


// Copies a damaged file's bytes beside it under the first free of
// ".damaged", ".damaged-2", ... ".damaged-100" (see the header); returns
// the copy's path, empty when none could be made.
QString KeepDamagedCopy(const QString &path, const QByteArray &bytes)
{
    constexpr int kMaxCopies = 100;
    QStringList names;
    for (int n = 1; n <= kMaxCopies; ++n)
        names << path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    return ReplacedFile::keepCopy(path, bytes, names);
}

// The other program's file, kept beside the file when a record both
// changed: one copy, "<name>.conflict", which the next conflict's copy
// replaces, so copies never pile up. A link at that name is replaced as a
// name, never followed. The copy has the file's permissions. Its path;
// empty, with why, when it could not be made.
QString KeepConflictCopy(const QString &path, const QByteArray &bytes, QString *why)
{
    const QString copy = path + QStringLiteral(".conflict");
    const QByteArray name = QFile::encodeName(copy);
    struct stat at{};
    if (::lstat(name.constData(), &at) == 0 && S_ISLNK(at.st_mode))
        ::unlink(name.constData());
    ReplacedFile out(copy, ReplacedFile::NewFile::Private);
    struct stat file{};
    if (::stat(QFile::encodeName(path).constData(), &file) == 0)
        out.setPermissions(file.st_mode & 0777);
    if (out.open() && out.write(bytes) == bytes.size() && out.commit())
        return copy;
    *why = FileFailure::FailureText(out);
    return QString();
}


} // namespace

MapPushpinDatabase::MapPushpinDatabase() : categories{MapText()} {}

void MapPushpinDatabase::SetLoadingNotice(std::function<void()> show, std::function<void()> hide)
{
    LoadingNoticeShow() = std::move(show);
    LoadingNoticeHide() = std::move(hide);
}

int MapPushpinDatabase::FileTextBytes(const MapText &text)
{
    const QByteArrayView view(text.c_str(), text.Length());
    if (!view.contains('\r') && view.isValidUtf8())
        return int(view.size());
    const QByteArray bytes = QByteArray(text.c_str(), text.Length()).replace('\r', QByteArray());
    return int(QString::fromUtf8(bytes).toUtf8().size());
}

bool MapPushpinDatabase::FitsFile(const MapText &text)
{
    return FileTextBytes(text) <= kMaxTextBytes;
}

int MapPushpinDatabase::FindRecord(int32_t lon, int32_t lat, const MapText &text, int except) const
{
    // A text the file gives back otherwise than it stands (a carriage
    // return, a byte that is no UTF-8) is compared as given back.
    const auto irregular = [](const char *t) { return std::strchr(t, '\r') || !QByteArrayView(t).isValidUtf8(); };
    const bool irregularText = irregular(text.c_str());
    const QByteArray folded = irregularText ? FoldAZ(Written(text)) : QByteArray();
    int index = 0;
    for (const MapPushpinRecord &r : records) {
        // Texts the file gives back alike are one record's (PinKey): a
        // carriage return, which the writer drops, makes no other.
        if (index != except && r.lon == lon && r.lat == lat
            && (!MapStrDiffNoCase(r.text, text)
                || ((irregularText || irregular(r.text.c_str()))
                    && FoldAZ(Written(r.text)) == (irregularText ? folded : FoldAZ(QByteArray(text.c_str()))))))
            return index;
        ++index;
    }
    return -1;
}

bool MapPushpinDatabase::Add(const MapPushpinRecord &record)
{
    if (FindRecord(record.lon, record.lat, record.text) >= 0)
        return false;
    records.push_back(record);
    return true;
}

void MapPushpinDatabase::Delete(int index)
{
    MAP_ASSERT(index >= 0 && index < GetRecordCount(), __FILE__);
    records.erase(MapListAdvance(records.begin(), index));
}

MapPushpinRecord &MapPushpinDatabase::GetRecord(int index)
{
    MAP_ASSERT(index >= 0 && index < GetRecordCount(), __FILE__);
    return *MapListAdvance(records.begin(), index);
}

void MapPushpinDatabase::Clear()
{
    records.clear();
    categories.clear();
    // Nothing read from a file is held any more: the next reading of one
    // adds its records afresh.
    for (FileBase &base : bases)
        base.cleared = true;
    RebuildMaps();
}

void MapPushpinDatabase::RebuildMaps()
{
    // Every map keeps one object per record by its index: after a change in
    // bulk each rebuilds its list from the database, so none acts on a
    // record that moved or is gone.
    if (this == MapGlobalPushpinDatabase)
        MapPushpinManager::RefreshAll();
}

const char *MapPushpinDatabase::GetCategoryName(int index) const
{
    MAP_ASSERT(index >= 0 && index < GetCategoryCount(), __FILE__);
    return MapListAdvance(categories.begin(), index)->c_str();
}

int MapPushpinDatabase::GetCategoryIndex(const MapText &name)
{
    int index = 0;
    for (const MapText &c : categories) {
        if (!MapStrDiffNoCase(c, name))
            return index;
        ++index;
    }
    categories.push_back(name);
    return index;
}

MapText MapPushpinDatabase::GetCategoryBitmap(int index) const
{
    if (index < 0 || index >= kBitmapCount)
        return MapText();
    std::lock_guard<std::mutex> lock(bitmaps_lock);
    return bitmaps[size_t(index)];
}

void MapPushpinDatabase::SetCategoryBitmap(int index, const MapText &name)
{
    if (index < 0 || index >= kBitmapCount)
        return;
    // The name is copied before the lock is taken and the old one freed
    // after it is released: drawing threads wait only for the swap.
    MapText copy(name);
    {
        std::lock_guard<std::mutex> lock(bitmaps_lock);
        std::swap(bitmaps[size_t(index)], copy);
    }
}


void MapPushpinDatabase::Load(const MapText &fileName, bool remember)
{
    last_load = LoadReport();
    if (fileName.Length() == 0)
        return;
    if (remember)
        file_name = fileName;

    // The maps are rebuilt however the reading ends.
    struct Rebuild
    {
        MapPushpinDatabase *db;
        ~Rebuild() { db->RebuildMaps(); }
    } rebuild{this};
    LoadingNotice notice;
    const QString path = PathOf(fileName);
    QByteArray bytes;
    {
        QFile file(path);
        // A file that cannot be opened (none yet, at the first start) holds
        // nothing to read and nothing to keep; a save finds whatever another
        // program puts there meanwhile.
        if (!file.open(QIODevice::ReadOnly)) {
            bases.insert(BaseKey(path), FileBase());
            return;
        }
        bytes = file.readAll();
    }
    const auto known = bases.constFind(BaseKey(path));
    const bool readBefore = known != bases.constEnd() && known->exists && !known->cleared;
    // A file read before is read again only where it changed.
    const std::shared_ptr<const FileImage> image =
        MapPushpinFile::Read(bytes, {readBefore ? known->image.get() : nullptr});
    FileBase base;
    base.exists = true;
    base.bytes = bytes;
    base.image = image;
    if (!image->whole) {
        base.damaged = true;
        base.copy = KeepDamagedCopy(path, bytes);
    }
    bool isBase = true;
    if (readBefore) {
        // Read before: the file as it stands now is the new base, and what
        // this database changed since the last one stays as its change.
        isBase = ReadAgain(path, *known, base);
    } else {
        TakeRecords(*image);
    }
    if (isBase)
        bases.insert(BaseKey(path), base);
    if (image->whole)
        return;
    const QString copy = base.copy;
    if (copy.isEmpty())
        throw XMLParcerError(Translate(QStringLiteral("Libmap*Pushpin*DamagedNoCopy"),
                                       QStringLiteral("Plik obiektów użytkownika %1 jest uszkodzony. Wczytano obiekty "
                                                      "zapisane w całości; kopii pliku nie udało się zachować, więc "
                                                      "nie zostanie on zastąpiony."))
                                 .arg(path));
    throw XMLParcerError(Translate(QStringLiteral("Libmap*Pushpin*Damaged"),
                                   QStringLiteral("Plik obiektów użytkownika %1 jest uszkodzony. Wczytano obiekty "
                                                  "zapisane w całości; kopię pliku zachowano jako %2."))
                             .arg(path, copy));
}

void MapPushpinDatabase::TakeRecords(const FileImage &image)
{
    // Add's rule and GetCategoryIndex's through one look-up each, so that a
    // file is read in time in proportion to its size.
    CategoryTable categoryTable(*this);
    QHash<QByteArray, MapList<MapPushpinRecord>::iterator> held;
    held.reserve(qsizetype(records.size()) + image.pins.size());
    for (auto it = records.begin(); it != records.end(); ++it) {
        const QByteArray key = PinKey(*it);
        if (!held.contains(key))
            held.insert(key, it);
    }
    for (const FilePin &pin : image.pins) {
        MapPushpinRecord record = pin.record;
        if (pin.hasCategory)
            record.category = categoryTable.findOrAdd(*this, pin.category);
        const int category = record.category;
        const QByteArray key = PinKey(record);
        const auto found = held.constFind(key);
        if (found == held.constEnd()) {
            records.push_back(std::move(record));
            held.insert(key, std::prev(records.end()));
        } else if (record.source) {
            // The same record read again stands for this file's element
            // from now on, so that a save puts back what followed it.
            MapPushpinRecord &kept = *found.value();
            const SidePin mine{kept, categoryTable.name(kept.category)};
            const SidePin read{record, categoryTable.name(record.category)};
            if (SameRecord(&mine, &read))
                kept.source = record.source;
        }
        // Also for a duplicate: the last record of a category names its
        // bitmap, an empty one included. Set only when it is another name:
        // this thread alone writes the names, so it may read them unlocked.
        if (category < 0 || category >= kBitmapCount
            || std::strcmp(bitmaps[size_t(category)].c_str(), pin.bitmap.c_str()) != 0)
            SetCategoryBitmap(category, pin.bitmap);
    }
}

namespace {

// A text as a line of a notice shows it: line breaks as "\n", a long one
// cut, in quotes.
QString Shown(const QString &text)
{
    constexpr qsizetype kLongest = 60;
    QString out = text;
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    if (out.size() > kLongest)
        out = out.left(kLongest) + QChar(0x2026);
    return QChar(0x201E) + out + QChar(0x201D);
}

// What the user learns of texts written with characters code page 1250
// lacks, as the exports tell theirs: which characters, and each text as
// the older client will show it. Empty for none.
QString UnheldNotice(const QList<QByteArray> &texts)
{
    if (texts.isEmpty())
        return QString();
    QStringList characters;
    QSet<QString> met;
    for (const QByteArray &text : texts)
        for (const QString &c : CodePage::Cp1250Unheld(QString::fromUtf8(text)))
            if (!met.contains(c)) {
                met.insert(c);
                characters << c;
            }
    QStringList lines;
    lines << Translate(QStringLiteral("Libmap*Pushpin*UnheldCharacters"),
                       QStringLiteral("Znaki spoza strony kodowej Windows-1250 zapisano w pliku jako odwołania "
                                      "znakowe: ten program odczyta je bez zmian, a starszy program pokaże w ich "
                                      "miejscu inne znaki: %1"))
                 .arg(TextUtil::NamedCharacters(characters));
    constexpr qsizetype kListed = 10;
    for (qsizetype i = 0; i < texts.size() && i < kListed; ++i) {
        const QString text = QString::fromUtf8(texts.at(i));
        lines << Shown(text) + QStringLiteral(" \u2192 ") + Shown(AsOlderClientReads(text));
    }
    if (texts.size() > kListed)
        lines << Translate(QStringLiteral("Libmap*Pushpin*MoreTexts"), QStringLiteral("... i %1 innych tekstów."))
                     .arg(texts.size() - kListed);
    return lines.join(QLatin1Char('\n'));
}

// Two texts alike ignoring the case of a-z (FoldAZ), compared in place.
bool SameIgnoringCaseOfAZ(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a.at(i)) != fold(b.at(i)))
            return false;
    return true;
}

// Whether what stands at the name is still what was read there (nothing,
// or these bytes): read again and compared piece by piece, so that a file
// of thousands of records costs no second copy of it.
bool StillOnDisk(const QString &path, bool existed, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return !existed && !QFileInfo::exists(path);
    if (!existed)
        return false;
    constexpr qint64 kPiece = 1 << 16;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 at = 0;
    for (;;) {
        const qint64 n = file.read(piece.data(), kPiece);
        if (n < 0)
            return false;
        if (n == 0)
            return at == bytes.size();
        if (at + n > bytes.size() || std::memcmp(piece.constData(), bytes.constData() + at, size_t(n)) != 0)
            return false;
        at += n;
    }
}

// Where another program's file was met: at a save, or when the file was
// read again.
enum class Met { AtSave, AtRead };

// What the user learns of a save, or a reading, that met another program's
// file.
QString MergeNotice(Met met, const QString &path, const SavePlan &plan, const QString &damagedCopy,
                    const QString &conflictCopy, int partsLost)
{
    QStringList told;
    if (plan.added + plan.removed + plan.changed + plan.bitmapsTaken + plan.keptChanged + plan.keptTheirs
            + plan.conflicts
        > 0 || !damagedCopy.isEmpty())
        told << (met == Met::AtSave
                     ? Translate(QStringLiteral("Libmap*Pushpin*OtherProgram"),
                                 QStringLiteral("Plik obiektów użytkownika %1 zapisał w międzyczasie inny program; "
                                                "jego zmiany dołączono do zapisanych."))
                     : Translate(QStringLiteral("Libmap*Pushpin*ReadAgain"),
                                 QStringLiteral("Plik obiektów użytkownika %1 zapisał w międzyczasie inny program; "
                                                "wczytano jego zmiany, a niezapisane zmiany z tego programu "
                                                "pozostają do zapisania.")))
                    .arg(path);
    if (plan.added + plan.removed + plan.changed > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*TakenIn"),
                          QStringLiteral("Obiekty dodane: %1, usunięte: %2, zmienione: %3."))
                    .arg(plan.added)
                    .arg(plan.removed)
                    .arg(plan.changed);
    if (plan.bitmapsTaken > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*BitmapsTakenIn"), QStringLiteral("Zmienione obrazki kategorii: %1."))
                    .arg(plan.bitmapsTaken);
    if (plan.keptTheirs > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*KeptTheirs"),
                          QStringLiteral("Obiekty usunięte tutaj, a zmienione w innym programie, pozostają w jego "
                                         "wersji: %1."))
                    .arg(plan.keptTheirs);
    if (plan.keptChanged > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*KeptOurs"),
                          QStringLiteral("Obiekty zmienione tutaj, a usunięte w innym programie, pozostają: %1."))
                    .arg(plan.keptChanged);
    if (plan.conflicts > 0 && !conflictCopy.isEmpty())
        told << (met == Met::AtSave
                     ? Translate(QStringLiteral("Libmap*Pushpin*Conflicts"),
                                 QStringLiteral("Obiekty zmienione w obu programach: %1; zapisano wersję z tego "
                                                "programu, a plik zapisany przez inny program zachowano jako %2."))
                     : Translate(QStringLiteral("Libmap*Pushpin*ConflictsRead"),
                                 QStringLiteral("Obiekty zmienione w obu programach: %1; pozostaje wersja z tego "
                                                "programu, a plik zapisany przez inny program zachowano jako %2.")))
                    .arg(plan.conflicts)
                    .arg(conflictCopy);
    else if (plan.conflicts > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*ConflictsNotKept"),
                          QStringLiteral("Obiekty zmienione w obu programach: %1; pozostaje wersja z tego programu. "
                                         "Kopii pliku zapisanego przez inny program nie udało się zachować, więc "
                                         "przy zapisie obiekty te zostaną porównane ponownie."))
                    .arg(plan.conflicts);
    if (!damagedCopy.isEmpty())
        told << Translate(QStringLiteral("Libmap*Pushpin*OtherDamaged"),
                          QStringLiteral("Jego plik był uszkodzony: dołączono obiekty zapisane w nim w całości, a "
                                         "kopię pliku zachowano jako %1."))
                    .arg(damagedCopy);
    if (partsLost > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*PartsLost"),
                          QStringLiteral("Obiekty, których części zapisane przez inny program nie dały się zachować "
                                         "po zmianie: %1."))
                    .arg(partsLost);
    return told.join(QStringLiteral("\n\n"));
}

} // namespace

bool MapPushpinDatabase::ReadAgain(const QString &path, const FileBase &before, const FileBase &now)
{
    if (now.bytes == before.bytes)
        return true; // nothing new: the records stand as they are
    MapPushpinDatabase was, is;
    if (before.image)
        was.TakeRecords(*before.image);
    is.TakeRecords(*now.image);
    const Side ours = SideOf(*this), baseSide = SideOf(was), theirs = SideOf(is);
    const SavePlan plan = PlanSave(*this, ours, &baseSide, &theirs, now.image->whole);
    // The other program's version of a record both changed is kept beside
    // the file before this one's takes its place in the list; without that
    // copy the old base stays, so that the next save meets the other
    // program's version again (and keeps it or refuses).
    // The copy is made under the file's lock, as a save makes its own: a
    // save of another program meeting a conflict meanwhile leaves its copy
    // whole, and this one replaces it only after.
    QString conflictCopy, why;
    if (plan.conflicts > 0) {
        FileLock held(path);
        if (held.lock(lock_wait_ms))
            conflictCopy = KeepConflictCopy(path, now.bytes, &why);
        else if (held.systemError() == EWOULDBLOCK)
            why = Translate(QStringLiteral("Libmap*Pushpin*HeldAtRead"),
                            QStringLiteral("plik zapisuje właśnie inny program"));
        else
            why = held.errorString();
    }
    TakePlan(*this, plan);
    // Records as the file now holds them stand for its elements from now on.
    const CategoryTable categories(*this);
    for (MapPushpinRecord &r : records) {
        const SidePin mine{r, categories.name(r.category)};
        const SidePin *there = theirs.find(PinKey(r));
        if (there && SameRecord(&mine, there))
            r.source = there->record.source;
    }
    last_load.notice = FileFailure::WithReason(MergeNotice(Met::AtRead, path, plan, QString(), conflictCopy, 0), why);
    return plan.conflicts == 0 || !conflictCopy.isEmpty();
}

QByteArray MapPushpinDatabase::ReadableDocument(const QByteArray &fileBytes)
{
    return MapPushpinFile::ReadableDocument(fileBytes);
}

bool MapPushpinDatabase::SaveFailed(const QString &path, const QString &reason)
{
    last_save.error = FileFailure::FailureText(path, false, reason);
    return false;
}

bool MapPushpinDatabase::LockFailed(const QString &path, const FileLock &lock)
{
    if (lock.systemError() == EWOULDBLOCK) {
        const FileLock::Holder holder = lock.holder();
        const QString reason =
            holder.pid > 0
                ? Translate(QStringLiteral("Libmap*Pushpin*HeldByProgram"),
                            QStringLiteral("plik zapisuje właśnie inny program (%1, proces %2 na komputerze %3) i "
                                           "nie zwolnił go w ciągu %4 s; nic nie zapisano, spróbuj ponownie za "
                                           "chwilę."))
                      .arg(holder.program.isEmpty() ? QStringLiteral("?") : holder.program,
                           QString::number(holder.pid), holder.host.isEmpty() ? QStringLiteral("?") : holder.host,
                           QString::number((lock_wait_ms + 999) / 1000))
                : Translate(QStringLiteral("Libmap*Pushpin*Held"),
                            QStringLiteral("plik zapisuje właśnie inny program i nie zwolnił go w ciągu %1 s; nic "
                                           "nie zapisano, spróbuj ponownie za chwilę."))
                      .arg((lock_wait_ms + 999) / 1000);
        last_save.error = FileFailure::FailureText(lock.lockPath(), false, reason);
        return false;
    }
    // The lock file could not be made beside the file, nor could the file
    // be: told for the file, with the folder's own reason (FileLock).
    return SaveFailed(path, lock.errorString());
}

bool MapPushpinDatabase::Save(const MapText &fileName)
{
    last_save = SaveReport();
    if (fileName.Length() == 0)
        return true;
    const QString path = PathOf(fileName);

    // The category names and bitmap names as the file gives them back,
    // once per category.
    const CategoryTable categoryTable(*this);
    std::vector<QByteArray> categoryNames, bitmapNames;
    std::vector<bool> categoryFits;
    for (int c = 0; c < GetCategoryCount(); ++c) {
        categoryNames.push_back(categoryTable.name(c));
        const MapText bitmap = GetCategoryBitmap(c);
        bitmapNames.push_back(Written(bitmap));
        categoryFits.push_back(FitsFile(categoryNames.back().constData()) && FitsFile(bitmap));
    }
    const auto fits = [&categoryFits](int category) {
        return category < 0 || category >= int(categoryFits.size()) || categoryFits[size_t(category)];
    };
    // A record whose text the reader would not take back whole is not
    // written: the next Load would stop at it.
    for (const MapPushpinRecord &r : records)
        if (!FitsFile(r.text) || !FitsFile(r.comment) || !fits(r.category))
            return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*TooLong"),
                                              QStringLiteral("tekst, komentarz, kategoria lub obrazek obiektu „%1” "
                                                             "mają więcej niż %2 bajtów, których nie dałoby się "
                                                             "odczytać z pliku."))
                                        .arg(QString::fromUtf8(r.text.c_str()).left(40))
                                        .arg(kMaxTextBytes));

    const auto known = bases.constFind(BaseKey(path));
    const std::optional<FileBase> base =
        known == bases.constEnd() ? std::nullopt : std::optional<FileBase>(*known);
    // After a damaged read the file's bytes are in their copy; without a
    // copy the file is not replaced.
    if (base && base->damaged && base->copy.isEmpty())
        return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*DamagedKept"),
                                          QStringLiteral("plik odczytano jako uszkodzony, a jego kopii nie udało się "
                                                         "zachować, więc nie zostanie on zastąpiony.")));
    if (QFileInfo(path).isSymLink()) {
        last_save.error = FileFailure::FailureText(path, true, QString());
        return false;
    }

    // What stands at the name: none, or its bytes; an error when it cannot
    // be read.
    struct OnDisk
    {
        bool exists = false;
        QByteArray bytes;
        QString error;
    };
    const auto onDisk = [&path] {
        OnDisk disk;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            disk.exists = true;
            disk.bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                disk.error = file.errorString();
        } else if (QFileInfo::exists(path)) {
            disk.error = file.errorString();
        }
        return disk;
    };

    // The file is held from the look at what stands there to the new file
    // taking its name, so that no other program's save lands unseen
    // between: every program that saves it takes this lock first.
    FileLock held(path);
    if (!held.lock(lock_wait_ms))
        return LockFailed(path, held);

    // The older client takes no lock: what stands there is read again
    // before the new file takes its name, and the save begins anew when it
    // changed.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const OnDisk disk = onDisk();
        if (!disk.error.isEmpty())
            return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*CannotReadBack"),
                                              QStringLiteral("nie można odczytać pliku, by przejąć to, co zapisał w "
                                                             "nim inny program: %1"))
                                        .arg(disk.error));
        // The other program's file, when it is not what this database last
        // read or wrote; an empty one holds nothing to take in.
        const bool changed = base && disk.exists && !disk.bytes.isEmpty() && !(base->exists && disk.bytes == base->bytes);
        std::shared_ptr<const FileImage> theirsImage;
        const auto framing = [](const FileImage *image) { return image && image->whole && image->framed ? image : nullptr; };
        const FileImage *frame = framing(base ? base->image.get() : nullptr);
        QString damagedCopy, conflictCopy;
        // This database's side of a merge, when there is another program's
        // file to merge.
        Side ours, baseSide, theirs;
        SavePlan plan;
        if (changed) {
            // What the other program left as it was is taken from the
            // file as read before.
            theirsImage = MapPushpinFile::Read(disk.bytes, {base->image.get()});
            if (theirsImage->whole) {
                frame = framing(theirsImage.get());
            } else {
                damagedCopy = KeepDamagedCopy(path, disk.bytes);
                if (damagedCopy.isEmpty())
                    return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*ForeignDamagedKept"),
                                                      QStringLiteral("inny program zapisał w nim uszkodzony plik, "
                                                                     "a jego kopii nie udało się zachować, więc nie "
                                                                     "zostanie on zastąpiony.")));
            }
            MapPushpinDatabase before, now;
            if (base->image)
                before.TakeRecords(*base->image);
            now.TakeRecords(*theirsImage);
            ours = SideOf(*this);
            baseSide = SideOf(before);
            theirs = SideOf(now);
            plan = PlanSave(*this, ours, &baseSide, &theirs, theirsImage->whole);
            if (plan.conflicts > 0) {
                QString why;
                conflictCopy = KeepConflictCopy(path, disk.bytes, &why);
                if (conflictCopy.isEmpty())
                    return SaveFailed(path, FileFailure::WithReason(
                                                Translate(QStringLiteral("Libmap*Pushpin*ConflictNotKept"),
                                                          QStringLiteral("obiekty zmienione także w innym programie "
                                                                         "nie dały się zachować w kopii jego pliku, "
                                                                         "więc plik nie zostanie zastąpiony.")),
                                                why));
            }
        } else {
            plan = PlanAsIs(*this);
        }

        // The records in the order they are written, with their categories'
        // names and bitmap names as they will be here.
        std::vector<const MapPushpinRecord *> mine;
        mine.reserve(records.size());
        for (const MapPushpinRecord &r : records)
            mine.push_back(&r);
        QList<const MapPushpinSource *> sources;
        QList<QByteArray> elements;
        sources.reserve(plan.items.size());
        elements.reserve(plan.items.size());
        int partsLost = 0;
        // Texts with characters code page 1250 lacks, which the older
        // client reads as other ones.
        // In the order first met, each once.
        QList<QByteArray> unheld;
        QSet<QByteArray> unheldMet;
        const auto noteUnheld = [&unheld, &unheldMet](const QByteArray &text) {
            if (!HeldByCp1250(text) && !unheldMet.contains(text)) {
                unheldMet.insert(text);
                unheld.append(text);
            }
        };
        for (const SavePlan::Item &item : plan.items) {
            const MapPushpinRecord &record = item.theirs ? item.theirs->record : *mine[size_t(item.ours)];
            const QByteArray category = item.theirs ? item.theirs->category
                                        : record.category >= 0 && record.category < int(categoryNames.size())
                                            ? categoryNames[size_t(record.category)]
                                            : QByteArray();
            QByteArray bitmap;
            if (!plan.bitmaps.isEmpty() && plan.bitmaps.contains(FoldAZ(category))) {
                bitmap = plan.bitmaps.value(FoldAZ(category));
            } else {
                const int c = item.theirs ? categoryTable.find(category) : record.category;
                bitmap = c >= 0 && c < int(bitmapNames.size()) ? bitmapNames[size_t(c)] : QByteArray();
            }
            const MapPushpinSource *source = item.source.get();
            // A record as it was read: written back as it stood, its texts
            // compared as they are (a text the file would give back
            // otherwise, with carriage returns say, is never the same).
            if (source && record.lon == source->read.lon && record.lat == source->read.lat
                && QByteArrayView(record.text.c_str()) == source->read.text
                && QByteArrayView(record.comment.c_str()) == source->read.comment
                && SameIgnoringCaseOfAZ(category, source->read.category) && bitmap == source->read.bitmap) {
                for (const QByteArray *field :
                     std::initializer_list<const QByteArray *>{&source->read.text, &source->read.comment, &category, &bitmap})
                    noteUnheld(*field);
                sources.append(source);
                elements.append(source->xml);
                continue;
            }
            const MapPushpinSource::Fields now{record.lon, record.lat, Written(record.text), Written(record.comment),
                                               category, bitmap};
            QByteArray xml;
            if (source) {
                // A field the reader also takes from an element the edit
                // cannot reach (one holding a comment) is given once more
                // at the end.
                if (SameFields(now, source->read)) {
                    xml = source->xml;
                } else {
                    xml = PatchedRecordXml(*source, now, false);
                    if (xml.isEmpty())
                        xml = PatchedRecordXml(*source, now, true);
                }
                if (xml.isEmpty() && !source->extras.isEmpty())
                    ++partsLost;
            }
            if (xml.isEmpty()) {
                xml = FreshRecordXml(now);
                source = nullptr;
            }
            for (const QByteArray *field : {&now.text, &now.comment, &now.category, &now.bitmap})
                noteUnheld(*field);
            sources.append(source);
            elements.append(xml);
        }
        // The frame as the file read last, or the other program's file,
        // holds it; what followed a record no longer written follows the
        // record before it.
        const QByteArray out = ToFileBytes(frame ? FramedDocument(*frame, elements, sources) : FreshDocument(elements));

        // The file stays as it was until the new one is whole on disk. What
        // stands at the name then goes to ".old": always, but for an empty
        // file (it holds nothing worth the earlier ".old") and a damaged
        // one, whose bytes are in their copy, ".old" being the last good
        // file.
        ReplacedFile file(path, ReplacedFile::NewFile::Private);
        if (changed && !theirsImage->whole)
            file.keepReplacedUnlessItHoldsAny(QStringLiteral(".old"), {disk.bytes, QByteArray()});
        else if (base && base->damaged)
            file.keepReplacedUnlessItHoldsAny(QStringLiteral(".old"), {base->bytes, QByteArray()});
        else if (!disk.bytes.isEmpty())
            // The file is read again just before it is replaced (below):
            // what goes to ".old" is then known to hold something, and is
            // not read a third time.
            file.keepReplacedAs(QStringLiteral(".old"));
        else
            file.keepReplacedUnlessItHolds(QStringLiteral(".old"), QByteArray());
        if (!file.open() || file.write(out) != out.size()) {
            last_save.error = FileFailure::FailureText(file);
            return false;
        }
        if (!StillOnDisk(path, disk.exists, disk.bytes)) {
            file.cancel();
            continue;
        }
        if (!file.commit()) {
            last_save.error = FileFailure::FailureText(file);
            return false;
        }
        TakePlan(*this, plan);
        // The records stand for their elements in the file as written: the
        // next save compares with that.
        // Only the records written anew are read again: the others are the
        // very records of the file as read before.
        const std::shared_ptr<const FileImage> image =
            base && base->exists && out == base->bytes && base->image
                ? base->image
                : MapPushpinFile::Read(out, {base ? base->image.get() : nullptr, theirsImage.get()});
        if (image->pins.size() == qsizetype(records.size())) {
            qsizetype i = 0;
            for (MapPushpinRecord &r : records) {
                const MapPushpinRecord &read = image->pins.at(i++).record;
                if (read.source != r.source && PinKey(read) == PinKey(r))
                    r.source = read.source;
            }
        }
        FileBase saved;
        saved.exists = true;
        saved.bytes = out;
        saved.image = image;
        bases.insert(BaseKey(path), saved);
        last_save.notice = MergeNotice(Met::AtSave, path, plan, damagedCopy, conflictCopy, partsLost);
        if (!unheld.isEmpty()) {
            // Told by the save that writes them into this file first: what
            // the file held before was told when it was written.
            const FileImage *before = nullptr;
            std::shared_ptr<const FileImage> read;
            if (disk.exists && base && base->exists && disk.bytes == base->bytes)
                before = base->image.get();
            else if (theirsImage)
                before = theirsImage.get();
            else if (disk.exists)
                before = (read = MapPushpinFile::Read(disk.bytes)).get();
            if (before) {
                QSet<QByteArray> held;
                for (const FilePin &pin : before->pins) {
                    const MapPushpinSource::Fields was = FieldsRead(pin);
                    for (const QByteArray *field : {&was.text, &was.comment, &was.category, &was.bitmap})
                        if (unheldMet.contains(*field))
                            held.insert(*field);
                }
                unheld.removeIf([&held](const QByteArray &text) { return held.contains(text); });
            }
            const QString told = UnheldNotice(unheld);
            if (!told.isEmpty())
                last_save.notice += (last_save.notice.isEmpty() ? QString() : QStringLiteral("\n\n")) + told;
        }
        return true;
    }
    return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*KeptChanging"),
                                      QStringLiteral("inny program zapisywał ten plik przez cały czas zapisu; "
                                                     "spróbuj ponownie.")));
}

namespace {

// The message names the file; the reason, which names the file that failed
// ("X: why"), gives only its why when that is the same file, so that the
// path stands once. A reason naming another file (the lock, the new file
// beside it) keeps its name.
QString SaveErrorText(const MapText &fileName, const QString &reason)
{
    const QString path = PathOf(fileName);
    const QString named = QDir::toNativeSeparators(path) + QStringLiteral(": ");
    return FileFailure::WithReason(Translate(QStringLiteral("Libmap*ModifiedPuspin*SaveError"),
                                             QStringLiteral("Nie można zapisać obiektów użytkownika do pliku %1"))
                                       .arg(path),
                                   reason.startsWith(named) ? reason.mid(named.size()) : reason);
}

} // namespace

bool MapPushpinDatabase::SaveAndTell(const MapText &fileName, const QString &errorCaption)
{
    if (!Save(fileName)) {
        Prompt::message(Prompt::Icon::Error, errorCaption, SaveErrorText(fileName, last_save.error));
        return false;
    }
    if (!last_save.notice.isEmpty())
        Prompt::message(Prompt::Icon::Information, QString(), last_save.notice);
    return true;
}

bool MapPushpinDatabase::SaveIfModified()
{
    return SaveIfModified(Asked::Anytime);
}

bool MapPushpinDatabase::SaveIfModifiedBeforeClose()
{
    return SaveIfModified(Asked::AtClose);
}

bool MapPushpinDatabase::SaveIfModified(Asked asked)
{
    if (!modified || file_name.Length() == 0)
        return true;
    const QString question =
        Translate(QStringLiteral("Libmap*ModifiedPuspin*Save"), QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?"));
    if (!Prompt::askYesNo(QString(), question))
        return true;
    if (Save(file_name)) {
        modified = false;
        if (!last_save.notice.isEmpty())
            Prompt::message(Prompt::Icon::Information, QString(), last_save.notice);
        return true;
    }
    const QString error = SaveErrorText(file_name, last_save.error);
    if (asked == Asked::Anytime) {
        Prompt::message(Prompt::Icon::Error, QString(), error);
        return false;
    }
    // Closing now would lose the changes: the program stays unless the
    // user lets them go.
    Prompt::Request request;
    request.icon = Prompt::Icon::Error;
    request.buttons = Prompt::Buttons::YesNo;
    request.defaultAnswer = Prompt::Answer::Yes;
    request.text = error + QStringLiteral("\n\n")
                 + Translate(QStringLiteral("Libmap*ModifiedPuspin*StayOpen"),
                             QStringLiteral("Pozostawić program otwarty, aby spróbować zapisać je ponownie? "
                                            "Zamknięcie go teraz utraci zmiany obiektów użytkownika."));
    return Prompt::show(request) != Prompt::Answer::Yes;
}
