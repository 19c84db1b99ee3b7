#include "config/TranslationDownload.h"

#include "common/PasswordStore.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/CustomData.h"
#include "config/ConfigKeys.h"
#include "config/SaveFile.h"
#include "platform/HttpGet.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDownload, "Config.TranslationDownload")

namespace TranslationDownload {

namespace {

QString Text(const char *name, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*") + QLatin1String(name),
                     QString::fromUtf8(defaultText));
}

void Show(const QString &caption, const QString &text)
{
    Prompt::message(Prompt::Icon::Warning, caption, text);
}

// One line of the refusal message: the name and why it was not taken.
QString RefusalLine(const QString &name, NameCheck check)
{
    QString reason;
    switch (check) {
    case NameCheck::NoFileName:
        reason = Text("RefusedNoFileName", "nazwa nie wskazuje pliku");
        break;
    case NameCheck::Outside:
        reason = Text("RefusedOutside", "poza katalogiem instalacji");
        break;
    case NameCheck::NotData:
        reason = Text("RefusedNotData", "nie jest plikiem tłumaczeń ani plikiem danych");
        break;
    case NameCheck::Executable:
        reason = Text("RefusedExecutable", "zastąpiłby plik wykonywalny");
        break;
    case NameCheck::NotAFile:
        reason = Text("RefusedNotAFile", "koliduje z istniejącym katalogiem lub plikiem");
        break;
    case NameCheck::Link:
        reason = Text("RefusedLink", "jest dowiązaniem symbolicznym lub prowadzi przez nie poza katalog instalacji");
        break;
    case NameCheck::Accepted:
        break;
    }
    const QString shown = name.isEmpty() ? Text("EmptyName", "(pusta nazwa)") : name;
    return shown + QStringLiteral(" – ") + reason;
}

} // namespace

Settings Settings::FromRegistry()
{
    Settings s;
    s.server = WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("TranslationServer"), DefaultServer);
    s.user = WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("TranslationUser"), DefaultUser);
    const QString password = PasswordStore(ConfigKeys::ClientKey, QStringLiteral("TranslationPassword")).Read();
    s.password = password.isEmpty() ? DefaultPassword : password;
    s.installDir = WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("InstallDir"), QString());
    return s;
}

QString ListAddress(const QString &server)
{
    return QStringLiteral("http://") + server + QStringLiteral("/download/trs/orvelclient-") +
           CustomData::VersionText();
}

QString FileAddress(const QString &listAddress, const QString &name)
{
    return listAddress + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QStringList ParseList(const QByteArray &answer)
{
    const QString text = QString::fromLatin1(answer);
    QStringList names;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), from);
        if (semicolon < 0)
            break;
        QString name = text.mid(from, semicolon - from);
        // Blanks and control characters, as the list's writers may leave them.
        qsizetype b = 0, e = name.size();
        while (b < e && name.at(b).unicode() <= ' ')
            ++b;
        while (e > b && name.at(e - 1).unicode() <= ' ')
            --e;
        names << name.mid(b, e - b);
        from = semicolon + 2;
    }
    return names;
}

QString TargetPath(const QString &installDir, const QString &name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char(':')))
        return QString();
    const QStringList steps = relative.split(QLatin1Char('/'));
    for (const QString &step : steps) {
        if (step == QLatin1String(".."))
            return QString();
    }
    QString folder = installDir;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

bool UsableInstallDir(const QString &installDir)
{
    QString folder = installDir;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::isAbsolutePath(folder);
}

NameCheck CheckName(const QString &installDir, const QString &name, QString *target)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = relative.section(QLatin1Char('/'), -1);
    if (fileName.isEmpty() || fileName == QLatin1String("."))
        return NameCheck::NoFileName;
    const QString path = TargetPath(installDir, name);
    if (path.isEmpty())
        return NameCheck::Outside;

    const QFileInfo info(path);
    static const QStringList dataSuffixes = {
        QStringLiteral("trs"), // translation files
        QStringLiteral("txt"), QStringLiteral("wav"), QStringLiteral("gif"), QStringLiteral("png"),
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
    };
    if (info.completeBaseName().isEmpty() || !dataSuffixes.contains(info.suffix().toLower()))
        return NameCheck::NotData;

    // Every folder step that exists must be a folder, so that the save
    // cannot fail on a file (the client's program, say) in the way.
    QString folder = QDir::cleanPath(QString(installDir).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // A folder on the way may be a link, as long as it leads to a folder of
    // the installation; a link at the name itself is never written through.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QStringList steps = QDir::cleanPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        folder += QLatin1Char('/') + steps.at(i);
        const QFileInfo step(folder);
        if (step.isSymLink()) {
            const QString resolved = step.canonicalFilePath();
            if (root.isEmpty() || resolved.isEmpty()
                || (resolved != root && !resolved.startsWith(root + QLatin1Char('/'))))
                return NameCheck::Link;
        }
        if (step.exists() && !step.isDir())
            return NameCheck::NotAFile;
    }
    if (info.isSymLink())
        return NameCheck::Link;
    if (info.exists()) {
        if (!info.isFile())
            return NameCheck::NotAFile;
        // Replacing keeps a file's permissions: a program would stay one.
        constexpr QFileDevice::Permissions anyExecute =
            QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        if (info.permissions() & anyExecute)
            return NameCheck::Executable;
    }
    if (target)
        *target = path;
    return NameCheck::Accepted;
}

