#pragma once
// The login step before the connection exists: the login dialog, the
// optional server-selector query and the write-back of the login settings.
// The main window owns one logger and, when Login succeeds, creates the
// connection from its five values.
//
// Settings, all under the client key the caller passes:
//   OrvelServerSelector      selector service address; empty: no query
//   OrvelLastServerSelector  "company/user" of the last login the server
//                            accepted; emptied at every login attempt
//   OrvelServerAddress       "127.0.0.1"   monitoring server
//   OrvelServerPort          9100
//   OrvelCompany             "dalvostrem"
//   OrvelUser                "demo"
//   OrvelPassword            only when the user asks for it; kept through
//                            PasswordStore (the secret store), not as text
//                            in the settings

#include <QString>

class OrvelCSGroupLogger
{
public:
    // The whole flow; true when the connection may be created with the
    // logger's values. Cancel asks the program to terminate and gives false;
    // so does nothing else: a failed selector query shows its box and gives
    // false with the settings untouched, as does a stored port outside 1 to
    // 65535 when no query replaces it.
    bool Login(const QString &registryKey);

    // Asks the selector service for the company's server; on success the
    // logger's server address and port are set. The wait shows in the
    // progress window (the connection's progress sink), whose Stop ends it
    // as a failure.
    bool QueryServerSelector(const QString &selectorAddress, const QString &company);

    static QString UrlEncode(const QString &text);

    // Writes company + "/" + user to OrvelLastServerSelector; called after
    // every login the server accepted.
    void SaveLastServerSelector(const QString &registryKey) const;

    const QString &Company() const { return m_company; }
    const QString &User() const { return m_user; }
    const QString &Password() const { return m_password; }
    const QString &ServerAddress() const { return m_serverAddress; }
    int ServerPort() const { return m_serverPort; }

private:
    QString m_company;
    QString m_user;
    QString m_password;
    QString m_serverAddress;
    int m_serverPort = 0;
};
