#include "platform/RegistryHive.h"

#include "platform/FileLock.h"
#include "platform/ReplacedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegistryHive {

Value Value::fromDouble(double d)
{
    static_assert(sizeof(double) == 8);
    unsigned char raw[8];
    std::memcpy(raw, &d, 8);
    QByteArray bytes(8, '\0');
    // Stored little-endian, as the registry of the original platform held it.
    for (int i = 0; i < 8; ++i)
        bytes[i] = char(raw[Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? i : 7 - i]);
    return fromBytes(bytes);
}

bool Value::operator==(const Value &o) const
{
    if (type != o.type)
        return false;
    switch (type) {
    case Type::String: return text == o.text;
    case Type::DWord: return dword == o.dword;
    case Type::Binary: return bytes == o.bytes;
    }
    return false;
}

namespace {

const char *kRegistryDirVar = "ORVEL_REGISTRY_DIR";

// ------------------------------------------------------------------ tree

struct Key
{
    QString name;
    std::vector<std::unique_ptr<Key>> children;
    std::vector<std::pair<QString, Value>> values;

    Key *child(QStringView n) const
    {
        for (const auto &c : children)
            if (c->name.compare(n, Qt::CaseInsensitive) == 0)
                return c.get();
        return nullptr;
    }

    Key *addChild(const QString &n)
    {
        children.push_back(std::make_unique<Key>());
        children.back()->name = n;
        return children.back().get();
    }

    const Value *findValue(QStringView n) const
    {
        for (const auto &v : values)
            if (v.first.compare(n, Qt::CaseInsensitive) == 0)
                return &v.second;
        return nullptr;
    }

