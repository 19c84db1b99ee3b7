// The forms of the history viewer and the reports that the start-up creates
// and the main window opens: each can be created and shown, and the
// object-and-period chooser keeps its name selection.
#include "client/CSGroupDlg.h"
#include "client/ClientForms.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FileOpenDlg.h"
#include "offline/FilterDlg.h"
#include "offline/GenerProgressDlg.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TraceViewDlg.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "tests/client/SignInWindows.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Each form is built with no owner, must carry its case name as objectName, and stays hidden until
// show() is called on it.
TEST(StartupForms, CreatedWithoutOwnerAndShown)
{
    // The sandbox lives for the whole loop, so every form is created, shown and destroyed while it
    // is in place.
    TestEnv::RegistrySandbox sandbox;
    // The expected objectName is paired with a factory. std::function lets the no-argument
    // constructors and the two-argument TCSOfflineForm constructor share one type.
    struct Case { const char *name; std::function<QWidget *()> create; };
    const Case cases[] = {
        {"FileOpenForm", [] { return new TFileOpenForm; }},
        {"FilterForm", [] { return new TFilterForm; }},
        {"GenerProgressForm", [] { return new TGenerProgressForm; }},
        {"TraceOptionsForm", [] { return new TTraceOptionsForm; }},
        {"TraceViewForm", [] { return new TTraceViewForm; }},
        {"DriverTrackForm", [] { return new TDriverTrackForm; }},
        {"ReportPrivateTimeForm", [] { return new TReportPrivateTimeForm; }},
        {"RepChooseDriverForm", [] { return new TRepChooseDriverForm; }},
        {"RepChooseObjectsForm", [] { return new TRepChooseObjectsForm; }},
        {"DestinationForm", [] { return new TDestinationForm; }},
        {"CSOfflineForm", [] { return new TCSOfflineForm(nullptr, nullptr); }},
    };
    for (const Case &c : cases) {
        // A form with no owner is deleted by nothing else. The unique_ptr frees it at the end of
        // its iteration, so the forms do not pile up.
        std::unique_ptr<QWidget> form(c.create());
        EXPECT_EQ(form->objectName(), QString::fromLatin1(c.name));
        EXPECT_FALSE(form->isVisible()) << c.name; // nothing shows at creation
        form->show();
        EXPECT_TRUE(form->isVisible()) << c.name;
    }
}

// exec() returns the code passed to done(): reject() gives 0 and done(2) gives 2. The same dialog
// is run twice.
TEST(StartupForms, ChooserCancelGivesTwo)
{
    TFileOpenForm chooser;
    // A zero-delay single shot fires only once exec() runs its event loop, so the dialog closes
    // itself. Without it exec() would block the test. The timer is tied to the chooser, so it is
    // dropped with it.
    QTimer::singleShot(0, &chooser, [&] { chooser.reject(); });
    EXPECT_EQ(chooser.exec(), 0);
    QTimer::singleShot(0, &chooser, [&] { chooser.done(2); });
    EXPECT_EQ(chooser.exec(), 2);
}

