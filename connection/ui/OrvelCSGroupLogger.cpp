#include "connection/ui/OrvelCSGroupLogger.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "connection/AppTerminate.h"
#include "connection/ClientDataConnection.h"
#include "connection/CSConnection.h"
#include "connection/ProgressWait.h"
#include "connection/ServerSelector.h"
#include "connection/ui/OrvelLoginForm.h"
#include "common/PasswordStore.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>

namespace {

const QString kSelector = QStringLiteral("OrvelServerSelector");
const QString kLastSelector = QStringLiteral("OrvelLastServerSelector");
const QString kAddress = QStringLiteral("OrvelServerAddress");
const QString kPort = QStringLiteral("OrvelServerPort");
const QString kCompany = QStringLiteral("OrvelCompany");
const QString kUser = QStringLiteral("OrvelUser");
const QString kPassword = QStringLiteral("OrvelPassword");

} // namespace

bool OrvelCSGroupLogger::Login(const QString &registryKey)
{
    const QString selector = WinRegistry::ReadString(registryKey, kSelector, QString());
    const QString lastSelector = WinRegistry::ReadString(registryKey, kLastSelector, QString());
    m_serverAddress = WinRegistry::ReadString(registryKey, kAddress, QStringLiteral("127.0.0.1"));
    m_serverPort = WinRegistry::ReadInteger(registryKey, kPort, 9100);
    m_company = WinRegistry::ReadString(registryKey, kCompany, QStringLiteral("dalvostrem"));
    m_user = WinRegistry::ReadString(registryKey, kUser, QStringLiteral("demo"));
    const PasswordStore passwords(registryKey, kPassword);
    m_password = passwords.Read();

    // The selector is asked unless the same company and user logged in
    // last time, whose server is the one stored. The last login is kept as
    // company, "/" and user: with a slash in either, that text stands for
    // more than one pair ("Trans/Pol" and "jan", "Trans" and "Pol/jan"), so
    // the selector is asked.
    const auto asksSelector = [&](const QString &company, const QString &user) {
        return !selector.isEmpty()
               && (lastSelector != company + QLatin1Char('/') + user || company.contains(QLatin1Char('/'))
                   || user.contains(QLatin1Char('/')));
    };

    bool savePassword = false;
    {
        TOrvelLoginForm form;
        form.ECompany->setText(m_company);
        form.EUser->setText(m_user);
        form.EPasswd->setText(m_password);
        form.CSavePasswd->setChecked(!m_password.isEmpty());
        // A company the selector cannot be asked for is refused where it is
        // typed: the user can put it right in the dialog still open.
        form.AcceptCheck = [&form, &asksSelector] {
            const QString company = form.ECompany->text();
            if (!asksSelector(company, form.EUser->text()))
                return true;
            const QStringList unsent = ServerSelector::UnsentCharacters(company);
            if (unsent.isEmpty())
                return true;
            Prompt::Request request;
            request.icon = Prompt::Icon::Error;
            request.caption = Translate(QStringLiteral("OrvelClient*OrvelCSGroupLogger*Error"), QStringLiteral("Błąd"));
            request.text = Translate(QStringLiteral("OrvelClient*OrvelCSGroupLogger*CompanyNotCp1250"),
                                     QStringLiteral("Nazwa firmy zawiera znaki spoza strony kodowej Windows-1250, "
                                                    "których serwer użytkowników nie przyjmuje: %1. Proszę wpisać "
                                                    "nazwę firmy bez tych znaków."))
                               .arg(TextUtil::NamedCharacters(unsent));
            request.owner = &form;
            Prompt::show(request);
            form.ECompany->setFocus(Qt::OtherFocusReason);
            return false;
        };
        if (form.exec() != QDialog::Accepted) {
            WinRegistry::WriteString(registryKey, kLastSelector, QString());
            AppTerminate::request();
            return false;
        }
        m_company = form.ECompany->text();
        m_user = form.EUser->text();
        m_password = form.EPasswd->text();
        savePassword = form.CSavePasswd->isChecked();
    }

    if (asksSelector(m_company, m_user)) {
        if (!QueryServerSelector(selector, m_company)) {
            Prompt::message(Prompt::Icon::Warning,
                            Translate(QStringLiteral("OrvelClient*OrvelCSGroupLogger*Error"), QStringLiteral("Błąd")),
                            Translate(QStringLiteral("OrvelClient*OrvelCSGroupLogger*NoServerSelectorService"),
                                      QStringLiteral("Brak połączenia z serwerem użytkowników - proszę sprawdzić "
                                                     "połączenie i wersję programu !")));
            return false;
        }
        WinRegistry::WriteString(registryKey, kAddress, m_serverAddress);
        WinRegistry::WriteInteger(registryKey, kPort, m_serverPort);
    } else if (!ClientDataConnection::IsTcpPort(m_serverPort)) {
        // The stored port, written by hand or by another program: a number
        // no TCP port has reaches no server (as 16 bits it would be another
        // port). Told as the settings program tells it; nothing written.
        Prompt::message(Prompt::Icon::Error,
                        Translate(QStringLiteral("OrvelClient*OrvelCSGroupLogger*Error"), QStringLiteral("Błąd")),
                        Translate(QStringLiteral("OrvelClient*OrvelCSGroupLogger*BadPort"),
                                  QStringLiteral("Port serwera musi być liczbą od 1 do 65535.")));
        return false;
    }

    WinRegistry::WriteString(registryKey, kLastSelector, QString());
    WinRegistry::WriteString(registryKey, kCompany, m_company);
    WinRegistry::WriteString(registryKey, kUser, m_user);
    passwords.Write(savePassword ? m_password : QString());
    return true;
}

bool OrvelCSGroupLogger::QueryServerSelector(const QString &selectorAddress, const QString &company)
{
    QString host;
    int port = 0;
    // The wait shows in the progress window, whose Stop ends it (as a
    // failed query).
    bool ok = false;
    ProgressWait::Run(CSConnection::GetProgressSink(),
                      Translate(QStringLiteral("OrvelClient*ClientDataConnection*WaitingFor"),
                                QStringLiteral("Oczekiwanie na połączenie")),
                      [&](HttpGet::Cancel *cancel) {
                          ok = ServerSelector::Query(selectorAddress, company, host, port, cancel);
                      });
    if (!ok)
        return false;
    m_serverAddress = host;
    m_serverPort = port;
    return true;
}

QString OrvelCSGroupLogger::UrlEncode(const QString &text)
{
    return ServerSelector::UrlEncode(text);
}

void OrvelCSGroupLogger::SaveLastServerSelector(const QString &registryKey) const
{
    WinRegistry::WriteString(registryKey, kLastSelector, m_company + QLatin1Char('/') + m_user);
}