    void setValue(const QString &n, const Value &v)
    {
        for (auto &existing : values)
            if (existing.first.compare(n, Qt::CaseInsensitive) == 0) {
                existing.second = v;
                return;
            }
        values.emplace_back(n, v);
    }
};

QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

const Key *findKey(const Key &root, const QString &path)
{
    const Key *k = &root;
    for (const QString &part : splitPath(path)) {
        k = k->child(part);
        if (!k)
            return nullptr;
    }
    return k;
}

Key *createKey(Key &root, const QString &path)
{
    Key *k = &root;
    for (const QString &part : splitPath(path)) {
        Key *c = k->child(part);
        k = c ? c : k->addChild(part);
    }
    return k;
}

// ------------------------------------------------------------------ text form

QString escape(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// Reads a quoted text starting at s[pos] == '"'; on success pos is after the
// closing quote.
bool readQuoted(QStringView s, qsizetype &pos, QString &out)
{
    if (pos >= s.size() || s[pos] != QLatin1Char('"'))
        return false;
    ++pos;
    out.clear();
    while (pos < s.size()) {
        const QChar c = s[pos++];
        if (c == QLatin1Char('"'))
            return true;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (pos >= s.size())
            return false;
        const QChar e = s[pos++];
        switch (e.unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'x': {
            if (pos + 2 > s.size())
                return false;
            bool ok = false;
            const uint code = s.mid(pos, 2).toUInt(&ok, 16);
            if (!ok)
                return false;
            out += QChar(char16_t(code));
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

bool parseValueData(QStringView data, Value &v)
{
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        QString text;
        if (!readQuoted(data, pos, text) || pos != data.size())
            return false;
        v = Value::fromString(text);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        const QStringView digits = data.mid(6);
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        bool ok = false;
        const uint d = digits.toUInt(&ok, 16);
        if (!ok)
            return false;
        v = Value::fromDWord(d);
        return true;
    }
    if (data.startsWith(QLatin1String("hex:"))) {
        QByteArray bytes;
        const QStringView list = data.mid(4);
        if (!list.isEmpty()) {
            for (QStringView item : list.split(QLatin1Char(','))) {
                if (item.size() != 2)
                    return false;
                bool ok = false;
                const uint b = item.toUInt(&ok, 16);
                if (!ok)
                    return false;
                bytes.append(char(b));
            }
        }
        v = Value::fromBytes(bytes);
        return true;
    }
    return false;
}

// What reading a hive file made of it.
struct ParseResult
{
    // Lines passed over: not UTF-8, of no form a hive line has, a value
    // before any key or under a key line that could not be read, or a last
    // line that may have been cut inside its value. What they held is not
    // in the tree; a write keeps the file as it was beside the new one.
    int unread = 0;
};

// A line that could not be read may have been a key's line (its bracket
// at either end is still there): the lines after it up to the next key's
// line may belong to that key, and are not put under the key before it.
bool mayHoldKey(QStringView line)
{
    return line.startsWith(QLatin1Char('[')) || line.endsWith(QLatin1Char(']'));
}

// Reads every line of a hive file whose fields are whole into root.
ParseResult parse(const QByteArray &bytes, Key &root)
{
    ParseResult result;
    // Values go under the key of the last key line read; none before the
    // first one, or after a line that may have been a key's.
    Key *current = nullptr;
    for (qsizetype from = 0; from <= bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        // The last line without its line end may be a file cut short.
        const bool unterminated = end < 0;
        if (unterminated)
            end = bytes.size();
        const QByteArrayView bytesOfLine(bytes.constData() + from, end - from);
        from = end + 1;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytesOfLine);
        const bool utf8 = !decoder.hasError();
        QStringView line(text);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (utf8 && (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))))
            continue;
        const auto passOver = [&] {
            ++result.unread;
            if (mayHoldKey(line))
                current = nullptr;
        };
        if (!utf8) {
            passOver();
            continue;
        }
        // A key's line ends in its bracket: one cut short does not.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = createKey(root, line.mid(1, line.size() - 2).toString());
            continue;
        }
        // "name"=data, or @=data for the key's unnamed value.
        QString name;
        qsizetype pos = 0;
        bool named = true;
        if (line.startsWith(QLatin1Char('@')))
            pos = 1;
        else
            named = readQuoted(line, pos, name);
        Value v;
        if (!named || pos >= line.size() || line[pos] != QLatin1Char('=') || !parseValueData(line.mid(pos + 1), v)) {
            passOver();
            continue;
        }
        if (!current) {
            ++result.unread;
            continue;
        }
        // A text ends in its own quote, and a 32-bit value of eight digits
        // is whole, but a shorter one or a raw value at the very end may
        // have lost digits or bytes: such a line is not read shortened.
        const QStringView data = line.mid(pos + 1);
        const bool allDigits = data.size() == qsizetype(std::strlen("dword:")) + 8;
        if (unterminated && (v.type == Value::Type::Binary || (v.type == Value::Type::DWord && !allDigits))) {
            ++result.unread;
            continue;
        }
        current->setValue(name, v);
    }
    return result;
}

void serializeKey(const Key &k, const QString &path, QString &out)
{
    if (!path.isEmpty() || !k.values.empty()) {
        out += QLatin1Char('[') + path + QLatin1String("]\n");
        for (const auto &[name, v] : k.values) {
            if (name.isEmpty())
                out += QLatin1Char('@');
            else
                out += QLatin1Char('"') + escape(name) + QLatin1Char('"');
            out += QLatin1Char('=');
            switch (v.type) {
            case Value::Type::String:
                out += QLatin1Char('"') + escape(v.text) + QLatin1Char('"');
                break;
            case Value::Type::DWord:
                out += QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
                break;
            case Value::Type::Binary: {
                QStringList hex;
                for (char b : v.bytes)
                    hex << QStringLiteral("%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0'));
                out += QLatin1String("hex:") + hex.join(QLatin1Char(','));
                break;
            }
            }
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    for (const auto &c : k.children)
        serializeKey(*c, path.isEmpty() ? c->name : path + QLatin1Char('\\') + c->name, out);
}

QByteArray serialize(const Key &root)
{
    QString out = QStringLiteral("; Orvel registry hive\n\n");
    serializeKey(root, QString(), out);
    return out.toUtf8();
}

// ------------------------------------------------------------------ files

QString rootFileName(Root root)
{
    switch (root) {
    case Root::CurrentUser: return QStringLiteral("user.reg");
    case Root::ClassesRoot: return QStringLiteral("classes.reg");
    case Root::LocalMachine: return QStringLiteral("machine.reg");
    case Root::Users: return QStringLiteral("users.reg");
    case Root::CurrentConfig: return QStringLiteral("config.reg");
    case Root::DynData: return QStringLiteral("dyndata.reg");
    }
    return QString();
}

struct FileStamp
{
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs
               && ctimeNs == o.ctimeNs;
    }
};

FileStamp stampOf(const QString &path)
{
    FileStamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        s.ctimeNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    }
    return s;
}

struct Loaded
{
    enum class State { Missing, Read, Unreadable, Link };
    std::shared_ptr<Key> root = std::make_shared<Key>();
    State state = State::Missing;
    int error = 0; // Unreadable: the system's reason
    // Lines of the file that were passed over (see parse), and then the
    // file's bytes as they were read.
    int unread = 0;
    QByteArray bytes;
    // The file's bytes as they were read, whatever they held.
    QByteArray read;
};

enum class Links { Followed, Refused };

// The hive in the file. A reader takes the file a link at the name leads
// to; a writer reads only a file of its own at the name (State::Link).
Loaded loadFile(const QString &path, Links links = Links::Followed)
{
    Loaded loaded;
    // Not held up by a pipe or a device at the name: only a plain file is
    // read.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refused ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT)
            return loaded;
        loaded.error = errno;
        loaded.state = links == Links::Refused && errno == ELOOP ? Loaded::State::Link : Loaded::State::Unreadable;
        return loaded;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        loaded.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        loaded.state = Loaded::State::Unreadable;
        ::close(fd);
        return loaded;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        loaded.error = EIO;
        loaded.state = Loaded::State::Unreadable;
        return loaded;
    }
    const QByteArray bytes = f.readAll();
    loaded.unread = parse(bytes, *loaded.root).unread;
    if (loaded.unread > 0)
        loaded.bytes = bytes;
    loaded.read = bytes;
    loaded.state = Loaded::State::Read;
    return loaded;
}

struct CacheEntry
{
    FileStamp stamp;
    std::shared_ptr<const Key> root;
    // A file read while its times were recent (see young()): its bytes,
    // compared with the file's at each look while it is.
    bool young = false;
    QByteArray bytes;
};

// How long after a file's last change its stamp may still be that of
// another content: the file system's clock moves in ticks, and a file
// replaced again within one tick (a new file taking the number of the one
// it replaced) can have the same stamp.
constexpr long long kYoungNs = 2000000000LL;

long long nowNs()
{
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

bool young(const FileStamp &stamp, long long at)
{
    return stamp.exists && (at - stamp.mtimeNs < kYoungNs || at - stamp.ctimeNs < kYoungNs);
}

// The bytes at path, read whole; nothing when they cannot be.
std::optional<QByteArray> bytesAt(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return f.readAll();
}

QMutex &cacheMutex()
{
    static QMutex m;
    return m;
}

std::map<QString, CacheEntry> &cache()
{
    static std::map<QString, CacheEntry> c;
    return c;
}

// The parsed hive as the file holds it now.
std::shared_ptr<const Key> snapshot(Root root)
{
    const QString path = filePath(root);
    const long long at = nowNs();
    const FileStamp stamp = stampOf(path);
    {
        QMutexLocker lock(&cacheMutex());
        auto it = cache().find(path);
        if (it != cache().end() && it->second.stamp == stamp) {
            if (!it->second.young)
                return it->second.root;
            // A young file's stamp does not tell it: its bytes do.
            const CacheEntry entry = it->second;
            lock.unlock();
            const std::optional<QByteArray> now = bytesAt(path);
            if (now && *now == entry.bytes) {
                lock.relock();
                auto same = cache().find(path);
                // Old enough now: the next change moves the stamp.
                if (same != cache().end() && same->second.stamp == stamp && !young(stamp, at)) {
                    same->second.young = false;
                    same->second.bytes.clear();
                }
                return entry.root;
            }
        }
    }
    // Parse outside the lock; a file changed meanwhile gets a newer stamp and
    // is parsed again by the next call.
    Loaded loaded = loadFile(path);
    CacheEntry entry{stamp, loaded.root, young(stamp, at), QByteArray()};
    if (entry.young)
        entry.bytes = loaded.read;
    QMutexLocker lock(&cacheMutex());
    cache()[path] = entry;
    return entry.root;
}

// Read-only in the Windows sense: no owner write permission. Checked on the
// mode bits so that it holds for the superuser too. The system's reason, or
// 0 when the file may be written (or is not there).
int readOnlyError(const QString &path)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0)
        return 0;
    if ((st.st_mode & S_IWUSR) == 0)
        return EACCES;
    return ::access(name.constData(), W_OK) != 0 ? errno : 0;
}

