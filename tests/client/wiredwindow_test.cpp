// The main window's commands end to end inside the process: the window signs
// in to the fake monitoring server (a real process on loopback) through its
// first show, the whole fleet goes into the table, and the row menu opened
// by a right click, its command submenu, the history and the companion
// programs are used as a dispatcher uses them. What reached the server is
// read from its request log.
#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupPluginManager.h"
#include "client/GlobalSettings.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "common/ui/SmartWindow.h"
#include "connection/CommandDesc.h"
#include "connection/Requests.h"
#include "offline/CSOfflineDlg.h"
#include "offline/HistorySettings.h"
#include "offline/FileOpenDlg.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/map/RecordingMapFramePanel.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

namespace {

constexpr int kTruckId = 101; // "Ciężarówka Łódź 1", GPRS unit
constexpr int kBus = 103;   // "Bus Gdańsk", starts with an unconfirmed alarm and warning

class WiredWindow : public SignedInWindow
{
protected:
    // The window signed in with the fleet in its table.
    void Open(TCSGroupForm &form)
    {
        ASSERT_TRUE(StartServerAndSettings());
        ASSERT_TRUE(ShowSignedIn(form));
        ShowFleet(form);
        ASSERT_GE(ObjectDataStore.GetObject(kTruckId).Row, 1);
        m_prompt.clear();
    }

    QStringList RequestNames() const
    {
        QStringList names;
        for (const QJsonObject &line : m_server.logLines())
            names << line.value(QStringLiteral("name")).toString();
        return names;
    }
};

TEST_F(WiredWindow, RowMenuSelectsTheRowAndSendsTheChosenCommand)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));

    // Outside the cells no menu opens; a data row is selected by the right click.
    bool handled = false;
    form.ObjStringGridContextPopup(form.ObjStringGrid, QPoint(2, -5), handled);
    EXPECT_TRUE(handled);

    ASSERT_TRUE(RightClickRow(form, kTruckId));
    EXPECT_EQ(form.CurrentRow(), ObjectDataStore.GetObject(kTruckId).Row);
    EXPECT_EQ(form.SelectedObjectId, kTruckId);
    // A GPRS-1.20 unit under every privilege: position query and channel 1.
    EXPECT_TRUE(form.QueryPositionMenu->isVisible());
    EXPECT_TRUE(form.SetOnChOneMenu->isVisible());
    EXPECT_TRUE(form.CommandsPopupMenu->menuAction()->isVisible());

    // Not in GPRS (no pushes): the SMS question, answered Yes, decides the channel.
    const bool gprs = ObjectDataStore.GetObject(kTruckId).Gprs;
    m_prompt.enqueue(Prompt::Answer::Yes);
    Choose(form, form.SetOnChOneMenu);

    const QString hex = CommandDesc::CreateText(gprs ? CommandDesc::Gprs : CommandDesc::Sms, QStringLiteral("4")).ToHex();
    EXPECT_EQ(m_server.waitForRequest(QStringLiteral("SENDCOMMAND")).value(QStringLiteral("body")).toString(),
              QString::fromUtf8(Requests::SendCommand(kTruckId, hex).body));
    ASSERT_FALSE(m_prompt.requests().isEmpty());
    EXPECT_EQ(m_prompt.last().text, "Zlecenie wysłania wiadomości zostało przyjęte!");
}

