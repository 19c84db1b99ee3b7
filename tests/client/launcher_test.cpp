// The companion-program launcher with real child processes: a stand-in
// program (a shell script in a temporary folder, registered under the
// programs' registry keys in a sandbox) records its folder and arguments and
// then waits; the launcher's menus, command lines, the disabled main window
// and the termination of every started program are checked against it.
#include "client/CSGroupPluginManager.h"
#include "common/WinRegistry.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>

namespace {

// Writes "<pid>.args" in its working folder: the folder, then one argument
// per line; then waits to be ended. The stubborn variant ignores SIGTERM.
const char kStandIn[] = "#!/bin/sh\n"
                        "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$$.tmp\"\n"
                        "mv \"$$.tmp\" \"$$.args\"\n"
                        "exec sleep 60\n";
const char kStubborn[] = "#!/bin/sh\n"
                         "trap '' TERM\n"
                         "pwd > \"$$.tmp\"; mv \"$$.tmp\" \"$$.args\"\n"
                         "exec sleep 60\n";

// Signal 0 sends nothing and only tests whether the process exists. The pid > 0 guard is needed
// because kill with 0 or a negative pid targets process groups. A child that has exited but has
// not been reaped still answers 0.
bool isAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// The main window's menu items the launcher takes over, and the built-in
// handlers they start with.
struct FakeMainWindow
{
    // Stands in for the main window the launcher disables while it starts a program; Filter
    // records each change of its enabled state.
    QWidget window;
    QMenu fileMenu;
    QMenu rowMenu;
    QMenu toolsMenu{QStringLiteral("Narzędzia")};
    QMenu reportsMenu{QStringLiteral("Raporty")};
    QAction *AlarmsConfigPopupMenu = rowMenu.addAction(QStringLiteral("Alarmy"));
    QAction *EditObjAlarmsMenu = fileMenu.addAction(QStringLiteral("Alarmy obiektu"));
    QAction *GroupAlarmsMenu = fileMenu.addAction(QStringLiteral("Alarmy grupy"));
    QAction *EditCompanyAlarmsMenu = fileMenu.addAction(QStringLiteral("Alarmy firmy"));
    // Counts triggers that reached the built-in handlers: 0 where the launcher took the items
    // over, 1 where it left them alone.
    int builtInCalls = 0;
    // Read through hooks().rowObjectId; -1 stands for an empty current row, for which the rule
    // items start nothing.
    int rowObject = 125;
    // Returned by hooks().chooseGroup; -1 acts as a cancelled group choice, so nothing is started.
    int group = 3;
    QList<bool> enabledChanges; // the window's enabled state at each change

    FakeMainWindow()
    {
        // The group item and the Tools menu start hidden, so a test can see whether the launcher
        // shows them.
        GroupAlarmsMenu->setVisible(false);
        toolsMenu.menuAction()->setVisible(false);
        for (QAction *a : {AlarmsConfigPopupMenu, EditObjAlarmsMenu, GroupAlarmsMenu, EditCompanyAlarmsMenu})
            QObject::connect(a, &QAction::triggered, &window, [this] { ++builtInCalls; });
        window.installEventFilter(&filter);
        filter.owner = this;
    }

    // The lambdas capture this and read rowObject and group only when called, so a test can change
    // them after Init, as the company-item check does.
    CSGroupPluginManager::MainWindow hooks()
    {
        CSGroupPluginManager::MainWindow m;
        m.window = &window;
        m.AlarmsConfigPopupMenu = AlarmsConfigPopupMenu;
        m.EditObjAlarmsMenu = EditObjAlarmsMenu;
        m.GroupAlarmsMenu = GroupAlarmsMenu;
        m.EditCompanyAlarmsMenu = EditCompanyAlarmsMenu;
        m.ToolsMenu = &toolsMenu;
        m.ReportsMenu = &reportsMenu;
        m.rowObjectId = [this] { return rowObject; };
        m.chooseGroup = [this] { return group; };
        return m;
    }

