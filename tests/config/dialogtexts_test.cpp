// Every dialog of OrvelConfig shows its texts whole at the size it opens
// with, on every page, in Polish and with a language file whose texts are
// longer.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of each.
#include "config/MapPluginDetectDlg.h"
#include "config/OrvelConfigDlg.h"
#include "tests/support/CutTexts.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Longer than the Polish captions of the labels, check boxes, buttons and
// frames (the "..." buttons kept as they are).
const char16_t kLongerConfigTexts[] =
    u"OrvelConfig*AlarmConfigForm*ServerAddressLabel*Caption := Address of the server\n"
    u"OrvelConfig*AlarmConfigForm*ServerPort*Caption := Port of the server\n"
    u"OrvelConfig*AlarmConfigForm*ServerSelectorCheckBox*Caption := Default settings of the server\n"
    u"OrvelConfig*AlarmConfigForm*AutoTimeCorreciontCheckBox*Caption := Automatic correction of the time\n"
    u"OrvelConfig*AlarmConfigForm*GpsCorrecttionL*Caption := Correction of the GPS time [h]\n"
    u"OrvelConfig*AlarmConfigForm*MapDisableLabel*Caption := No map at all\n"
    u"OrvelConfig*AlarmConfigForm*MapAutoLabel*Caption := Automatic choice\n"
    u"OrvelConfig*AlarmConfigForm*PyxoMapFileLabel*Caption := File of the map\n"
    u"OrvelConfig*AlarmConfigForm*Label1*Caption := Separator of the report's fields\n"
    u"OrvelConfig*AlarmConfigForm*Label2*Caption := Character of the decimal point\n"
    u"OrvelConfig*AlarmConfigForm*Label3*Caption := Program of the SSH client\n"
    u"OrvelConfig*AlarmConfigForm*Label4*Caption := Name of the user\n"
    u"OrvelConfig*AlarmConfigForm*Label5*Caption := Password of the user\n"
    u"OrvelConfig*AlarmConfigForm*MapPluginGroupBox*Caption := Plug-ins of the maps\n"
    u"OrvelConfig*AlarmConfigForm*MapPluginCheckBox*Caption := Plug-ins switched on\n"
    u"OrvelConfig*AlarmConfigForm*PluginPropertiesButton*Caption := Properties of the plug-ins\n"
    u"OrvelConfig*AlarmConfigForm*RaiseAlarmSoundLabel*Caption := Sound of a raised alarm\n"
    u"OrvelConfig*AlarmConfigForm*RemindAlarmSoundLabel*Caption := Sound of an alarm's reminder\n"
    u"OrvelConfig*AlarmConfigForm*SoundEnabledCheckBox*Caption := Sounds switched on\n"
    u"OrvelConfig*AlarmConfigForm*SelectedTranslationLabel*Caption := Chosen file of the translations\n"
    u"OrvelConfig*AlarmConfigForm*DownloadTranslationsButton*Caption := Download the files of the translations\n"
    u"OrvelConfig*AlarmConfigForm*ServerGeodecoderCheckBox*Caption := Use the GEO-decoding of the server instead\n"
    u"OrvelConfig*AlarmConfigForm*SaveButton*Caption := Save the settings\n"
    u"OrvelConfig*AlarmConfigForm*CancelButton*Caption := Cancel the changes\n"
    u"Plagin*MapPluginDetectForm*NameLabel*Caption := Name of the plug-in\n"
    u"Plagin*MapPluginDetectForm*VersionLabel*Caption := Version of the plug-in\n"
    u"Plagin*MapPluginDetectForm*EnabledCheckBox*Caption := Plug-in switched on\n"
    u"Plagin*MapPluginDetectForm*SaveButton*Caption := Save the switch\n"
    u"Plagin*MapPluginDetectForm*CloseButton*Caption := Close the window\n";

// Returns a factory, not a form: each call of the returned function builds a new Form, so a dialog
// can be created again for each language run.
template <typename Form>
std::function<std::unique_ptr<QWidget>()> makeForm()
{
    return [] { return std::make_unique<Form>(); };
}

// Shows each dialog as it opens and answers what it cuts, on every page.
QStringList CutInEveryConfigDialog(const char *language)
{
    // Each entry pairs a dialog's name with its factory; the names are the same as the form part
    // of the keys in kLongerConfigTexts, such as "OrvelConfig*AlarmConfigForm*...".
    const std::vector<CutTexts::Dialog> dialogs = {
        {"AlarmConfigForm", makeForm<TAlarmConfigForm>()},
        {"MapPluginDetectForm", makeForm<TMapPluginDetectForm>()},
    };
    // The result is a list of the texts found cut; an empty list means every text showed whole.
    return CutTexts::FindInEveryDialog(dialogs, language);
}

TEST(ConfigDialogTexts, EveryDialogShowsItsTextsWhole)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    // The list is joined with line feeds so that a failure prints every cut text on a line of its
    // own, and an empty string is the pass.
    EXPECT_EQ(CutInEveryConfigDialog("polish").join(u'\n').toStdString(), "");
    {
        // The language file lives only inside this block, so the Polish run above sees the
        // built-in texts and the longer texts apply only to the second run.
        LanguageFile language(QString::fromUtf16(kLongerConfigTexts));
        // Without this check a file that failed to load would leave the Polish texts in place, and
        // the "longer" run would pass without testing anything longer.
        ASSERT_TRUE(language.loaded());
        EXPECT_EQ(CutInEveryConfigDialog("longer").join(u'\n').toStdString(), "");
    }
    // Neither run may have shown a message; the prompt is shared by both runs, so this count
    // covers the Polish and the longer pass together.
    EXPECT_EQ(prompt.count(), 0);
}

} // namespace
