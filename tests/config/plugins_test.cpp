// The plug-in list dialog: installed plug-ins from the machine hive, the
// per-user switch under the client key.
#include "common/WinRegistry.h"
#include "config/ConfigKeys.h"
#include "config/MapPluginDetectDlg.h"
#include "config/OrvelConfigDlg.h"
#include "platform/RegistryHive.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Installed plug-ins sit under this machine-hive root as kind\1\name; for example, kind "Map" and
// name "Demo" give kInstalled + "Map\1\Demo".
const QString kInstalled = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\");
// The machine-wide client key; a switch stored here is shown as ticked when the user has no switch
// of their own.
const QString kMachineClient = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\OrvelClient");

// Only the non-empty fields are written. An empty title or version leaves that value absent, so
// the dialog's "?" display can be tested.
void install(const QString &kind, const QString &name, const QString &title, const QString &version)
{
    const QString key = kInstalled + kind + QStringLiteral("\\1\\") + name;
    if (!title.isEmpty())
        WinRegistry::WriteString(key, QStringLiteral("Name"), title);
    if (!version.isEmpty())
        WinRegistry::WriteString(key, QStringLiteral("Version"), version);
    // With neither title nor version, an ExeName value is still written so that the plug-in's key
    // exists and the plug-in is listed.
    if (title.isEmpty() && version.isEmpty())
        WinRegistry::WriteString(key, QStringLiteral("ExeName"), QStringLiteral("x"));
}

// Returns the list box texts in row order, such as "Map/Demo", for comparing the whole list at
// once.
QStringList entries(const TMapPluginDetectForm &d)
{
    QStringList out;
    for (int i = 0; i < d.MapPluginListBox->count(); ++i)
        out << d.MapPluginListBox->item(i)->text();
    return out;
}

// Reads only the per-user switch. Callers pass the fallback opposite to the value they expect, so
// a pass proves that a value was actually stored rather than defaulted.
bool userSwitch(const QString &kind, const QString &name, bool fallback)
{
    return WinRegistry::ReadBool(QStringLiteral("\\HKEY_CURRENT_USER\\SOFTWARE\\Dalvostrem\\OrvelClient\\Plugin\\") +
                                     kind + QStringLiteral("\\1\\") + name,
                                 QStringLiteral("Enabled"), fallback);
}

} // namespace

// In an empty sandbox the list stays empty. Save still reports success and creates no subkey under
// the client key.
TEST(PluginList, NothingInstalled)
{
    TestEnv::RegistrySandbox registry;
    TMapPluginDetectForm d;
    d.LoadPlugins(ConfigKeys::ClientKey);
    EXPECT_EQ(d.MapPluginListBox->count(), 0);
    EXPECT_TRUE(d.SaveButtonClick());
    EXPECT_TRUE(WinRegistry::GetKeyNames(ConfigKeys::ClientKey).isEmpty());
}

TEST(PluginList, EntriesSwitchesAndSaving)
{
    TestEnv::RegistrySandbox registry;
    install(QStringLiteral("Map"), QStringLiteral("Demo"), QStringLiteral("Mapa demo"), QStringLiteral("1.2"));
    // Empty title and version, so this entry is shown with "?" in both fields.
    install(QStringLiteral("App"), QStringLiteral("Demo"), QString(), QString());
    // Enabled only in the machine-wide client key.
    WinRegistry::WriteBool(kMachineClient + QStringLiteral("\\Plugin\\Map\\1\\Demo"), QStringLiteral("Enabled"), true);

    TMapPluginDetectForm d;
    d.LoadPlugins(ConfigKeys::ClientKey);
    // Same plug-in name under two kinds gives two entries. The first row is selected and its
    // fields are filled on load.
    EXPECT_EQ(entries(d), (QStringList{QStringLiteral("Map/Demo"), QStringLiteral("App/Demo")}));
    EXPECT_EQ(d.MapPluginListBox->currentRow(), 0);
    EXPECT_EQ(d.NameEdit->text(), QStringLiteral("Mapa demo"));
    EXPECT_EQ(d.VersionEdit->text(), QStringLiteral("1.2"));
    EXPECT_TRUE(d.EnabledCheckBox->isChecked());

    // Save copies the machine-wide switch into the user's key.
    EXPECT_TRUE(d.SaveButtonClick());
    EXPECT_TRUE(userSwitch(QStringLiteral("Map"), QStringLiteral("Demo"), false));

    d.MapPluginListBox->setCurrentRow(1);
    d.MapPluginListBoxClick();
    EXPECT_EQ(d.NameEdit->text(), QStringLiteral("?"));
    EXPECT_EQ(d.VersionEdit->text(), QStringLiteral("?"));
    EXPECT_FALSE(d.EnabledCheckBox->isChecked());
    // Ticking alone writes nothing; an unticked Save creates the key with 0.
    d.EnabledCheckBox->setChecked(true);
    // With fallback true, this passes whether or not anything was written. It only confirms that
    // ticking did not store a 0.
    EXPECT_TRUE(userSwitch(QStringLiteral("App"), QStringLiteral("Demo"), true));
    d.EnabledCheckBox->setChecked(false);
    d.SaveButtonClick();
    // Fallback true but the result is false, so Save stored an explicit 0 for the shown entry.
    EXPECT_FALSE(userSwitch(QStringLiteral("App"), QStringLiteral("Demo"), true));
    // Separate switches.
    EXPECT_TRUE(userSwitch(QStringLiteral("Map"), QStringLiteral("Demo"), false));
}