bool failWith(WriteError *error, const QString &path, int code, bool link = false)
{
    if (error) {
        error->path = path;
        error->link = link;
        error->reason = code != 0 ? qt_error_string(code) : QString();
    }
    return false;
}

// Makes the folder and those missing above it; false, with the folder that
// could not be made and why, when it is not there.
bool makeFolders(const QString &folder, WriteError *error)
{
    QStringList missing;
    QString at = QDir::cleanPath(folder);
    struct stat st{};
    while (::stat(QFile::encodeName(at).constData(), &st) != 0) {
        if (errno != ENOENT)
            return failWith(error, at, errno);
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString &made : std::as_const(missing))
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST)
            return failWith(error, made, errno);
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return failWith(error, folder, errno);
    return S_ISDIR(st.st_mode) || failWith(error, folder, ENOTDIR);
}

QMutex &writeMutex()
{
    static QMutex m;
    return m;
}

// Keeps the bytes of a hive file that holds lines that could not be read as
// "<file>.corrupt" (or "<file>.corrupt.2", ... when an earlier copy of other
// contents is there: that one is kept too), as private as the hive. True
// once a copy of these contents is there. A name taken by anything but a
// file of the folder's own (a symbolic link, even to nothing) is passed
// over: a copy written through a link would land outside the folder.
bool keepUnread(const QString &path, const QByteArray &bytes, WriteError *error)
{
    QStringList names;
    for (int n = 1; n < 1000; ++n)
        names << path + QStringLiteral(".corrupt") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
    QString why;
    if (!ReplacedFile::keepCopy(path, bytes, names, &why).isEmpty())
        return true;
    if (error) {
        error->path = path + QStringLiteral(".corrupt");
        error->link = false;
        error->reason = why;
    }
    return false;
}

} // namespace

