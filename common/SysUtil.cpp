#include "common/SysUtil.h"

#include "platform/PrivateTempFolder.h"

#include "common/TextUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QProcess>
#include <QDir>
#include <QSet>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <cerrno>
#include <climits>
#include <signal.h>

namespace SysUtil {

uint32_t BlendToGray(uint32_t colour, double factor)
{
    const double r = (colour & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = ((colour >> 16) & 0xFF) / 255.0;
    const double k = (1.0 - factor) * ((r + g + b) / 3.0);
    auto channel = [&](double c) { return static_cast<uint32_t>(static_cast<int64_t>((k + factor * c) * 255.0)) & 0xFF; };
    return channel(r) | (channel(g) << 8) | (channel(b) << 16);
}

double NowUtc()
{
    return TextUtil::FromQDateTime(QDateTime::currentDateTimeUtc());
}

double LocalTimeZoneOffset()
{
    return QDateTime::currentDateTime().offsetFromUtc() / 86400.0;
}

int64_t StartProcess(const QString &commandLine)
{
    const QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return 0;
    qint64 pid = 0;
    if (!QProcess::startDetached(parts.first(), parts.mid(1), QString(), &pid))
        return 0;
    return pid;
}

bool IsProcessAlive(int64_t processId)
{
    // kill(0) and negative ids address process groups: never ask about them.
    if (processId <= 0 || processId > INT_MAX)
        return false;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

namespace {
std::atomic<BeepHandler> g_beepHandler{nullptr};
}

BeepHandler SetBeepHandler(BeepHandler handler)
{
    return g_beepHandler.exchange(handler);
}

void Beep()
{
    if (BeepHandler handler = g_beepHandler.load())
        handler();
}

} // namespace SysUtil

namespace {

// The one sound effect of the process, living in the application's thread so
// that calls from elsewhere can be queued to it.
QSoundEffect *soundEffect()
{
    static QPointer<QSoundEffect> effect;
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
    }
    return effect;
}

bool isWaveFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

void onAppThread(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

namespace FilePlayer {

bool Play(const QString &fileName)
{
    if (!QCoreApplication::instance())
        return false;
    // A new alarm sound cuts off the one still playing, whatever follows.
    onAppThread([] {
        if (QSoundEffect *e = soundEffect())
            e->stop();
    });
    if (!isWaveFile(fileName) || QMediaDevices::audioOutputs().isEmpty())
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
    onAppThread([url] {
        QSoundEffect *e = soundEffect();
        e->setSource(url);
        e->play();
    });
    return true;
}

} // namespace FilePlayer

namespace SysUtil {

QString NewTempFileName(const QString &prefix)
{
    // Names handed out stay taken for the process even while their files
    // do not exist yet, so two callers never share one.
    static QSet<QString> handedOut;
    // The program's private folder: nobody else can read the files or take
    // a name first.
    const QString folder = PrivateTempFolder::Path();
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    for (int n = 0; n < 100000; ++n) {
        QString name = prefix + QString::number(n);
        if (name.size() > 8)
            name.insert(8, QLatin1Char('.'));
        const QString path = QDir::toNativeSeparators(dir.absoluteFilePath(name));
        if (handedOut.contains(path) || QFileInfo::exists(path))
            continue;
        handedOut.insert(path);
        return path;
    }
    return QString();
}

} // namespace SysUtil
