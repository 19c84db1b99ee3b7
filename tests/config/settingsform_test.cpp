// The settings form of OrvelConfig against a sandboxed registry: what it
// shows for stored values, what Save writes, and that the client reads it.
#include "client/CSGroupSettings.h"
#include "common/ReportStylesheets.h"
#include "common/WinRegistry.h"
#include "platform/RegistryHive.h"
#include "common/ui/CSpinEdit.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "config/SeparatorText.h"
#include "offline/RecordExport.h"
#include "reports/ReportCsv.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

namespace {

const QString &kKey = ConfigKeys::ClientKey;

QString str(const char *name, const QString &fallback = QStringLiteral("<missing>"))
{
    return WinRegistry::ReadString(kKey, QLatin1String(name), fallback);
}

// Turns the page widget into its tab index and asks the tab widget whether that tab is shown.
// indexOf gives -1 for a page that is not in the control.
bool tabVisible(const TAlarmConfigForm &f, QWidget *page)
{
    return f.ConfigurationPageControl->isTabVisible(f.ConfigurationPageControl->indexOf(page));
}

// Creates <installDir>/lang and one orvelclient_<code>.trs file for each code, with a one-line
// comment as content. The form builds its language list from these names. ASSERT_TRUE in a void
// helper only leaves the helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the
// test too.
void makeLanguageFiles(const QString &installDir, const QStringList &codes)
{
    QDir().mkpath(installDir + QStringLiteral("/lang"));
    for (const QString &code : codes) {
        QFile f(installDir + QStringLiteral("/lang/orvelclient_") + code + QStringLiteral(".trs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# test\n");
    }
}

// Every test gets a fresh registry sandbox, so values never carry over between tests. The scripted
// prompt records the messages the form raises instead of showing them, and tests check it with
// count() and last().
class SettingsForm : public ::testing::Test
{
protected:
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(SettingsForm, EmptyRegistryShowsDefaultsAndFirstSaveWritesThem)
{
    TAlarmConfigForm form;
    EXPECT_EQ(form.ServerAddressEdit->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form.PortEdit->text(), QStringLiteral("9100"));
    EXPECT_FALSE(form.ServerSelectorCheckBox->isChecked());
    EXPECT_TRUE(form.ServerAddressEdit->isEnabled());
    EXPECT_TRUE(form.AutoTimeCorreciontCheckBox->isChecked());
    EXPECT_FALSE(form.ManualTimeCorrectionCSpinEdit->isEnabled());
    EXPECT_EQ(form.ManualTimeCorrectionCSpinEdit->Value(), 0);
    // The client's own CSV format (TAB and ",") while nothing is stored; the
    // TAB shows as a visible mark.
    EXPECT_EQ(form.ReportSepEdit->text(), QStringLiteral("<TAB>"));
    EXPECT_EQ(form.DigitalPointEdit->text(), QStringLiteral(","));
    EXPECT_FALSE(form.MapPluginCheckBox->isChecked());
    EXPECT_FALSE(form.PluginPropertiesButton->isEnabled());
    EXPECT_TRUE(form.SoundEnabledCheckBox->isChecked());
    EXPECT_TRUE(form.RaiseAlarmSoundButton->isEnabled());
    EXPECT_TRUE(form.NoPyxoMapRadioButton->isChecked());
    EXPECT_EQ(form.PyxoMapFileEdit->text(), TAlarmConfigForm::SamplePyxoMapFile());
    EXPECT_EQ(form.LanguageComboBox->currentText(), QStringLiteral("--"));
    EXPECT_EQ(form.LanguageComboBox->count(), 1);
    EXPECT_FALSE(tabVisible(form, form.SshTabSheet));
    EXPECT_FALSE(tabVisible(form, form.PyxoMapTabSheet));
    EXPECT_TRUE(tabVisible(form, form.MapPluginTabSheet));
    EXPECT_EQ(form.ConfigurationPageControl->currentWidget(), form.ServerTabSheet);

    // The form is shown first so that isVisible() afterwards proves Save hid it.
    form.show();
    form.SaveButtonClick();
    EXPECT_FALSE(form.isVisible());
    // A Save that succeeds raises no message.
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_EQ(str("OrvelServerAddress"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("OrvelServerPort"), -1), 9100);
    EXPECT_EQ(str("OrvelServerSelector"), QString());
    EXPECT_EQ(str("ManualGpsTimeCorection"), QStringLiteral("0"));
    EXPECT_TRUE(WinRegistry::ReadBool(kKey, QStringLiteral("AutoGpsTimeCorection"), false));
    EXPECT_EQ(str("CsvSeparator"), QStringLiteral("\t"));
    EXPECT_EQ(str("CsvDigitalPoint"), QStringLiteral(","));
    EXPECT_FALSE(WinRegistry::ReadBool(kKey, QStringLiteral("PyxoMapEnabled"), true));
    EXPECT_EQ(str("PyxoMapFile"), TAlarmConfigForm::SamplePyxoMapFile());
    EXPECT_FALSE(WinRegistry::ReadBool(kKey, QStringLiteral("MapPluginEnabled"), true));
    EXPECT_TRUE(WinRegistry::ReadBool(kKey, QStringLiteral("AlarmSoundEnabled"), false));
    EXPECT_EQ(str("RaiseAlarmSound"), QString());
    EXPECT_EQ(str("LanguageName"), QString());
    EXPECT_EQ(str("LanguageFile"), QString());
    EXPECT_FALSE(WinRegistry::ReadBool(kKey, QStringLiteral("ServerGeocoder"), true));
    // The SSH page is never shown, so nothing of it is written by Save.
    EXPECT_EQ(str("OrvelSshClient"), QStringLiteral("<missing>"));
}

TEST_F(SettingsForm, StoredValuesAreShownAndCheckBoxesSetTheirNeighbours)
{
    // A non-empty selector ticks its box and disables the address and port. Auto correction off
    // enables the manual box. AllowPyxo 1 shows the map page and PyxoMapEnabled picks its
    // automatic mode.
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerSelector"), QStringLiteral("anything"));
    WinRegistry::WriteBool(kKey, QStringLiteral("AutoGpsTimeCorection"), false);
    WinRegistry::WriteString(kKey, QStringLiteral("ManualGpsTimeCorection"), QStringLiteral("-3"));
    WinRegistry::WriteBool(kKey, QStringLiteral("MapPluginEnabled"), true);
    WinRegistry::WriteBool(kKey, QStringLiteral("AlarmSoundEnabled"), false);
    WinRegistry::WriteInteger(kKey, QStringLiteral("AllowPyxo"), 1);
    WinRegistry::WriteBool(kKey, QStringLiteral("PyxoMapEnabled"), true);

    TAlarmConfigForm form;
    EXPECT_TRUE(form.ServerSelectorCheckBox->isChecked());
    EXPECT_FALSE(form.ServerAddressEdit->isEnabled());
    EXPECT_FALSE(form.PortEdit->isEnabled());
    EXPECT_TRUE(form.ManualTimeCorrectionCSpinEdit->isEnabled());
    EXPECT_EQ(form.ManualTimeCorrectionCSpinEdit->Value(), -3);
    EXPECT_TRUE(form.PluginPropertiesButton->isEnabled());
    EXPECT_FALSE(form.RaiseAlarmSoundEdit->isEnabled());
    EXPECT_FALSE(form.RemindAlarmSoundButton->isEnabled());
    EXPECT_TRUE(tabVisible(form, form.PyxoMapTabSheet));
    EXPECT_TRUE(form.AutoPyxoMapRadioButton->isChecked());

    // Two clicks leave the box ticked, as it was shown. The Save below must then keep the stored
    // selector address instead of replacing it.
    form.ServerSelectorCheckBox->click();
    EXPECT_TRUE(form.ServerAddressEdit->isEnabled());
    form.ServerSelectorCheckBox->click();
    form.SaveButtonClick();
    // The box ticked as it was shown: the stored selector address stays.
    EXPECT_EQ(str("OrvelServerSelector"), QStringLiteral("anything"));
    EXPECT_EQ(str("ManualGpsTimeCorection"), QStringLiteral("-3"));

    // Ticked by the user: the service's own address.
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerSelector"), QString());
    // With an empty selector the box opens unticked. Ticking it makes Save write the form's
    // built-in selector address.
    TAlarmConfigForm unticked;
    unticked.ServerSelectorCheckBox->click();
    unticked.SaveButtonClick();
    EXPECT_EQ(str("OrvelServerSelector"), QStringLiteral("http://selector.orvel.example/s2/serverselector/"));
}

// A value whose box the user leaves as it was shown goes back as it came,
// also one the form cannot show as it is: a selector address of its own, a
// correction past the box's range, a language whose file is gone, a value of
// another type. Save after another box was changed writes that box only
// among them; a box the user changes writes its value.
TEST_F(SettingsForm, AValueLeftAsShownGoesBackAsItCame)
{
    using RegistryHive::Value;
    // The install folder only holds an "en" file, so the stored "fr" has no entry and the list
    // shows "--".
    QTemporaryDir install;
    WinRegistry::WriteString(kKey, QStringLiteral("InstallDir"), install.path());
    ASSERT_NO_FATAL_FAILURE(makeLanguageFiles(install.path(), {QStringLiteral("en")}));
    // Each value is one the form cannot show as it is. They are a selector address of its own, a
    // correction of 30 that the box shows as 24, a language without a file, a DWORD where a bool
    // is read, a word instead of a boolean, and a boolean stored as the string "0".
    const std::pair<const char *, Value> stored[] = {
        {"OrvelServerSelector", Value::fromString(QStringLiteral("http://wybor.firma.pl/s2/serverselector/"))},
        {"ManualGpsTimeCorection", Value::fromString(QStringLiteral("30"))},
        {"AutoGpsTimeCorection", Value::fromString(QStringLiteral("0"))},
        {"LanguageName", Value::fromString(QStringLiteral("fr"))},
        {"LanguageFile", Value::fromString(QStringLiteral("/opt/orvel/lang/orvelclient_fr.trs"))},
        {"ServerGeocoder", Value::fromDWord(7)},
        {"MapPluginEnabled", Value::fromString(QStringLiteral("tak"))},
        {"CsvDigitalPoint", Value::fromString(QStringLiteral(","))},
    };
    const auto raw = [](const char *name) {
        return RegistryHive::value(RegistryHive::Root::CurrentUser, kKey, QLatin1String(name));
    };
    // Runs the same check twice, once saving untouched and once after changing only the
    // raise-sound box. Every stored value must come back identical both times.
    for (const bool soundChanged : {false, true}) {
        SCOPED_TRACE(soundChanged ? "another box changed" : "nothing changed");
        // A new sandbox for each pass, so the first pass's Save cannot feed the second. InstallDir
        // is written again because the sandbox starts empty.
        TestEnv::RegistrySandbox sandbox;
        WinRegistry::WriteString(kKey, QStringLiteral("InstallDir"), install.path());
        for (const auto &[name, value] : stored)
            ASSERT_TRUE(RegistryHive::setValue(RegistryHive::Root::CurrentUser, kKey, QLatin1String(name), value));
        TAlarmConfigForm form;
        // The stored 30 is shown as 24.
        EXPECT_EQ(form.ManualTimeCorrectionCSpinEdit->Value(), 24);
        EXPECT_EQ(form.LanguageComboBox->currentText(), QStringLiteral("--"));
        form.show();
        if (soundChanged) {
            // Replaces the file dialog, so the button click sets a fixed path without user input.
            form.ChooseSoundFile = [](const QString &) { return QStringLiteral("/snd/alarm.wav"); };
            form.RaiseAlarmSoundButton->click();
        }
        form.SaveButtonClick();
        ASSERT_FALSE(form.isVisible());
        for (const auto &[name, value] : stored) {
            SCOPED_TRACE(name);
            const std::optional<Value> back = raw(name);
            ASSERT_TRUE(back.has_value());
            // Compares type and content together. On failure it prints both the text and the DWORD
            // part of what was read back.
            EXPECT_TRUE(*back == value) << "now " << back->text.toStdString() << " / " << back->dword;
        }
        // When nothing was changed, RaiseAlarmSound is still written, as an empty string rather
        // than left missing.
        EXPECT_EQ(str("RaiseAlarmSound"), soundChanged ? QStringLiteral("/snd/alarm.wav") : QString());
    }

    // Changed by the user: written as the boxes hold them.
    TestEnv::RegistrySandbox sandbox;
    // The stored values again, this time with four boxes changed by the user.
    WinRegistry::WriteString(kKey, QStringLiteral("InstallDir"), install.path());
    for (const auto &[name, value] : stored)
        ASSERT_TRUE(RegistryHive::setValue(RegistryHive::Root::CurrentUser, kKey, QLatin1String(name), value));
    TAlarmConfigForm form;
    form.ServerSelectorCheckBox->click();
    form.ManualTimeCorrectionCSpinEdit->SetValue(-2);
    form.LanguageComboBox->setCurrentText(QStringLiteral("EN"));
    form.ServerGeodecoderCheckBox->click();
    form.SaveButtonClick();
    EXPECT_EQ(str("OrvelServerSelector"), QString());
    EXPECT_EQ(str("ManualGpsTimeCorection"), QStringLiteral("-2"));
    EXPECT_EQ(str("LanguageName"), QStringLiteral("EN"));
    // The file path is built from the install folder and the chosen code, and matches the
    // lower-case name on disk.
    EXPECT_EQ(QFileInfo(str("LanguageFile")).fileName(), QStringLiteral("orvelclient_en.trs"));
    EXPECT_FALSE(WinRegistry::ReadBool(kKey, QStringLiteral("ServerGeocoder"), true));
    EXPECT_TRUE(*raw("AutoGpsTimeCorection") == Value::fromString(QStringLiteral("0")));
}

TEST_F(SettingsForm, PortTexts)
{
    // Each text goes through PortNumber and must give the saved number.
    const struct
    {
        const char *text;
        int saved;
    } cases[] = {
        {"9100", 9100}, {"  9200", 9200}, {"+9300", 9300}, {"-5", -5}, {"91ab", 91}, {"abc", 0}, {"", 0}, {" - 7", 0},
        {"99999999999", 0},
    };
    // The table shows the parse rules. Leading spaces and '+' are accepted, and a negative number
    // is kept. Parsing stops at the first non-digit ("91ab" gives 91). No digits, a space between
    // sign and digits, or a number too large for the result all give 0.
    for (const auto &c : cases)
        EXPECT_EQ(TAlarmConfigForm::PortNumber(QString::fromLatin1(c.text)), c.saved) << c.text;

    TAlarmConfigForm form;
    // Save uses the same parse: "9400x" is stored as 9400.
    form.PortEdit->setText(QStringLiteral("9400x"));
    form.SaveButtonClick();
    EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("OrvelServerPort"), -1), 9400);
}

TEST_F(SettingsForm, LanguageListSelectionAndSave)
{
    QTemporaryDir install;
    WinRegistry::WriteString(kKey, QStringLiteral("InstallDir"), install.path());
    ASSERT_NO_FATAL_FAILURE(makeLanguageFiles(install.path(), {QStringLiteral("en"), QStringLiteral("de")}));
    // A folder named like a language file. LanguageCodes must skip it, so the list stays DE and
    // EN.
    QDir().mkpath(install.path() + QStringLiteral("/lang/orvelclient_xx.trs")); // a folder, not listed

    const struct
    {
        const char *legend;
        const char *storedName;
        const char *shown;
    } cases[] = {
        {"stored lower case selects its entry", "en", "EN"},
        {"no file for the stored language", "fr", "--"},
        {"nothing stored", "", "--"},
    };
    // Each case stores a name and builds a new form. The codes are sorted before comparing because
    // their order is not checked, and they are listed in upper case.
    for (const auto &c : cases) {
        WinRegistry::WriteString(kKey, QStringLiteral("LanguageName"), QString::fromLatin1(c.storedName));
        TAlarmConfigForm form;
        QStringList codes = form.LanguageCodes();
        codes.sort();
        EXPECT_EQ(codes, (QStringList{QStringLiteral("DE"), QStringLiteral("EN")})) << c.legend;
        EXPECT_EQ(form.LanguageComboBox->currentText(), QLatin1String(c.shown)) << c.legend;
    }

    // The last case left LanguageName empty. Picking DE then writes both the name and the file's
    // path.
    TAlarmConfigForm form;
    form.LanguageComboBox->setCurrentText(QStringLiteral("DE"));
    form.SaveButtonClick();
    EXPECT_EQ(str("LanguageName"), QStringLiteral("DE"));
    // The file as it is named on disk: this file system tells letter cases apart.
    EXPECT_EQ(QFileInfo(str("LanguageFile")).canonicalFilePath(),
              QFileInfo(install.path() + QStringLiteral("/lang/orvelclient_de.trs")).canonicalFilePath());

    // After a refill nothing is selected, and Save leaves both values alone.
    TAlarmConfigForm again;
    // Refilling clears the selection. Save with nothing selected keeps the "DE" written above.
    again.FillLanguageList();
    again.SaveButtonClick();
    EXPECT_EQ(str("LanguageName"), QStringLiteral("DE"));
}

TEST_F(SettingsForm, CaptionsComeFromTheLanguageFile)
{
    // Entries are keyed by program, form, component and property. CancelButton has no entry, so it
    // keeps its built-in caption.
    LanguageFile language(QStringLiteral("OrvelConfig*AlarmConfigForm*SaveButton*Caption:=Save\n"
                                         "OrvelConfig*AlarmConfigForm*TabSheet1*Caption:=Reports\n"
                                         "OrvelConfig*AlarmConfigForm*MapPluginGroupBox*Caption:=Maps\n"));
    ASSERT_TRUE(language.loaded());
    TAlarmConfigForm form;
    EXPECT_EQ(form.SaveButton->text(), QStringLiteral("Save"));
    EXPECT_EQ(form.CancelButton->text(), QStringLiteral("Anuluj"));
    EXPECT_EQ(form.ConfigurationPageControl->tabText(form.ConfigurationPageControl->indexOf(form.TabSheet1)),
              QStringLiteral("Reports"));
}

TEST_F(SettingsForm, SoundChooserStartsInTheRightFolder)
{
    // The chooser starts in the current sound file's folder. Without a file it starts in
    // <install>/sound, and without an install folder it gets an empty folder.
    EXPECT_EQ(TAlarmConfigForm::SoundStartFolder(QStringLiteral("/snd/a.wav"), QStringLiteral("/opt/o")),
              QStringLiteral("/snd"));
    EXPECT_EQ(TAlarmConfigForm::SoundStartFolder(QString(), QStringLiteral("/opt/o")), QStringLiteral("/opt/o/sound"));
    EXPECT_EQ(TAlarmConfigForm::SoundStartFolder(QString(), QString()), QString());

    TAlarmConfigForm form;
    QString asked;
    // The stub records the folder the form passes in and returns a chosen file.
    form.ChooseSoundFile = [&](const QString &folder) {
        asked = folder;
        return QStringLiteral("/snd/alarm.wav");
    };
    form.RaiseAlarmSoundButton->click();
    EXPECT_EQ(form.RaiseAlarmSoundEdit->text(), QStringLiteral("/snd/alarm.wav"));
    // An empty result means the dialog was cancelled, so the edit keeps the earlier path.
    form.ChooseSoundFile = [](const QString &) { return QString(); }; // cancelled
    form.RaiseAlarmSoundButton->click();
    EXPECT_EQ(form.RaiseAlarmSoundEdit->text(), QStringLiteral("/snd/alarm.wav"));
}

// A hive that cannot be written: Save tells so, with the hive's file and
// the reason (for a link at its name: that nothing was written through
// it), and the form stays open with what the user entered.
TEST_F(SettingsForm, FailedWriteIsReportedAndTheFormStaysOpen)
{
    // The per-user hive file inside the sandbox, which each case makes unwritable.
    const QString hive = registry.path() + QStringLiteral("/user.reg");
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("user.reg"));
    // lock makes the hive unwritable and unlock restores it. reason is the text the message must
    // end with.
    const struct
    {
        const char *legend;
        std::function<void()> lock, unlock;
        QString reason;
    } cases[] = {
        {"a read-only hive", [&] { ::chmod(QFile::encodeName(hive).constData(), 0444); },
         [&] { ::chmod(QFile::encodeName(hive).constData(), 0600); }, qt_error_string(EACCES)},
        {"a link at the hive's name",
         [&] {
             // Moves the real hive away and puts a symbolic link to it at the hive's name. Save
             // must not write through the link.
             QFile::rename(hive, target);
             QFile::link(target, hive);
         },
         [&] {
             // Removes the link and moves the real hive back, so the next case starts from a
             // normal file.
             QFile::remove(hive);
             QFile::rename(target, hive);
         },
         QStringLiteral("pod tą nazwą jest dowiązanie symboliczne; nic nie zapisano przez nie.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        prompt.clear();
        TAlarmConfigForm form;
        form.show();
        // The per-user hive exists and cannot be written.
        ASSERT_TRUE(WinRegistry::WriteString(kKey, QStringLiteral("Probe"), QStringLiteral("1")));
        ASSERT_TRUE(QFile::exists(hive));
        QFile before(hive);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        c.lock();
        form.PortEdit->setText(QStringLiteral("9200"));
        form.SaveButtonClick();
        QFile after(hive);
        EXPECT_TRUE(after.open(QIODevice::ReadOnly) && after.readAll() == bytes) << "written";
        // Unlocking comes before the ASSERT below, so a failing case does not leave the hive
        // locked for the next one.
        c.unlock();
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error);
        // The message is a fixed first line, then the hive's path, ": " and the reason.
        EXPECT_EQ(prompt.last().text.toStdString(),
                  (QStringLiteral("Nie udało się zapisać ustawień.\n") + hive + QStringLiteral(": ") + c.reason)
                      .toStdString());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.PortEdit->text(), QStringLiteral("9200"));
    }
}