    struct Filter : QObject
    {
        FakeMainWindow *owner = nullptr;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            // Records the state after each change, for example {false, true} around a start.
            // Returning false lets the event reach the window unchanged.
            if (e->type() == QEvent::EnabledChange)
                owner->enabledChanges << static_cast<QWidget *>(o)->isEnabled();
            return false;
        }
    } filter;
};

// Each test gets its own registry sandbox, a prompt counter, a temporary folder holding both
// scripts, and a fresh fake main window.
class Launcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_NO_FATAL_FAILURE(writeScript("companion.sh", kStandIn));
        ASSERT_NO_FATAL_FAILURE(writeScript("stubborn.sh", kStubborn));
    }

    // ASSERT in a void helper only returns from the helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The owner execute bit lets the launcher start the script.
    void writeScript(const char *name, const char *text)
    {
        QFile f(m_dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The tests expect each started program's working folder to be this InstallDir, which is the
    // first recorded line.
    void install(const QString &key, const QString &appName)
    {
        ASSERT_TRUE(WinRegistry::WriteString(key, QStringLiteral("AppName"), appName));
        ASSERT_TRUE(WinRegistry::WriteString(key, QStringLiteral("InstallDir"), m_dir.path()));
    }

    // Folder and arguments the stand-in recorded for a started process.
    QStringList recorded(const QProcess *p) const
    {
        // The file is named after the child's pid and is written asynchronously, so this waits up
        // to 5 s. On timeout the marker line makes comparisons fail with readable output.
        const QString path = m_dir.filePath(QString::number(p->processId()) + QStringLiteral(".args"));
        if (!TestEnv::waitFor([&] { return QFile::exists(path); }, 5000))
            return {QStringLiteral("<nothing recorded>")};
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // SkipEmptyParts drops the empty piece after the final newline; an empty argument would
        // vanish too.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TestEnv::RegistrySandbox m_registry;
    ScriptedPrompt m_prompt;
    QTemporaryDir m_dir;
    FakeMainWindow m_main;
};

struct RunCase
{
    const char *legend;
    // A pointer to one of the launcher's Run handlers, called with a null sender.
    void (CSGroupPluginManager::*handler)(QObject *);
    QString password;
    int rowObject;
    int group;
    QString commandLine; // empty: nothing is started
};

class LauncherRun : public Launcher, public ::testing::WithParamInterface<RunCase>
{
};

TEST_P(LauncherRun, StartsTheProgramWithTheCredentials)
{
    const RunCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::RulesKey, QStringLiteral("companion.sh")));
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::ReportKey, QStringLiteral("companion.sh")));
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::AdminKey, QStringLiteral("companion.sh")));
    m_main.rowObject = c.rowObject;
    m_main.group = c.group;

    CSGroupPluginManager launcher;
    launcher.Init(m_main.hooks());
    launcher.SetCredentials(QStringLiteral("demo"), QStringLiteral("dispatcher"), c.password);
    (launcher.*c.handler)(nullptr);

    // When nothing is started, the window must never have been disabled at all, not just end up
    // enabled.
    if (c.commandLine.isEmpty()) {
        EXPECT_TRUE(launcher.StartedProcesses().isEmpty());
        EXPECT_TRUE(m_main.enabledChanges.isEmpty());
        return;
    }
    ASSERT_EQ(launcher.StartedProcesses().size(), 1);
    // The programs' start-up code splits the command line at blanks.
    const QStringList args = CSGroupPluginManager::SplitArguments(c.commandLine);
    // Expected is the folder followed by the split arguments. "demo dispatcher ab cd" gives four
    // arguments, so a password containing a blank arrives as two.
    EXPECT_EQ(recorded(launcher.StartedProcesses().first()), QStringList(m_dir.path()) + args);
    // Disabled while the program started, enabled again afterwards.
    EXPECT_EQ(m_main.enabledChanges, QList<bool>({false, true}));
    EXPECT_TRUE(m_main.window.isEnabled());
    // Neither starting a program nor anything before it may show a prompt.
    EXPECT_EQ(m_prompt.count(), 0);
}

