#include "common/PasswordStore.h"

#include "common/WinRegistry.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPasswordStore, "Common.PasswordStore")

namespace {

const QString kService = QStringLiteral("OrvelClient");

// A secret service that shows an unlock prompt needs the user's time; one
// that never answers must not hang the login for ever.
constexpr int JobTimeoutMs = 120000;

// Runs the job to its end; false when it failed or did not finish in time.
// The job is disposed of: a finished one at the next return to the event
// loop (its results can still be read right after), an unfinished one by
// itself when it ends.
bool runJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(JobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        qCWarning(lcPasswordStore) << "secret store did not answer";
        job->setAutoDelete(true);
        return false;
    }
    job->deleteLater();
    const QKeychain::Error error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        qCDebug(lcPasswordStore) << "secret store not usable:" << job->errorString();
    return error == QKeychain::NoError;
}

} // namespace

PasswordStore::PasswordStore(const QString &registryKey, const QString &valueName)
    : m_registryKey(registryKey)
    , m_valueName(valueName)
{
}

bool PasswordStore::SecretStoreEnabled()
{
    const QByteArray off = qgetenv("ORVEL_NO_KEYCHAIN");
    return off.isEmpty() || off == "0";
}

QString PasswordStore::secretKey() const
{
    return m_registryKey + QLatin1Char('\\') + m_valueName;
}

QString PasswordStore::Read() const
{
    const QString stored = WinRegistry::ReadString(m_registryKey, m_valueName, QString());
    if (!stored.isEmpty() || !SecretStoreEnabled())
        return stored;
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(secretKey());
    return runJob(job) ? job->textData() : QString();
}

bool PasswordStore::Write(const QString &password) const
{
    if (SecretStoreEnabled()) {
        if (password.isEmpty()) {
            auto *job = new QKeychain::DeletePasswordJob(kService);
            job->setKey(secretKey());
            runJob(job);
        } else {
            auto *job = new QKeychain::WritePasswordJob(kService);
            job->setKey(secretKey());
            job->setTextData(password);
            if (runJob(job)) {
                // Kept in the secret store: no copy in the settings.
                WinRegistry::WriteString(m_registryKey, m_valueName, QString());
                return true;
            }
        }
    }
    // Forgotten, or no secret store: the per-user hive, readable by its
    // owner only.
    return WinRegistry::WriteString(m_registryKey, m_valueName, password);
}
