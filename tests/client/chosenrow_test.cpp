// The main window's commands on one vehicle or driver act on the row the
// dispatcher chose: when vehicles or drivers share a name, and when the rows
// move (a sort, a reload of the table) while the row menu is open. What
// reached the fake monitoring server (its request log) and the address of
// the fleet-management page name the object or driver of that row.
#include "client/BrowseDetailsDlg.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "common/WinRegistry.h"
#include "common/ui/SmartWindow.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FileOpenDlg.h"
#include "offline/ItineraryData.h"
#include "records/DriverDatabase.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/BrowserCatcher.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kFirstOfTheName = 101; // the lowest id: what a look-up by name finds
const QString kSharedName = QStringLiteral("Ciężarówka Łódź 1");
const QString kSharedDriver = QStringLiteral("Jan Kowalski"); // driver 1's name

// The object and driver ids that the requests of one command carried.
struct SentIds
{
    QList<int> objects;
    QList<int> drivers;
};

std::string idsText(const QList<int> &ids)
{
    std::string text = " [";
    for (int id : ids)
        text += ' ' + std::to_string(id);
    return text + " ]";
}

// One command of the row menu: its item, how the window it opens is answered
// and what names its object.
struct RowCommand
{
    const char *legend;
    QAction *TCSGroupForm::*item;
    enum Names { Object, Driver, Page } names;
    // Arms the answer to the window the command opens (null: none opens).
    std::function<std::shared_ptr<bool>()> answer;
};

template <typename T>
std::function<std::shared_ptr<bool>()> windowRejected()
{
    return [] { return OnModal<T>([](T *d) { d->reject(); }); };
}

std::function<std::shared_ptr<bool>()> smartWindowCancelled()
{
    return [] { return OnModal<TSmartWindow>([](TSmartWindow *w) { w->CancelButton()->click(); }); };
}

std::function<std::shared_ptr<bool>()> chooserAccepted()
{
    return [] { return OnModal<TFileOpenForm>([](TFileOpenForm *c) { c->accept(); }); };
}

const RowCommand kRowCommands[] = {
    {"Szczegóły", &TCSGroupForm::DetailsPopupMenu, RowCommand::Object, windowRejected<TBrowseDetailsForm>()},
    {"Alarmy", &TCSGroupForm::AlarmsPopupMenu, RowCommand::Object, windowRejected<TViewObjectAlarmsForm>()},
    {"Historia obiektu", &TCSGroupForm::HistoryPopupMenu, RowCommand::Object, chooserAccepted()},
    {"Historia kierowcy", &TCSGroupForm::DriverHistroyMenu, RowCommand::Driver, chooserAccepted()},
    {"Dane obiektu", &TCSGroupForm::ObjectDataMenu, RowCommand::Object, smartWindowCancelled()},
    {"Alarmy i ostrzeżenia", &TCSGroupForm::AlarmsConfigPopupMenu, RowCommand::Object,
     windowRejected<TDestinationForm>()},
    {"Konfiguracja wejść", &TCSGroupForm::InputsConfigPopupMenu, RowCommand::Object, smartWindowCancelled()},
    {"Podaj pozycję", &TCSGroupForm::QueryPositionMenu, RowCommand::Object, nullptr},
    {"Zarzadzanie flota - pojazd", &TCSGroupForm::VehicleFleetManagmentMenu, RowCommand::Page, nullptr},
};

