#include "config/TranslationDownload.h"

#include "common/FileFailure.h"
#include "common/PasswordStore.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/CustomData.h"
#include "config/ConfigKeys.h"
#include "config/SaveFile.h"
#include "connection/ProgressWait.h"
#include "platform/HttpGet.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDownload, "Config.TranslationDownload")

namespace TranslationDownload {

namespace {

QString Text(const char *name, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*") + QLatin1String(name),
                     QString::fromUtf8(defaultText));
}

void Show(const QString &caption, const QString &text, Prompt::Icon icon = Prompt::Icon::Warning)
{
    Prompt::message(icon, caption, text);
}

bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// One line of the refusal message: the name and why it was not taken.
QString RefusalLine(const QString &name, NameCheck check)
{
    QString reason;
    switch (check) {
    case NameCheck::ControlCharacter:
        reason = Text("RefusedControlCharacter", "nazwa zawiera znak sterujący");
        break;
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
    case NameCheck::TooLong:
        reason = Text("RefusedTooLong", "nazwa pliku lub katalogu jest za długa");
        break;
    case NameCheck::Accepted:
        break;
    }
    QString shown = name.isEmpty() ? Text("EmptyName", "(pusta nazwa)") : name;
    // A message box cannot show a NUL or a line break within a name.
    for (QChar &c : shown) {
        if (IsControl(c))
            c = QLatin1Char('?');
    }
    return shown + QStringLiteral(" – ") + reason;
}

// An open folder, closed when it goes out of scope.
class Folder
{
public:
    explicit Folder(int fd) : m_fd(fd) {}
    ~Folder() { reset(-1); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    int fd() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The one conversion of a listed name to the bytes of its path, with the
// verdicts that need no look at the disk.
NameCheck MakeTarget(const QString &installDir, const QString &name, Target &target)
{
    // A NUL ends the name for the system's file calls; no other control
    // character belongs in a file name either.
    for (const QChar c : name) {
        if (IsControl(c))
            return NameCheck::ControlCharacter;
    }
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = relative.section(QLatin1Char('/'), -1);
    if (fileName.isEmpty() || fileName == QLatin1String("."))
        return NameCheck::NoFileName;
    if (relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char(':')))
        return NameCheck::Outside;
    QList<QByteArray> steps;
    for (const QString &step : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String(".."))
            return NameCheck::Outside;
        if (step != QLatin1String("."))
            steps << QFile::encodeName(step);
    }
    // Counted in the bytes the system gets: a folder's name as it is, the
    // file's with the writer's temporary name around it.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const qsizetype longest = i + 1 < steps.size() ? NAME_MAX : SysUtil::MaxFileNameBytes;
        if (steps.at(i).size() > longest)
            return NameCheck::TooLong;
    }
    QString folder = installDir;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    target.root = QFile::encodeName(QDir::cleanPath(folder));
    target.steps = steps;
    return NameCheck::Accepted;
}

} // namespace

QString Target::path() const
{
    QByteArray path = root;
    for (const QByteArray &step : steps) {
        if (!path.endsWith('/'))
            path += '/';
        path += step;
    }
    return QFile::decodeName(path);
}

namespace {

// The figures of the request under way, for the progress window. While a
// request runs (from Progress, which the request is handed, to End) they
// are shown again every ProgressIntervalMs whether bytes come or not: a
// piece that came too soon after the one shown is shown then, and the
// speed, counted over the last second, falls to nothing while none comes.
class TransferMeter
{
public:
    TransferMeter(CSConnection::ProgressSink *sink, const QString &operation) : m_sink(sink), m_operation(operation)
    {
        m_tick.setInterval(ProgressIntervalMs);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_shown.start();
            show();
        });
    }

    // A request begins: the list (no files counted yet), or a file after
    // `done` of `files`. Its figures are empty until its first byte.
    void Begin(int done, int files)
    {
        m_done = done;
        m_files = files;
        m_received = 0;
        m_declared = -1;
        m_counts.clear();
        m_clock.start();
        m_shown.invalidate();
        show();
    }

    // The request has ended: its last figures are shown, and no more.
    void End()
    {
        if (!m_tick.isActive())
            return;
        m_tick.stop();
        show();
    }

    // What HttpGet tells of the request's body; the request starts now.
    HttpGet::Progress Progress()
    {
        if (!m_sink)
            return {};
        m_tick.start();
        return [this](qint64 received, qint64 declared) {
            m_received = received;
            m_declared = declared;
            const qint64 now = m_clock.elapsed();
            if (!m_counts.isEmpty() && m_counts.last().first == now)
                m_counts.last().second = received;
            else
                m_counts.append({now, received});
            // The first piece at once, then no more often than the window
            // can be read (the tick shows what came meanwhile); the last
            // piece of a declared length at once too.
            if (m_shown.isValid() && m_shown.elapsed() < ProgressIntervalMs && received != declared)
                return;
            m_shown.start();
            show();
        };
    }