TEST_F(SettingsForm, CancelAndCloseBoxWriteNothing)
{
    TAlarmConfigForm form;
    form.show();
    form.PortEdit->setText(QStringLiteral("1234"));
    form.CancelButtonClick();
    EXPECT_FALSE(form.isVisible());
    TAlarmConfigForm other;
    other.show();
    other.close();
    // The -1 fallback shows the port was never written by Cancel or by closing the window.
    EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("OrvelServerPort"), -1), -1);
}

TEST_F(SettingsForm, SshValuesAreWrittenOnChangeWithoutThePasswordInTheHive)
{
    // Following the comment below, this run uses no secret service, so the per-user hive is the
    // fallback.
    qputenv("ORVEL_NO_KEYCHAIN", "1");
    TAlarmConfigForm form;
    // OrvelSshChange writes the SSH values straight away, with no Save. Index 1 is stored as
    // "PuTTY".
    form.SshClientComboBox->setCurrentIndex(1);
    form.SshClientUserEdit->setText(QStringLiteral("jan"));
    form.SshClientPasswordEdit->setText(QStringLiteral("tajne"));
    form.OrvelSshChange();
    EXPECT_EQ(str("OrvelSshClient"), QStringLiteral("PuTTY"));
    EXPECT_EQ(str("OrvelSshUser"), QStringLiteral("jan"));
    // Without a secret service the owner-only per-user hive is the fallback.
    const QString hive = registry.path() + QStringLiteral("/user.reg");
    // The hive file must give no read permission to group or others.
    EXPECT_EQ(QFile::permissions(hive) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// The separator field shows a stored TAB visibly and stores it as a TAB
// again; what the user types instead is stored as typed.
TEST_F(SettingsForm, TabSeparatorShowsAsAMarkAndIsStoredAsATab)
{
    struct Case
    {
        const char *stored;   // before the form opens
        const char *shown;    // what the field shows
        const char *typed;    // what the user leaves in it (nullptr: untouched)
        const char *saved;    // what Save stores
    };
    // The field shows a stored TAB as "<TAB>", so "\t\t" reads "<TAB><TAB>". Typed text is
    // converted back, also in lower case ("<tab>") and mixed with other characters ("<TAB>|" is
    // stored as "\t|").
    const Case cases[] = {
        {"\t", "<TAB>", nullptr, "\t"},
        {"\t", "<TAB>", ";", ";"},
        {";", ";", nullptr, ";"},
        {";", ";", "<tab>", "\t"},
        {"\t\t", "<TAB><TAB>", nullptr, "\t\t"},
        {"|", "|", "<TAB>|", "\t|"},
    };
    for (const Case &c : cases) {
        WinRegistry::WriteString(kKey, QStringLiteral("CsvSeparator"), QString::fromLatin1(c.stored));
        TAlarmConfigForm form;
        EXPECT_EQ(form.ReportSepEdit->text(), QString::fromLatin1(c.shown)) << c.shown;
        if (c.typed)
            form.ReportSepEdit->setText(QString::fromLatin1(c.typed));
        form.show();
        form.SaveButtonClick();
        EXPECT_EQ(str("CsvSeparator"), QString::fromLatin1(c.saved)) << c.shown << " / " << (c.typed ? c.typed : "");
        // What the client's exports then use.
        EXPECT_EQ(CsvSettings::Read().separator, QString::fromLatin1(c.saved));
    }
}

// A separator or decimal sign that would split the cells the exports write
// themselves (numbers, dates, headings) or run them together, or that code
// page 1250 cannot hold: Save refuses it on the reports page, tells why,
// puts the cursor in the box to put right and writes nothing; any other
// pair is saved as typed.
TEST_F(SettingsForm, ASeparatorOrDecimalSignThatWouldSplitTheFilesCellsIsRefused)
{
    enum Refusal { Saved, InNumbers, Empty, InTexts, PointInNumbers, OutsideCodePage };
    struct Case
    {
        const char *separator; // as typed into the box (UTF-8)
        const char *point;
        Refusal refusal;
    };
    const Case cases[] = {
        {",", ",", InNumbers},
        {".", ".", InNumbers},
        {";", ";", InNumbers},
        {",", ",.", InNumbers},     // the exports put the first character
        {".", "", InNumbers},       // no sign: the numbers keep their '.'
        {",", "", InNumbers},       // ... or the ',' the server wrote
        {"<TAB>", "\t", InNumbers},
        {"", ",", Empty},
        {"a", ",", InTexts},        // "Name", "Date": every heading
        {"1", ",", InTexts},        // dates, numbers
        {"x;", ",", InTexts},
        {" ", ",", InTexts},        // between a date and its time
        {"-", ",", InTexts},
        {":", ",", InTexts},
        {"/", ",", InTexts},        // the server's dates
        {"|", "5", PointInNumbers}, // 21.5 would read 2155
        {"|", "a", PointInNumbers},
        {"|", "-", PointInNumbers},
        {"→", ",", OutsideCodePage},
        {";", "٫", OutsideCodePage},
        {";", ",", Saved},
        {",", ".", Saved},
        {".", ",", Saved},
        {"<TAB>", ",", Saved},
        {", ", ",", Saved},
        {",,", ",", Saved},
        {"; ", "", Saved},
        {"\"", ",", Saved},
        {"€", ",", Saved},          // code page 1250 holds it
    };
    const QString numbers = QStringLiteral("Separator pól raportu nie może być taki sam jak znak dziesiętny: każda "
                                           "liczba z częścią ułamkową zostałaby rozdzielona na dwa pola.");
    const QString empty = QStringLiteral("Separator pól raportu nie może być pusty: pola w wierszach plików nie "
                                         "byłyby rozdzielone.");
    const QString texts = QStringLiteral("Separator pól raportu nie może zawierać liter, cyfr ani końca wiersza ani "
                                         "występować w dacie i godzinie (2026-03-02 09:00:00): rozdzieliłby pola "
                                         "plików.");
    const QString point = QStringLiteral("Znak dziesiętny nie może być literą, cyfrą, znakiem \"+\" lub \"-\" ani "
                                         "końcem wiersza: liczby w plikach przestałyby być czytelne.");
    const QString outside = QStringLiteral("Separator pól raportu i znak dziesiętny mogą zawierać tylko znaki strony "
                                           "kodowej Windows-1250, w której zapisywane są pliki. Poza nią: ");
    for (const Case &c : cases) {
        const QString separator = QString::fromUtf8(c.separator);
        const QString decimalPoint = QString::fromUtf8(c.point);
        SCOPED_TRACE(testing::Message() << '"' << c.separator << "\" with \"" << c.point << '"');
        TestEnv::RegistrySandbox sandbox;
        prompt.clear();
        TAlarmConfigForm form;
        form.show();
        // Typed over what the boxes show; a TAB and letters no key of the
        // test's keyboard types pasted.
        for (const auto &[edit, text] : {std::pair(form.ReportSepEdit, separator),
                                         std::pair(form.DigitalPointEdit, decimalPoint)}) {
            edit->selectAll();
            edit->del();
            // For plain ASCII, the Latin-1 and UTF-8 bytes are equal. Only text with a TAB or a
            // non-ASCII character, such as "€", is inserted; the rest is typed key by key.
            if (text.contains(u'\t') || text.toLatin1() != text.toUtf8())
                edit->insert(text);
            else
                QTest::keyClicks(edit, text);
            // Checks the box holds exactly the text. "<TAB>" is typed as five characters and stays
            // literal until Save.
            ASSERT_EQ(edit->text(), text);
        }
        form.SaveButtonClick();
        EXPECT_EQ(form.isVisible(), c.refusal != Saved);
        if (c.refusal != Saved) {
            EXPECT_EQ(prompt.count(), 1);
            if (prompt.count() > 0) {
                EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error);
                EXPECT_EQ(prompt.last().caption, QStringLiteral("Błąd"));
                // The code-page message ends with the offending text, so only its start and end
                // are checked. The end is the decimal sign in the case whose separator is ";", and
                // the separator otherwise.
                const QString said[] = {QString(), numbers, empty, texts, point, outside};
                if (c.refusal == OutsideCodePage)
                    EXPECT_TRUE(prompt.last().text.startsWith(outside)
                                && prompt.last().text.endsWith(separator == QStringLiteral(";") ? decimalPoint
                                                                                                 : separator))
                        << prompt.last().text.toStdString();
                else
                    EXPECT_EQ(prompt.last().text, said[c.refusal]);
            }
            // A refusal switches to the reports page, whichever page was showing.
            EXPECT_EQ(form.ConfigurationPageControl->currentWidget(), form.TabSheet1);
            // The cursor goes to the decimal-sign box when that box holds the fault: a bad sign,
            // or a character outside the code page in the sign. Otherwise it goes to the separator
            // box.
            EXPECT_EQ(form.focusWidget(),
                      c.refusal == PointInNumbers || (c.refusal == OutsideCodePage && separator == QStringLiteral(";"))
                          ? form.DigitalPointEdit
                          : form.ReportSepEdit);
            EXPECT_EQ(str("CsvSeparator"), QStringLiteral("<missing>"));
            EXPECT_EQ(str("CsvDigitalPoint"), QStringLiteral("<missing>"));
            // Values from other pages are held back as well: a refused Save writes nothing at all.
            EXPECT_EQ(str("OrvelServerAddress"), QStringLiteral("<missing>"));
            // Put right, the rest is saved.
            form.ReportSepEdit->setText(QStringLiteral("|"));
            form.DigitalPointEdit->setText(QStringLiteral(","));
            form.SaveButtonClick();
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(str("CsvSeparator"), QStringLiteral("|"));
            EXPECT_EQ(str("CsvDigitalPoint"), QStringLiteral(","));
        } else {
            EXPECT_EQ(prompt.count(), 0);
            // SeparatorText::Stored turns the typed "<TAB>" into a real TAB. Other text is stored
            // as typed.
            EXPECT_EQ(str("CsvSeparator"), SeparatorText::Stored(separator));
            EXPECT_EQ(str("CsvDigitalPoint"), decimalPoint);
        }
    }
}

TEST_F(SettingsForm, TheClientReadsWhatWasSaved)
{
    TAlarmConfigForm form;
    // Unticks automatic correction so the manual 2 is the one used. It also turns sound off and
    // sets a raise sound.
    form.AutoTimeCorreciontCheckBox->click();
    form.ManualTimeCorrectionCSpinEdit->SetValue(2);
    form.SoundEnabledCheckBox->click();
    form.RaiseAlarmSoundEdit->setText(QStringLiteral("/snd/raise.wav"));
    form.SaveButtonClick();

    // The client's reader must see the manual correction as 2.0, sound off and the saved path.
    const CSGroupSettings client = CSGroupSettings::Read(kKey, 5.0);
    EXPECT_DOUBLE_EQ(client.GpsTimeCorrection, 2.0);
    EXPECT_FALSE(client.AlarmSoundEnabled);
    EXPECT_EQ(client.RaiseAlarmSound, QStringLiteral("/snd/raise.wav"));
}

// What the client takes from the values the settings program writes: the
// stylesheet folders of the server reports ("pl"), the history reports
// ("PL") and the user-objects report, and a CSV export of each kind.
struct ClientView
{
    QString serverReportLanguage, historyFolder, userObjectsFolder;
    QByteArray reportCsv;
    QString recordSeparator, recordDecimalPoint;

    // Gathers, from the current registry, everything the client takes from these settings. Two
    // calls can then be compared whole.
    static ClientView Read()
    {
        ClientView v;
        v.serverReportLanguage = ReportStylesheets::LanguageFromSettings(QStringLiteral("pl"));
        v.historyFolder = ReportStylesheets::FolderFromSettings(QStringLiteral("PL"));
        v.userObjectsFolder = ReportStylesheets::FolderFromSettings(QStringLiteral("pl"));
        QString error;
        // Builds a days report with one row from a fixed XML, using the current CSV format. error
        // is not checked; only the bytes are compared.
        v.reportCsv = ReportCsv::Build(ReportCsv::Kind::Days,
                                       "<REPORT><FROM>2026/11/01</FROM><TO>2026/11/02</TO><ROW><CAR_NAME>Bus</CAR_NAME>"
                                       "<DAY><D>2026/11/01</D><DISTANCE>12.5</DISTANCE></DAY></ROW></REPORT>",
                                       ReportCsv::Format::Read(), error);
        // The separator and decimal sign the record exports use.
        const CsvSettings records = CsvSettings::Read();
        v.recordSeparator = records.separator;
        v.recordDecimalPoint = records.decimalPoint;
        return v;
    }
    bool operator==(const ClientView &) const = default;
};

// Lets gtest print a ClientView when a comparison fails. The record separator and decimal sign are
// bracketed so a TAB or space stays visible.
void PrintTo(const ClientView &v, std::ostream *os)
{
    *os << v.serverReportLanguage.toStdString() << " | " << v.historyFolder.toStdString() << " | "
        << v.userObjectsFolder.toStdString() << " | " << v.reportCsv.toStdString() << " | ["
        << v.recordSeparator.toStdString() << "] [" << v.recordDecimalPoint.toStdString() << "]";
}

// A first Save of the untouched form on an installation without a
// translation file (the language list shows "--") leaves the client's
// reports and exports as they were.
TEST_F(SettingsForm, SaveOnADefaultInstallationChangesNothingTheClientReads)
{
    // The install folder has no lang folder, so the language list holds only "--".
    QTemporaryDir install;
    WinRegistry::WriteString(kKey, QStringLiteral("InstallDir"), install.path());
    const ClientView before = ClientView::Read();
    EXPECT_EQ(before.serverReportLanguage, QStringLiteral("pl"));
    // The defaults: TAB between cells and a comma for the decimal sign, so the XML's 12.5 is
    // written as 12,5.
    EXPECT_TRUE(before.reportCsv.contains("Bus\t2026/11/01\t")) << before.reportCsv.toStdString();
    EXPECT_TRUE(before.reportCsv.contains("\t12,5\t")) << before.reportCsv.toStdString();

    TAlarmConfigForm form;
    ASSERT_EQ(form.LanguageComboBox->currentText(), QStringLiteral("--"));
    form.show();
    form.SaveButtonClick();
    ASSERT_FALSE(form.isVisible());
    // Save writes the language as an empty string, and the client must read that the same as
    // before, when nothing was stored.
    EXPECT_EQ(str("LanguageName"), QString());
    EXPECT_EQ(ClientView::Read(), before);

    // A language chosen in the settings program still reaches the reports.
    WinRegistry::WriteString(kKey, QStringLiteral("LanguageName"), QStringLiteral("DE"));
    // A stored name takes the place of the default "pl". The history folder ends with
    // \Reports\DE\.
    EXPECT_EQ(ReportStylesheets::LanguageFromSettings(QStringLiteral("pl")), QStringLiteral("DE"));
    EXPECT_TRUE(ReportStylesheets::FolderFromSettings(QStringLiteral("PL")).endsWith(QStringLiteral("\\Reports\\DE\\")));
}
