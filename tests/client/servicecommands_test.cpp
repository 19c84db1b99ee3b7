// The main window's commands that hand work to other parts: the GPS
// emulation menu (its states, and the selected object's position reaching a
// pseudo-terminal), the fleet-management addresses, the column chooser
// across a restart, the input-visualisation dialog, the keyboard in the
// vehicle table and the clock field.
#include "client/CSGroupColumnsDlg.h"
#include "client/CSGroupDlg.h"
#include "client/CSGroupMenuRules.h"
#include "client/CSGroupSettings.h"
#include "client/ClientForms.h"
#include "client/FleetPages.h"
#include "client/GlobalSettings.h"
#include "client/InputMapVisualizerDlg.h"
#include "common/WinRegistry.h"
#include "common/ui/ComPortConfigForm.h"
#include "common/ui/WwwForm.h"
#include "records/VclGpsEmulateThread.h"
#include "tests/client/SignInWindows.h"
#include "tests/support/BrowserCatcher.h"
#include "tests/support/Pty.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// No desktop secret store is asked while the window signs in.
[[maybe_unused]] const bool kNoKeychain = [] {
    // The lambda runs during static initialisation, before any test builds a window, so the
    // variable is already in the environment by the time a form signs in.
    qputenv("ORVEL_NO_KEYCHAIN", "1");
    return true;
}();

// Sub-key under the client key where the column chooser keeps one ObjColWidth<n> and one
// ObjColVisible<n> value per column number; the column tests read these back directly.
const QString kServiceColumnsKey = ClientRegistryKey + QStringLiteral("\\COLUMNS");

// Runs action on the modal dialog the next exec opens.
void OnNextDialog(std::function<void(QWidget *)> action)
{
    // A zero-delay single shot only fires once an event loop spins, which here is the modal exec
    // the caller starts next, so OnNextDialog must be called before the command that opens the
    // dialog. The ASSERT inside the lambda ends only the lambda, not the test.
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

// The enabled flags of the three emulation menu items; the defaulted equality lets EXPECT_EQ
// compare them, and the stream operator below lets gtest print them on a mismatch.
struct EmulationItems
{
    bool start, stop, configure;
    friend bool operator==(const EmulationItems &, const EmulationItems &) = default;
};

EmulationItems Items(const TCSGroupForm &form)
{
    return {form.GpsEmulationStartMenu->isEnabled(), form.GpsEmulationStopMenu->isEnabled(),
            form.ConfigureGsmEmulationMenu->isEnabled()};
}

std::ostream &operator<<(std::ostream &os, const EmulationItems &i)
{
    return os << "start " << i.start << " stop " << i.stop << " configure " << i.configure;
}

// Objects 7001.. with names, shown in the window's table in this order.
void AddRows(TCSGroupForm &form, const QList<std::pair<int, QString>> &objects)
{
    // Row -1 marks each object as not yet in the table, so AddObjectRow gives it a row in list
    // order; tests later read the assigned row back from o.Row.
    for (const auto &[id, name] : objects) {
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(id);
        o.Name = name;
        o.Row = -1;
    }
    for (const auto &[id, name] : objects)
        form.AddObjectRow(id, false);
    form.FlushTable();
}

} // namespace

// Checks the pure menu rules on a bare CSGroupMenuState, with no window or port involved.
TEST(GpsEmulationMenu, StatesFollowThePort)
{
    struct Case
    {
        const char *legend;
        std::function<void(CSGroupMenuState &)> events;
        EmulationItems expected;
    };
    // The default state enables start and configure and disables stop; an open port flips all
    // three, and closing it restores the default.
    const Case cases[] = {
        {"as designed", [](CSGroupMenuState &) {}, {true, false, true}},
        {"port opened", [](CSGroupMenuState &s) { CSGroupMenuRules::ApplyGpsEmulationPort(s, true); }, {false, true, false}},
        {"opened, then closed",
         [](CSGroupMenuState &s) {
             CSGroupMenuRules::ApplyGpsEmulationPort(s, true);
             CSGroupMenuRules::ApplyGpsEmulationPort(s, false);
         },
         {true, false, true}},
    };
    for (const Case &c : cases) {
        // A fresh state per case, so one case's events never carry into the next.
        CSGroupMenuState s;
        c.events(s);
        EXPECT_EQ((EmulationItems{s.GpsEmulationStartMenu, s.GpsEmulationStopMenu, s.ConfigureGsmEmulationMenu}),
                  c.expected)
            << c.legend;
    }
}

