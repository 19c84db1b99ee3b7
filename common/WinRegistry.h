#pragma once
// Settings access of both programs: every part reads a setting at its place of
// use with its own default; there is no settings object and no cache (the
// hive layer underneath keeps reads cheap and always current).
//
// Key paths come in two forms:
//   relative  "SOFTWARE\Dalvostrem\OrvelClient" - read from the per-user hive
//             when the value exists there, else from the machine hive (chosen
//             without looking into it); always written to the per-user hive;
//             sub-keys are listed from the per-user hive only.
//   absolute  "\HKEY_LOCAL_MACHINE\SOFTWARE\Dalvostrem\Plugin\Map\" - a
//             backslash, a root name (exact letter case, see ResolveKey), a
//             backslash and a non-empty sub-key path.
//
// Reads never fail: any problem (bad path, missing key or value, a value of
// another type) gives the caller's default. Writes create the key and its
// parents and return whether they succeeded. GetKeyNames gives an empty list
// on any problem. Nothing is shown or logged. Callable from any thread.
//
// Why a write of a hive file failed is kept for the thread that wrote
// (LastWriteError), and goes to the program's handler of failed writes
// when one is installed (SetWriteFailureHandler): a program that writes
// its settings from many places tells the user there, once.
//
// Types as stored: texts as string values, integers as 32-bit double words,
// booleans as double words 1 and 0 (any non-zero double word reads as true),
// floating-point numbers as 8 raw bytes of an IEEE double.

#include "platform/RegistryHive.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace WinRegistry {

// Root selection. An empty path fails. A path starting with a backslash names
// its root ("HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE",
// "HKEY_USERS", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"; no other spelling)
// and fails without a backslash after the root name or with nothing after it.
// A relative path resolves to the per-user hive when valueName is empty or
// the value exists there, else to the machine hive.
bool ResolveKey(const QString &keyPath, const QString &valueName, RegistryHive::Root &root, QString &subKey);

QString ReadString(const QString &keyPath, const QString &valueName, const QString &defaultValue);
int ReadInteger(const QString &keyPath, const QString &valueName, int defaultValue);
bool ReadBool(const QString &keyPath, const QString &valueName, bool defaultValue);

bool WriteString(const QString &keyPath, const QString &valueName, const QString &value);
bool WriteInteger(const QString &keyPath, const QString &valueName, int value);
bool WriteBool(const QString &keyPath, const QString &valueName, bool value);
bool WriteFloat(const QString &keyPath, const QString &valueName, double value);

// A read, a decision and a write in the hive of root as one, under the
// lock every writer of it takes (RegistryHive::update): change looks at
// the values as they stand and sets those to write. Nothing set: nothing
// written, and true. A failure is told as a failed write is.
bool Update(RegistryHive::Root root, const std::function<void(RegistryHive::Edit &hive)> &change);

// Names of the key's sub-keys in enumeration order.
QStringList GetKeyNames(const QString &keyPath);

// The last write of this thread that failed at its hive file: the file and
// the reason (empty path when none did).
RegistryHive::WriteError LastWriteError();

// Called, on the writing thread, for every write that failed at its hive
// file (not for a key path that names no hive). Returns the handler it
// replaces; an empty one removes it.
using WriteFailureHandler = std::function<void(const RegistryHive::WriteError &)>;
WriteFailureHandler SetWriteFailureHandler(WriteFailureHandler handler);

} // namespace WinRegistry
