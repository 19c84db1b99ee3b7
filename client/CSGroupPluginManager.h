#pragma once
// Launcher of the companion programs installed beside the client: alarm
// rules (OrvelRules), reports (OrvelReport) and administration (OrvelAdmin).
// Each is found through its own registry key (AppName, InstallDir; a program
// counts as installed when AppName is not empty), hooked into the main
// window's menus when the window is built, and started with the logged-in
// user's credentials as arguments. Every program started is terminated when
// the launcher is destroyed, together with the main window.
//
// The companion programs take the credentials, the password included, from
// their command line; that is how they are started, so the password is
// visible in the process list while they run.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QProcess;
class QWidget;

class CSGroupPluginManager : public QObject
{
public:
    // Registry keys of the three programs.
    static const QString RulesKey;
    static const QString ReportKey;
    static const QString AdminKey;

    // How long the main window stays disabled while a program starts.
    static constexpr int StartTimeoutMs = 15000;
    // How long a program may take to end when asked, before it is killed.
    static constexpr int TerminateGraceMs = 2000;

    // What the launcher needs of the main window.
    struct MainWindow
    {
        QWidget *window = nullptr;          // disabled while a program starts
        QAction *AlarmsConfigPopupMenu = nullptr;
        QAction *EditObjAlarmsMenu = nullptr;
        QAction *GroupAlarmsMenu = nullptr;
        QAction *EditCompanyAlarmsMenu = nullptr;
        QMenu *ToolsMenu = nullptr;
        QMenu *ReportsMenu = nullptr;
        std::function<int()> rowObjectId;   // object of the current table row, negative: none
        std::function<int()> chooseGroup;   // the group chooser; -1: cancelled
    };

    CSGroupPluginManager() = default;
    ~CSGroupPluginManager() override;

    CSGroupPluginManager(const CSGroupPluginManager &) = delete;
    CSGroupPluginManager &operator=(const CSGroupPluginManager &) = delete;

    // Remembers the window and probes the three programs, in this order.
    void Init(const MainWindow &mainWindow);
    void SetCredentials(const QString &company, const QString &user, const QString &password);

    // Read AppName and InstallDir of a program and, when it is installed,
    // hook it into the menus (the built-in items they replace are no longer
    // reachable).
    void ProbeRulesProgram();
    void ProbeReportProgram();
    void ProbeAdminProgram();

    bool HasRulesProgram() const { return !m_rulesName.isEmpty(); }
    bool HasReportProgram() const { return !m_reportName.isEmpty(); }
    bool HasAdminProgram() const { return !m_adminName.isEmpty(); }

    // Menu handlers.
    void RunRulesForObject(QObject *Sender);
    void RunRulesForGroup(QObject *Sender);
    void RunRulesForCompany(QObject *Sender);
    void RunReportProgram(QObject *Sender);
    void RunAdminProgram(QObject *Sender);

    // Command-line texts of the handlers: the credentials inserted as they
    // are, nothing quoted.
    QString RulesArguments(int targetId, int scope) const;
    QString CredentialArguments() const;

    // The argument list a program receives for a command-line text: the text
    // split at blanks, as the programs' start-up code splits it.
    static QStringList SplitArguments(const QString &arguments);

    // Starts folder/name with the arguments in the program's folder, the main
    // window disabled until the process has started (at most
    // StartTimeoutMs). A program that cannot be started is ignored silently.
    void Launch(const QString &folder, const QString &name, const QString &arguments);

    // Every process started, in start order (ended ones included).
    const QList<QProcess *> &StartedProcesses() const { return m_processes; }

private:
    void Rebind(QAction *action, void (CSGroupPluginManager::*handler)(QObject *));
    QAction *AddToolsItem(const char *key, const char *polish, void (CSGroupPluginManager::*handler)(QObject *));

    MainWindow m_main;
    QString m_company;
    QString m_user;
    QString m_password;
    QString m_rulesName;
    QString m_rulesFolder;
    QString m_reportName;
    QString m_reportFolder;
    QString m_adminName;
    QString m_adminFolder;
    QList<QProcess *> m_processes;
};
