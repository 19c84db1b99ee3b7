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
}

RegistrySandbox::~RegistrySandbox()
{
    if (m_hadPrevious)
        qputenv(kRegistryDirVar, m_previous);
    else
        qunsetenv(kRegistryDirVar);
}

} // namespace TestEnv
