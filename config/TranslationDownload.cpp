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
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDownload, "Config.TranslationDownload")

namespace TranslationDownload {

namespace {

// A server that stops answering must not freeze the window for ever.
constexpr int TransferTimeoutMs = 30000;

QString Text(const char *name, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*") + QLatin1String(name),
                     QString::fromUtf8(defaultText));
}

void Show(const QString &caption, const QString &text)
{
    Prompt::message(Prompt::Icon::Warning, caption, text);
}

} // namespace

Settings Settings::FromRegistry()
{
    Settings s;
    s.server = WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("TranslationServer"), DefaultServer);
    s.user = WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("TranslationUser"), DefaultUser);
    const QString password = PasswordStore(ConfigKeys::ClientKey, QStringLiteral("TranslationPassword")).Read();
    s.password = password.isEmpty() ? DefaultPassword : password;
    s.installDir = WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("InstallDir"), DefaultInstallDir);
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

Fetch HttpFetch(const QString &user, const QString &password)
{
    const QByteArray authorization =
        "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    return [authorization](const QString &address, QByteArray &body) {
        const QUrl url(address);
        if (!url.isValid() || url.host().isEmpty())
            return false;
        QNetworkRequest request(url);
        // Sent with the first request, as the server expects, not after a challenge.
        request.setRawHeader("Authorization", authorization);
        request.setRawHeader("Accept", "text/html, */*");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(TransferTimeoutMs);
        QString error;
        const bool ok = HttpGet::fetch(request, body, error);
        if (!ok)
            qCDebug(lcDownload) << "GET" << url.path() << "failed:" << error;
        return ok;
    };
}

Outcome Run(const Settings &settings, const Fetch &fetch)
{
    Outcome outcome;
    const QString errorCaption = Text("Error", "Błąd");
    const QString listAddress = ListAddress(settings.server);

    QByteArray answer;
    if (!fetch(listAddress, answer)) {
        Show(errorCaption, Text("ConnectionError",
                                "Błąd połączenia lub brak plików tłumaczeń dla tej wersji programu."));
        return outcome;
    }
    outcome.listFetched = true;

    const QStringList names = ParseList(answer);
    outcome.listed = int(names.size());
    for (const QString &name : names) {
        const QString target = TargetPath(settings.installDir, name);
        QByteArray body;
        if (target.isEmpty() || !fetch(FileAddress(listAddress, name), body)) {
            if (target.isEmpty())
                qCWarning(lcDownload) << "refused a file name outside the installation folder:" << name;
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

    if (!names.isEmpty())
        Show(Text("Warning", "Uwaga"),
             Text("FilesDownloaded", "Liczba pobranych plików:") + QLatin1Char(' ') + QString::number(outcome.saved));
    else
        Show(errorCaption, Text("NoFilesToDownload", "Brak plików do pobrania!"));
    return outcome;
}

} // namespace TranslationDownload