// The sandbox keeps registry writes out of the real store, the prompt records each message box
// instead of showing it, and the pseudo-terminal gives a path that really opens as a serial port.
TEST(GpsEmulationMenu, CommandsOnTheWindow)
{
    TestEnv::RegistrySandbox sandbox;
    ScriptedPrompt prompt;
    TestEnv::Pty pty;
    ASSERT_TRUE(pty.ok());
    TCSGroupForm form;
    ASSERT_TRUE(form.GpsEmulation);

    struct Step
    {
        const char *legend;
        std::function<void()> act;
        EmulationItems items;
        bool portOpen;
        int boxes; // error boxes so far
    };
    // The steps share one form and run in order, so each expected box count is cumulative: it
    // rises 0, 1, 2, 3 over the three failed starts and then stays at 3 because no later step
    // fails.
    const Step steps[] = {
        {"as built", [] {}, {true, false, true}, false, 0},
        {"Start without a port setting", [&] { form.GpsEmulationStartMenu->trigger(); }, {true, false, true}, false, 1},
        {"Start with an empty port setting",
         [&] {
             // An empty port name fails just like a missing one and adds a second box.
             WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("EmulateGpsPort"), QString());
             form.GpsEmulationStartMenu->trigger();
         },
         {true, false, true}, false, 2},
        {"Start with a port that does not open",
         [&] {
             // COM1 does not open here, so this start fails too and yields the third box, which is
             // the one checked after the loop.
             WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("EmulateGpsPort"), QStringLiteral("COM1"));
             form.GpsEmulationStartMenu->trigger();
         },
         {true, false, true}, false, 3},
        {"Start on the pseudo-terminal",
         [&] {
             // The pseudo-terminal's slave path opens, so the menu flips to stop-only and no box
             // appears.
             WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("EmulateGpsPort"), pty.slavePath());
             form.GpsEmulationStartMenu->trigger();
         },
         {false, true, false}, true, 3},
        {"Stop", [&] { form.GpsEmulationStopMenu->trigger(); }, {true, false, true}, false, 3},
        {"Start again, then Konfiguracja closes it and Cancel still stores the shown name",
         [&] {
             form.GpsEmulationStartMenu->trigger();
             ASSERT_TRUE(form.GpsEmulation->IsPortOpen());
             // Queued before the configure click because that click runs the dialog's exec.
             OnNextDialog([](QWidget *w) {
                 auto *d = dynamic_cast<TComPortConfigForm *>(w);
                 ASSERT_NE(d, nullptr);
                 d->PortComboBox->setCurrentText(QStringLiteral("ttyUSB3"));
                 d->CancelButton->click();
             });
             // The configure command closes the open port, so portOpen is expected false
             // afterwards; the name typed before Cancel is still written, which the check after
             // the loop confirms.
             form.ConfigureGsmEmulationMenuClick(&form);
         },
         {true, false, true}, false, 3},
    };
    for (const Step &s : steps) {
        // ASSERT_NO_FATAL_FAILURE turns a failed ASSERT inside a step's lambda into the end of the
        // whole test, labelled with that step's legend.
        ASSERT_NO_FATAL_FAILURE(s.act()) << s.legend;
        EXPECT_EQ(Items(form), s.items) << s.legend;
        EXPECT_EQ(form.GpsEmulation->IsPortOpen(), s.portOpen) << s.legend;
        EXPECT_EQ(prompt.count(), s.boxes) << s.legend;
    }
    // The last box comes from the COM1 step, the final one that failed.
    EXPECT_EQ(prompt.last().text, QStringLiteral("Błąd otwarcia portu do emulacji GPS"));
    EXPECT_EQ(prompt.last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("EmulateGpsPort"), QString()),
              QStringLiteral("ttyUSB3"));
}

