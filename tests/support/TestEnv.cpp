#include "tests/support/TestEnv.h"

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

RegistrySandbox::RegistrySandbox()
{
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
}

} // namespace TestEnv
