#pragma once
// Download of the translation files published for this version: one list
// request, then one request per listed file, each saved below the
// installation folder. Runs on the GUI thread as a button handler does: each
// request waits in a local event loop. Given a progress window (the
// connection's, whose Stop ends the download), the wait shows there and only
// that window takes input; without one the wait takes no user input.
//
// The server's host, user and password are settings of the client key:
//   TranslationServer    host[:port] of the download server
//   TranslationUser      basic-authentication user
//   TranslationPassword  its password, kept like the login password
//                        (common/PasswordStore)
// with the values the program always used as defaults.

#include "connection/CSConnection.h"
#include "platform/HttpGet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace TranslationDownload {

inline const QString DefaultServer = QStringLiteral("download.orvel.example");
inline const QString DefaultUser = QStringLiteral("orvel");
inline const QString DefaultPassword = QStringLiteral("lusta");

// Longest answers taken: a list of a few hundred names is some kilobytes, a
// translation file some hundred kilobytes. A longer answer fails as a
// transfer error would, before more than this is held in memory.
constexpr qint64 MaxListBytes = 1 << 20;
constexpr qint64 MaxFileBytes = 16 << 20;
// Each request, from connecting to the answer's last byte: a server that
// stops answering, or trickles, must not freeze the window for ever.
constexpr int TimeLimitMs = 120000;
// A translation set is some dozens of files; a list naming more than this is
// no list of ours, and it would keep the window waiting (each file up to the
// time limit) for days. Nothing of such a list is taken, and the user is
// told so.
constexpr int MaxListedFiles = 1000;

struct Settings
{
    QString server = DefaultServer;
    QString user = DefaultUser;
    QString password = DefaultPassword;
    // Empty when InstallDir is not set: nothing is downloaded then.
    QString installDir;

    // The settings as stored under the client key.
    static Settings FromRegistry();
};

// "http://<server>/download/trs/orvelclient-5.09.061"
QString ListAddress(const QString &server);
// The list address, "/" and the name (percent-encoded as a path segment).
QString FileAddress(const QString &listAddress, const QString &name);

// The names of a list answer: each name is followed by ";" and one more
// character that is skipped (a line break); names are trimmed of blanks and
// control characters; text after the last ";" is no name.
QStringList ParseList(const QByteArray &answer);

// A listed name as the system's file calls take it: the installation folder
// and the steps below it (folders, then the file's name), each the very bytes
// handed to the system. Made once per name by CheckName; the checks look at
// these bytes and the save writes through them (SysUtil::SaveBytesBelow).
struct Target
{
    QByteArray root;
    QList<QByteArray> steps;

    bool isEmpty() const { return steps.isEmpty(); }
    // The full path, as shown in messages.
    QString path() const;
};

// Where a listed name is saved: the installation folder, then the name with
// its backslashes as folder separators. Empty when the name is no file below
// the installation folder: a control character in it, a folder's name, an
// absolute path, a drive letter, a ".." step, or a folder's or the file's
// name too long to be written (SysUtil::MaxFileNameBytes).
QString TargetPath(const QString &installDir, const QString &name);

// True when the installation folder can take files: set, and an absolute
// path on this system (the old default "C:\Program files\..." is not).
bool UsableInstallDir(const QString &installDir);

// What the download makes of one listed name. Only translation files
// (".trs") and plain data files (texts, pictures, sounds) are taken; never a
// program, a library, a stylesheet (which the report viewer runs), the
// branding file config.bin or anything without such an ending, and never a
// file that is executable now.
enum class NameCheck {
    Accepted,
    ControlCharacter, // a NUL or another control character in the name
    NoFileName,       // empty, "." or ending in a separator: it names a folder
    Outside,          // would leave the installation folder
    NotData,          // not a translation or data file
    Executable,       // the file there now is a program
    NotAFile,         // a folder or something else that is no plain file is there
    Link,             // a symbolic link is at the name or is a folder on the way
    TooLong,          // a folder's or the file's name is longer than the system takes
};
// The verdict on a name; target gets where an accepted one is saved. The
// folders are looked at again when the file is written (a folder that has
// become a link by then is refused as Link).
NameCheck CheckName(const QString &installDir, const QString &name, Target *target = nullptr);

struct Outcome
{
    // The list was fetched and taken (a list over MaxListedFiles is not).
    bool listFetched = false;
    int listed = 0;
    int saved = 0;
    // Names refused: by CheckName (not requested), or when their file was
    // to be written (a folder had become a link).
    int refused = 0;
    // Stop was pressed: no further file was asked for.
    bool stopped = false;
    // A file could not be written: the program should end once the handler
    // has returned.
    bool terminate = false;
};

// One HTTP GET with basic authentication; true and the body on a whole 2xx
// answer (redirects followed, the credentials sent to the download server's
// own scheme, host and port only; the cookies a server sets sent back to it
// on the following requests through the same Fetch, one download's) with a
// body of at most maxBytes; false on
// any failure, an answer of another status, one cut short or unreadable
// (HttpGet::fetch) or one without a body included. A cancel given ends the
// request when it is cancelled (see HttpGet::Cancel); a progress given is
// told of the body's bytes as they come.
using Fetch = std::function<bool(const QString &url, qint64 maxBytes, QByteArray &body, HttpGet::Cancel *cancel,
                                 const HttpGet::Progress &progress)>;
Fetch HttpFetch(const QString &user, const QString &password);

// The whole download with its message boxes (through Prompt). With a
// progress window, the requests wait in it (ProgressWait); its Stop ends the
// request under way and asks for no further file. The files saved before
// stay as they were written. The window shows the request under way as its
// bytes come: their count, the speed over the last second (since the
// request began, in its first second; nothing once no byte has come for a
// second), the length the server declared, and a bar that counts the files
// done and the part of the current one when its length is known. What
// cannot be counted is not shown: no figures before a request's first byte,
// and a bar without a figure (busy) while neither a file is done nor the
// current length known. The figures are shown again every
// ProgressIntervalMs while a request runs, and between its pieces no more
// often: a piece that comes sooner is shown at the next showing, none is
// left out.
constexpr int ProgressIntervalMs = 100;
Outcome Run(const Settings &settings, const Fetch &fetch, CSConnection::ProgressSink *progress = nullptr);

} // namespace TranslationDownload