// The command submenu as a dispatcher works it: with the mouse (hovering
// "Polecenia" opens it, a click sends) and with the keyboard (arrow keys
// through the row menu into the submenu, Enter sends). Each command goes to
// the server, which takes it for what it is, and the acceptance comes back.
TEST_F(WiredWindow, CommandFromTheRowMenuByMouseAndByKeyboard)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    const bool gprs = ObjectDataStore.GetObject(kTruckId).Gprs;
    const auto command = [&](int n) {
        const QJsonObject line = m_server.waitForRequest(QStringLiteral("SENDCOMMAND"));
        EXPECT_FALSE(line.isEmpty()) << "command " << n << " did not reach the server";
        return line.value(QStringLiteral("command")).toObject();
    };

    // Mouse: hover, then click in the submenu.
    ASSERT_TRUE(RightClickRow(form, kTruckId));
    QMenu *menu = form.PopupMenu1;
    QMenu *commands = form.CommandsPopupMenu;
    QTest::mouseMove(menu, menu->actionGeometry(commands->menuAction()).center());
    ASSERT_TRUE(TestEnv::waitFor([&] { return commands->isVisible(); }, 3000)) << "hover did not open Polecenia";
    if (!gprs)
        m_prompt.enqueue(Prompt::Answer::Yes); // send by SMS
    QTest::mouseClick(commands, Qt::LeftButton, {}, commands->actionGeometry(form.SetOnChOneMenu).center());
    QJsonObject sent = command(1);
    EXPECT_EQ(sent.value(QStringLiteral("objid")).toInt(), kTruckId);
    EXPECT_EQ(sent.value(QStringLiteral("text")).toString(), "4");
    EXPECT_EQ(sent.value(QStringLiteral("meaning")).toString(), "output 1 on");
    ASSERT_FALSE(m_prompt.requests().isEmpty());
    EXPECT_EQ(m_prompt.last().text, "Zlecenie wysłania wiadomości zostało przyjęte!");
    EXPECT_FALSE(menu->isVisible());
    m_prompt.clear();

    // Keyboard: Down to "Polecenia", Right into it, Down to the item, Enter.
    ASSERT_TRUE(RightClickRow(form, kTruckId));
    for (int i = 0; i < 20 && menu->activeAction() != commands->menuAction(); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), commands->menuAction());
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(TestEnv::waitFor([&] { return commands->isVisible(); }, 3000)) << "Right did not open Polecenia";
    for (int i = 0; i < 20 && commands->activeAction() != form.QueryPositionMenu; ++i)
        QTest::keyClick(commands, Qt::Key_Down);
    ASSERT_EQ(commands->activeAction(), form.QueryPositionMenu);
    if (!gprs)
        m_prompt.enqueue(Prompt::Answer::Yes);
    QTest::keyClick(commands, Qt::Key_Return);
    sent = command(2);
    EXPECT_EQ(sent.value(QStringLiteral("text")).toString(), "MO 001 001");
    EXPECT_EQ(sent.value(QStringLiteral("meaning")).toString(), "report the position");
    EXPECT_EQ(sent.value(QStringLiteral("channel")).toString(), gprs ? "GPRS" : "SMS");
    ASSERT_FALSE(m_prompt.requests().isEmpty());
    EXPECT_EQ(m_prompt.last().text, "Zlecenie wysłania wiadomości zostało przyjęte!");
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(commands->isVisible());
}

TEST_F(WiredWindow, AlarmListOpensFromTheRowMenuWithTheServersRows)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));

    ASSERT_TRUE(RightClickRow(form, kBus));
    ASSERT_TRUE(form.AlarmsPopupMenu->isVisible());
    ASSERT_TRUE(form.AlarmsPopupMenu->isEnabled()); // something is unconfirmed

    QStringList descriptions;
    auto ran = OnModal<TViewObjectAlarmsForm>([&](TViewObjectAlarmsForm *list) {
        for (int row = 1; row < list->RowCount(); ++row)
            descriptions << list->Cell(1, row);
        list->reject();
    });
    Choose(form, form.AlarmsPopupMenu);
    ASSERT_TRUE(*ran);

    EXPECT_EQ(descriptions, QStringList({QStringLiteral("Napad, Stacyjka"), QStringLiteral(" Prędkość")}));
    EXPECT_EQ(m_server.waitForRequest(QStringLiteral("ALARMLIST")).value(QStringLiteral("body")).toString(),
              "<ALARMLIST>103</ALARMLIST>");
    // Closed without confirming: nothing is confirmed.
    EXPECT_TRUE(m_server.requests(QStringLiteral("CHECKALARM")).isEmpty());
    EXPECT_EQ(m_prompt.count(), 0);
}

