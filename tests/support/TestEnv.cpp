#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QTcpServer>

namespace TestEnv {

QString sourceDir() { return QStringLiteral(ORVEL_SOURCE_DIR); }
QString binaryDir() { return QStringLiteral(ORVEL_BINARY_DIR); }

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The registry layer reads this variable (see platform/RegistryHive.h).
static const char *kRegistryDirVar = "ORVEL_REGISTRY_DIR";
// The folder of the sandbox in force, kept beside the registry variable so
// that a sandbox can tell the registry folder of another sandbox from one
// set from outside.
static const char *kSandboxVar = "ORVEL_TEST_SANDBOX";

// A death test's child is this program started again with the environment
// of the moment, and it ends without running destructors: a sandbox it makes
// is put inside the sandbox in force, so that the parent's removes it along
// with its own.
static QString sandboxTemplate()
{
    const QByteArray outer = qgetenv(kSandboxVar);
    if (!outer.isEmpty() && outer == qgetenv(kRegistryDirVar)) {
        const QString outerPath = QString::fromLocal8Bit(outer);
        if (QFileInfo(outerPath).isDir())
            return outerPath + QStringLiteral("/nested-XXXXXX");
    }
    return QString();
}

static QTemporaryDir makeSandboxDir()
{
    const QString pattern = sandboxTemplate();
    return pattern.isEmpty() ? QTemporaryDir() : QTemporaryDir(pattern);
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

} // namespace TestEnv