private:
    // Bytes a second over the last second (since the request began, in its
    // first second).
    double rate()
    {
        const qint64 now = std::max<qint64>(1, m_clock.elapsed());
        const qint64 from = now - RateWindowMs;
        // The count as it was a second ago: the last one told by then.
        while (m_counts.size() > 1 && m_counts.at(1).first <= from)
            m_counts.removeFirst();
        const qint64 before = !m_counts.isEmpty() && m_counts.first().first <= from ? m_counts.first().second : 0;
        return double(m_received - before) * 1000.0 / double(std::min<qint64>(now, RateWindowMs));
    }

    void show()
    {
        if (!m_sink)
            return;
        CSConnection::WaitProgress p;
        p.operation = m_operation;
        p.progress = bar(m_received, m_declared);
        if (m_received > 0) {
            const auto capped = [](qint64 bytes) { return int(std::clamp<qint64>(bytes, 0, INT_MAX)); };
            const CSConnection::WaitProgress figures = CSConnection::DescribeProgress(
                0, m_operation, float(rate()), capped(m_received), capped(m_declared));
            p.speed = figures.speed;
            p.received = figures.received;
            if (m_declared > 0)
                p.expected = figures.expected;
        }
        m_sink->WaitProgressChanged(p);
    }

    // Percent of the files, the current one's part included; -1 (a bar
    // without a figure) while nothing can be counted. A transfer under way
    // never shows an empty bar.
    int bar(qint64 received, qint64 declared) const
    {
        if (m_files <= 0)
            return -1;
        double part = 0;
        if (declared > 0)
            part = std::min(1.0, double(received) / double(declared));
        else if (m_done == 0)
            return -1;
        int percent = int((m_done + part) * 100.0 / m_files);
        if (percent == 0 && received > 0)
            percent = 1;
        return std::min(percent, 100);
    }

    static constexpr qint64 RateWindowMs = 1000;

    CSConnection::ProgressSink *m_sink;
    QString m_operation;
    int m_done = 0;
    int m_files = 0;
    qint64 m_received = 0;
    qint64 m_declared = -1;
    // The counts told in the last second and the one before it, each with
    // its time since the request began.
    QList<QPair<qint64, qint64>> m_counts;
    QElapsedTimer m_clock;
    QElapsedTimer m_shown;
    QTimer m_tick;
};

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
    Target target;
    return MakeTarget(installDir, name, target) == NameCheck::Accepted ? target.path() : QString();
}

bool UsableInstallDir(const QString &installDir)
{
    QString folder = installDir;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::isAbsolutePath(folder);
}