TEST(GpsEmulationMenu, TheCurrentRowsPositionReachesThePort)
{
    TestEnv::RegistrySandbox sandbox;
    ScriptedPrompt prompt;
    TestEnv::Pty pty;
    ASSERT_TRUE(pty.ok());
    TCSGroupForm form;
    // The pause and the fixed clock make the emitted sentence fully predictable, so it can be
    // matched byte for byte.
    form.GpsEmulation->SetPause(100);
    form.GpsEmulation->SetClock([] { return QDateTime(QDate(2026, 12, 2), QTime(15, 14, 12), Qt::UTC); });
    AddRows(form, {{7101, QStringLiteral("Emulowany")}});
    ObjectDesc &o = ObjectDataStore.GetObject(7101);
    o.Rec.GPSLONGITUDE = 19500000;
    o.Rec.GPSLATITUDE = 52250000;
    o.Rec.GPSSPEED = 100;
    o.Rec.GPSDIR = 181;
    o.Rec.GPSSTATUS = 3;
    // Making this row current is what picks the object whose position the emulator sends.
    form.SetCurrentRow(o.Row);

    WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("EmulateGpsPort"), pty.slavePath());
    form.GpsEmulationStartMenu->trigger();
    ASSERT_TRUE(form.GpsEmulation->IsPortOpen());
    // The timer handler is called directly instead of waiting for the timer to fire.
    form.GpsEmulatorTimerTimer(form.GpsEmulatorTimer);
    // Traced from the record: longitude 19500000 becomes 01930.0000,E (19 degrees 30 minutes),
    // latitude 52250000 becomes 5215.0000,N, speed 100 becomes 54.0 knots, heading 181 becomes
    // 181.0, and the fixed clock's time becomes 151412.
    const QByteArray sentence = "$GPRMC,151412,A,5215.0000,N,01930.0000,E,54.0,181.0,021226,000.0,E\r\n";
    // Reads for up to 5000 ms until the sentence arrives; endsWith allows other bytes to come
    // before it.
    const QByteArray got = pty.readUntil(sentence, 5000);
    EXPECT_TRUE(got.endsWith(sentence)) << got.constData();
    form.GpsEmulationStopMenu->trigger();
}

