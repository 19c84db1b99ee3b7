// Every box of the settings form with every text a user may put into it
// (tests/support/EnteredTexts.h): Save writes it, and it comes back as the
// box held it, in the form opened again and in what the client's own reader
// makes of the stored value (a number as the same number); or the box does
// not take it as it is typed or pasted, or Save refuses it, tells the user
// and writes nothing. The check boxes and the language list likewise, in
// each of their states.
#include "client/CSGroupSettings.h"
#include "client/MapSetup.h"
#include "common/ProgramLanguage.h"
#include "common/SettingText.h"
#include "common/WinRegistry.h"
#include "common/ui/CSpinEdit.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "config/SeparatorText.h"
#include "offline/RecordExport.h"
#include "reports/ReportCsv.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

const QString &kRoundTripKey = ConfigKeys::ClientKey;

QString StoredValue(const char *name)
{
    return WinRegistry::ReadString(kRoundTripKey, QLatin1String(name), QStringLiteral("<missing>"));
}

// A text put into a box as a paste puts it: over what the box held, through
// its validator and within its length.
void Paste(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->insert(text);
}

struct FormBox
{
    const char *name;
    // The box's line edit in a form.
    std::function<QLineEdit *(TAlarmConfigForm &)> edit;
    // Puts the text into the box as a user would.
    std::function<void(TAlarmConfigForm &, const QString &)> enter;
    // The client's reading of the stored value, as the box shows it.
    std::function<QString()> client;
    // The box holds a number: texts are compared as the numbers the client
    // takes from them.
    bool number = false;
    // The box holds a separator: its mark and the TAB are the same.
    bool separator = false;
};

QList<FormBox> Boxes()
{
    const auto paste = [](QLineEdit *(*edit)(TAlarmConfigForm &)) {
        return [edit](TAlarmConfigForm &f, const QString &text) { Paste(edit(f), text); };
    };
    // A read-only path comes from the file chooser.
    const auto choose = [](QPushButton *TAlarmConfigForm::*button) {
        return [button](TAlarmConfigForm &f, const QString &text) {
            f.ChooseSoundFile = [text](const QString &) { return text; };
            (f.*button)->click();
        };
    };
    using F = TAlarmConfigForm;
    return {
        {"server address", [](F &f) { return f.ServerAddressEdit; }, paste([](F &f) { return f.ServerAddressEdit; }),
         // As the login reads it.
         [] { return WinRegistry::ReadString(kRoundTripKey, QStringLiteral("OrvelServerAddress"), QStringLiteral("127.0.0.1")); }},
        {"server port", [](F &f) { return f.PortEdit; }, paste([](F &f) { return f.PortEdit; }),
         // As the login reads it and the link connects to it.
         [] { return QString::number(quint16(WinRegistry::ReadInteger(kRoundTripKey, QStringLiteral("OrvelServerPort"), 9100))); },
         true},
        {"time correction", [](F &f) { return f.ManualTimeCorrectionCSpinEdit->findChild<QLineEdit *>(); },
         [](F &f, const QString &text) {
             if (f.AutoTimeCorreciontCheckBox->isChecked())
                 f.AutoTimeCorreciontCheckBox->click();
             Paste(f.ManualTimeCorrectionCSpinEdit->findChild<QLineEdit *>(), text);
         },
         [] { return QString::number(int(CSGroupSettings::Read(kRoundTripKey, 5.0).GpsTimeCorrection)); }, true},
        {"map file", [](F &f) { return f.PyxoMapFileEdit; }, paste([](F &f) { return f.PyxoMapFileEdit; }),
         // As the map page reads it.
         [] { return WinRegistry::ReadString(kRoundTripKey, QStringLiteral("PyxoMapFile"), QString()); }},
        {"report separator", [](F &f) { return f.ReportSepEdit; }, paste([](F &f) { return f.ReportSepEdit; }),
         [] {
             const QString records = CsvSettings::Read().separator;
             return records == ReportCsv::Format::Read().separator ? records : QStringLiteral("<readers differ>");
         },
         false, true},
        {"decimal sign", [](F &f) { return f.DigitalPointEdit; }, paste([](F &f) { return f.DigitalPointEdit; }),
         [] {
             const QString records = CsvSettings::Read().decimalPoint;
             return records == ReportCsv::Format::Read().decimalPoint ? records : QStringLiteral("<readers differ>");
         }},
        {"alarm sound", [](F &f) { return f.RaiseAlarmSoundEdit; }, choose(&F::RaiseAlarmSoundButton),
         [] { return CSGroupSettings::Read(kRoundTripKey, 0).RaiseAlarmSound; }},
        {"reminder sound", [](F &f) { return f.RemindAlarmSoundEdit; }, choose(&F::RemindAlarmSoundButton),
         [] { return CSGroupSettings::Read(kRoundTripKey, 0).RemindAlarmSound; }},
    };
}

// The value a box's text stands for: the number the client takes from it,
// the separator it stores, or the text itself.
QString Meaning(const FormBox &box, const QString &text)
{
    if (box.number)
        return QString::number(SettingText::LeadingInt(text));
    if (box.separator)
        return SeparatorText::Stored(text);
    return text;
}

class SettingsRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Pyxo page is shown, as it is for those who use it.
        WinRegistry::WriteInteger(kRoundTripKey, QStringLiteral("AllowPyxo"), 1);
    }
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
};

} // namespace

// Each text goes into every box at once, as a user filling in the form
// would; when Save refuses it (the port, a separator or decimal sign that
// would split the files' cells), the user is told, nothing is written, and
// the boxes put right let the rest be saved.
TEST_F(SettingsRoundTrip, EveryBoxGivesBackWhatItTookOrRefusesItAndSaysSo)
{
    const QList<FormBox> boxes = Boxes();
    QStringList faults;
    int refusedAtSave = 0, notTaken = 0;
    QVector<EnteredTexts::Text> rows = EnteredTexts::Texts(32767);
    rows += EnteredTexts::Numbers();
    for (const EnteredTexts::Text &row : rows) {
        const QString where = QLatin1String(row.what);
        QStringList clientBefore;
        for (const FormBox &box : boxes)
            clientBefore << box.client();
        int told = prompt.count();
        TAlarmConfigForm form;
        form.show();
        QStringList held;
        for (const FormBox &box : boxes) {
            QLineEdit *edit = box.edit(form);
            box.enter(form, row.text);
            held << edit->text();
            // A box without a check of its own takes any text within its
            // length (an empty path is a chooser cancelled).
            if (held.last() != row.text && !edit->validator() && row.text.size() <= edit->maxLength()
                && !row.text.isEmpty())
                faults << where + QStringLiteral(", %1: the box took \"%2\"").arg(QLatin1String(box.name), held.last().left(40));
            if (held.last() != row.text)
                ++notTaken;
        }
        form.SaveButtonClick();
        if (form.isVisible()) {
            ++refusedAtSave;
            // The user puts right what Save names, one box after the other:
            // the port, then a separator that would split the files' cells
            // (the same text is in both boxes), then such a decimal sign.
            const std::pair<QLineEdit *, QString> rightTexts[] = {
                {form.PortEdit, QStringLiteral("9100")},
                {form.ReportSepEdit, form.DigitalPointEdit->text().startsWith(u';') ? QStringLiteral("|")
                                                                                    : QStringLiteral(";")},
                {form.DigitalPointEdit, QStringLiteral(",")},
            };
            for (const auto &[edit, right] : rightTexts) {
                if (!form.isVisible())
                    break;
                if (prompt.count() != told + 1)
                    faults << where + QStringLiteral(": refused without a word");
                for (qsizetype i = 0; i < boxes.size(); ++i)
                    if (boxes[i].client() != clientBefore[i])
                        faults << where + QStringLiteral(", %1: refused, yet written").arg(QLatin1String(boxes[i].name));
                Paste(edit, right);
                for (qsizetype i = 0; i < boxes.size(); ++i)
                    if (boxes[i].edit(form) == edit)
                        held[i] = edit->text();
                told = prompt.count();
                form.SaveButtonClick();
            }
            if (form.isVisible()) {
                faults << where + QStringLiteral(": refused again");
                continue;
            }
        } else if (prompt.count() != told) {
            faults << where + QStringLiteral(": saved, with a message");
        }
        TAlarmConfigForm again;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            const FormBox &box = boxes[i];
            const QString shownAgain = box.edit(again)->text();
            const QString client = box.client();
            if (Meaning(box, shownAgain) != Meaning(box, held[i]))
                faults << where
                              + QStringLiteral(", %1: held \"%2\", shown again \"%3\"")
                                    .arg(QLatin1String(box.name), held[i].left(40), shownAgain.left(40));
            if (Meaning(box, client) != Meaning(box, held[i]))
                faults << where
                              + QStringLiteral(", %1: held \"%2\", the client reads \"%3\"")
                                    .arg(QLatin1String(box.name), held[i].left(40), client.left(40));
        }
    }
    EXPECT_EQ(faults, QStringList{}) << faults.size() << " texts did not come back";
    // The sweep met each outcome.
    EXPECT_GT(notTaken, 0);
    EXPECT_GT(refusedAtSave, 0);
}