NameCheck CheckName(const QString &installDir, const QString &name, Target *out)
{
    Target target;
    const NameCheck made = MakeTarget(installDir, name, target);
    if (made != NameCheck::Accepted)
        return made;

    static const QList<QByteArray> dataSuffixes = {
        "trs", // translation files
        "txt", "wav", "gif", "png", "jpg", "jpeg", "bmp",
    };
    const QByteArray &fileName = target.steps.last();
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot <= 0 || !dataSuffixes.contains(fileName.mid(dot + 1).toLower()))
        return NameCheck::NotData;

    // What is on the disk now, folder by folder from the installation
    // folder, each opened without following a link as the save will open it:
    // a link on the way is refused, and so is a file in the way (the
    // client's program, say), on which the save would fail. A missing folder
    // ends the look: the save makes it and all below it.
    const auto accept = [&] {
        if (out)
            *out = target;
        return NameCheck::Accepted;
    };
    Folder folder(::open(target.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0)
        return accept(); // made, or found wanting, by the save
    for (qsizetype i = 0; i + 1 < target.steps.size(); ++i) {
        const QByteArray &step = target.steps.at(i);
        struct stat st{};
        if (::fstatat(folder.fd(), step.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return accept();
        if (S_ISLNK(st.st_mode))
            return NameCheck::Link;
        if (!S_ISDIR(st.st_mode))
            return NameCheck::NotAFile;
        folder.reset(::openat(folder.fd(), step.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd() < 0)
            return accept(); // a folder the save cannot enter either
    }
    struct stat st{};
    if (::fstatat(folder.fd(), fileName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return NameCheck::Link;
        if (!S_ISREG(st.st_mode))
            return NameCheck::NotAFile;
        // Replacing keeps a file's permissions: a program would stay one.
        if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
            return NameCheck::Executable;
    }
    return accept();
}

Fetch HttpFetch(const QString &user, const QString &password)
{
    const QByteArray authorization =
        "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    // The cookies the server sets are kept for the download's requests (the
    // list and its files), each for its own server only.
    const auto cookies = std::make_shared<HttpGet::Cookies>();
    return [authorization, cookies](const QString &address, qint64 maxBytes, QByteArray &body,
                                    HttpGet::Cancel *cancel, const HttpGet::Progress &progress) {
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
        QByteArray answer;
        bool ok = HttpGet::fetch(request, {maxBytes, TimeLimitMs}, answer, error, cancel, progress, cookies.get());
        // A 2xx without a body (a 204, a 200 of no length) is no list and no
        // file: saved, it would empty a translation that was there.
        if (ok && answer.isEmpty()) {
            ok = false;
            error = QStringLiteral("an answer without a body");
        }
        if (ok)
            body = answer;
        else
            qCDebug(lcDownload) << "GET" << url.path() << "failed:" << error;
        return ok;
    };
}

Outcome Run(const Settings &settings, const Fetch &fetch, CSConnection::ProgressSink *progress)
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

    // The requests wait in the progress window; its Stop ends the one under
    // way and, through the same flag, the loop before the next file.
    const QString operation = Text("Downloading", "Pobieranie plików tłumaczeń");
    bool listFetched = false;
    bool tooManyNames = false;
    QStringList names;
    // Refused names are told in one message after the loop, a few by name.
    constexpr int RefusalsNamed = 20;
    QStringList refusals;
    const auto refuse = [&](const QString &name, NameCheck check) {
        qCDebug(lcDownload) << "refused listed name" << name << int(check);
        if (++outcome.refused <= RefusalsNamed)
            refusals << RefusalLine(name, check);
    };
    TransferMeter meter(progress, operation);
    const bool notStopped = ProgressWait::Run(progress, operation, [&](HttpGet::Cancel *stop) {
        const auto stopped = [stop] { return stop && stop->isCancelled(); };
        const QString listAddress = ListAddress(settings.server);
        QByteArray answer;
        meter.Begin(0, 0);
        listFetched = fetch(listAddress, MaxListBytes, answer, stop, meter.Progress());
        meter.End();
        names = listFetched ? ParseList(answer) : QStringList();
        tooManyNames = names.size() > MaxListedFiles;
        if (!listFetched || tooManyNames)
            return;
        outcome.listFetched = true;
        outcome.listed = int(names.size());

        for (qsizetype i = 0; i < names.size(); ++i) {
            if (stopped()) {
                outcome.stopped = true;
                break;
            }
            const QString &name = names.at(i);
            meter.Begin(int(i), int(names.size()));
            Target target;
            const NameCheck check = CheckName(settings.installDir, name, &target);
            if (check != NameCheck::Accepted) {
                refuse(name, check);
                continue;
            }
            QByteArray body;
            const bool fetched = fetch(FileAddress(listAddress, name), MaxFileBytes, body, stop, meter.Progress());
            meter.End();
            if (!fetched) {
                if (stopped()) {
                    outcome.stopped = true;
                    break;
                }
                Show(errorCaption,
                     Text("DownloadError", "Błąd pobrania pliku tłumaczeń:") + QLatin1Char(' ') + name);
                continue;
            }
            // Written through the folders as they are now, which may differ
            // from what the check saw before the request.
            QString reason;
            switch (SysUtil::SaveBytesBelow(target.root, target.steps, body, &reason)) {
            case SysUtil::SaveResult::Saved:
                ++outcome.saved;
                break;
            case SysUtil::SaveResult::Link:
                refuse(name, NameCheck::Link);
                break;
            case SysUtil::SaveResult::Failed:
                Show(errorCaption, FileFailure::WithReason(Text("SaveError", "Błąd w trakcie zapisu pliku:")
                                                               + QLatin1Char(' ') + target.path(),
                                                           reason));
                outcome.terminate = true;
                break;
            }
        }
    });
    if (!outcome.listFetched) {
        if (!notStopped)
            outcome.stopped = true;
        else if (tooManyNames)
            Show(errorCaption, Text("TooManyFiles", "Lista plików tłumaczeń zawiera za dużo plików (więcej niż %1). "
                                                    "Pliki tłumaczeń nie zostały pobrane.")
                                   .arg(MaxListedFiles));
        else
            Show(errorCaption, Text("ConnectionError",
                                    "Błąd połączenia lub brak plików tłumaczeń dla tej wersji programu."));
        if (tooManyNames)
            qCDebug(lcDownload) << "refused a list of" << names.size() << "names";
        return outcome;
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
    // Every listed file downloaded is told as the success it is; a count
    // short of the list (its failures told above, or stopped) stays a
    // warning.
    if (!names.isEmpty())
        Show(Text("Warning", "Uwaga"),
             Text("FilesDownloaded", "Liczba pobranych plików:") + QLatin1Char(' ') + QString::number(outcome.saved),
             outcome.saved == outcome.listed ? Prompt::Icon::Information : Prompt::Icon::Warning);
    else
        Show(errorCaption, Text("NoFilesToDownload", "Brak plików do pobrania!"));
    return outcome;
}

} // namespace TranslationDownload