QString filePath(Root root)
{
    const QString dir = qEnvironmentVariable(kRegistryDirVar);
    if (!dir.isEmpty())
        return QDir(dir).filePath(rootFileName(root));
    if (root == Root::CurrentUser)
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/Dalvostrem/user.reg");
    return QStringLiteral("/etc/dalvostrem/") + rootFileName(root);
}

bool keyExists(Root root, const QString &subKey)
{
    return findKey(*snapshot(root), subKey) != nullptr;
}

std::optional<Value> value(Root root, const QString &subKey, const QString &name)
{
    const auto hive = snapshot(root);
    const Key *k = findKey(*hive, subKey);
    if (!k)
        return std::nullopt;
    const Value *v = k->findValue(name);
    if (!v)
        return std::nullopt;
    return *v;
}

std::optional<QStringList> subKeyNames(Root root, const QString &subKey)
{
    const auto hive = snapshot(root);
    const Key *k = findKey(*hive, subKey);
    if (!k)
        return std::nullopt;
    QStringList names;
    for (const auto &c : k->children)
        names << c->name;
    return names;
}

namespace {

// A key path as one text to compare: its parts joined, in lower case.
QString pathId(const QString &subKey)
{
    return splitPath(subKey).join(QLatin1Char('\\')).toLower();
}

// The hive as read, with the values set over it kept apart until they are
// written.
class OverlayEdit : public Edit
{
public:
    struct Change
    {
        QString subKey;
        QString name;
        Value value;
    };

    explicit OverlayEdit(const Key &read) : m_read(read) {}

    std::optional<Value> value(const QString &subKey, const QString &name) const override
    {
        const QString id = pathId(subKey);
        for (auto it = m_changes.crbegin(); it != m_changes.crend(); ++it)
            if (pathId(it->subKey) == id && it->name.compare(name, Qt::CaseInsensitive) == 0)
                return it->value;
        const Key *k = findKey(m_read, subKey);
        const Value *v = k ? k->findValue(name) : nullptr;
        return v ? std::optional<Value>(*v) : std::nullopt;
    }

