#pragma once
// Registry hives of our own: one text file per registry root, holding a tree
// of keys with typed values. WinRegistry (common/) builds the settings access
// of both programs on it; nothing else should need it.
//
// Where the files live
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/Dalvostrem/user.reg (generic config location)
//   HKEY_LOCAL_MACHINE  /etc/dalvostrem/machine.reg
//   the other roots     beside the machine hive: classes.reg, users.reg,
//                       config.reg, dyndata.reg
// When the environment variable ORVEL_REGISTRY_DIR is set, every root's file
// is in that folder instead (user.reg, machine.reg, ...). The variable is read
// at every call, so tests can point the layer at a sandbox at any time.
//
// File format (UTF-8, in the spirit of a registry export):
//   ; Orvel registry hive           comment lines (';') and blank lines are skipped
//   [SOFTWARE\Dalvostrem\OrvelClient]   a key, path below the root, case as created
//   "Name"="text"                   string value
//   @="text"                        the key's unnamed value
//   "Count"=dword:0000002a          32-bit value, hexadecimal
//   "Ratio"=hex:00,00,00,00,00,00,f8,3f   raw bytes (8 little-endian bytes of
//                                   an IEEE double for a floating-point value)
// In quoted names and texts a backslash escapes: \\ \" \n \r \t, and \xHH for
// any other control character. Every key has its own section, written depth
// first in creation order, so enumeration order survives a rewrite.
//
// A damaged file is read line by line: every line whose fields are whole is
// read, and a line that is not (text that is not UTF-8, a line of none of
// these forms, a value before any key) is passed over. The values after a
// key's line that cannot be read are passed over up to the next key's line,
// since they may belong to it. A last line without its line end that holds
// a 32-bit value of fewer than eight digits or a raw value is passed over
// too: the file may have been cut inside it, and the value would read
// shortened (a text or a key ends in its own quote or bracket).
//
// Registry semantics: key and value names are looked up ignoring letter case
// and keep the case they were created with; sub-keys enumerate in the order
// they were created (or stored). Path components are separated by
// backslashes; empty components (a trailing backslash) are ignored.
//
// Reading never changes a file. A missing file reads as an empty hive.
// Parsed files are cached by path, inode, size and modification and change
// times, so reads are cheap and still see every change, as if each call
// re-read the file. A file whose times lie within two seconds of its
// reading may change again with none of these moving (within one tick of
// the file system's clock, or a new file taking the number of one gone):
// while it is that young, the cached file is compared byte for byte with
// what stands at the name.
//
// Writing re-reads the file, changes it and replaces it atomically (a temporary
// file in the same folder, flushed to disk, then renamed: ReplacedFile), under
// a lock file beside it (FileLock) so that two programs writing at once lose
// nothing; a value merged with what is stored is read, merged and written
// under that lock (update()).
// Missing folders are created. A hive whose file or folder is read-only (no
// owner write permission, also for the superuser), or whose name is a
// symbolic link, is not written: the call returns false. A link is refused
// before anything is read through it or copied from it. A write into a file
// with lines that were passed over keeps the file as it was, as
// "<file>.corrupt" (or "<file>.corrupt.2", ... beside an earlier copy of
// other contents), with the hive's permissions, and writes the hive it read,
// with the new value. The per-user hive is always written with owner-only
// permissions (0600), since it may hold a remembered password; the others
// keep theirs.
//
// All functions are thread-safe.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace RegistryHive {

enum class Root { CurrentUser, ClassesRoot, LocalMachine, Users, CurrentConfig, DynData };

struct Value
{
    enum class Type { String, DWord, Binary };

    Type type = Type::String;
    QString text;        // String
    quint32 dword = 0;   // DWord
    QByteArray bytes;    // Binary

    static Value fromString(const QString &s) { Value v; v.type = Type::String; v.text = s; return v; }
    static Value fromDWord(quint32 d) { Value v; v.type = Type::DWord; v.dword = d; return v; }
    static Value fromBytes(const QByteArray &b) { Value v; v.type = Type::Binary; v.bytes = b; return v; }
    static Value fromDouble(double d);
    bool operator==(const Value &o) const;
};

// The file that holds a root's hive, honouring ORVEL_REGISTRY_DIR.
QString filePath(Root root);

// True when the key exists (the root itself, an empty path, always exists).
bool keyExists(Root root, const QString &subKey);

// The value, or nothing when the key or the value is missing. An empty name
// is the key's unnamed value.
std::optional<Value> value(Root root, const QString &subKey, const QString &name);

// Names of the key's sub-keys in enumeration order; nothing when the key is missing.
std::optional<QStringList> subKeyNames(Root root, const QString &subKey);

// Why a write failed: the file (the hive, its folder, its lock or the copy
// of a damaged hive) and the system's reason; link when a symbolic link
// stands at the hive's name.
struct WriteError
{
    QString path;
    bool link = false;
    QString reason;
};

// Writes the value, creating the key and its parents; replaces any value of
// that name and any type. False when the hive cannot be written; error then
// receives why.
bool setValue(Root root, const QString &subKey, const QString &name, const Value &value,
              WriteError *error = nullptr);

// The hive as it stands, for update(): what a value is, and the values to
// write in its place.
class Edit
{
public:
    virtual ~Edit() = default;
    // The value as the file holds it now, or as set() made it.
    virtual std::optional<Value> value(const QString &subKey, const QString &name) const = 0;
    // Writes the value, creating the key and its parents, as setValue does.
    virtual void set(const QString &subKey, const QString &name, const Value &value) = 0;
};

// A read, a decision and a write as one: change looks at the values as
// the file holds them and sets those to write, and the file is replaced
// with them while the lock that every writer of the hive takes is held
// (between threads and between programs), so that nothing another writer
// stores between the read and the replacement is lost. Nothing set:
// nothing is written, and the call succeeds, also where the hive could not
// be written. change may be called more than once (first without the lock,
// to find whether anything is to be written at all); only its last call's
// values are written, so it decides from what it is given alone. It must
// not write to a hive itself. False when the hive cannot be written; error
// then receives why.
bool update(Root root, const std::function<void(Edit &hive)> &change, WriteError *error = nullptr);

// update() for one value: decide gets the value as it stands (nothing when
// there is none) and gives the value to write, or nothing to leave it.
bool updateValue(Root root, const QString &subKey, const QString &name,
                 const std::function<std::optional<Value>(const std::optional<Value> &current)> &decide,
                 WriteError *error = nullptr);

} // namespace RegistryHive