class ChosenRow : public SignedInWindow
{
protected:
    void SetUp() override
    {
        SignedInWindow::SetUp();
        // The vehicle's fleet-management item in the row menu.
        WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("AllowFleetManagement"), 1);
    }

    void TearDown() override
    {
        // The store and the driver dictionary outlive the test: the names
        // go back as the server gave them.
        for (const auto &[id, name] : m_names)
            if (ObjectDataStore.HasObject(id))
                ObjectDataStore.GetObject(id).Name = name;
        if (!m_drivers.isEmpty())
            DriverDictionary.LoadXml(m_drivers);
        SignedInWindow::TearDown();
    }

    // The window signed in with the fleet in its table.
    void Open(TCSGroupForm &form)
    {
        ASSERT_TRUE(StartServerAndSettings());
        ASSERT_TRUE(ShowSignedIn(form));
        ShowFleet(form);
        // The drivers of the rows come with the subscribe answer.
        ASSERT_TRUE(TestEnv::waitFor([] { return ObjectDataStore.GetObject(103).Rec.DRIVERID == 3; }));
        for (const auto &[id, object] : ObjectDataStore.GetObjects())
            m_names[id] = object.Name;
        QList<std::pair<int, QString>> drivers;
        for (const auto &[id, driver] : DriverDictionary.GetMap())
            drivers.append({id, driver.name});
        m_drivers = DriverList(drivers);
        m_prompt.clear();
    }

    // Every vehicle of the table named as vehicle 101, every driver as driver 1.
    void NameAllAlike(TCSGroupForm &form)
    {
        for (auto &[id, object] : ObjectDataStore.GetObjects()) {
            object.Name = kSharedName;
            form.RefreshObject(id);
        }
        form.FlushTable();
        QList<std::pair<int, QString>> drivers;
        for (const auto &[id, driver] : DriverDictionary.GetMap())
            drivers.append({id, kSharedDriver});
        DriverDictionary.LoadXml(DriverList(drivers));
    }

    // A driver list as the server sends it (driver 0 left out).
    static QString DriverList(const QList<std::pair<int, QString>> &drivers)
    {
        QString list = QStringLiteral("<DRIVER>");
        for (const auto &[id, name] : drivers)
            if (id != 0)
                list += QStringLiteral("<ROW><DRIVERID>%1</DRIVERID><DRIVERNAME>%2</DRIVERNAME></ROW>")
                            .arg(id)
                            .arg(name.toHtmlEscaped());
        return list + QStringLiteral("</DRIVER>");
    }

    // The ids named by the requests logged from line `from` on.
    SentIds SentSince(qsizetype from) const
    {
        static const QRegularExpression objid(QStringLiteral("<OBJID>(\\d+)</OBJID>"));
        static const QRegularExpression driverid(QStringLiteral("<DRIVERID>(\\d+)</DRIVERID>"));
        static const QRegularExpression alarmList(QStringLiteral("<ALARMLIST>(\\d+)</ALARMLIST>"));
        static const QStringList named{"RECDATA",    "TRACKDATA",  "OBJDATA",   "OBJINFO",   "GET_CONFIG",
                                       "SET_CONFIG", "SENDCOMMAND", "ALARMLIST", "CHECKALARM"};
        SentIds sent;
        const QList<QJsonObject> lines = m_server.logLines();
        for (qsizetype i = from; i < lines.size(); ++i) {
            const QString name = lines[i].value(QStringLiteral("name")).toString();
            if (!named.contains(name))
                continue;
            const QString body = lines[i].value(QStringLiteral("body")).toString();
            const int object = objid.match(body).captured(1).toInt();
            if (name == QLatin1String("TRACKDATA") && object == 10000000)
                sent.drivers << driverid.match(body).captured(1).toInt();
            else if (name == QLatin1String("ALARMLIST"))
                sent.objects << alarmList.match(body).captured(1).toInt();
            else
                sent.objects << object;
        }
        return sent;
    }

    // The objects' inputs and data read again at their next use, so that a
    // command that uses them asks the server for those of its object.
    static void ForgetObjectData()
    {
        for (auto &[id, object] : ObjectDataStore.GetObjects()) {
            object.InputsLoaded = false;
            object.Version.clear();
        }
    }

    // Opens the row menu on the object's row and tells whether it offers the
    // command.
    static bool Offers(TCSGroupForm &form, int objectId, const RowCommand &c)
    {
        if (!RightClickRow(form, objectId))
            return false;
        QAction *item = form.*c.item;
        const bool offered = item->isVisible() && item->isEnabled();
        form.PopupMenu1->hide();
        return offered;
    }

    // The first of the candidates whose row menu offers the command (and, for
    // the driver history, whose vehicle has a driver other than driver 1).
    int TargetOf(TCSGroupForm &form, const RowCommand &c, const QList<int> &candidates)
    {
        for (int id : candidates) {
            if (c.names == RowCommand::Driver && ObjectDataStore.GetObject(id).Rec.DRIVERID <= 1)
                continue;
            if (Offers(form, id, c))
                return id;
        }
        return -1;
    }

    // Clicks the item in the open row menu (in its submenu through a hover).
    static void ClickItem(TCSGroupForm &form, QAction *item)
    {
        QMenu *menu = form.PopupMenu1;
        if (!menu->actions().contains(item)) {
            QMenu *commands = form.CommandsPopupMenu;
            QTest::mouseMove(menu, menu->actionGeometry(commands->menuAction()).center());
            if (!commands->isVisible())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(commands->menuAction()).center());
            ASSERT_TRUE(TestEnv::waitFor([&] { return commands->isVisible(); }, 3000));
            menu = commands;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // Checks that the command reached the server (or the browser) for the
    // object, or the object's driver, and nothing else. Closes the windows
    // it left open.
    void ExpectNamed(TCSGroupForm &form, const RowCommand &c, int objectId, qsizetype fromLine,
                     const BrowserCatcher &browser, qsizetype fromPage, int &wrong)
    {
        const int driverId = ObjectDataStore.GetObject(objectId).Rec.DRIVERID;
        const SentIds sent = SentSince(fromLine);
        bool right = true;
        switch (c.names) {
        case RowCommand::Object:
            right = !sent.objects.isEmpty() && sent.objects == QList<int>(sent.objects.size(), objectId);
            EXPECT_TRUE(right) << c.legend << " on " << objectId << " sent" << idsText(sent.objects);
            break;
        case RowCommand::Driver:
            right = sent.drivers == QList<int>{driverId};
            EXPECT_TRUE(right) << c.legend << " on " << objectId << " (driver " << driverId << ") sent"
                               << idsText(sent.drivers);
            break;
        case RowCommand::Page: {
            const QString objid = browser.opened.size() == fromPage + 1
                                      ? QUrlQuery(browser.opened.last()).queryItemValue(QStringLiteral("objid"))
                                      : QString();
            right = objid == QString::number(objectId);
            EXPECT_TRUE(right) << c.legend << " on " << objectId << " opened objid=" << objid.toStdString();
            break;
        }
        }
        wrong += right ? 0 : 1;
        for (TCSOfflineForm *window : form.findChildren<TCSOfflineForm *>())
            window->close();
        qDeleteAll(form.findChildren<TDriverTrackForm *>());
    }

    std::map<int, QString> m_names;
    QString m_drivers;
};

} // namespace

