#include "tests/support/OnScreen.h"

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace OnScreen {

namespace {

const char *const kSizeVar = "ORVEL_ON_SCREEN";
const char *const kHandoverVar = "ORVEL_ON_SCREEN_HANDOVER";
const char *const kMonitorsVar = "ORVEL_ON_MONITORS";

QString HandoverFile()
{
    return qEnvironmentVariable(kHandoverVar);
}

} // namespace

QSize Size()
{
    const QStringList parts = qEnvironmentVariable(kSizeVar).split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    return QSize(parts[0].toInt(), parts[1].toInt());
}

bool Result::Passed() const
{
    return exitCode == 0 && output.contains(QStringLiteral("[  PASSED  ]"))
           && !output.contains(QStringLiteral("[  SKIPPED ]"));
}

namespace {

// Runs this program's cases that filter names on a virtual X server of its
// own with the server's arguments given; prelude (a shell command) runs on
// the server before the program.
Result RunOn(const QString &screen, const QString &monitors, const QStringList &serverArgs, const QString &prelude,
             const QString &filter, const QString &handover, int timeoutMs)
{
    QProcess run;
    // The interpreter of the run's peers (its fake monitoring server) found
    // once here, for every run, and handed on with the environment.
    (void)TestEnv::Python();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSizeVar), screen);
    if (monitors.isEmpty())
        env.remove(QString::fromLatin1(kMonitorsVar));
    else
        env.insert(QString::fromLatin1(kMonitorsVar), monitors);
    env.insert(QString::fromLatin1(kHandoverVar), handover);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Whatever display the caller has, the run gets its own.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = {QStringLiteral("-a"), QStringLiteral("-s"), serverArgs.join(QLatin1Char(' '))};
    if (!prelude.isEmpty())
        args << QStringLiteral("sh") << QStringLiteral("-c") << prelude + QStringLiteral(" && exec \"$0\" \"$@\"");
    args << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + filter;
    run.start(QStringLiteral("xvfb-run"), args);
    Result result;
    if (!run.waitForStarted(TestEnv::StartUpMs)) {
        result.output = QStringLiteral("xvfb-run did not start: ") + run.errorString();
        return result;
    }
    if (!run.waitForFinished(timeoutMs)) {
        run.kill();
        run.waitForFinished();
        result.output = QString::fromLocal8Bit(run.readAll()) + QStringLiteral("\n(ended: took too long)");
        return result;
    }
    result.output = QString::fromLocal8Bit(run.readAll());
    result.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    return result;
}

QString SizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

Result Run(QSize size, const QString &filter, const QString &handover, int timeoutMs)
{
    const QString screen = SizeText(size);
    return RunOn(screen, QString(), {QStringLiteral("-screen 0 %1x24").arg(screen)}, QString(), filter, handover,
                 timeoutMs);
}

Result RunOnMonitors(const QList<QSize> &monitors, const QString &filter, const QString &handover, int timeoutMs)
{
    QSize desktop(0, 0);
    QStringList placed;
    QStringList setMonitors;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const QSize m = monitors[i];
        const QRect r(QPoint(desktop.width(), 0), m);
        placed << QStringLiteral("%1+%2+%3").arg(SizeText(m)).arg(r.x()).arg(r.y());
        // In millimetres at 96 dpi; the first is the primary one ("*"), the
        // last takes the X screen's one output, which would otherwise stand
        // as a monitor of the whole desktop beside them.
        setMonitors << QStringLiteral("xrandr --setmonitor %1M%2 %3/%4x%5/%6+%7+%8 %9 >/dev/null")
                           .arg(i == 0 ? QStringLiteral("'*'") : QString())
                           .arg(i)
                           .arg(m.width())
                           .arg(m.width() * 254 / 960)
                           .arg(m.height())
                           .arg(m.height() * 254 / 960)
                           .arg(r.x())
                           .arg(r.y())
                           .arg(i + 1 == monitors.size() ? QStringLiteral("screen") : QStringLiteral("none"));
        desktop = QSize(desktop.width() + m.width(), std::max(desktop.height(), m.height()));
    }
    // The monitors are the server's until it resets, which it does when its
    // last client leaves: between xrandr and the program, unless told not
    // to.
    return RunOn(SizeText(desktop), placed.join(QLatin1Char(',')),
                 {QStringLiteral("-screen 0 %1x24").arg(SizeText(desktop)), QStringLiteral("-noreset")},
                 setMonitors.join(QStringLiteral(" && ")), filter, handover, timeoutMs);
}

QList<QRect> Monitors()
{
    QList<QRect> monitors;
    for (const QString &m : qEnvironmentVariable(kMonitorsVar).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = m.split(QRegularExpression(QStringLiteral("[x+]")));
        if (parts.size() == 4)
            monitors << QRect(parts[2].toInt(), parts[3].toInt(), parts[0].toInt(), parts[1].toInt());
    }
    return monitors;
}

void SaveScreen(const QString &fileName)
{
    const QString folder = qEnvironmentVariable("ORVEL_FORM_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(fileName));
}

void Hand(const QString &name, const QString &value, const QString &to)
{
    QSettings file(to.isEmpty() ? HandoverFile() : to, QSettings::IniFormat);
    file.setValue(name, value);
    file.sync();
}

QString Taken(const QString &name)
{
    const QSettings file(HandoverFile(), QSettings::IniFormat);
    return file.value(name).toString();
}

} // namespace OnScreen