// A port the client's link cannot connect to (0, or past 65535, which the
// link would take as another port) is never saved.
TEST_F(SettingsRoundTrip, OnlyAPortTheLinkCanUseIsSaved)
{
    const struct
    {
        const char *typed;
        int saved; // -1: refused at Save
    } cases[] = {
        {"1", 1}, {"9100", 9100}, {"65535", 65535}, {"0050", 50}, {"", -1}, {"0", -1}, {"00000", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        WinRegistry::WriteInteger(kRoundTripKey, QStringLiteral("OrvelServerPort"), 4242);
        const int told = prompt.count();
        TAlarmConfigForm form;
        form.show();
        Paste(form.PortEdit, QString::fromLatin1(c.typed));
        form.SaveButtonClick();
        EXPECT_EQ(form.isVisible(), c.saved < 0);
        EXPECT_EQ(prompt.count(), told + (c.saved < 0 ? 1 : 0));
        EXPECT_EQ(WinRegistry::ReadInteger(kRoundTripKey, QStringLiteral("OrvelServerPort"), -1), c.saved < 0 ? 4242 : c.saved);
        form.close();
    }
    // What the box does not take as typed: a sixth digit, a sign, a blank,
    // a letter.
    for (const char *typed : {"65536", "100000", "-1", "+80", " 80", "80a"}) {
        TAlarmConfigForm form;
        const QString before = form.PortEdit->text();
        Paste(form.PortEdit, QString::fromLatin1(typed));
        EXPECT_EQ(form.PortEdit->text(), before) << typed;
    }
    // A port stored out of range by another writer is shown, and Save asks
    // for a usable one before anything is written.
    for (const int stored : {0, 70000, -5}) {
        SCOPED_TRACE(stored);
        WinRegistry::WriteInteger(kRoundTripKey, QStringLiteral("OrvelServerPort"), stored);
        const int told = prompt.count();
        TAlarmConfigForm form;
        form.show();
        EXPECT_EQ(form.PortEdit->text(), QString::number(stored));
        form.SaveButtonClick();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(prompt.count(), told + 1);
        EXPECT_EQ(WinRegistry::ReadInteger(kRoundTripKey, QStringLiteral("OrvelServerPort"), -1), stored);
        form.close();
    }
}

// Each check box, each Pyxo choice and each language in both programs'
// readings after a Save.
TEST_F(SettingsRoundTrip, ChoicesComeBackInTheFormAndTheClient)
{
    QTemporaryDir install;
    WinRegistry::WriteString(kRoundTripKey, QStringLiteral("InstallDir"), install.path());
    QDir().mkpath(install.path() + QStringLiteral("/lang"));
    for (const char *code : {"en", "de"}) {
        QFile f(install.path() + QStringLiteral("/lang/orvelclient_%1.trs").arg(QLatin1String(code)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# test\n");
    }
    using F = TAlarmConfigForm;
    const struct
    {
        const char *name;
        QCheckBox *F::*box;
        std::function<bool()> client;
    } boxes[] = {
        {"server selector", &F::ServerSelectorCheckBox,
         [] { return !WinRegistry::ReadString(kRoundTripKey, QStringLiteral("OrvelServerSelector"), QString()).isEmpty(); }},
        {"automatic time correction", &F::AutoTimeCorreciontCheckBox,
         [] { return CSGroupSettings::Read(kRoundTripKey, 5.0).GpsTimeCorrection == 5.0; }},
        {"map plug-ins", &F::MapPluginCheckBox,
         [] { return WinRegistry::ReadBool(kRoundTripKey, QStringLiteral("MapPluginEnabled"), false); }},
        {"sounds", &F::SoundEnabledCheckBox, [] { return CSGroupSettings::Read(kRoundTripKey, 0).AlarmSoundEnabled; }},
        {"server geocoding", &F::ServerGeodecoderCheckBox, [] { return MapSetup::Settings::Read(kRoundTripKey).ServerGeocoder; }},
    };
    for (const auto &b : boxes) {
        for (const bool ticked : {true, false, true}) {
            SCOPED_TRACE(std::string(b.name) + (ticked ? " ticked" : " unticked"));
            TAlarmConfigForm form;
            if ((form.*b.box)->isChecked() != ticked)
                (form.*b.box)->click();
            form.SaveButtonClick();
            ASSERT_FALSE(form.isVisible());
            TAlarmConfigForm again;
            EXPECT_EQ((again.*b.box)->isChecked(), ticked);
            EXPECT_EQ(b.client(), ticked);
        }
    }
    for (const bool automatic : {true, false, true}) {
        TAlarmConfigForm form;
        (automatic ? form.AutoPyxoMapRadioButton : form.NoPyxoMapRadioButton)->click();
        form.SaveButtonClick();
        TAlarmConfigForm again;
        EXPECT_EQ(again.AutoPyxoMapRadioButton->isChecked(), automatic);
        EXPECT_EQ(again.NoPyxoMapRadioButton->isChecked(), !automatic);
        EXPECT_EQ(WinRegistry::ReadBool(kRoundTripKey, QStringLiteral("PyxoMapEnabled"), !automatic), automatic);
    }
    for (const char *entry : {"EN", "DE", "--", "EN"}) {
        SCOPED_TRACE(entry);
        TAlarmConfigForm form;
        form.LanguageComboBox->setCurrentText(QLatin1String(entry));
        form.SaveButtonClick();
        TAlarmConfigForm again;
        EXPECT_EQ(again.LanguageComboBox->currentText(), QLatin1String(entry));
        const bool none = QLatin1String(entry) == QLatin1String("--");
        // The client's language and the file it loads.
        EXPECT_EQ(ProgramLanguage::Code(kRoundTripKey), none ? QStringLiteral("pl") : QString::fromLatin1(entry).toLower());
        EXPECT_EQ(QFileInfo(StoredValue("LanguageFile")).fileName(),
                  none ? QString() : QStringLiteral("orvelclient_%1.trs").arg(QString::fromLatin1(entry).toLower()));
    }
}
