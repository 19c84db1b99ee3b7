// Every dialog of the client as wide as its title: the frame's title bar
// shows the title, " — " and the program's name beside the icon and the
// buttons, and a small dialog must leave room for all of it. The dialogs
// come up as they are made, with their own (Polish) titles. And every
// dialog shows its texts whole at the size it opens with, on every page,
// in Polish and with a language file whose texts are longer.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of each.
#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupColumnsDlg.h"
#include "client/CheckAlarmDlg.h"
#include "client/ChooseGroupDlg.h"
#include "client/ChooseObjDlg.h"
#include "client/ChooseObjectDlg.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ViewObjDataDlg.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/ComPortConfigForm.h"
#include "common/ui/EnterStringForm.h"
#include "common/ui/VclPrinterSelectForm.h"
#include "common/ui/VclSmsMonitorObjectForm.h"
#include "connection/ui/ConnProgressForm.h"
#include "connection/ui/LoginAnsForm.h"
#include "connection/ui/OrvelLoginForm.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapInformationForm.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "mapui/VclMapSearchTextForm.h"
#include "mapui/VclMapSelectPlanForm.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "mapui/VclMapTreeForm.h"
#include "offline/FileOpenDlg.h"
#include "offline/FilterDlg.h"
#include "offline/GenerProgressDlg.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TraceViewDlg.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "tests/client/LongerTexts.h"
#include "tests/support/CutTexts.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Both tests walk one shared list of the client's dialogs, each a name paired with a factory that
// makes a fresh widget. The title test shows each dialog in turn, asks CutTexts whether its title
// is cut, hands it to SaveShot and hides it. The text test gives the whole list to
// CutTexts::FindInEveryDialog twice: first labelled "polish", then while a language file of longer
// texts is loaded. Both tests run in a registry sandbox with a scripted prompt, and expect no
// prompt to have been raised.
template <typename Form>
std::function<std::unique_ptr<QWidget>()> make()
{
    // Each call of the returned function makes a new, default-constructed form owned by the
    // unique_ptr it returns, so every check gets a dialog made afresh rather than one left over
    // from an earlier pass.
    return [] { return std::make_unique<Form>(); };
}

using ClientDialog = CutTexts::Dialog;

// Every dialog of the client, as it is made.
const std::vector<ClientDialog> &Dialogs()
{
    // Built on the first call only and kept for the whole run; each entry's name labels the trace
    // and the shot's file name in the title test.
    static const std::vector<ClientDialog> dialogs = {
        {"ChooseObjForm", make<TChooseObjForm>()},
        {"ChooseGroupForm", make<TChooseGroupForm>()},
        {"ChooseObjectForm", make<TChooseObjectForm>()},
        {"BrowseDetailsForm", make<TBrowseDetailsForm>()},
        {"ViewObjDataForm", make<TViewObjDataForm>()},
        {"CSGroupColumnsForm", make<TCSGroupColumnsForm>()},
        {"CheckAlarmForm", make<TCheckAlarmForm>()},
        {"ViewObjectAlarmsForm", make<TViewObjectAlarmsForm>()},
        {"InputMapVisualizerForm", make<TInputMapVisualizerForm>()},
        {"ChooseDateForm", make<TChooseDateForm>()},
        {"ComPortConfigForm", make<TComPortConfigForm>()},
        {"EnterStringForm", make<TEnterStringForm>()},
        {"VclPrinterSelectForm", make<TVclPrinterSelectForm>()},
        {"VclSmsMonitorObjectForm", make<TVclSmsMonitorObjectForm>()},
        {"OrvelLoginForm", make<TOrvelLoginForm>()},
        {"LoginAnsForm", make<TLoginAnsForm>()},
        {"ConnProgressForm", make<TConnProgressForm>()},
        {"VclMapPushPinForm", make<TVclMapPushPinForm>()},
        {"VclPushpinImportForm", make<TVclPushpinImportForm>()},
        {"VclMapDisplaySettingsForm", make<TVclMapDisplaySettingsForm>()},
        {"VclMapInformationForm", make<TVclMapInformationForm>()},
        {"VclMapSearchDestForm", make<TVclMapSearchDestForm>()},
        {"VclMapSearchTextForm", make<TVclMapSearchTextForm>()},
        {"VclMapSelectPlanForm", make<TVclMapSelectPlanForm>()},
        {"VclMapSetVisiblePushPinsForm", make<TVclMapSetVisiblePushPinsForm>()},
        {"VclMapTreeForm", make<TVclMapTreeForm>()},
        {"FileOpenForm", make<TFileOpenForm>()},
        {"FilterForm", make<TFilterForm>()},
        {"GenerProgressForm", make<TGenerProgressForm>()},
        {"TraceOptionsForm", make<TTraceOptionsForm>()},
        {"TraceViewForm", make<TTraceViewForm>()},
        {"DestinationForm", make<TDestinationForm>()},
        {"RepChooseDriverForm", make<TRepChooseDriverForm>()},
        {"RepChooseObjectsForm", make<TRepChooseObjectsForm>()},
        {"ReportPrivateTimeForm", make<TReportPrivateTimeForm>()},
    };
    return dialogs;
}

TEST(DialogTitles, EveryDialogIsAsWideAsItsTitle)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    // SCOPED_TRACE puts the dialog's name on every failure raised inside this iteration.
    for (const ClientDialog &d : Dialogs()) {
        SCOPED_TRACE(d.name);
        const std::unique_ptr<QWidget> window = d.create();
        window->show();
        // ASSERT here returns from the whole test, so a dialog that never gets exposed stops the
        // loop before any later dialog is checked.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // An empty string means the title fits; anything else is CutTexts' report, printed by the
        // failed EXPECT_EQ.
        EXPECT_EQ(CutTexts::CutTitle(*window).toStdString(), "");
        CutTexts::SaveShot(*window, QStringLiteral("title-") + QLatin1String(d.name));
        // Hidden, then destroyed as the unique_ptr leaves scope, so each dialog is gone before the
        // next one is made.
        window->hide();
    }
    // ScriptedPrompt counts prompts over the whole loop, so a prompt raised by any dialog fails
    // the test once, after all dialogs are checked.
    EXPECT_EQ(prompt.count(), 0);
}

TEST(DialogTexts, EveryDialogShowsItsTextsWhole)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    // All findings of the pass are joined one per line, so an empty result means every dialog
    // showed its texts whole.
    EXPECT_EQ(CutTexts::FindInEveryDialog(Dialogs(), "polish").join(u'\n').toStdString(), "");
    {
        // The language file lives only in this block, so its longer texts apply just to the second
        // pass; the ASSERT ends the test if it did not load, rather than checking dialogs against
        // texts that never came in.
        LanguageFile language(QString::fromUtf16(kLongerTexts));
        ASSERT_TRUE(language.loaded());
        EXPECT_EQ(CutTexts::FindInEveryDialog(Dialogs(), "longer").join(u'\n').toStdString(), "");
    }
    // Counted over both passes, Polish and longer texts alike.
    EXPECT_EQ(prompt.count(), 0);
}

} // namespace