// The company address uses forward slashes and the vehicle address uses backslashes, which
// BrowserAddress turns into slashes. Every value is percent-encoded whole: a password a&b=c#d
// becomes a%26b%3Dc%23d, and a plus becomes %2B so it is never read back as a blank.
TEST(FleetPages, AddressesCarryEveryValueWhole)
{
    struct Case
    {
        const char *legend;
        const char *company, *user, *password;
        const char *query;
    };
    const Case cases[] = {
        {"plain", "demo", "dispatcher", "secret", "company=demo&user=dispatcher&passwd=secret"},
        {"separators in the password", "demo", "jan", "a&b=c#d", "company=demo&user=jan&passwd=a%26b%3Dc%23d"},
        {"blanks and plus", "Firma Sp. z o.o.", "jan kowalski", "1+1 2",
         "company=Firma%20Sp.%20z%20o.o.&user=jan%20kowalski&passwd=1%2B1%202"},
        {"Polish letters as UTF-8", "Łódź", "żółw", "gęś", "company=%C5%81%C3%B3d%C5%BA&user=%C5%BC%C3%B3%C5%82w&passwd=g%C4%99%C5%9B"},
        {"empty values", "", "", "", "company=&user=&passwd="},
        {"a value that looks like another key", "demo&objid=5", "u", "p", "company=demo%26objid%3D5&user=u&passwd=p"},
    };
    const QString site = QStringLiteral("https://fleet.example");
    for (const Case &c : cases) {
        const QString company = QString::fromUtf8(c.company), user = QString::fromUtf8(c.user),
                      password = QString::fromUtf8(c.password), query = QString::fromLatin1(c.query);
        EXPECT_EQ(FleetPages::CompanyAddress(site, company, user, password),
                  site + QStringLiteral("/s2/Fleet/FleetLogin.aspx?") + query)
            << c.legend;
        const QString vehicle = FleetPages::VehicleAddress(site, company, user, password, 42);
        EXPECT_EQ(vehicle, site + QStringLiteral("\\s2\\Fleet\\FleetLogin.aspx?") + query + QStringLiteral("&objid=42"))
            << c.legend;
        // What the browser gets: slashes in the path, the query's values whole.
        const QUrl url = BrowserAddress(vehicle);
        EXPECT_EQ(url.path(), QStringLiteral("/s2/Fleet/FleetLogin.aspx")) << c.legend;
        const QUrlQuery q(url);
        // FullyDecoded must give back exactly the value that went in, which shows that no
        // separator inside a value split the query.
        EXPECT_EQ(q.queryItemValue(QStringLiteral("passwd"), QUrl::FullyDecoded), password) << c.legend;
        EXPECT_EQ(q.queryItemValue(QStringLiteral("company"), QUrl::FullyDecoded), company) << c.legend;
        // The object id is appended last, after the encoded values, so a company value that looks
        // like objid=5 cannot add a second id.
        EXPECT_EQ(q.queryItemValue(QStringLiteral("objid")), QStringLiteral("42")) << c.legend;
    }
}

// No row is selected, so the vehicle page carries objid=-1, while the company page carries no
// objid at all; the catcher records each opened address instead of launching a browser.
TEST(FleetPages, VehiclePageOfARowWithoutAStoredObjectCarriesMinusOne)
{
    TestEnv::RegistrySandbox sandbox;
    BrowserCatcher browser;
    TCSGroupForm form;
    form.VehcileFleetManagmentClick(form.VehicleFleetManagmentMenu);
    form.FleetManagmentMenuClick(form.FleetManagmentMenu);
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[0].path(), QStringLiteral("/s2/Fleet/FleetLogin.aspx"));
    EXPECT_EQ(QUrlQuery(browser.opened[0]).queryItemValue(QStringLiteral("objid")), QStringLiteral("-1"));
    EXPECT_EQ(browser.opened[1].path(), QStringLiteral("/s2/Fleet/FleetLogin.aspx"));
    EXPECT_FALSE(QUrlQuery(browser.opened[1]).hasQueryItem(QStringLiteral("objid")));
}

// No server answers inside the sandbox, so reading the company rules fails with exactly one box.
TEST(AlarmRules, WithoutTheServerTheReadFailsWithItsBox)
{
    TestEnv::RegistrySandbox sandbox;
    ScriptedPrompt prompt;
    TCSGroupForm form;
    form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Błąd komunikacji z serwerem!"));
    // No row: the vehicle's command does nothing.
    form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu);
    // With no current row the vehicle command shows nothing, so the count stays at 1.
    EXPECT_EQ(prompt.count(), 1);
}