Fetch HttpFetch(const QString &user, const QString &password)
{
    const QByteArray authorization =
        "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    return [authorization](const QString &address, qint64 maxBytes, QByteArray &body) {
        const QUrl url(address);
        if (!url.isValid() || url.host().isEmpty())
            return false;
        QNetworkRequest request(url);
        // Sent with the first request, as the server expects, not after a challenge.
        request.setRawHeader("Authorization", authorization);
        request.setRawHeader("Accept", "text/html, */*");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QString error;
        const bool ok = HttpGet::fetch(request, {maxBytes, TimeLimitMs}, body, error);
        if (!ok)
            qCDebug(lcDownload) << "GET" << url.path() << "failed:" << error;
        return ok;
    };
}

Outcome Run(const Settings &settings, const Fetch &fetch)
{
    Outcome outcome;
    const QString errorCaption = Text("Error", "Błąd");
    // Without an installation folder the files would land below whatever
    // folder the program was started in.
    if (!UsableInstallDir(settings.installDir)) {
        if (settings.installDir.trimmed().isEmpty())
            Show(errorCaption, Text("NoInstallDir", "Nie ustawiono katalogu instalacji programu (InstallDir). "
                                                    "Pliki tłumaczeń nie zostały pobrane."));
        else
            Show(errorCaption, Text("BadInstallDir", "Katalog instalacji programu (InstallDir) nie jest pełną "
                                                     "ścieżką; pliki tłumaczeń nie zostały pobrane:")
                                   + QLatin1Char(' ') + settings.installDir);
        return outcome;
    }

    const QString listAddress = ListAddress(settings.server);
    QByteArray answer;
    if (!fetch(listAddress, MaxListBytes, answer)) {
        Show(errorCaption, Text("ConnectionError",
                                "Błąd połączenia lub brak plików tłumaczeń dla tej wersji programu."));
        return outcome;
    }
    outcome.listFetched = true;

    const QStringList names = ParseList(answer);
    outcome.listed = int(names.size());
    // Refused names are told in one message after the loop, a few by name.
    constexpr int RefusalsNamed = 20;
    QStringList refusals;
    for (const QString &name : names) {
        QString target;
        const NameCheck check = CheckName(settings.installDir, name, &target);
        if (check != NameCheck::Accepted) {
            qCDebug(lcDownload) << "refused listed name" << name << int(check);
            if (++outcome.refused <= RefusalsNamed)
                refusals << RefusalLine(name, check);
            continue;
        }
        QByteArray body;
        if (!fetch(FileAddress(listAddress, name), MaxFileBytes, body)) {
            Show(errorCaption, Text("DownloadError", "Błąd pobrania pliku tłumaczeń:") + QLatin1Char(' ') + name);
            continue;
        }
        if (!SysUtil::SaveBytes(target, body)) {
            Show(errorCaption, Text("SaveError", "Błąd w trakcie zapisu pliku:") + QLatin1Char(' ') + target);
            outcome.terminate = true;
            continue;
        }
        ++outcome.saved;
    }

    if (outcome.refused > 0) {
        QString text = Text("RefusedFiles", "Pominięto pliki, których nie wolno pobrać (pobierane są tylko pliki "
                                            "tłumaczeń i pliki danych):");
        for (const QString &line : refusals)
            text += QLatin1Char('\n') + line;
        if (outcome.refused > RefusalsNamed)
            text += QLatin1Char('\n') + Text("RefusedMore", "…oraz %1 innych").arg(outcome.refused - RefusalsNamed);
        Show(errorCaption, text);
    }
    if (!names.isEmpty())
        Show(Text("Warning", "Uwaga"),
             Text("FilesDownloaded", "Liczba pobranych plików:") + QLatin1Char(' ') + QString::number(outcome.saved));
    else
        Show(errorCaption, Text("NoFilesToDownload", "Brak plików do pobrania!"));
    return outcome;
}

} // namespace TranslationDownload
