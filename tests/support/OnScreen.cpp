#include "tests/support/OnScreen.h"

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSettings>

namespace OnScreen {

namespace {

const char *const kSizeVar = "ORVEL_ON_SCREEN";
const char *const kHandoverVar = "ORVEL_ON_SCREEN_HANDOVER";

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

Result Run(QSize size, const QString &filter, const QString &handover, int timeoutMs)
{
    const QString screen = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSizeVar), screen);
    env.insert(QString::fromLatin1(kHandoverVar), handover);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Whatever display the caller has, the run gets its own.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 %1x24").arg(screen),
               QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter});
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