// Every vehicle named alike, every driver named alike: each command of the
// row menu names the object (or driver) of the row it was chosen on, and
// the history of one vehicle is not taken for that of another of its name.
TEST_F(ChosenRow, VehiclesAndDriversSharingANameKeepTheirOwnIds)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    NameAllAlike(form);
    BrowserCatcher browser;

    int wrong = 0;
    int run = 0;
    for (const RowCommand &c : kRowCommands) {
        SCOPED_TRACE(c.legend);
        const int target = TargetOf(form, c, {107, 106, 105, 104, 103, 102});
        ASSERT_NE(target, -1) << "no row offers " << c.legend;
        ForgetObjectData();
        const qsizetype fromLine = m_server.logLines().size();
        const qsizetype fromPage = browser.opened.size();
        ASSERT_TRUE(RightClickRow(form, target));
        std::shared_ptr<bool> answered = c.answer ? c.answer() : nullptr;
        Choose(form, form.*c.item);
        if (answered)
            EXPECT_TRUE(TestEnv::waitFor([&] { return *answered; }, 6000)) << "its window did not open";
        ExpectNamed(form, c, target, fromLine, browser, fromPage, wrong);
        ++run;
    }

    // The history window of one vehicle is not raised for another of its
    // name: the tool bar's "Historia" on vehicle 101 with 102's window open
    // downloads 101's history into a window of its own.
    ASSERT_TRUE(RightClickRow(form, 102));
    auto first = chooserAccepted()();
    Choose(form, form.HistoryPopupMenu);
    ASSERT_TRUE(*first);
    const qsizetype fromLine = m_server.logLines().size();
    form.SetCurrentRow(ObjectDataStore.GetObject(kFirstOfTheName).Row);
    form.ObjStringGridClick(form.ObjStringGrid);
    auto second = chooserAccepted()();
    form.HistorySpeedButton->click();
    EXPECT_TRUE(TestEnv::waitFor([&] { return *second; }, 6000)) << "the open window of vehicle 102 was raised instead";
    const SentIds sent = SentSince(fromLine);
    const bool right = !sent.objects.isEmpty() && sent.objects == QList<int>(sent.objects.size(), kFirstOfTheName);
    EXPECT_TRUE(right) << "history of 101 sent" << idsText(sent.objects);
    wrong += right ? 0 : 1;
    ++run;
    QList<int> windowObjects;
    for (TCSOfflineForm *window : form.findChildren<TCSOfflineForm *>())
        if (window->isVisible())
            windowObjects << TItineraryModule::Of(window)->GetObjectId();
    std::sort(windowObjects.begin(), windowObjects.end());
    EXPECT_EQ(windowObjects, (QList<int>{101, 102}));
    for (TCSOfflineForm *window : form.findChildren<TCSOfflineForm *>())
        window->close();
    EXPECT_EQ(wrong, 0) << wrong << " of " << run << " commands named another vehicle or driver";
}