TEST_F(WiredWindow, HistoryDownloadsIntoAWindowListedInTheWindowMenu)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    EXPECT_FALSE(form.WindowMenu->isEnabled());

    ASSERT_TRUE(RightClickRow(form, kTruckId));
    auto ran = OnModal<TFileOpenForm>([](TFileOpenForm *chooser) {
        EXPECT_EQ(chooser->GetObjectName(), "Ciężarówka Łódź 1"); // the row's object, preselected
        chooser->accept();
    });
    Choose(form, form.HistoryPopupMenu);
    ASSERT_TRUE(*ran);

    for (const char *name : {"RECDATA", "TRACKDATA"}) {
        const QString body = m_server.waitForRequest(QLatin1String(name)).value(QStringLiteral("body")).toString();
        EXPECT_TRUE(body.contains(QStringLiteral("<OBJID>101</OBJID>"))) << name << ": " << body.toStdString();
    }
    TCSOfflineForm *window = form.FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(form.WindowMenu->actions().size(), 1);
    EXPECT_EQ(form.WindowMenu->actions().first()->text(), "Ciężarówka Łódź 1");
    EXPECT_TRUE(form.WindowMenu->isEnabled());
    EXPECT_TRUE(form.MenuState.WindowMenuEnabled);

    // The tool bar's "Historia" on the same row raises that window instead
    // of asking again.
    const int requests = int(m_server.logLines().size());
    window->showMinimized();
    form.HistorySpeedButton->click();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(int(m_server.logLines().size()), requests);

    // Closing the window takes its item out and disables the menu again.
    window->close();
    EXPECT_TRUE(form.WindowMenu->actions().isEmpty());
    EXPECT_FALSE(form.WindowMenu->isEnabled());
    EXPECT_EQ(form.FindHistoryWindow(kTruckId), nullptr);
    EXPECT_EQ(m_prompt.count(), 0);
}

// "Wejścia na mapie": the markers are rebuilt and the row clicked again
// whatever the dialog ends with, and what OK chose reaches the history
// windows that are open (the followed record's picture, the trace).
TEST_F(WiredWindow, InputsOnTheMapReachTheMarkersAndTheOpenHistoryWindows)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    ASSERT_TRUE(RightClickRow(form, kTruckId));
    auto chosen = OnModal<TFileOpenForm>([](TFileOpenForm *chooser) { chooser->accept(); });
    Choose(form, form.HistoryPopupMenu);
    ASSERT_TRUE(*chosen);
    TCSOfflineForm *window = form.FindHistoryWindow(kTruckId);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(::MapIconType, 1);
    const auto followedPictures = [window] {
        return MapCalls(window->MapPanel).filter(QStringLiteral("SetVisiblePointStyle("));
    };
    ASSERT_FALSE(followedPictures().isEmpty());
    ASSERT_TRUE(followedPictures().last().endsWith(QStringLiteral("_3D,0)")));

    // Cancel changes no value, but the markers are built again.
    MapCalls(form.MapPanel).clear();
    MapCalls(window->MapPanel).clear();
    auto cancelled = OnModal<TInputMapVisualizerForm>([](TInputMapVisualizerForm *d) { d->CancelButton->click(); });
    form.InputsOnMapMenuClick(nullptr);
    ASSERT_TRUE(*cancelled);
    EXPECT_TRUE(MapCalls(form.MapPanel).contains(QStringLiteral("ClearViolateObjects()")))
        << MapCalls(form.MapPanel).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(::MapIconType, 1);

    // OK with large icons: the history window's followed record loses "_3D".
    MapCalls(window->MapPanel).clear();
    auto accepted = OnModal<TInputMapVisualizerForm>([](TInputMapVisualizerForm *d) {
        d->CheckBoxIconsType->setChecked(true);
        d->OKButton->click();
    });
    form.InputsOnMapMenuClick(nullptr);
    ASSERT_TRUE(*accepted);
    EXPECT_EQ(::MapIconType, 0);
    ASSERT_FALSE(followedPictures().isEmpty()) << MapCalls(window->MapPanel).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(followedPictures().last().contains(QStringLiteral("_3D")));
    ::MapIconType = 1;
    HistorySettings::Get().mapIconType = 1;
    window->close();
}

// "Historia kierowcy" opens its chooser on the row's driver, also while the
// Driver column is hidden (as it is by default).
TEST_F(WiredWindow, DriverHistoryChooserOpensOnTheRowsDriver)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    ASSERT_FALSE(form.Columns.Visible[CSGroupColControl::Driver]);
    ASSERT_TRUE(TestEnv::waitFor([] { return ObjectDataStore.GetObject(kBus).Rec.DRIVERID == 3; }));
    ASSERT_TRUE(RightClickRow(form, kBus));
    QString preselected;
    auto ran = OnModal<TFileOpenForm>([&preselected](TFileOpenForm *chooser) {
        preselected = chooser->GetObjectName();
        chooser->reject();
    });
    Choose(form, form.DriverHistroyMenu);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(preselected, QString::fromUtf8("Paweł Wiśniewski"));
}

