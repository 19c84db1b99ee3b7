/*
 * Init stores the window description first, because the probes and handlers use it. Each probe
 * then reads a program's registry values. A found program either takes over existing actions
 * (Rebind) or adds a Tools item, both through lambdas that call a member handler. A handler builds
 * a command-line text from the credentials last given to SetCredentials and passes it to Launch.
 * Launch splits the text, starts a parentless QProcess and keeps it in m_processes until the
 * destructor ends it.
 */
#include "client/CSGroupPluginManager.h"

#include "common/Translator.h"
#include "common/WinRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <algorithm>

const QString CSGroupPluginManager::RulesKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelRules");
const QString CSGroupPluginManager::ReportKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelReport");
const QString CSGroupPluginManager::AdminKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelAdmin");

namespace {

// Both values default to empty, and an empty name is what every probe treats as not installed.
void readProgram(const QString &key, QString &name, QString &folder)
{
    name = WinRegistry::ReadString(key, QStringLiteral("AppName"), QString());
    folder = WinRegistry::ReadString(key, QStringLiteral("InstallDir"), QString());
}

} // namespace

CSGroupPluginManager::~CSGroupPluginManager()
{
    // Ask every program to end, all at once, then give them a common grace
    // period before the ones still running are killed.
    for (QProcess *p : std::as_const(m_processes))
        if (p->state() != QProcess::NotRunning)
            p->terminate();
    // One deadline is shared by all processes, so the whole graceful wait is bounded: if the first
    // takes 1500 ms, the next gets about 500 ms.
    const QDeadlineTimer deadline(TerminateGraceMs);
    for (QProcess *p : std::as_const(m_processes)) {
        if (p->state() == QProcess::NotRunning)
            continue;
        // The clamp keeps a negative remainder from reaching waitForFinished, which would read -1
        // as no timeout. Once the deadline has passed, the remaining processes get no further wait
        // and are killed.
        if (!p->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
    // The processes were created without a parent in Launch, so the launcher deletes them itself.
    qDeleteAll(m_processes);
    m_processes.clear();
}

void CSGroupPluginManager::Init(const MainWindow &mainWindow)
{
    m_main = mainWindow;
    ProbeRulesProgram();
    ProbeReportProgram();
    ProbeAdminProgram();
}

void CSGroupPluginManager::SetCredentials(const QString &company, const QString &user, const QString &password)
{
    m_company = company;
    m_user = user;
    m_password = password;
}

void CSGroupPluginManager::Rebind(QAction *action, void (CSGroupPluginManager::*handler)(QObject *))
{
    // A null action is skipped, so a window lacking that item simply gets no handler.
    if (!action)
        return;
    // Only the main window's own handler goes; the menu's bookkeeping stays.
    if (m_main.window)
        QObject::disconnect(action, &QAction::triggered, m_main.window, nullptr);
    // The captured action becomes the handler's sender argument. The connection's context is this
    // launcher, so it goes away with the launcher.
    connect(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
}

QAction *CSGroupPluginManager::AddToolsItem(const char *key, const char *polish,
                                            void (CSGroupPluginManager::*handler)(QObject *))
{
    // Without a Tools menu, no item is added and the caller gets null.
    if (!m_main.ToolsMenu)
        return nullptr;
    m_main.ToolsMenu->menuAction()->setVisible(true);
    QAction *item = m_main.ToolsMenu->addAction(Translate(QLatin1String(key), QString::fromUtf8(polish)));
    connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
    return item;
}

void CSGroupPluginManager::ProbeRulesProgram()
{
    readProgram(RulesKey, m_rulesName, m_rulesFolder);
    if (m_rulesName.isEmpty())
        return;
    Rebind(m_main.AlarmsConfigPopupMenu, &CSGroupPluginManager::RunRulesForObject);
    Rebind(m_main.EditObjAlarmsMenu, &CSGroupPluginManager::RunRulesForObject);
    if (m_main.GroupAlarmsMenu)
        m_main.GroupAlarmsMenu->setVisible(true);
    Rebind(m_main.GroupAlarmsMenu, &CSGroupPluginManager::RunRulesForGroup);
    Rebind(m_main.EditCompanyAlarmsMenu, &CSGroupPluginManager::RunRulesForCompany);
}

void CSGroupPluginManager::ProbeReportProgram()
{
    readProgram(ReportKey, m_reportName, m_reportFolder);
    if (m_reportName.isEmpty())
        return;
    if (m_main.ReportsMenu)
        m_main.ReportsMenu->menuAction()->setVisible(false);
    // Besides hiding the built-in Reports menu, this makes the Tools menu visible through
    // AddToolsItem.
    AddToolsItem("CSGROUP*Reports", "System raportowy", &CSGroupPluginManager::RunReportProgram);
}

void CSGroupPluginManager::ProbeAdminProgram()
{
    readProgram(AdminKey, m_adminName, m_adminFolder);
    if (m_adminName.isEmpty())
        return;
    AddToolsItem("CSGROUP*Admin", "System administracyjny", &CSGroupPluginManager::RunAdminProgram);
}

// Example: company A, user u, password p, target 7, scope 0 gives " /CompanyName:A /UserName:u
// /Password:p /TargetId:7 /Scope:0 ". Scope 2 drops the TargetId part.
QString CSGroupPluginManager::RulesArguments(int targetId, int scope) const
{
    // The object variant starts with a blank, the others do not; all end
    // with a blank after the scope digit.
    QString args = scope == 0 ? QStringLiteral(" /CompanyName:") : QStringLiteral("/CompanyName:");
    args += m_company + QStringLiteral(" /UserName:") + m_user + QStringLiteral(" /Password:") + m_password;
    if (scope != 2)
        args += QStringLiteral(" /TargetId:") + QString::number(targetId);
    return args + QStringLiteral(" /Scope:") + QString::number(scope) + QLatin1Char(' ');
}

QString CSGroupPluginManager::CredentialArguments() const
{
    return m_company + QLatin1Char(' ') + m_user + QLatin1Char(' ') + m_password;
}

QStringList CSGroupPluginManager::SplitArguments(const QString &arguments)
{
    // Empty parts are skipped, so leading, trailing or doubled blanks add no empty arguments. A
    // blank inside a credential, however, splits it into two arguments.
    return arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void CSGroupPluginManager::RunRulesForObject(QObject *)
{
    // A missing row callback counts as no row.
    const int id = m_main.rowObjectId ? m_main.rowObjectId() : -1;
    if (id < 0)
        return;
    Launch(m_rulesFolder, m_rulesName, RulesArguments(id, 0));
}

void CSGroupPluginManager::RunRulesForGroup(QObject *)
{
    const int group = m_main.chooseGroup ? m_main.chooseGroup() : -1;
    // Only -1 stops the launch; any other value is passed on as the target.
    if (group == -1)
        return;
    Launch(m_rulesFolder, m_rulesName, RulesArguments(group, 1));
}

void CSGroupPluginManager::RunRulesForCompany(QObject *)
{
    // Asked from a table row, though the company's rules need no object.
    if (!m_main.rowObjectId || m_main.rowObjectId() < 0)
        return;
    Launch(m_rulesFolder, m_rulesName, RulesArguments(-1, 2));
}

void CSGroupPluginManager::RunReportProgram(QObject *)
{
    Launch(m_reportFolder, m_reportName, CredentialArguments());
}

void CSGroupPluginManager::RunAdminProgram(QObject *)
{
    Launch(m_adminFolder, m_adminName, CredentialArguments());
}

void CSGroupPluginManager::Launch(const QString &folder, const QString &name, const QString &arguments)
{
    // QPointer skips the re-enable if the window is destroyed while events are processed below.
    QPointer<QWidget> window = m_main.window;
    if (window)
        window->setEnabled(false);

    auto *process = new QProcess;
    // With an empty folder the bare name is started; otherwise the name is joined to the folder.
    process->setProgram(folder.isEmpty() ? name : QDir(folder).filePath(name));
    process->setArguments(SplitArguments(arguments));
    process->setWorkingDirectory(folder);
    // The programs have their own windows; nothing is read from or written
    // to them here.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // This blocks for at most StartTimeoutMs. Only started processes are kept for termination, and
    // a failed one is deleted without any message.
    if (process->waitForStarted(StartTimeoutMs))
        m_processes.append(process);
    else
        delete process;

    // Pending input, queued during the blocking wait, is handled while the window is still
    // disabled, so those clicks are ignored rather than acted on.
    QCoreApplication::processEvents();
    if (window)
        window->setEnabled(true);
}