// The row menu acts on the row it was opened on, also when the rows move
// while it is open: a sort of the table, or "Dodaj wszystkie obiekty",
// which makes the first row current.
TEST_F(ChosenRow, RowMenuItemsActOnTheRightClickedRowAfterTheRowsMoved)
{
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    BrowserCatcher browser;

    const auto sortReversed = [&form] {
        // Fuel figures that reverse the rows, then a double click on the
        // fuel column's header.
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            if (object.Row > 0)
                object.Rec.CALCFUEL = 1000 - object.Row * 10;
        const int column = form.Columns.LogicalToVisibleIndex[CSGroupColControl::Fuel];
        ASSERT_GE(column, 0);
        emit form.ObjStringGrid->horizontalHeader()->sectionDoubleClicked(column);
    };
    const auto reload = [&form] { form.AddAllMenuClick(&form); };
    const struct
    {
        const char *legend;
        std::function<void()> move;
    } moves[] = {{"sorted", sortReversed}, {"reloaded", reload}};

    int wrong = 0;
    int run = 0;
    for (const auto &m : moves) {
        for (const RowCommand &c : kRowCommands) {
            SCOPED_TRACE(std::string(m.legend) + ", " + c.legend);
            // A row below the first and off the middle, whose object the
            // move takes elsewhere (the reversal keeps the middle row).
            const int rows = form.RowCount() - 1;
            QList<int> candidates;
            for (const auto &[id, object] : ObjectDataStore.GetObjects())
                if (object.Row > 1 && object.Row != rows + 1 - object.Row)
                    candidates << id;
            const int target = TargetOf(form, c, candidates);
            ASSERT_NE(target, -1) << "no row offers " << c.legend;
            ForgetObjectData();
            const qsizetype fromLine = m_server.logLines().size();
            const qsizetype fromPage = browser.opened.size();
            ASSERT_TRUE(RightClickRow(form, target));
            const int rowBefore = ObjectDataStore.GetObject(target).Row;
            m.move();
            ASSERT_TRUE(form.PopupMenu1->isVisible()) << "the move closed the menu";
            const bool moved = form.GetRowObjectId(form.CurrentRow()) != target
                               || ObjectDataStore.GetObject(target).Row != rowBefore;
            EXPECT_TRUE(moved) << "the move left the row where it was";
            std::shared_ptr<bool> answered = c.answer ? c.answer() : nullptr;
            ASSERT_NO_FATAL_FAILURE(ClickItem(form, form.*c.item));
            if (answered)
                EXPECT_TRUE(TestEnv::waitFor([&] { return *answered; }, 5000)) << "its window did not open";
            ExpectNamed(form, c, target, fromLine, browser, fromPage, wrong);
            ++run;
        }
    }
    EXPECT_EQ(wrong, 0) << wrong << " of " << run << " items acted on another row";

    // A menu closed without a choice binds nothing: the tool bar's
    // "Szczegóły" then shows the row selected afterwards.
    const RowCommand &details = kRowCommands[0];
    QList<int> rows;
    for (const auto &[id, object] : ObjectDataStore.GetObjects())
        if (object.Row > 0)
            rows << id;
    ASSERT_GE(rows.size(), 2);
    ASSERT_TRUE(RightClickRow(form, rows[0]));
    QTest::keyClick(form.PopupMenu1, Qt::Key_Escape);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !form.PopupMenu1->isVisible(); }, 3000));
    QTest::qWait(20);
    form.SetCurrentRow(ObjectDataStore.GetObject(rows[1]).Row);
    form.ObjStringGridClick(form.ObjStringGrid);
    ForgetObjectData();
    qsizetype fromLine = m_server.logLines().size();
    auto shown = details.answer();
    form.DetatilsSpeedButton->click();
    EXPECT_TRUE(TestEnv::waitFor([&] { return *shown; }, 6000));
    ExpectNamed(form, details, rows[1], fromLine, browser, browser.opened.size(), wrong);

    // The table's one empty row, once emptied, opens no menu, and the
    // commands on one object then ask nothing of the server.
    form.DeleteAllObjectsMenu->trigger();
    ASSERT_EQ(form.RowCount(), 2);
    const QPoint emptyRow = form.ObjStringGrid->visualRect(form.Model().index(0, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, emptyRow, form.ObjStringGrid->viewport()->mapToGlobal(emptyRow));
    QApplication::sendEvent(form.ObjStringGrid->viewport(), &event);
    EXPECT_FALSE(form.PopupMenu1->isVisible());
    fromLine = m_server.logLines().size();
    for (const RowCommand &c : kRowCommands)
        if (c.names != RowCommand::Page && c.item != &TCSGroupForm::HistoryPopupMenu
            && c.item != &TCSGroupForm::DriverHistroyMenu)
            (form.*c.item)->trigger();
    EXPECT_EQ(SentSince(fromLine).objects, QList<int>());
}