// The row menu's windows on one object: each opens with what the server
// sent for the object of the clicked row.
TEST_F(WiredWindow, ObjectWindowsOpenFromTheRowMenu)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));

    const struct
    {
        const char *legend;
        QAction *TCSGroupForm::*item;
        const char *request; // asked of the server for the window
        const char *edit;    // an edit of the window and its text
        QString text;
    } cases[] = {
        {"object data", &TCSGroupForm::ObjectDataMenu, "OBJINFO", "OBJPHONE", QStringLiteral("+48600100101")},
        {"inputs", &TCSGroupForm::InputsConfigPopupMenu, "GET_CONFIG", "INPUT5", QStringLiteral("Stacyjka ciągnika")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(RightClickRow(form, kTruckId));
        ASSERT_TRUE((form.*c.item)->isVisible());
        QString shown;
        auto ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
            if (auto *edit = w->findChild<QLineEdit *>(QLatin1String(c.edit)))
                shown = edit->text();
            w->CancelButton()->click();
        });
        Choose(form, form.*c.item);
        ASSERT_TRUE(*ran);
        EXPECT_EQ(shown, c.text);
        EXPECT_FALSE(m_server.requests(QLatin1String(c.request)).isEmpty());
    }
    // Cancelled: nothing written back.
    EXPECT_EQ(m_server.requests(QStringLiteral("OBJINFO")).size(), 1);
    EXPECT_TRUE(m_server.requests(QStringLiteral("SET_CONFIG")).isEmpty());
}

// A double click on a row, or in the empty part of the table below the rows,
// opens the details of the current row, once.
TEST_F(WiredWindow, DoubleClickInTheRowsAreaOpensTheCurrentRowsDetails)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    const int row = ObjectDataStore.GetObject(kTruckId).Row;
    QWidget *viewport = form.ObjStringGrid->viewport();
    const QRect truckCell = form.ObjStringGrid->visualRect(form.Model().index(row - 1, 3));
    const QRect lastCell = form.ObjStringGrid->visualRect(form.Model().index(form.Model().rowCount() - 1, 3));
    const QPoint belowRows(lastCell.center().x(), lastCell.bottom() + 8);
    ASSERT_LT(belowRows.y(), viewport->height());

    const struct
    {
        const char *legend;
        QPoint at;
    } cases[] = {
        {"below the rows", belowRows},
        {"on the row", truckCell.center()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        form.SetCurrentRow(row);
        int opened = 0;
        auto ran = OnModal<TBrowseDetailsForm>([&](TBrowseDetailsForm *details) {
            ++opened;
            details->reject();
        });
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, c.at);
        ASSERT_TRUE(TestEnv::waitFor([&] { return *ran; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(form.CurrentRow(), row);
    }
}

// "Usuń wszystkie obiekty" empties the table: its one empty row is neither
// current nor selected, and a click on it selects nothing either.
TEST_F(WiredWindow, EmptiedTableShowsNoSelectedRow)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    form.SetCurrentRow(ObjectDataStore.GetObject(kTruckId).Row);
    ASSERT_TRUE(form.ObjStringGrid->selectionModel()->hasSelection());

    form.DeleteAllObjectsMenu->trigger();
    ASSERT_EQ(form.RowCount(), 2);
    EXPECT_FALSE(form.ObjStringGrid->currentIndex().isValid());
    EXPECT_FALSE(form.ObjStringGrid->selectionModel()->hasSelection());
    EXPECT_EQ(form.CurrentRow(), 0);

    const QRect emptyRow = form.ObjStringGrid->visualRect(form.Model().index(0, 1));
    QTest::mouseClick(form.ObjStringGrid->viewport(), Qt::LeftButton, {}, emptyRow.center());
    EXPECT_FALSE(form.ObjStringGrid->selectionModel()->hasSelection());
    EXPECT_EQ(form.CurrentRow(), 0);

    // A table with objects again selects as before.
    ShowFleet(form);
    form.SetCurrentRow(ObjectDataStore.GetObject(kTruckId).Row);
    EXPECT_TRUE(form.ObjStringGrid->selectionModel()->hasSelection());
}

// Before the first login the object commands do nothing at all.
TEST_F(WiredWindow, ObjectCommandsWaitForTheFirstLogin)
{
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form; // never shown: no login
    for (QAction *item : {form.DetailsPopupMenu, form.AlarmsPopupMenu, form.HistoryPopupMenu, form.DriverHistroyMenu,
                          form.ObjectDataMenu})
        item->trigger();
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_server.logLines().isEmpty());
}

