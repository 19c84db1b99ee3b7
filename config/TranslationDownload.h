#pragma once
// Download of the translation files published for this version: one list
// request, then one request per listed file, each saved below the
// installation folder. Runs on the GUI thread and blocks it (each request in
// a local event loop that takes no user input), as a button handler does.
//
// The server's host, user and password are settings of the client key:
//   TranslationServer    host[:port] of the download server
//   TranslationUser      basic-authentication user
//   TranslationPassword  its password, kept like the login password
//                        (common/PasswordStore)
// with the values the program always used as defaults.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace TranslationDownload {

inline const QString DefaultServer = QStringLiteral("download.orvel.example");
inline const QString DefaultUser = QStringLiteral("orvel");
inline const QString DefaultPassword = QStringLiteral("lusta");
// Where files go when InstallDir is not set.
inline const QString DefaultInstallDir = QStringLiteral("C:\\Program files\\Dalvostrem\\OrvelClient");

struct Settings
{
    QString server = DefaultServer;
    QString user = DefaultUser;
    QString password = DefaultPassword;
    QString installDir = DefaultInstallDir;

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

// Where a listed name is saved: the installation folder, then the name with
// its backslashes as folder separators. Empty when the name could write
// elsewhere: an absolute path, a drive letter, or a ".." step.
QString TargetPath(const QString &installDir, const QString &name);

struct Outcome
{
    bool listFetched = false;
    int listed = 0;
    int saved = 0;
    // A file could not be written: the program should end once the handler
    // has returned.
    bool terminate = false;
};

// One HTTP GET with basic authentication; true and the body on a 2xx answer
// (redirects followed), false on any failure.
using Fetch = std::function<bool(const QString &url, QByteArray &body)>;
Fetch HttpFetch(const QString &user, const QString &password);

// The whole download with its message boxes (through Prompt).
Outcome Run(const Settings &settings, const Fetch &fetch);

} // namespace TranslationDownload