TEST(StartupForms, ChooserNameSelection)
{
    TFileOpenForm chooser;
    // Before any list is set, the name is the empty string.
    EXPECT_EQ(chooser.GetObjectName(), QString());
    // Setting a list makes its first entry the current one.
    chooser.SetObjectList({QStringLiteral("Bus Gdańsk"), QStringLiteral("Ciężarówka Łódź 1")});
    EXPECT_EQ(chooser.GetObjectName(), QStringLiteral("Bus Gdańsk"));
    // Matching ignores case, including the Polish letters, and the name given back is the list's
    // own spelling, not the one asked for.
    chooser.SelectObject(QStringLiteral("CIĘŻARÓWKA ŁÓDŹ 1"));
    EXPECT_EQ(chooser.GetObjectName(), QStringLiteral("Ciężarówka Łódź 1"));
    // A name that is not in the list leaves the current selection as it was.
    chooser.SelectObject(QStringLiteral("Nieznany"));
    EXPECT_EQ(chooser.GetObjectName(), QStringLiteral("Ciężarówka Łódź 1"));
    double from = 0, to = 0;
    // Both ends start at 0, so a value GetPeriod wrote for an empty list would show as non-zero.
    chooser.SetObjectList({});
    chooser.GetPeriod(from, to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
}

// Entries of one name stay apart by their ids, on every tab; entries of a
// plain name list have none.
TEST(StartupForms, ChooserEntriesKeepTheirIds)
{
    TFileOpenForm chooser;
    EXPECT_EQ(chooser.GetObjectId(), -1);
    chooser.SetObjects({{7, QStringLiteral("Bus")}, {3, QStringLiteral("Bus")}, {5, QStringLiteral("Auto")}});
    EXPECT_EQ(chooser.GetObjectId(), 5);
    chooser.SelectObjectId(3);
    // One selection is shared by all three tabs, so each tab reports the same id and name.
    for (QWidget *tab : {chooser.DayTabSheet, chooser.NumDaysTabSheet, chooser.TwoMonthTabSheet}) {
        chooser.OpenTypePageControl->setCurrentWidget(tab);
        EXPECT_EQ(chooser.GetObjectId(), 3) << tab->objectName().toStdString();
        EXPECT_EQ(chooser.GetObjectName(), QStringLiteral("Bus"));
    }
    // The other "Bus", chosen on the one-day list, moves the others along.
    chooser.OpenTypePageControl->setCurrentWidget(chooser.DayTabSheet);
    chooser.DayObjectList->setCurrentIndex(1);
    EXPECT_EQ(chooser.GetObjectId(), 7);
    // An id that no entry has leaves the selection on 7.
    chooser.SelectObjectId(99);
    EXPECT_EQ(chooser.GetObjectId(), 7);
    // A plain name list carries no ids, so the id is -1 even though a "Bus" entry is selected.
    chooser.SetObjectList({QStringLiteral("Bus")});
    EXPECT_EQ(chooser.GetObjectName(), QStringLiteral("Bus"));
    EXPECT_EQ(chooser.GetObjectId(), -1);
}

TEST(StartupForms, TraceOptionsStartWithoutCaptionWhenNothingIsStored)
{
    TestEnv::RegistrySandbox sandbox; // "TraceCaption" missing: its default 0
    TTraceOptionsForm options;
    // The stored default 0 maps to the NoCaption button.
    EXPECT_TRUE(options.NoCaption->isChecked());
    EXPECT_FALSE(options.Number->isChecked());
}

TEST(StartupForms, CreatedMainWindowFirstAndShownByTheLoop)
{
    TestEnv::RegistrySandbox sandbox;
    SignInWindows signIn; // the login dialog is cancelled
    ClientForms::CreateForms();
    // This is ASSERT, not EXPECT, so the test stops here instead of dereferencing a null main form
    // below.
    ASSERT_NE(CSGroupForm, nullptr);
    for (QWidget *w : std::initializer_list<QWidget *>{FileOpenForm, FilterForm, GenerProgressForm, TraceOptionsForm,
                                                       ReportPrivateTimeForm, TraceViewForm, RepChooseDriverForm,
                                                       RepChooseObjectsForm, DriverTrackForm, DestinationForm}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(CSGroupForm->isVisible());
    // The main form is still hidden right after CreateForms. It must become visible while waitFor
    // polls, which is the event loop showing it.
    EXPECT_TRUE(TestEnv::waitFor([] { return CSGroupForm->isVisible(); }));
    ClientForms::DestroyForms();
    // DestroyForms resets the globals to nullptr, both the main form and the others.
    EXPECT_EQ(CSGroupForm, nullptr);
    EXPECT_EQ(FileOpenForm, nullptr);
    EXPECT_EQ(DestinationForm, nullptr);
}