TEST(ColumnChooser, ChoiceSurvivesARestart)
{
    TestEnv::RegistrySandbox sandbox;
    using C = CSGroupColControl;
    {
        // The inner block destroys this form before the restarted one is built, so the second form
        // can only see what reached the registry.
        TCSGroupForm form;
        // Cancel after moving a column border: only the width is stored.
        form.ObjStringGrid->horizontalHeader()->resizeSection(form.Columns.LogicalToVisibleIndex[C::Name], 140);
        OnNextDialog([](QWidget *w) { static_cast<TCSGroupColumnsForm *>(w)->CalcelButton->click(); });
        form.SelectColumnsSBClick(form.SelectColumnsSB);
        // ObjColWidth3 is the key this test reads the Name column's width back from; Cancel still
        // stores the moved border.
        EXPECT_EQ(WinRegistry::ReadInteger(kServiceColumnsKey, QStringLiteral("ObjColWidth3"), 0), 140);
        // The -1 default comes back, which shows that Cancel wrote no visibility value.
        EXPECT_EQ(WinRegistry::ReadInteger(kServiceColumnsKey, QStringLiteral("ObjColVisible4"), -1), -1);

        // OK: driver and external identifier on, speed off, own date format.
        OnNextDialog([](QWidget *w) {
            auto *d = static_cast<TCSGroupColumnsForm *>(w);
            EXPECT_TRUE(d->CheckBox6->isChecked()); // speed shown now
            EXPECT_EQ(d->DateFormatString->currentText(), QStringLiteral("yyyy-mm-dd"));
            d->CheckBox9->setChecked(true);
            d->ExtIdentCheckBox->setChecked(true);
            d->CheckBox6->setChecked(false);
            d->DateFormatString->setCurrentText(QStringLiteral("dd.mm.yyyy"));
            d->ShortFormatCheckBox->setChecked(true);
            d->OkButton->click();
        });
        form.SelectColumnsSBClick(form.SelectColumnsSB);
        EXPECT_TRUE(form.Columns.Visible[C::Driver]);
        EXPECT_FALSE(form.Columns.Visible[C::Speed]);
        QHeaderView *header = form.ObjStringGrid->horizontalHeader();
        const QFontMetrics metrics = header->fontMetrics();
        // A column that has just been switched on gets its built-in width, computed from 70 and
        // the header's font metrics, rather than a stored one.
        EXPECT_EQ(header->sectionSize(form.Columns.LogicalToVisibleIndex[C::ExtIdent]),
                  CSGroupSettings::BuiltInColumnWidth(C::ExtIdent, 70, &metrics)); // the chooser's default
        EXPECT_EQ(header->sectionSize(form.Columns.LogicalToVisibleIndex[C::Name]), 140);
        EXPECT_EQ(form.GetCell(C::Driver, 0), QStringLiteral("Kierowca"));
        EXPECT_EQ(form.DateFormatString, QStringLiteral("dd.mm.yyyy"));
    }
    TCSGroupForm restarted;
    // One flag per logical column, ColumnCount of them, as left by the OK step above and read back
    // after the restart.
    const std::array<bool, C::ColumnCount> expected = {true, true, false, true, true, false, true,
                                                       false, true, false, true, true, false};
    EXPECT_EQ(restarted.Columns.Visible, expected);
    EXPECT_EQ(restarted.DateFormatString, QStringLiteral("dd.mm.yyyy"));
    // The time format was never touched in the chooser, so it keeps its default.
    EXPECT_EQ(restarted.TimeFormatString, QStringLiteral("hh:nn:ss"));
    EXPECT_TRUE(restarted.ShortFormatString);
    EXPECT_EQ(restarted.ObjStringGrid->horizontalHeader()->sectionSize(restarted.Columns.LogicalToVisibleIndex[C::Name]),
              140);
}

// With every box cleared each ObjColVisible<n> reads 0 rather than the -1 default, so hidden
// columns are stored explicitly, and the model ends up with no columns.
TEST(ColumnChooser, EveryBoxClearedStoresEveryColumnHidden)
{
    TestEnv::RegistrySandbox sandbox;
    TCSGroupForm form;
    OnNextDialog([](QWidget *w) {
        auto *d = static_cast<TCSGroupColumnsForm *>(w);
        for (const auto &[logical, box] : d->ColumnBoxes())
            box->setChecked(false);
        d->OkButton->click();
    });
    form.SelectColumnsSBClick(form.SelectColumnsSB);
    for (int n = 0; n < CSGroupColControl::ColumnCount; ++n)
        EXPECT_EQ(WinRegistry::ReadInteger(kServiceColumnsKey, QStringLiteral("ObjColVisible") + QString::number(n), -1), 0)
            << n;
    EXPECT_EQ(form.ObjStringGrid->model()->columnCount(), 0);
}