TEST(PluginList, FailedSaveIsReported)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    install(QStringLiteral("Map"), QStringLiteral("Demo"), QStringLiteral("D"), QStringLiteral("1"));
    // The probe write makes the user hive's file exist, which the chmod below needs.
    ASSERT_TRUE(WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("Probe"), QStringLiteral("1")));
    TMapPluginDetectForm d;
    d.LoadPlugins(ConfigKeys::ClientKey);
    const QString hive = registry.path() + QStringLiteral("/user.reg");
    // A read-only hive file makes Save's write fail with EACCES.
    ASSERT_EQ(::chmod(QFile::encodeName(hive).constData(), 0444), 0);
    EXPECT_FALSE(d.SaveButtonClick());
    ::chmod(QFile::encodeName(hive).constData(), 0644);
    // The file is made writable again before any ASSERT can return early, so the sandbox is not
    // left with a read-only hive.
    ASSERT_EQ(prompt.count(), 1);
    // The hive's file and the reason, on a line of their own.
    EXPECT_EQ(prompt.last().text.toStdString(),
              (QStringLiteral("Nie udało się zapisać ustawienia wtyczki.\n") + hive + QStringLiteral(": ")
               + qt_error_string(EACCES))
                  .toStdString());
}

TEST(PluginList, OpenedFromTheSettingsForm)
{
    TestEnv::RegistrySandbox registry;
    // MapPluginEnabled set to true makes the properties button start out enabled.
    WinRegistry::WriteBool(ConfigKeys::ClientKey, QStringLiteral("MapPluginEnabled"), true);
    TAlarmConfigForm form;
    int shown = 0;
    // Counts the requests instead of opening the plug-in dialog, so the click needs no modal loop.
    form.ShowPluginList = [&] { ++shown; };
    ASSERT_TRUE(form.PluginPropertiesButton->isEnabled());
    form.PluginPropertiesButton->click();
    EXPECT_EQ(shown, 1);
    // Unticking the map check box disables the properties button.
    form.MapPluginCheckBox->click();
    EXPECT_FALSE(form.PluginPropertiesButton->isEnabled());
}

TEST(PluginList, FieldsFollowTheKeyboardAndSaveWritesTheShownEntry)
{
    TestEnv::RegistrySandbox registry;
    install(QStringLiteral("Map"), QStringLiteral("First"), QStringLiteral("Pierwsza"), QStringLiteral("1.0"));
    install(QStringLiteral("Map"), QStringLiteral("Second"), QStringLiteral("Druga"), QStringLiteral("2.0"));
    install(QStringLiteral("App"), QStringLiteral("Third"), QStringLiteral("Trzecia"), QStringLiteral("3.0"));
    // Only "First" has a user switch, so it is the only entry expected ticked in the steps below.
    WinRegistry::WriteBool(ConfigKeys::ClientKey + QStringLiteral("\\Plugin\\Map\\1\\First"),
                           QStringLiteral("Enabled"), true);

    TMapPluginDetectForm d;
    d.LoadPlugins(ConfigKeys::ClientKey);
    ASSERT_EQ(d.MapPluginListBox->count(), 3);
    ASSERT_EQ(d.NameEdit->text(), QStringLiteral("Pierwsza"));
    ASSERT_TRUE(d.EnabledCheckBox->isChecked());

    // Each key press moves the current row and all three fields follow. For example, End from row
    // 1 goes to row 2, "Trzecia", unticked.
    const struct
    {
        Qt::Key key;
        int row;
        const char *name;
        const char *version;
        bool enabled;
    } steps[] = {
        {Qt::Key_Down, 1, "Druga", "2.0", false},
        {Qt::Key_Down, 2, "Trzecia", "3.0", false},
        {Qt::Key_Home, 0, "Pierwsza", "1.0", true},
        {Qt::Key_End, 2, "Trzecia", "3.0", false},
        {Qt::Key_Up, 1, "Druga", "2.0", false},
    };
    for (const auto &s : steps) {
        QTest::keyClick(d.MapPluginListBox, s.key);
        EXPECT_EQ(d.MapPluginListBox->currentRow(), s.row) << s.name;
        EXPECT_EQ(d.NameEdit->text(), QString::fromUtf8(s.name));
        EXPECT_EQ(d.VersionEdit->text(), QString::fromUtf8(s.version));
        EXPECT_EQ(d.EnabledCheckBox->isChecked(), s.enabled) << s.name;
    }

    // "Second" is shown unticked: Save writes 0 to it and leaves "First" on.
    QTest::mouseClick(d.SaveButton, Qt::LeftButton);
    // Fallback true but the result is false, so Save wrote 0 for "Second", the entry shown at the
    // click.
    EXPECT_FALSE(userSwitch(QStringLiteral("Map"), QStringLiteral("Second"), true));
    EXPECT_TRUE(userSwitch(QStringLiteral("Map"), QStringLiteral("First"), false));

    // Ticked after an arrow key, saved: the newly shown entry gets the switch.
    QTest::keyClick(d.MapPluginListBox, Qt::Key_Down);
    d.EnabledCheckBox->setChecked(true);
    QTest::mouseClick(d.SaveButton, Qt::LeftButton);
    // Save writes only the entry now shown, "Third"; "Second" keeps the 0 written before.
    EXPECT_TRUE(userSwitch(QStringLiteral("App"), QStringLiteral("Third"), false));
    EXPECT_FALSE(userSwitch(QStringLiteral("Map"), QStringLiteral("Second"), true));
}