    void set(const QString &subKey, const QString &name, const Value &value) override
    {
        m_changes.push_back({subKey, name, value});
    }

    const std::vector<Change> &changes() const { return m_changes; }

private:
    const Key &m_read;
    std::vector<Change> m_changes;
};

// A line break in a key name would split its section line.
bool keyNameWritable(const QString &subKey)
{
    for (QChar c : subKey)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return false;
    return true;
}

// The write of update() and setValue(): change decides under the lock.
bool writeHive(Root root, const std::function<void(Edit &)> &change, WriteError *error)
{
    const QString path = filePath(root);
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!makeFolders(folder, error))
        return false;
    // A link at the name: refused before anything is read through it, or
    // a copy of what it leads to made.
    struct stat atName{};
    if (::lstat(QFile::encodeName(path).constData(), &atName) == 0 && S_ISLNK(atName.st_mode))
        return failWith(error, path, ELOOP, true);
    if (const int readOnly = readOnlyError(folder))
        return failWith(error, folder, readOnly);
    if (const int readOnly = readOnlyError(path))
        return failWith(error, path, readOnly);

    QMutexLocker threads(&writeMutex());
    FileLock processes(path);
    if (!processes.lock())
        return failWith(error, processes.lockPath(), processes.systemError());

    Loaded loaded = loadFile(path, Links::Refused);
    if (loaded.state == Loaded::State::Link)
        return failWith(error, path, ELOOP, true);
    // A file we cannot read would lose its contents if replaced.
    if (loaded.state == Loaded::State::Unreadable)
        return failWith(error, path, loaded.error);
    OverlayEdit edit(*loaded.root);
    change(edit);
    // Decided otherwise on the hive as it stands now.
    if (edit.changes().empty())
        return true;
    for (const OverlayEdit::Change &c : edit.changes())
        if (!keyNameWritable(c.subKey))
            return failWith(error, path, EINVAL);
    for (const OverlayEdit::Change &c : edit.changes())
        createKey(*loaded.root, c.subKey)->setValue(c.name, c.value);

    // The rewrite holds what was read; the file as it was, with what could
    // not be read, is kept beside it.
    if (loaded.unread > 0 && !keepUnread(path, loaded.bytes, error))
        return false;

    ReplacedFile out(path);
    // The per-user hive may hold secrets (a remembered password where no
    // secret store runs): only its owner may read it.
    if (root == Root::CurrentUser)
        out.setPermissions(0600);
    const QByteArray bytes = serialize(*loaded.root);
    if (out.open() && out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (error) {
        error->path = path;
        error->link = out.outcome() == ReplacedFile::Outcome::Link;
        // The door's own text names the file and gives the reason.
        error->reason = out.systemError() != 0 ? qt_error_string(out.systemError()) : out.errorString();
    }
    return false;
}

} // namespace

bool setValue(Root root, const QString &subKey, const QString &name, const Value &value, WriteError *error)
{
    if (!keyNameWritable(subKey))
        return failWith(error, filePath(root), EINVAL);
    return writeHive(root, [&](Edit &hive) { hive.set(subKey, name, value); }, error);
}

bool update(Root root, const std::function<void(Edit &hive)> &change, WriteError *error)
{
    // Nothing to write as the hive stands: no lock, no folder made, and no
    // failure where the hive could not be written.
    {
        const std::shared_ptr<const Key> hive = snapshot(root);
        OverlayEdit look(*hive);
        change(look);
        if (look.changes().empty())
            return true;
    }
    return writeHive(root, change, error);
}

bool updateValue(Root root, const QString &subKey, const QString &name,
                 const std::function<std::optional<Value>(const std::optional<Value> &current)> &decide,
                 WriteError *error)
{
    return update(
        root,
        [&](Edit &hive) {
            if (const std::optional<Value> value = decide(hive.value(subKey, name)))
                hive.set(subKey, name, *value);
        },
        error);
}

} // namespace RegistryHive