TEST(InputMapVisualizer, ShowsTheValuesInUseAndStoresOnlyOnOk)
{
    TestEnv::RegistrySandbox sandbox;
    TInputMapVisualizerForm dialog;
    ::MapVisualizeInput1 = 5;
    ::MapVisualizeInput2 = -1;
    ::MapIconType = 0;
    // FormActivate loads the current global values into the widgets.
    dialog.FormActivate(&dialog);
    EXPECT_EQ(dialog.Input1ComboBox->currentText(), QStringLiteral("Stacyjka"));
    EXPECT_EQ(dialog.Input2ComboBox->currentText(), QStringLiteral("Brak"));
    // The list holds a "none" entry followed by inputs 0 to 31, so an item's index is its input
    // number plus one: index 32 is input 31, and index 6 is input 5.
    EXPECT_EQ(dialog.Input2ComboBox->count(), 33);
    EXPECT_EQ(dialog.Input2ComboBox->itemText(32), QStringLiteral("31"));
    // Icon type 0 opens with the box ticked; clicking it off later stores type 1.
    EXPECT_TRUE(dialog.CheckBoxIconsType->isChecked());
    EXPECT_TRUE(dialog.Input1ComboBox->isEnabled());

    // Cancel: nothing changes, the next showing shows the values again.
    OnNextDialog([](QWidget *w) {
        auto *d = static_cast<TInputMapVisualizerForm *>(w);
        d->Input1ComboBox->setCurrentIndex(3);
        d->CancelButton->click();
    });
    // After Cancel the global keeps 5, and the 99 default coming back shows that nothing was
    // written.
    dialog.exec();
    EXPECT_EQ(::MapVisualizeInput1, 5);
    EXPECT_EQ(WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("MapVisualizeInput1"), 99), 99);

    // Clearing the box disables the lists; OK stores the still-selected inputs.
    OnNextDialog([](QWidget *w) {
        auto *d = static_cast<TInputMapVisualizerForm *>(w);
        EXPECT_EQ(d->Input1ComboBox->currentIndex(), 6);
        d->Input2ComboBox->setCurrentIndex(32);
        d->CheckBoxIconsType->click();
        EXPECT_FALSE(d->Input1ComboBox->isEnabled());
        d->OKButton->click();
    });
    // exec returns 1 when the dialog is closed with OK.
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(::MapVisualizeInput2, 31);
    EXPECT_EQ(::MapIconType, 1);
    EXPECT_EQ(WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("MapVisualizeInput1"), 99), 5);
    EXPECT_EQ(WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("MapVisualizeInput2"), 99), 31);
    EXPECT_EQ(WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("MapIconType"), 99), 1);

    // Any type but 1 opens ticked; OK without changes stores 0.
    ::MapIconType = 7;
    OnNextDialog([](QWidget *w) {
        auto *d = static_cast<TInputMapVisualizerForm *>(w);
        EXPECT_TRUE(d->CheckBoxIconsType->isChecked());
        d->OKButton->click();
    });
    dialog.exec();
    // The box opened ticked for type 7 and OK left it ticked, so 0 is stored, not 7.
    EXPECT_EQ(::MapIconType, 0);
    ::MapVisualizeInput1 = ::MapVisualizeInput2 = -1;
    ::MapIconType = 1;
}