using M = CSGroupPluginManager;
// Test names come from the legends. Report and admin ignore row and group. Each rules handler
// gives up on -1: the object and company items on an empty row, the group item on a cancelled
// choice even though a row exists.
INSTANTIATE_TEST_SUITE_P(
    Handlers, LauncherRun,
    ::testing::Values(
        RunCase{"rules_for_object", &M::RunRulesForObject, "demo", 125, 3,
                " /CompanyName:demo /UserName:dispatcher /Password:demo /TargetId:125 /Scope:0 "},
        RunCase{"rules_for_object_without_row", &M::RunRulesForObject, "demo", -1, 3, ""},
        RunCase{"rules_for_group", &M::RunRulesForGroup, "demo", 125, 3,
                "/CompanyName:demo /UserName:dispatcher /Password:demo /TargetId:3 /Scope:1 "},
        RunCase{"rules_for_group_cancelled", &M::RunRulesForGroup, "demo", 125, -1, ""},
        RunCase{"rules_for_company", &M::RunRulesForCompany, "demo", 125, 3,
                "/CompanyName:demo /UserName:dispatcher /Password:demo /Scope:2 "},
        RunCase{"rules_for_company_without_row", &M::RunRulesForCompany, "demo", -1, 3, ""},
        RunCase{"report", &M::RunReportProgram, "demo", -1, -1, "demo dispatcher demo"},
        RunCase{"report_password_with_blank", &M::RunReportProgram, "ab cd", -1, -1, "demo dispatcher ab cd"},
        RunCase{"admin", &M::RunAdminProgram, "tajne", -1, -1, "demo dispatcher tajne"}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.legend); });

// No Init and no registry here: only the text builders and the splitter are exercised.
TEST_F(Launcher, CommandLineTexts)
{
    CSGroupPluginManager launcher;
    launcher.SetCredentials(QStringLiteral("Firma"), QStringLiteral("jan"), QStringLiteral("ab cd"));
    EXPECT_EQ(launcher.RulesArguments(125, 0),
              " /CompanyName:Firma /UserName:jan /Password:ab cd /TargetId:125 /Scope:0 ");
    EXPECT_EQ(launcher.CredentialArguments(), "Firma jan ab cd");
    EXPECT_EQ(CSGroupPluginManager::SplitArguments(launcher.CredentialArguments()),
              QStringList({"Firma", "jan", "ab", "cd"}));
}

TEST_F(Launcher, OnlyTheReportProgramInstalled)
{
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::ReportKey, QStringLiteral("companion.sh")));
    CSGroupPluginManager launcher;
    launcher.Init(m_main.hooks());
    EXPECT_TRUE(launcher.HasReportProgram());
    EXPECT_FALSE(launcher.HasRulesProgram());
    EXPECT_FALSE(launcher.HasAdminProgram());

    EXPECT_TRUE(m_main.toolsMenu.menuAction()->isVisible());
    // The report program lands in Tools, while the Reports menu stays hidden when only it is
    // installed.
    EXPECT_FALSE(m_main.reportsMenu.menuAction()->isVisible());
    ASSERT_EQ(m_main.toolsMenu.actions().size(), 1);
    QAction *item = m_main.toolsMenu.actions().first();
    EXPECT_EQ(item->text(), "System raportowy");

    // The rule items keep their built-in handlers.
    m_main.EditObjAlarmsMenu->trigger();
    EXPECT_EQ(m_main.builtInCalls, 1);
    EXPECT_FALSE(m_main.GroupAlarmsMenu->isVisible());
    EXPECT_TRUE(launcher.StartedProcesses().isEmpty());

    item->trigger();
    ASSERT_EQ(launcher.StartedProcesses().size(), 1);
    // Before the login there are no credentials to pass.
    EXPECT_EQ(recorded(launcher.StartedProcesses().first()), QStringList(m_dir.path()));
}

