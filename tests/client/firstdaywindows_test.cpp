// The small windows of a first day with the client, at their default size
// and maximised: no caption, check box, button, column heading or trip cell
// is cut, and each window grows with the screen. The windows come up the way
// the client opens them; those that show server data get it from the fake
// monitoring server on loopback.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of every window in both sizes.
#include "client/CSGroupColumnsDlg.h"
#include "client/HistoryRequests.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ObjectConfigWindows.h"
#include "common/TextUtil.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/SmartWindow.h"
#include "offline/DriverTrackDlg.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "tests/client/SignedInServer.h"
#include "tests/support/CutTexts.h"

#include <QDateTime>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Shows the window at its default size, then maximised; in both the check
// finds no cut text, and maximised the window fills the screen.
void CheckBothSizes(QWidget &window, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    window.show();
    ASSERT_TRUE(TestEnv::waitFor([&] { return window.isVisible(); }));
    TestEnv::waitFor([] { return false; }, 100);
    const QSize normal = window.size();
    EXPECT_EQ(CutTexts::Find(window), QStringList()) << "default size " << normal.width() << "x" << normal.height();
    CutTexts::SaveShot(window, name + QStringLiteral("-default"));

    window.showMaximized();
    // With no window manager on the X server nothing acts on the request;
    // the window then gets the screen's work area, as a manager gives it.
    if (!TestEnv::waitFor([&] { return window.size() != normal; }, 1000))
        if (const QScreen *screen = window.screen())
            window.setGeometry(screen->availableGeometry());
    TestEnv::waitFor([&] { return window.size() != normal; }, 1000);
    TestEnv::waitFor([] { return false; }, 100);
    // Maximised, the window fills the screen's work area but for its frame.
    const QRect area = window.screen()->availableGeometry();
    EXPECT_GE(window.width(), area.width() - 16) << "grows";
    EXPECT_GE(window.height(), area.height() - 40) << "grows";
    EXPECT_EQ(CutTexts::Find(window), QStringList()) << "maximised";
    CutTexts::SaveShot(window, name + QStringLiteral("-max"));
    window.showNormal();
}

class FirstDayWindows : public SignedInServer
{
};

TEST_F(FirstDayWindows, DateChooserColumnChooserAndInputsOnTheMap)
{
    TChooseDateForm date;
    ASSERT_NO_FATAL_FAILURE(CheckBothSizes(date, QStringLiteral("date-chooser")));
    TCSGroupColumnsForm columns;
    ASSERT_NO_FATAL_FAILURE(CheckBothSizes(columns, QStringLiteral("column-chooser")));
    TInputMapVisualizerForm inputs;
    ASSERT_NO_FATAL_FAILURE(CheckBothSizes(inputs, QStringLiteral("inputs-on-map")));
}

TEST_F(FirstDayWindows, ObjectDataAndInputConfiguration)
{
    ASSERT_TRUE(SignIn());
    ObjectDesc &truck = ObjectDataStore.GetOrCreateObject(101);
    PrvOrvelProperties::FindByCode(truck.Variant, 1200200);

    struct Case
    {
        const char *name;
        void (*command)(int);
    };
    for (const Case &c : {Case{"object-data", &ObjectConfigWindows::EditObjectData},
                          Case{"input-configuration", &ObjectConfigWindows::EditInputsConfig}}) {
        auto shown = OnModal<TSmartWindow>([&c](TSmartWindow *window) {
            CheckBothSizes(*window, QString::fromLatin1(c.name));
            window->reject();
        });
        c.command(101);
        EXPECT_TRUE(*shown) << c.name;
    }
}

TEST_F(FirstDayWindows, DriverTrips)
{
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(Connection().LoadDrivers());
    QWidget owner;
    QMenu menu(&owner);
    const PrivilegeBytes privileges{0xFF, 0x01, 0x00, 0x00};
    HistoryRequests::Context context;
    context.owner = &owner;
    context.windowMenu = &menu;
    context.privileges = &privileges;
    HistoryRequests history(context);
    // Daytime hours two days ago: trips of one van, with their places.
    const QDate day = QDate::currentDate().addDays(-2);
    const auto at = [day](int hour) { return TextUtil::FromQDateTime(QDateTime(day, QTime(hour, 0))); };
    TDriverTrackForm *window = history.ShowDriverHistory(2, at(9), at(13)); // Anna Nowak
    ASSERT_NE(window, nullptr);
    ASSERT_GT(window->TrackGrid->rowCount(), 4);
    window->showNormal();
    ASSERT_NO_FATAL_FAILURE(CheckBothSizes(*window, QStringLiteral("driver-trips")));
    window->close();
}

} // namespace