TEST(VehicleTableKeyboard, KeyboardMovesTheSelectionLikeAClick)
{
    TestEnv::RegistrySandbox sandbox;
    // Cancels the login dialog of the first show, so the form can be shown without a server.
    SignInWindows signIn; // the login dialog of the first show is cancelled
    TCSGroupForm form;
    AddRows(form, {{7201, QStringLiteral("Alfa")}, {7202, QStringLiteral("Beta")}, {7203, QStringLiteral("Gamma")}});
    form.Panel3->show();
    form.show();
    // At 300 pixels all three rows fit on one page, so PageUp and PageDown land on the first and
    // last rows.
    form.ObjStringGrid->resize(300, 300); // room for a page of rows
    QCoreApplication::processEvents();
    form.ObjStringGrid->setFocus();
    form.SetCurrentRow(ObjectDataStore.GetObject(7201).Row);
    // The click sets SelectedObjectId just as a mouse click would, giving the key cases their
    // starting point.
    form.ObjStringGridClick(form.ObjStringGrid);
    ASSERT_EQ(form.SelectedObjectId, 7201);

    struct Case
    {
        Qt::Key key;
        int selected;
    };
    const Case cases[] = {{Qt::Key_Down, 7202}, {Qt::Key_Down, 7203}, {Qt::Key_Home, 7201},
                          {Qt::Key_End, 7203},  {Qt::Key_Up, 7202},   {Qt::Key_PageUp, 7201},
                          {Qt::Key_PageDown, 7203}};
    // Each case starts where the previous one left off, so the order of the keys matters.
    for (const Case &c : cases) {
        QTest::keyClick(form.ObjStringGrid, c.key);
        EXPECT_EQ(form.SelectedObjectId, c.selected) << c.key;
        // The current row and the selected object must move together.
        EXPECT_EQ(form.GetRowObjectId(form.CurrentRow()), c.selected) << c.key;
    }
    // ObjectDataStore outlives this test, so the rows given to these objects are reset to -1 for
    // later tests.
    for (int id : {7201, 7202, 7203})
        ObjectDataStore.GetObject(id).Row = -1;
}

TEST(Clock, ShowsTheWholeDateAndTime)
{
    TestEnv::RegistrySandbox sandbox;
    SignInWindows signIn;
    TCSGroupForm form;
    form.show();
    // The status timer handler is called directly to fill the clock text once.
    form.StatusTimerTimer(form.StatusTimer);
    const QString text = form.TimeEdit->text();
    ASSERT_FALSE(text.isEmpty());
    // The field must fit the text plus an 8-pixel margin.
    EXPECT_GE(form.TimeEdit->width(), form.TimeEdit->fontMetrics().horizontalAdvance(text) + 8) << text.toStdString();
    EXPECT_GE(form.TimeEdit->width(), 121);
    // A longer text (another locale's format) widens it again.
    form.TimeEdit->setText(QStringLiteral("Wednesday, 30 September 2026 16:14:12"));
    // After a longer text is set, FitClock widens the field again, and the panel holding it must
    // be at least as wide.
    form.FitClock();
    EXPECT_GE(form.TimeEdit->width(),
              form.TimeEdit->fontMetrics().horizontalAdvance(QStringLiteral("Wednesday, 30 September 2026 16:14:12")));
    EXPECT_GE(form.Panel5->width(), form.TimeEdit->width());
}

TEST(StartupForms, ColumnChooserAndInputVisualiserAreCreated)
{
    TestEnv::RegistrySandbox sandbox;
    SignInWindows signIn; // the login dialog is cancelled
    // CreateForms sets the global form pointers, and DestroyForms resets them to null.
    ClientForms::CreateForms();
    ASSERT_NE(CSGroupColumnsForm, nullptr);
    ASSERT_NE(InputMapVisualizerForm, nullptr);
    EXPECT_FALSE(CSGroupColumnsForm->isVisible());
    EXPECT_EQ(CSGroupColumnsForm->windowTitle(), QStringLiteral("Wyświetlane kolumny"));
    EXPECT_EQ(InputMapVisualizerForm->windowTitle(), QStringLiteral("Wizualizacja wybranych wejść na mapie"));
    ClientForms::DestroyForms();
    EXPECT_EQ(CSGroupColumnsForm, nullptr);
    EXPECT_EQ(InputMapVisualizerForm, nullptr);
}
