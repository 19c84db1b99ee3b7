#pragma once
// File writers of the configuration program (downloaded translation files).

#include <QByteArray>
#include <QList>
#include <QString>

#include <climits>

namespace SysUtil {

// The new content of a file goes first to a temporary name beside it: "."
// before the name, "." and the door's tag of 26 characters after it
// (ReplacedFile). The longest file name the writers take is therefore this
// much shorter than the system's limit on a name (in bytes).
constexpr int TemporaryNameExtraBytes = 28;
constexpr int MaxFileNameBytes = NAME_MAX - TemporaryNameExtraBytes;

// Creates the missing folders of path, then creates or replaces the file with
// exactly these bytes (ReplacedFile). True when every byte reached the file.
// The old file is replaced only once the new one is whole on disk, so a
// failed write leaves it as it was, and keeps its read and write
// permissions (never execute ones). Nothing is written through a symbolic
// link: a link at the name is refused (false).
bool SaveBytes(const QString &path, const QByteArray &bytes);

enum class SaveResult {
    Saved,
    Link,   // a folder on the way, or the name itself, is a symbolic link
    Failed, // anything else: a folder not made, a write that failed
};

// Saves bytes below the folder root: steps are the folders under it, then
// the file's name, each exactly the bytes the system's file calls get (no
// separators, no "." or ".."). From root on, every folder is opened through
// the handle of the one above it and never through a link (openat with
// O_NOFOLLOW | O_DIRECTORY), a missing one being made first; the file is
// then written in the last folder as SaveBytes writes it. So whatever a
// folder was when a name was looked at, the file lands where the steps lead
// at the moment of writing, or not at all when a folder has become a link.
// root itself is taken as it is (it may be a link). When it fails, reason
// receives the system's reason.
SaveResult SaveBytesBelow(const QByteArray &root, const QList<QByteArray> &steps, const QByteArray &bytes,
                          QString *reason = nullptr);

} // namespace SysUtil
