#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace TestEnv {

QString sourceDir() { return QStringLiteral(ORVEL_SOURCE_DIR); }
QString binaryDir() { return QStringLiteral(ORVEL_BINARY_DIR); }

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The interpreter Python() found, for the test programs this one starts.
static const char *kPythonVar = "ORVEL_TEST_PYTHON";

QString Python()
{
    static const QString python = [] {
        const QString handed = qEnvironmentVariable(kPythonVar);
        if (!handed.isEmpty() && QFileInfo(handed).isExecutable())
            return handed;
        QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QFile file(found);
        if (!found.isEmpty() && file.open(QIODevice::ReadOnly) && file.read(2) == "#!") {
            // A launcher script: the interpreter it starts tells where it is.
            QProcess ask;
            ask.start(found, {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
            const QString real = ask.waitForFinished(StartUpMs) && ask.exitStatus() == QProcess::NormalExit
                                         && ask.exitCode() == 0
                                     ? QString::fromLocal8Bit(ask.readAllStandardOutput()).trimmed()
                                     : QString();
            if (QFileInfo(real).isAbsolute() && QFileInfo(real).isExecutable())
                found = real;
        }
        if (!found.isEmpty())
            qputenv(kPythonVar, found.toLocal8Bit());
        return found;
    }();
    return python;
}

// The registry layer reads this variable (see platform/RegistryHive.h).
static const char *kRegistryDirVar = "ORVEL_REGISTRY_DIR";
// The folder of the sandbox in force, kept beside the registry variable so
// that a sandbox can tell the registry folder of another sandbox from one
// set from outside.
static const char *kSandboxVar = "ORVEL_TEST_SANDBOX";

// The folder of the program's UserFolders, kept in the environment so that
// a test program started by this one finds it.
static const char *kUserFoldersVar = "ORVEL_TEST_USER_FOLDERS";

// The path of a new temporary folder inside the folder the variable names,
// when it names one that this process may write into (a test may run itself
// again as another user).
static QString insideOf(const char *variable, const QString &name)
{
    const QString outer = qEnvironmentVariable(variable);
    const QFileInfo info(outer);
    if (!outer.isEmpty() && info.isDir() && info.isWritable())
        return outer + QLatin1Char('/') + name;
    return QString();
}

// A death test's child is this program started again with the environment
// of the moment, and it ends without running destructors: a sandbox it makes
// is put inside the sandbox in force, so that the parent's removes it along
// with its own; with no sandbox in force, inside the program's user folders.
static QString sandboxTemplate()
{
    const QByteArray outer = qgetenv(kSandboxVar);
    if (!outer.isEmpty() && outer == qgetenv(kRegistryDirVar)) {
        const QString nested = insideOf(kSandboxVar, QStringLiteral("nested-XXXXXX"));
        if (!nested.isEmpty())
            return nested;
    }
    return insideOf(kUserFoldersVar, QStringLiteral("sandbox-XXXXXX"));
}

static QTemporaryDir makeSandboxDir()
{
    const QString pattern = sandboxTemplate();
    return pattern.isEmpty() ? QTemporaryDir() : QTemporaryDir(pattern);
}

static QTemporaryDir makeUserFoldersDir()
{
    const QString pattern = insideOf(kUserFoldersVar, QStringLiteral("child-XXXXXX"));
    return pattern.isEmpty() ? QTemporaryDir(QDir::tempPath() + QStringLiteral("/orvel-test-user-XXXXXX"))
                             : QTemporaryDir(pattern);
}

UserFolders::UserFolders() : m_dir(makeUserFoldersDir())
{
    if (!m_dir.isValid())
        qFatal("no temporary folder for the test program's user folders: %s", qPrintable(m_dir.errorString()));
    const auto set = [this](const char *variable, const char *name) {
        const QString path = m_dir.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    set("XDG_CONFIG_HOME", "config");
    set("XDG_DATA_HOME", "data");
    set("XDG_CACHE_HOME", "cache");
    set(kRegistryDirVar, "registry");
    qputenv(kUserFoldersVar, QFile::encodeName(m_dir.path()));
    qputenv("ORVEL_NO_KEYCHAIN", "1");
    // A sandbox of the test program that started this one is not this
    // program's (its registry folder is replaced above).
    qunsetenv(kSandboxVar);
}

UserFolders::~UserFolders() = default;

QStringList UserFolders::Written()
{
    QMap<QString, QPair<qint64, qint64>> now;
    const QDir root(m_dir.path());
    for (const char *folder : {"registry", "data"}) {
        QDirIterator it(root.filePath(QLatin1String(folder)),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            now.insert(root.relativeFilePath(info.filePath()),
                       {info.isDir() ? 0 : info.size(), info.lastModified().toMSecsSinceEpoch()});
        }
    }
    QStringList written;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_seen.value(it.key(), {-1, -1}) != it.value())
            written << it.key();
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it)
        if (!now.contains(it.key()))
            written << it.key() + QStringLiteral(" (removed)");
    m_seen = now;
    return written;
}

RegistrySandbox::RegistrySandbox() : m_dir(makeSandboxDir())
{
    m_hadPreviousSandbox = qEnvironmentVariableIsSet(kSandboxVar);
    m_previousSandbox = qgetenv(kSandboxVar);
    qputenv(kSandboxVar, m_dir.path().toLocal8Bit());
    m_hadPrevious = qEnvironmentVariableIsSet(kRegistryDirVar);
    m_previous = qgetenv(kRegistryDirVar);
    qputenv(kRegistryDirVar, m_dir.path().toLocal8Bit());
    m_hadPreviousData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_previousData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
}

RegistrySandbox::~RegistrySandbox()
{
    if (m_hadPrevious)
        qputenv(kRegistryDirVar, m_previous);
    else
        qunsetenv(kRegistryDirVar);
    if (m_hadPreviousData)
        qputenv("XDG_DATA_HOME", m_previousData);
    else
        qunsetenv("XDG_DATA_HOME");
    if (m_hadPreviousSandbox)
        qputenv(kSandboxVar, m_previousSandbox);
    else
        qunsetenv(kSandboxVar);
}

struct HangGuard::Watch
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};

HangGuard::HangGuard(QString what, int seconds) : m_watch(new Watch)
{
    m_watch->thread = std::thread([watch = m_watch, what = what.toStdString(), seconds] {
        std::unique_lock<std::mutex> lock(watch->mutex);
        if (watch->ended.wait_for(lock, std::chrono::seconds(seconds), [watch] { return watch->done; }))
            return;
        std::fprintf(stderr, "%s: still running after %d s\n", what.c_str(), seconds);
        std::fflush(stderr);
        std::_Exit(1);
    });
}

HangGuard::~HangGuard()
{
    {
        const std::lock_guard<std::mutex> lock(m_watch->mutex);
        m_watch->done = true;
    }
    m_watch->ended.notify_one();
    m_watch->thread.join();
    delete m_watch;
}

} // namespace TestEnv