TEST_F(Launcher, RulesProgramTakesOverTheRuleItems)
{
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::RulesKey, QStringLiteral("companion.sh")));
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::AdminKey, QStringLiteral("companion.sh")));
    CSGroupPluginManager launcher;
    launcher.Init(m_main.hooks());
    launcher.SetCredentials(QStringLiteral("demo"), QStringLiteral("dispatcher"), QStringLiteral("demo"));

    // With the rules program installed, the hidden group item is shown and the Reports menu
    // becomes visible, while Tools holds the admin item.
    EXPECT_TRUE(m_main.GroupAlarmsMenu->isVisible());
    EXPECT_TRUE(m_main.toolsMenu.menuAction()->isVisible());
    EXPECT_TRUE(m_main.reportsMenu.menuAction()->isVisible());
    ASSERT_EQ(m_main.toolsMenu.actions().size(), 1);
    EXPECT_EQ(m_main.toolsMenu.actions().first()->text(), "System administracyjny");

    const struct
    {
        QAction *item;
        const char *scope;
    } items[] = {{m_main.AlarmsConfigPopupMenu, "/Scope:0"},
                 {m_main.EditObjAlarmsMenu, "/Scope:0"},
                 {m_main.GroupAlarmsMenu, "/Scope:1"},
                 {m_main.EditCompanyAlarmsMenu, "/Scope:2"}};
    for (const auto &i : items) {
        const qsizetype before = launcher.StartedProcesses().size();
        i.item->trigger();
        ASSERT_EQ(launcher.StartedProcesses().size(), before + 1) << i.item->text().toStdString();
        EXPECT_EQ(recorded(launcher.StartedProcesses().last()).last(), i.scope);
    }
    EXPECT_EQ(m_main.builtInCalls, 0);
    // With the current row empty the company item does nothing either.
    m_main.rowObject = -1;
    m_main.EditCompanyAlarmsMenu->trigger();
    // Still 4: the company item with an empty row neither starts a program nor falls back to the
    // built-in handler.
    EXPECT_EQ(launcher.StartedProcesses().size(), 4);
}

// The start fails, no process is kept and no prompt appears, yet the window still goes through
// disabled and back to enabled.
TEST_F(Launcher, AProgramThatCannotStartIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::ReportKey, QStringLiteral("missing.sh")));
    CSGroupPluginManager launcher;
    launcher.Init(m_main.hooks());
    launcher.RunReportProgram(nullptr);
    EXPECT_TRUE(launcher.StartedProcesses().isEmpty());
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_TRUE(m_main.window.isEnabled());
    EXPECT_EQ(m_main.enabledChanges, QList<bool>({false, true}));
}

TEST_F(Launcher, DestroyingTheLauncherEndsEveryStartedProgram)
{
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::ReportKey, QStringLiteral("companion.sh")));
    ASSERT_NO_FATAL_FAILURE(install(CSGroupPluginManager::AdminKey, QStringLiteral("stubborn.sh")));
    QList<qint64> pids;
    {
        CSGroupPluginManager launcher;
        launcher.Init(m_main.hooks());
        launcher.RunReportProgram(nullptr);
        launcher.RunReportProgram(nullptr);
        launcher.RunAdminProgram(nullptr); // ignores the request to end
        ASSERT_EQ(launcher.StartedProcesses().size(), 3);
        for (const QProcess *p : launcher.StartedProcesses()) {
            // Waiting for each record ensures every script has started running, and that the
            // stubborn one already ignores SIGTERM, before its pid is taken.
            recorded(p); // started for real
            pids << p->processId();
        }
        // The user closed the second program already.
        QProcess *closed = launcher.StartedProcesses()[1];
        ::kill(pid_t(closed->processId()), SIGTERM);
        ASSERT_TRUE(closed->waitForFinished(5000));
        // A program that has finished stays in the started list.
        EXPECT_EQ(launcher.StartedProcesses().size(), 3);
        for (qint64 pid : {pids[0], pids[2]})
            EXPECT_TRUE(isAlive(pid));
    }
    // After the launcher's destruction, all three are gone, including the one that ignores SIGTERM
    // and the one that had already ended.
    for (qint64 pid : pids)
        EXPECT_FALSE(isAlive(pid)) << pid;
}

} // namespace