// A stand-in reports program: records its arguments, then waits to be ended.
TEST_F(WiredWindow, LauncherStartsTheReportsProgramAndEndsItWithTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile script(dir.filePath(QStringLiteral("reports.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp && mv args.tmp args.txt\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(WinRegistry::WriteString(CSGroupPluginManager::ReportKey, QStringLiteral("AppName"),
                                         QStringLiteral("reports.sh")));
    ASSERT_TRUE(WinRegistry::WriteString(CSGroupPluginManager::ReportKey, QStringLiteral("InstallDir"), dir.path()));

    qint64 pid = 0;
    {
        TCSGroupForm form;
        ASSERT_TRUE(StartServerAndSettings());
        ASSERT_TRUE(ShowSignedIn(form));
        // The reports program replaces the built-in reports, also after the login.
        EXPECT_TRUE(form.ToolsMenu->menuAction()->isVisible());
        EXPECT_FALSE(form.ReportsMenu->menuAction()->isVisible());
        ASSERT_EQ(form.ToolsMenu->actions().size(), 1);
        EXPECT_EQ(form.ToolsMenu->actions().first()->text(), "System raportowy");

        form.ToolsMenu->actions().first()->trigger();
        ASSERT_EQ(form.Launcher.StartedProcesses().size(), 1);
        pid = form.Launcher.StartedProcesses().first()->processId();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(TestEnv::waitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("args.txt"))); }));
        QFile args(dir.filePath(QStringLiteral("args.txt")));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        EXPECT_EQ(args.readAll(), "demo\ndispatcher\ndemo\n");
        EXPECT_TRUE(form.isEnabled());
    }
    // The window is gone, and the program with it.
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
}

} // namespace

namespace {

// "Pokaż nazwy" shows the table alone, with the street beside the city, and
// back beside the map at the width the user had.
TEST(TableAlone, ToggledWithTheStreetColumnAndTheSavedWidth)
{
    TestEnv::RegistrySandbox registry;
    using C = CSGroupColControl;
    TCSGroupForm form;
    form.ShownOnce = true; // no sign-in: the work area is shown here
    form.SignedInOnce = true;
    form.show();
    form.Panel3->show();
    // A width the window has room for beside the map side's least.
    form.SetTablePanelWidth(300);
    EXPECT_EQ(form.Columns.LogicalToVisibleIndex[C::Street], -1);

    form.ShowNamesSpeedButtonClick(form.ShowNamesSpeedButton);
    QApplication::processEvents();
    EXPECT_TRUE(form.Panel2->isHidden());
    EXPECT_EQ(form.SavedTableWidth, 300);
    const int street = form.Columns.LogicalToVisibleIndex[C::Street];
    ASSERT_GE(street, 0);
    EXPECT_EQ(form.GetCell(C::Street, 0), "Ulica");
    EXPECT_EQ(form.GetCell(C::City, 0), "Miasto");
    EXPECT_EQ(form.ObjStringGrid->horizontalHeader()->sectionSize(street), 400);

    form.ShowNamesSpeedButtonClick(form.ShowNamesSpeedButton);
    QApplication::processEvents();
    EXPECT_FALSE(form.Panel2->isHidden());
    EXPECT_EQ(form.Columns.LogicalToVisibleIndex[C::Street], -1);
    EXPECT_EQ(form.TablePanelWidth(), 300);
    EXPECT_EQ(form.Panel1->width(), 300);
    EXPECT_EQ(form.GetCell(C::City, 0), "Miasto");
}

} // namespace
