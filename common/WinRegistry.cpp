/*
 * Implements the settings reads and writes on top of RegistryHive. Each call first turns its key
 * path into a root and a sub-key through ResolveKey, then reads or writes through the hive layer.
 * Reads fall back to the caller's default when the path does not resolve, the value is missing or
 * its stored type differs. A failed write stores its error in a per-thread slot and passes it to
 * the process-wide handler, which sits behind a mutex so any thread can replace it.
 */
#include "common/WinRegistry.h"

#include <QMutex>

#include <optional>
#include <utility>

namespace WinRegistry {

using RegistryHive::Root;
using RegistryHive::Value;

namespace {

std::optional<Root> rootByName(const QString &name)
{
    // Matched with exact letter case, so "hkey_users" names no root.
    static const struct { const char *name; Root root; } kRoots[] = {
        {"HKEY_CURRENT_USER", Root::CurrentUser},
        {"HKEY_CLASSES_ROOT", Root::ClassesRoot},
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine},
        {"HKEY_USERS", Root::Users},
        {"HKEY_CURRENT_CONFIG", Root::CurrentConfig},
        {"HKEY_DYN_DATA", Root::DynData},
    };
    for (const auto &r : kRoots)
        if (name == QLatin1String(r.name))
            return r.root;
    return std::nullopt;
}

// The value a read resolves to, or nothing.
std::optional<Value> readValue(const QString &keyPath, const QString &valueName)
{
    Root root;
    QString subKey;
    // The value name matters here: for a relative path it decides between the per-user and the
    // machine hive.
    if (!ResolveKey(keyPath, valueName, root, subKey))
        return std::nullopt;
    return RegistryHive::value(root, subKey, valueName);
}

// One slot per thread, so LastWriteError reports only the calling thread's failures. A later
// failure overwrites it and a success leaves it as it was.
thread_local RegistryHive::WriteError lastWriteError;

QMutex &handlerMutex()
{
    static QMutex m;
    return m;
}

WriteFailureHandler &failureHandler()
{
    static WriteFailureHandler h;
    return h;
}

// Keeps why a write failed and tells the program's handler.
bool failed(const RegistryHive::WriteError &error)
{
    lastWriteError = error;
    // The handler is copied under the lock, so a concurrent SetWriteFailureHandler cannot destroy
    // it while it runs.
    WriteFailureHandler handler;
    {
        QMutexLocker lock(&handlerMutex());
        handler = failureHandler();
    }
    // Outside the lock: the handler may write, or install another.
    if (handler)
        handler(error);
    return false;
}

bool write(const QString &keyPath, const QString &valueName, const Value &value)
{
    Root root;
    QString subKey;
    // With an empty value name a relative path always resolves to the per-user hive, so only an
    // absolute path can write elsewhere.
    if (!ResolveKey(keyPath, QString(), root, subKey))
        return false;
    RegistryHive::WriteError error;
    // failed always returns false, so this is true only when setValue succeeded. A path that does
    // not resolve returns false earlier and never reaches the handler.
    return RegistryHive::setValue(root, subKey, valueName, value, &error) || failed(error);
}

} // namespace

bool ResolveKey(const QString &keyPath, const QString &valueName, Root &root, QString &subKey)
{
    if (keyPath.isEmpty())
        return false;
    if (keyPath.startsWith(QLatin1Char('\\'))) {
        // Example: "\HKEY_USERS\S-1\Soft" finds the backslash at 11, giving root name "HKEY_USERS"
        // (mid(1, 10)) and sub-key "S-1\Soft".
        const qsizetype end = keyPath.indexOf(QLatin1Char('\\'), 1);
        if (end < 0)
            return false;
        const QString sub = keyPath.mid(end + 1);
        if (sub.isEmpty())
            return false;
        const std::optional<Root> r = rootByName(keyPath.mid(1, end - 1));
        if (!r)
            return false;
        root = *r;
        subKey = sub;
        return true;
    }
    subKey = keyPath;
    // Only the per-user hive is probed for the value. The machine hive is chosen without checking
    // that it holds the value.
    if (valueName.isEmpty() || RegistryHive::value(Root::CurrentUser, keyPath, valueName))
        root = Root::CurrentUser;
    else
        root = Root::LocalMachine;
    return true;
}

QString ReadString(const QString &keyPath, const QString &valueName, const QString &defaultValue)
{
    const std::optional<Value> v = readValue(keyPath, valueName);
    return v && v->type == Value::Type::String ? v->text : defaultValue;
}

int ReadInteger(const QString &keyPath, const QString &valueName, int defaultValue)
{
    const std::optional<Value> v = readValue(keyPath, valueName);
    return v && v->type == Value::Type::DWord ? int(v->dword) : defaultValue;
}

bool ReadBool(const QString &keyPath, const QString &valueName, bool defaultValue)
{
    const std::optional<Value> v = readValue(keyPath, valueName);
    return v && v->type == Value::Type::DWord ? v->dword != 0 : defaultValue;
}

bool WriteString(const QString &keyPath, const QString &valueName, const QString &value)
{
    return write(keyPath, valueName, Value::fromString(value));
}

bool WriteInteger(const QString &keyPath, const QString &valueName, int value)
{
    // A negative value is stored as its 32-bit pattern: -1 becomes 4294967295, and ReadInteger's
    // int conversion turns it back into -1.
    return write(keyPath, valueName, Value::fromDWord(quint32(value)));
}

bool WriteBool(const QString &keyPath, const QString &valueName, bool value)
{
    return write(keyPath, valueName, Value::fromDWord(value ? 1 : 0));
}

bool WriteFloat(const QString &keyPath, const QString &valueName, double value)
{
    return write(keyPath, valueName, Value::fromDouble(value));
}

QStringList GetKeyNames(const QString &keyPath)
{
    Root root;
    QString subKey;
    if (!ResolveKey(keyPath, QString(), root, subKey))
        return {};
    // A key that cannot be listed gives an empty list instead of an error.
    return RegistryHive::subKeyNames(root, subKey).value_or(QStringList());
}

bool Update(Root root, const std::function<void(RegistryHive::Edit &hive)> &change)
{
    RegistryHive::WriteError error;
    return RegistryHive::update(root, change, &error) || failed(error);
}

RegistryHive::WriteError LastWriteError()
{
    return lastWriteError;
}

WriteFailureHandler SetWriteFailureHandler(WriteFailureHandler handler)
{
    QMutexLocker lock(&handlerMutex());
    // The handler is swapped under the same mutex that failed() copies under, and the previous
    // handler is handed back to the caller.
    return std::exchange(failureHandler(), std::move(handler));
}

} // namespace WinRegistry
