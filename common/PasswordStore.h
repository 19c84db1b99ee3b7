#pragma once
// Where the remembered login password is kept: in the desktop's secret
// store (through QtKeychain), never as plain text in the settings. The
// settings value (OrvelPassword) is then left empty.
//
// Where no secret service answers (a bare session, a build machine) the
// password falls back to the settings value in the per-user hive, a file
// only its owner can read. A plain value found there (older installations,
// or the fallback) is read as before and moves into the secret store at the
// next write.
//
// The secret store is not used at all when ORVEL_NO_KEYCHAIN is set to
// anything but "0" (tests, so that no desktop prompt can block them).
// Nothing here logs or shows the password.

#include <QString>

class PasswordStore
{
public:
    // The password belongs to valueName under registryKey (a relative client
    // key such as "SOFTWARE\Dalvostrem\OrvelClient").
    explicit PasswordStore(const QString &registryKey, const QString &valueName = QStringLiteral("OrvelPassword"));

    // The remembered password; empty when none is kept.
    QString Read() const;
    // Remembers the password; an empty one forgets it. True when it is kept
    // (or forgotten) somewhere.
    bool Write(const QString &password) const;

    static bool SecretStoreEnabled();

private:
    QString secretKey() const;

    QString m_registryKey;
    QString m_valueName;
};