// A switch another program stores while the entry is shown (a second
// settings program, or an installer in the machine hive): Save with the box
// left as shown keeps the user's switch that program stored, and still
// gives the user a switch of their own when only the machine's changed.
TEST(PluginList, ASwitchStoredMeanwhileStaysAtAnUntouchedSave)
{
    using RegistryHive::Root;
    // The plug-in's switch key, in either hive.
    const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient\\Plugin\\Map\\1\\Demo");
    // userBefore stores a user switch of 0 and machineBefore a machine switch of 1. otherRoot and
    // otherValue are what the other process writes after the entry is shown.
    const struct
    {
        const char *what;
        bool userBefore; // the user's switch before the entry is shown (none when false)
        bool machineBefore;
        Root otherRoot;
        quint32 otherValue;
        bool expected; // the user's switch after Save
    } cases[] = {
        {"the user's switch, 0 to 1", true, false, Root::CurrentUser, 1, true},
        {"the machine's switch, 1 to 0", false, true, Root::LocalMachine, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::RegistrySandbox registry;
        install(QStringLiteral("Map"), QStringLiteral("Demo"), QStringLiteral("D"), QStringLiteral("1"));
        // Case 1 shows the entry unticked from the user's 0; case 2 shows it ticked from the
        // machine's 1.
        if (c.userBefore)
            ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, key, QStringLiteral("Enabled"), RegistryHive::Value::fromDWord(0)));
        if (c.machineBefore)
            ASSERT_TRUE(RegistryHive::setValue(Root::LocalMachine, key, QStringLiteral("Enabled"), RegistryHive::Value::fromDWord(1)));
        TMapPluginDetectForm d;
        d.LoadPlugins(ConfigKeys::ClientKey);
        const bool shown = d.EnabledCheckBox->isChecked();
        // The other program, in a process of its own.
        const pid_t pid = ::fork();
        // The child writes and leaves with _exit, so it skips atexit handlers and static
        // destructors. Its exit code carries the write's result.
        if (pid == 0)
            ::_exit(RegistryHive::setValue(c.otherRoot, key, QStringLiteral("Enabled"), RegistryHive::Value::fromDWord(c.otherValue)) ? 0 : 1);
        int status = 0;
        // The parent waits for the child, so the write is finished before Save, and requires a
        // clean exit with code 0.
        ASSERT_TRUE(pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(d.SaveButtonClick());
        const std::optional<RegistryHive::Value> switchNow = RegistryHive::value(Root::CurrentUser, key, QStringLiteral("Enabled"));
        ASSERT_TRUE(switchNow.has_value()) << "no switch of the user's";
        // Case 1 keeps the other process's 1. Case 2 stores a user switch of 1, the value shown
        // before the machine's changed to 0.
        EXPECT_EQ(switchNow->dword != 0, c.expected);
        // The dialog stays open: it shows the switch as Save left it.
        EXPECT_EQ(d.EnabledCheckBox->isChecked(), c.expected) << "shown before Save: " << shown;
        // Saved again untouched, it writes nothing over it.
        const QByteArray hive = [] {
            QFile f(RegistryHive::filePath(Root::CurrentUser));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EXPECT_TRUE(d.SaveButtonClick());
        QFile after(RegistryHive::filePath(Root::CurrentUser));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        // Byte equality means the second Save wrote nothing, not even the same value again.
        EXPECT_EQ(after.readAll(), hive);
    }
}
