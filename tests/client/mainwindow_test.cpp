// The main window shell: settings read at construction, what closing writes
// back, the menu visibility rules, translated captions, the column map, the
// icon-name rule and the stop order.
#include "client/CSGroupDlg.h"
#include "client/CSGroupMenuRules.h"
#include "client/CSGroupSettings.h"
#include "client/GlobalSettings.h"
#include "common/SysUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapInformationForm.h"
#include "offline/CSOfflineDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "platform/CodePage.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/client/SignInWindows.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TightFolders.h"
#include "tests/support/map/HistoryTownMap.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <vector>
#include <utility>
#include <ostream>

namespace {

const QString kColumnsKey = ClientRegistryKey + QStringLiteral("\\COLUMNS");

void WriteValue(const QString &key, const char *name, const QVariant &value)
{
    const QString n = QString::fromLatin1(name);
    bool ok = false;
    if (value.typeId() == QMetaType::Bool)
        ok = WinRegistry::WriteBool(key, n, value.toBool());
    else if (value.typeId() == QMetaType::Int)
        ok = WinRegistry::WriteInteger(key, n, value.toInt());
    else
        ok = WinRegistry::WriteString(key, n, value.toString());
    ASSERT_TRUE(ok) << name;
}

// The visible columns of the window's grid: logical number and width.
QList<std::pair<int, int>> GridColumns(const TCSGroupForm &form)
{
    QList<std::pair<int, int>> out;
    const int n = form.ObjStringGrid->model()->columnCount();
    for (int i = 0; i < n; ++i)
        out.append({form.Columns.VisibleToLogicalIndex[i], form.ObjStringGrid->horizontalHeader()->sectionSize(i)});
    return out;
}

} // namespace

TEST(MainWindowSettings, RegistryValuesAndTheirDefaults)
{
    struct Case
    {
        const char *legend;
        std::vector<std::pair<const char *, QVariant>> values;
        double sampleDiffTime;
        int minFuel;
        int animationDelay;
        double correction; // hours
        int panelWidth;
    };
    const double tz = 1.5; // passed in, so the automatic case is recognisable
    const Case cases[] = {
        {"nothing stored", {}, 4, 10, 50, tz, 358},
        {"texts read by their leading number",
         {{"SampleDiffTime", "12abc"}, {"MinFuelFillings", "x"}, {"AnimationDelay", " 75"}, {"ObjPanelWidth", 400}},
         12, 0, 75, tz, 400},
        {"automatic correction ignores the manual one", {{"ManualGpsTimeCorection", "2"}}, 4, 10, 50, tz, 358},
        {"manual whole hours", {{"AutoGpsTimeCorection", false}, {"ManualGpsTimeCorection", "2"}}, 4, 10, 50, 2, 358},
        {"manual fraction is cut", {{"AutoGpsTimeCorection", false}, {"ManualGpsTimeCorection", "1.5"}}, 4, 10, 50, 1, 358},
        {"manual negative", {{"AutoGpsTimeCorection", false}, {"ManualGpsTimeCorection", "-3"}}, 4, 10, 50, -3, 358},
        {"integer stored where a text belongs", {{"SampleDiffTime", 9}}, 4, 10, 50, tz, 358},
    };
    for (const Case &c : cases) {
        TestEnv::RegistrySandbox sandbox;
        for (const auto &[name, value] : c.values)
            ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, name, value));
        const CSGroupSettings s = CSGroupSettings::Read(ClientRegistryKey, tz);
        EXPECT_EQ(s.SampleDiffTime, c.sampleDiffTime) << c.legend;
        EXPECT_EQ(s.MinFuelFillings, c.minFuel) << c.legend;
        EXPECT_EQ(s.AnimationDelay, c.animationDelay) << c.legend;
        EXPECT_EQ(s.GpsTimeCorrection, c.correction) << c.legend;
        EXPECT_EQ(s.ObjPanelWidth, c.panelWidth) << c.legend;
    }
}

// The built-in widths grow with the program's font so that a date and time
// fit their column and no header is cut; stored widths are the user's own
// and stay as they are.
TEST(MainWindowSettings, BuiltInWidthsFollowTheFont)
{
    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() * 2);
    const QFontMetrics metrics(big);
    EXPECT_GT(CSGroupSettings::DesignScale(metrics), 1.0);
    EXPECT_EQ(CSGroupSettings::DesignScale(QFontMetrics(QFont(QApplication::font().family(), 1))), 1.0)
        << "a small font never shrinks the design";

    TestEnv::RegistrySandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey + QStringLiteral("\\COLUMNS"), "ObjColWidth11", 55));
    const CSGroupSettings s = CSGroupSettings::Read(ClientRegistryKey, 0, &metrics);
    EXPECT_GE(s.ColumnWidth[CSGroupColControl::GpsTime], metrics.horizontalAdvance(QStringLiteral("2026-12-13 01:11:16")));
    EXPECT_GE(s.ColumnWidth[CSGroupColControl::Fuel], metrics.horizontalAdvance(QStringLiteral("Paliwo")));
    EXPECT_GE(s.ColumnWidth[CSGroupColControl::Speed], 30);
    EXPECT_EQ(s.ColumnWidth[0], 20) << "icon columns keep their width";
    EXPECT_EQ(s.ColumnWidth[11], 55) << "a stored width is kept";
    int columns = 0;
    for (int n : {0, 1, 3, 6, 7, 8, 11})
        columns += s.ColumnWidth[n];
    EXPECT_GE(s.ObjPanelWidth, columns) << "the panel holds the columns it starts with";
    EXPECT_EQ(CSGroupSettings::Read(ClientRegistryKey, 0).ObjPanelWidth, 358) << "without a font, the design";
}

// Column widths a damaged or hostile registry holds, as wide as an int
// goes: every visible column so, or two so beside a narrow one, which an
// int's sum wraps round to a few hundred pixels. The built-in table panel
// holds its columns as far as a width can go; shown, the window keeps the
// panel beside the map side within itself, also after the first fill
// (which sums the columns' widths again, the user's ones included) widened
// it.
TEST(MainWindow, HostileStoredColumnWidthsGiveASaneTablePanel)
{
    constexpr int kWidest = std::numeric_limits<int>::max();
    const struct
    {
        const char *legend;
        std::vector<std::pair<int, int>> widths; // logical column, stored width
        bool byUser;
    } cases[] = {
        {"every visible column as wide as an int goes",
         {{0, kWidest}, {1, kWidest}, {3, kWidest}, {6, kWidest}, {7, kWidest}, {8, kWidest}, {11, kWidest}},
         false},
        {"two such columns and a narrow one, the user's", {{3, kWidest}, {6, kWidest}, {11, 100}}, true},
    };
    const QFontMetrics metrics(QApplication::font());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox sandbox;
        for (const auto &[logical, width] : c.widths) {
            const QByteArray n = QByteArray::number(logical);
            ASSERT_NO_FATAL_FAILURE(WriteValue(kColumnsKey, ("ObjColWidth" + n).constData(), width));
            ASSERT_NO_FATAL_FAILURE(WriteValue(kColumnsKey, ("ObjColAutoWidth" + n).constData(), c.byUser ? 0 : 1));
        }
        const CSGroupSettings s = CSGroupSettings::Read(ClientRegistryKey, 0, &metrics);
        EXPECT_FALSE(s.ObjPanelWidthStored);
        EXPECT_EQ(s.ObjPanelWidth, kWidest) << "the panel holds its columns as far as a width goes";

        SignInWindows signIn; // the login dialog is cancelled
        TCSGroupForm form;
        form.show();
        form.Panel3->show();
        QApplication::processEvents();
        const auto sane = [&form](const char *when) {
            const QRect table(form.Panel1->mapTo(&form, QPoint()), form.Panel1->size());
            const QRect map(form.Panel2->mapTo(&form, QPoint()), form.Panel2->size());
            const auto text = [](const QRect &r) { return ::testing::PrintToString(r); };
            EXPECT_TRUE(form.rect().contains(table))
                << when << ": table panel " << text(table) << " in " << text(form.rect());
            EXPECT_TRUE(form.rect().contains(map)) << when << ": map side " << text(map) << " in " << text(form.rect());
            EXPECT_LT(table.right(), map.left()) << when;
            EXPECT_GE(map.width(), std::max(179, form.MapSideLeast())) << when;
            EXPECT_TRUE(form.screen()->availableGeometry().contains(form.geometry()))
                << when << ": window " << text(form.geometry());
        };
        sane("shown");
        // The first fill with objects.
        constexpr int kObject = 9401;
        ObjectDesc &object = ObjectDataStore.GetOrCreateObject(kObject);
        object.Name = QStringLiteral("Ciężarówka Łódź 1");
        object.Row = -1;
        form.AddObjectRow(kObject, false);
        form.FlushTable();
        form.FitTableColumns();
        QApplication::processEvents();
        sane("after the first fill");
        EXPECT_GE(form.TablePanelWidth(), form.Panel1->width());
        form.hide();
        ObjectDataStore.GetObjects().erase(kObject);
    }
}

// Beside a stored width, its mark tells whether the user set it: the
// table's own width (marked 1, or stored by an earlier version without a
// mark) grows with its texts in the next window, the user's (marked 0) stays.
TEST(MainWindowSettings, WhoseTheStoredWidthsAre)
{
    const QString columns = ClientRegistryKey + QStringLiteral("\\COLUMNS");
    const struct
    {
        const char *legend;
        QVariant width, mark; // invalid: not stored
        bool byUser;
    } cases[] = {
        {"nothing stored", {}, {}, false},
        {"a width without a mark", 60, {}, false},
        {"a width marked as the user's", 60, 0, true},
        {"a width marked as the table's own", 60, 1, false},
        {"a mark without a width", {}, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox sandbox;
        if (c.width.isValid()) {
            ASSERT_NO_FATAL_FAILURE(WriteValue(columns, "ObjColWidth3", c.width));
        }
        if (c.mark.isValid()) {
            ASSERT_NO_FATAL_FAILURE(WriteValue(columns, "ObjColAutoWidth3", c.mark));
        }
        const CSGroupSettings s = CSGroupSettings::Read(ClientRegistryKey, 0);
        EXPECT_EQ(s.ColumnWidthByUser[CSGroupColControl::Name], c.byUser);
        EXPECT_EQ(s.ColumnWidth[CSGroupColControl::Name], c.width.isValid() ? 60 : 100);
        EXPECT_FALSE(s.ColumnWidthByUser[CSGroupColControl::GpsTime]);
    }

    // What the close writes reads back the same.
    TestEnv::RegistrySandbox sandbox;
    CSGroupSettings::WriteColumnWidths(ClientRegistryKey, {{CSGroupColControl::Name, 70, true},
                                                           {CSGroupColControl::City, 140, false}});
    const CSGroupSettings s = CSGroupSettings::Read(ClientRegistryKey, 0);
    EXPECT_EQ(s.ColumnWidth[CSGroupColControl::Name], 70);
    EXPECT_TRUE(s.ColumnWidthByUser[CSGroupColControl::Name]);
    EXPECT_EQ(s.ColumnWidth[CSGroupColControl::City], 140);
    EXPECT_FALSE(s.ColumnWidthByUser[CSGroupColControl::City]);
}

TEST(MainWindowSettings, LeadingIntegerOfAText)
{
    struct Case { const char *text; int value; };
    const Case cases[] = {
        {"4", 4}, {"1.5", 1}, {"12abc", 12}, {"abc", 0}, {"", 0}, {" 7", 7}, {"-3", -3}, {"+8", 8},
        {"- 3", 0}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GlobalSettings::LeadingInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(MainWindow, ConstructionPublishesTheSettings)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "SampleDiffTime", "6"));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "MinFuelFillings", "15"));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "AnimationDelay", "120"));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "AutoGpsTimeCorection", false));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "ManualGpsTimeCorection", "2"));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "MapVisualizeInput1", 3));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "MapVisualizeInput2", 5));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "MapIconType", 0));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "RemindAlarmSound", "/sounds/remind.wav"));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "AlarmSoundEnabled", false));
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "DateFormatString", "dd.mm.yyyy"));

    TCSGroupForm form;
    EXPECT_EQ(SampleDiffTime, 6);
    EXPECT_EQ(MinFuelFillings, 15);
    EXPECT_EQ(AnimationDelay, 120);
    EXPECT_EQ(GpsTimeCorrection, 2);
    EXPECT_EQ(MapVisualizeInput1, 3);
    EXPECT_EQ(MapVisualizeInput2, 5);
    EXPECT_EQ(MapIconType, 0);
    EXPECT_EQ(form.RemindAlarmSound, "/sounds/remind.wav");
    EXPECT_EQ(form.RaiseAlarmSound, QString());
    EXPECT_FALSE(form.AlarmSoundEnabled);
    EXPECT_EQ(form.DateFormatString, "dd.mm.yyyy");
    EXPECT_EQ(form.TimeFormatString, "hh:nn:ss");

    // The history windows reach their map panels through the hooks it sets.
    const HistoryMapHooks &hooks = HistoryMapHooks::Get();
    ASSERT_TRUE(hooks.IsMapLoaded && hooks.IsDrawing && hooks.StopDrawing && hooks.SetTracePointBgkColors);
    std::unique_ptr<TMapFramePanel> panel(TMapFramePanel::Create(nullptr));
    hooks.StopDrawing(panel.get());
    EXPECT_FALSE(hooks.IsDrawing(panel.get()));
    EXPECT_FALSE(hooks.IsMapLoaded(panel.get()));
    hooks.SetTracePointBgkColors(panel.get(), 1, 128, 0xFF, 0);
}

// A history window opened beside the main window traces its records only
// when its own map panel has the configured map: without it the trace stays
// empty and the window still loads; with it every positioned record becomes
// a trace point.
TEST(MainWindow, HistoryWindowsTraceOnlyOnALoadedMap)
{
    const HistoryTownMap place;
    const MapGen::SceneOptions &town = place.town;
    TCSGroupForm form;

    // Five positioned records around the town's centre.
    std::vector<RecordBlock::Rec> records;
    for (int i = 0; i < 5; ++i)
        records.push_back({.id = 10 + i, .local = 40000.25 + i / 1440.0, .speed = 30,
                           .lon = town.lonCentre + i * 200, .lat = town.latCentre + i * 100});

    struct Case { const char *mapFile; bool loaded; int points; };
    for (const Case &c : {Case{"brak.map", false, 0}, Case{"miasto.map", true, 5}}) {
        place.SetMapFile(QString::fromLatin1(c.mapFile));
        TCSOfflineForm window(nullptr, nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        TItineraryModule *module = window.Module();
        module->SetWindow(&window);
        window.SetupMapPanel();
        ASSERT_NE(window.MapPanel, nullptr) << c.mapFile;
        SettleMapPanel(*window.MapPanel);
        EXPECT_EQ(window.MapPanel->GetMapManager()->IsMapLoaded(), c.loaded) << c.mapFile;
        module->Privileges[0] = 0x80;
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(records));
        module->LoadData(QStringLiteral("Bus"));
        SettleMapPanel(*window.MapPanel);
        EXPECT_TRUE(module->IsDataLoaded()) << c.mapFile;
        EXPECT_EQ(window.RecordGridCtl()->RowCount(), 6) << c.mapFile;
        EXPECT_EQ(window.MapPanel->GetMapManager()->PositionTrace()->PointCount(), c.points) << c.mapFile;
    }
}

// The client shows a history window before its records arrive, and the
// window lays its map out only once they are in (a window manager maximises
// it later still): the build fits the trace while the map has no size yet.
// Once laid out, the map shows the trace's box at the level the fit chose,
// as a window loaded before it was shown does, and the scale read-out
// follows every size the map gets.
TEST(MainWindow, HistoryTraceStaysFittedWhenTheMapIsLaidOutAfterLoading)
{
    const HistoryTownMap place;
    const MapGen::SceneOptions &town = place.town;
    TCSGroupForm form;

    // Five records along a box of about 550 x 400 m inside the town; the
    // first one, the current record after loading, is its south-west corner.
    std::vector<RecordBlock::Rec> records;
    for (int i = 0; i < 5; ++i)
        records.push_back({.id = 10 + i, .local = 40000.25 + i / 1440.0, .speed = 30,
                           .lon = town.lonCentre + i * 2000, .lat = town.latCentre + i * 900});
    const MapPoint low(town.lonCentre, town.latCentre);
    const MapPoint high(town.lonCentre + 4 * 2000, town.latCentre + 4 * 900);

    int hiddenLevel = -1;
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "shown before loading" : "loaded before showing");
        TCSOfflineForm window(nullptr, nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        TItineraryModule *module = window.Module();
        module->SetWindow(&window);
        if (shownFirst)
            window.show();
        else
            window.SetupMapPanel();
        ASSERT_NE(window.MapPanel, nullptr);
        TMapFramePanel &panel = *window.MapPanel;
        SettleMapPanel(panel);
        ASSERT_TRUE(panel.GetMapManager()->IsMapLoaded());
        module->Privileges[0] = 0x80;
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(records));
        module->LoadData(QStringLiteral("Bus"));
        // As the client does after loading.
        window.show();
        window.SetPanelsVisible(true, true, true, true, false);
        SettleMapPanel(panel);
        const int level = panel.GetScale();
        EXPECT_GT(level, panel.GetMapManager()->GetMapInterface()->GetMinZoom()) << "the whole plan";
        if (shownFirst)
            EXPECT_EQ(level, hiddenLevel);
        else
            hiddenLevel = level;
        for (const QSize size : {QSize(1600, 1000), QSize(1000, 760)}) {
            SCOPED_TRACE(size.width());
            window.resize(size);
            SettleMapPanel(panel);
            EXPECT_EQ(panel.GetScale(), level);
            // Centred on the box, not on the current record at its corner.
            const MapPoint centre = panel.GetCenterGps();
            EXPECT_NEAR(centre.x, (low.x + high.x) / 2, (high.x - low.x) / 20);
            EXPECT_NEAR(centre.y, (low.y + high.y) / 2, (high.y - low.y) / 20);
            const MapPoint a = panel.GetLeftTopGps(), b = panel.GetRightBottomGps();
            EXPECT_LT(std::min(a.x, b.x), low.x);
            EXPECT_GT(std::max(a.x, b.x), high.x);
            EXPECT_LT(std::min(a.y, b.y), low.y);
            EXPECT_GT(std::max(a.y, b.y), high.y);
            // The read-out is the one the scale now drawn gives.
            QLabel *scale = panel.GetInfoPanel()->ScaleLabel();
            const QString shown = scale->text();
            panel.RefreshScale();
            EXPECT_EQ(shown, scale->text());
        }
    }
}

// A column's built-in width in the window's font.
static int Design(const TCSGroupForm &form, int logical)
{
    const QFontMetrics metrics = form.ObjStringGrid->fontMetrics();
    return CSGroupSettings::BuiltInColumnWidth(logical, CSGroupSettings::DefaultColumnWidth[logical], &metrics);
}

// The table panel's built-in width in the window's font.
static int DesignPanel(const TCSGroupForm &form)
{
    const QFontMetrics metrics = form.ObjStringGrid->fontMetrics();
    TestEnv::RegistrySandbox sandbox;
    return CSGroupSettings::Read(ClientRegistryKey, 0, &metrics).ObjPanelWidth;
}

TEST(MainWindow, EmptyRegistryGivesTheDesignLayoutInTheProgramsFont)
{
    TestEnv::RegistrySandbox sandbox;
    TCSGroupForm form;
    EXPECT_NEAR(GpsTimeCorrection, SysUtil::LocalTimeZoneOffset() * 24.0, 1e-6);
    EXPECT_EQ(MapVisualizeInput1, -1);
    EXPECT_EQ(MapVisualizeInput2, -1);
    EXPECT_EQ(MapIconType, 1);
    EXPECT_EQ(form.TablePanelWidth(), DesignPanel(form));
    // Alarm, link, name, GPS time, speed, fuel and city, in that order.
    const QList<std::pair<int, int>> expected = {{0, 20},
                                                 {1, 20},
                                                 {3, Design(form, 3)},
                                                 {6, Design(form, 6)},
                                                 {7, Design(form, 7)},
                                                 {8, Design(form, 8)},
                                                 {11, Design(form, 11)}};
    EXPECT_EQ(GridColumns(form), expected);
    EXPECT_EQ(form.GetCell(CSGroupColControl::Name, 0), "Nazwa");
    EXPECT_EQ(form.GetCell(CSGroupColControl::GpsTime, 0), "Czas GPS");
    EXPECT_EQ(form.GetCell(CSGroupColControl::Speed, 0), "V");
    EXPECT_EQ(form.GetCell(CSGroupColControl::City, 0), "Miasto");
    EXPECT_EQ(form.RowCount(), 2);
    EXPECT_EQ(form.RowObjectIds, (QMap<int, int>{{0, -1}, {1, -1}}));
    EXPECT_TRUE(form.Panel3->isHidden());
    EXPECT_TRUE(form.IsGprsShape->isHidden());
    EXPECT_TRUE(form.IsPhoneShape->isHidden());
    EXPECT_FALSE(form.IsSignedInShape->isHidden());
    EXPECT_EQ(form.IconList.size(), 16);
    EXPECT_TRUE(form.MapRefreshTimer->isActive());
    EXPECT_TRUE(form.GpsEmulatorTimer->isActive());
    EXPECT_FALSE(form.StatusTimer->isActive());
    EXPECT_FALSE(form.AsyncTimer->isActive());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.MapPage->parentWidget(), form.Panel2);
}

TEST(MainWindow, StoredColumnsAndTheAlwaysHiddenStreet)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(WriteValue(kColumnsKey, "ObjColVisible12", 1));
    ASSERT_NO_FATAL_FAILURE(WriteValue(kColumnsKey, "ObjColVisible4", 1));
    ASSERT_NO_FATAL_FAILURE(WriteValue(kColumnsKey, "ObjColWidth4", 140));
    ASSERT_NO_FATAL_FAILURE(WriteValue(kColumnsKey, "ObjColVisible7", 0));
    ASSERT_NO_FATAL_FAILURE(WriteValue(kColumnsKey, "ObjColWidth11", 90));
    TCSGroupForm form;
    const QList<std::pair<int, int>> expected = {
        {0, 20}, {1, 20}, {3, Design(form, 3)}, {4, 140}, {6, Design(form, 6)}, {8, Design(form, 8)}, {11, 90}};
    EXPECT_EQ(GridColumns(form), expected);
    EXPECT_EQ(form.GetCell(CSGroupColControl::Driver, 0), "Kierowca");

    // Hidden columns take no writes.
    form.SetCell(CSGroupColControl::Street, 1, QStringLiteral("Długa"));
    form.SetCell(CSGroupColControl::Speed, 1, QStringLiteral("50"));
    form.SetCell(CSGroupColControl::Name, 1, QStringLiteral("Bus Gdańsk"));
    EXPECT_EQ(form.GetCell(CSGroupColControl::Street, 1), QString());
    EXPECT_EQ(form.GetCell(CSGroupColControl::Name, 1), "Bus Gdańsk");
    for (int c = 0; c < form.ObjStringGrid->model()->columnCount(); ++c)
        EXPECT_NE(form.ObjStringGrid->model()->index(0, c).data().toString(), "50");
}

TEST(MainWindow, ClosingWritesTheWidthsBack)
{
    struct Case { const char *legend; bool fullWidthTable; int expectedPanelWidth; };
    for (const Case c : {Case{"map side shown", false, 420}, Case{"table shown full width", true, 300}}) {
        TestEnv::RegistrySandbox sandbox;
        SignInWindows signIn; // the login dialog is cancelled
        TCSGroupForm form;
        form.show();
        form.Panel3->show();
        form.SetTablePanelWidth(420);
        form.ObjStringGrid->horizontalHeader()->resizeSection(2, 133); // the name column
        if (c.fullWidthTable) {
            form.SavedTableWidth = 300;
            form.Panel2->hide();
        }
        form.close();
        EXPECT_EQ(WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("ObjPanelWidth"), -1), c.expectedPanelWidth)
            << c.legend;
        EXPECT_EQ(WinRegistry::ReadInteger(kColumnsKey, QStringLiteral("ObjColWidth3"), -1), 133) << c.legend;
        EXPECT_EQ(WinRegistry::ReadInteger(kColumnsKey, QStringLiteral("ObjColWidth11"), -1), Design(form, 11))
            << c.legend;
        // Hidden columns keep whatever they had.
        EXPECT_EQ(WinRegistry::ReadInteger(kColumnsKey, QStringLiteral("ObjColWidth12"), -1), -1) << c.legend;

        // The next window starts with what was saved.
        TCSGroupForm next;
        EXPECT_EQ(next.TablePanelWidth(), c.expectedPanelWidth) << c.legend;
        EXPECT_EQ(next.ObjStringGrid->horizontalHeader()->sectionSize(2), 133) << c.legend;
    }
}

// The window loads the push-pin file named in the registry and, when it
// closes, offers to save what the user changed.
TEST(MainWindow, LoadsThePushpinsAndOffersToSaveThemOnClose)
{
    struct Case { const char *legend; QByteArray tail; bool malformed; Prompt::Answer answer; };
    const Case cases[] = {
        {"Yes saves", "</pushpins>", false, Prompt::Answer::Yes},
        {"No keeps the file", "</pushpins>", false, Prompt::Answer::No},
        {"a malformed file is reported and the window still opens", "<" + QByteArray(300, 'n') + ">", true,
         Prompt::Answer::Yes},
        {"a file cut short is reported and the window still opens", "", true, Prompt::Answer::Yes},
    };
    for (const Case &c : cases) {
        TestEnv::RegistrySandbox sandbox;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pinezki.pin"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<pushpins><pushpin><text>Baza</text><lat_num>52000000</lat_num></pushpin>" + c.tail);
        }
        ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "PushpinFile", path));
        MapPushpinDatabase db;
        // The window reaches the database through the global pointer.
        struct Installed
        {
            explicit Installed(MapPushpinDatabase *db) : previous(std::exchange(MapGlobalPushpinDatabase, db)) {}
            ~Installed() { MapGlobalPushpinDatabase = previous; }
            MapPushpinDatabase *previous;
        } installed(&db);
        ScriptedPrompt prompt;
        {
            SignInWindows signIn; // the login dialog is cancelled
            TCSGroupForm form;
            ASSERT_EQ(prompt.count(), c.malformed ? 1 : 0) << c.legend;
            if (c.malformed) {
                EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error) << c.legend;
            }
            ASSERT_EQ(db.GetRecordCount(), 1) << c.legend;
            EXPECT_EQ(CodePage::fromCp1250(db.GetFileName().c_str()), path) << c.legend;

            MapPushpinRecord added;
            added.text = "Nowy";
            db.Add(added);
            db.modified = true;
            prompt.clear();
            prompt.enqueue(c.answer);
            form.show();
            form.close();
        }

        ASSERT_EQ(prompt.count(), 1) << c.legend;
        EXPECT_EQ(prompt.last().text, QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?")) << c.legend;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const bool saved = c.answer == Prompt::Answer::Yes;
        EXPECT_EQ(f.readAll().contains("<text>Nowy</text>"), saved) << c.legend;
        EXPECT_EQ(db.modified, !saved) << c.legend;
    }
}

// Push-pins made while no push-pin file is set go to the default file in the
// user's data folder: closing offers to save them, and the next start shows
// them again.
TEST(MainWindow, PushpinsMadeWithoutAPushpinFileSurviveARestart)
{
    TestEnv::RegistrySandbox sandbox; // no PushpinFile; the data folder is the sandbox's
    const QString text = QStringLiteral("Baza „Północ” – brama");
    struct Installed
    {
        explicit Installed(MapPushpinDatabase *db) : previous(std::exchange(MapGlobalPushpinDatabase, db)) {}
        ~Installed() { MapGlobalPushpinDatabase = previous; }
        MapPushpinDatabase *previous;
    };
    {
        MapPushpinDatabase db;
        Installed installed(&db);
        ScriptedPrompt prompt;
        SignInWindows signIn;
        TCSGroupForm form;
        EXPECT_EQ(db.GetRecordCount(), 0);
        MapPushpinRecord added;
        added.lon = 21012345;
        added.lat = 52229876;
        const QByteArray bytes = text.toUtf8();
        added.text = MapText(bytes.constData(), int(bytes.size()));
        ASSERT_TRUE(db.Add(added));
        db.modified = true;
        prompt.clear();
        prompt.enqueue(Prompt::Answer::Yes);
        form.show();
        form.close();
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text, QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?"));
        EXPECT_FALSE(db.modified);
        EXPECT_TRUE(CodePage::fromCp1250(db.GetFileName().c_str()).startsWith(sandbox.path()));
    }
    // The next start.
    MapPushpinDatabase db;
    Installed installed(&db);
    ScriptedPrompt prompt;
    SignInWindows signIn;
    TCSGroupForm form;
    ASSERT_EQ(db.GetRecordCount(), 1);
    EXPECT_EQ(db.GetRecord(0).lon, 21012345);
    EXPECT_EQ(db.GetRecord(0).lat, 52229876);
    EXPECT_EQ(QString::fromUtf8(db.GetRecord(0).text.c_str()), text);
    EXPECT_FALSE(db.modified);
}

// A start slow enough (a loaded machine, a tracer) that the timers the main
// window runs from its construction on are due when the push-pins' loading
// notice lets pending events through, halfway through the constructor: every
// one of them that fires there meets what it reads, and the window comes up
// with its emulator feed running.
TEST(MainWindow, TimersDueWhileThePushpinsLoadMeetAWindowReadyForThem)
{
    TestEnv::RegistrySandbox sandbox; // the default push-pin file, missing
    MapPushpinDatabase db;
    const TestEnv::KeptValue<MapPushpinDatabase *> installed(MapGlobalPushpinDatabase);
    MapGlobalPushpinDatabase = &db;
    struct NoticeReset
    {
        ~NoticeReset() { MapPushpinDatabase::SetLoadingNotice(nullptr, nullptr); }
    } reset;
    QStringList running;
    QStringList fired;
    int notices = 0;
    MapPushpinDatabase::SetLoadingNotice(
        [&] {
            ++notices;
            int due = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<TCSGroupForm *>(w))
                    for (QTimer *t : form->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
                        if (!t->isActive())
                            continue;
                        running << t->objectName();
                        due = std::max(due, t->remainingTime());
                        QObject::connect(t, &QTimer::timeout, form, [&fired, t] { fired << t->objectName(); });
                    }
            QThread::msleep(due + 50);
            TVclMapInformationForm::ShowWhileLoading();
        },
        &TVclMapInformationForm::HideAfterLoading);
    ScriptedPrompt prompt;
    SignInWindows signIn;
    TCSGroupForm form;
    ASSERT_EQ(notices, 1);
    EXPECT_EQ(fired, running);
    EXPECT_TRUE(form.GpsEmulatorTimer->isActive());
    EXPECT_TRUE(form.MapRefreshTimer->isActive());
}

TEST(MainWindow, ConstructsAndShowsOffscreen)
{
    TestEnv::RegistrySandbox sandbox;
    SignInWindows signIn; // the login dialog is cancelled
    auto form = std::make_unique<TCSGroupForm>();
    form->show();
    EXPECT_TRUE(TestEnv::waitFor([&] { return form->isVisible(); }));
    EXPECT_TRUE(form->ShownOnce);
    form->Panel3->show();
    QCoreApplication::processEvents();
    // The table panel has its built-in width as far as the map side leaves
    // it room (this screen is narrower than the window's design); the table
    // fills the panel with an equal margin.
    EXPECT_EQ(form->Panel1->width(), std::min(DesignPanel(*form), form->TablePanelRoom()));
    EXPECT_EQ(form->TablePanelWidth(), DesignPanel(*form));
    EXPECT_EQ(form->ObjStringGrid->width(), form->Panel1->width() - 2 * form->ObjStringGrid->x());
    EXPECT_EQ(form->ObjStringGrid->height(), form->Panel1->height() - 2 * form->ObjStringGrid->y());
    EXPECT_GE(form->Panel2->width(), std::max(179, form->MapSideLeast()));
    form->QuitMenu->trigger();
    EXPECT_FALSE(form->isVisible());
}

// The map panel's bar keeps its buttons whole beside the table panel, the
// map's info strip shown or hidden: the table panel dragged to the window's
// right end and the window made as small as it goes leave the map side the
// map panel's least width, not only the strip's.
TEST(MainWindow, TheMapSideKeepsTheMapBarWholeBesideTheWidestTable)
{
    const auto text = [](const QRect &r) { return QString::fromStdString(::testing::PrintToString(r)); };
    QStringList found;
    for (const bool strip : {true, false}) {
        TestEnv::RegistrySandbox sandbox;
        SignInWindows signIn; // the login dialog is cancelled
        TCSGroupForm form;
        ASSERT_NE(form.MapPanel, nullptr);
        form.show();
        form.Panel3->show();
        form.MapPanel->SetVisibleInfo(strip);
        QTest::qWait(50);
        const auto check = [&](const char *action) {
            QTest::qWait(50);
            const QString when = QStringLiteral("the strip %1, %2")
                                     .arg(strip ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                          QLatin1String(action));
            const QRect side(form.Panel2->mapTo(&form, QPoint()), form.Panel2->size());
            const QRect map(form.MapPanel->mapTo(&form, QPoint()), form.MapPanel->size());
            if (!side.contains(map) || !form.rect().contains(side))
                found << QStringLiteral("%1: map panel %2 outside the map side %3 or the window %4")
                             .arg(when, text(map), text(side), text(form.rect()));
            QStringList cut;
            const TMapControlBar *controls = form.MapPanel->GetControlBar();
            for (int i = 0; i < TMapControlBar::ButtonNum; ++i) {
                const QToolButton *button = controls->Button(i);
                const QRect r(button->mapTo(&form, QPoint()), button->size());
                if (button->isVisibleTo(&form) && !side.contains(r))
                    cut << text(r);
            }
            if (!cut.isEmpty())
                found << QStringLiteral("%1: buttons cut at %2").arg(when, cut.join(QStringLiteral(", ")));
        };
        // The splitter dragged further than any screen is wide.
        const QPoint from = form.Splitter1->rect().center();
        QTest::mousePress(form.Splitter1, Qt::LeftButton, {}, from);
        QTest::mouseMove(form.Splitter1, from + QPoint(100, 0));
        QTest::mouseMove(form.Splitter1, from + QPoint(10000, 0));
        QTest::mouseRelease(form.Splitter1, Qt::LeftButton, {}, from + QPoint(10000, 0));
        check("the splitter dragged to the right end");
        form.resize(1, 1);
        check("the window made as small as it goes");
        form.hide();
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

TEST(MainWindow, MenusAndShortcutsAsDesigned)
{
    TestEnv::RegistrySandbox sandbox;
    TCSGroupForm form;
    EXPECT_EQ(form.windowTitle(), "OrvelGprs"); // no branding loaded here
    EXPECT_EQ(form.QuitMenu->text(), "Koniec");
    EXPECT_EQ(form.QuitMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    EXPECT_EQ(form.AddObjectMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    // One key, one action: Ctrl+R refreshes the list, and the driver
    // history neither takes nor shows it.
    EXPECT_EQ(form.ObjectListRefreshMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_TRUE(form.DriverHistroyMenu->shortcut().isEmpty());
    EXPECT_EQ(form.DriverHistroyMenu->text(), "Historia kierowcy");
    EXPECT_EQ(form.PopupMenu1->defaultAction(), form.DetailsPopupMenu);
    EXPECT_TRUE(form.N2->isSeparator());
    EXPECT_FALSE(form.N_config->isVisible());
    EXPECT_FALSE(form.GpsEmulationStopMenu->isEnabled());
    EXPECT_FALSE(form.ToolsMenu->menuAction()->isVisible());
    EXPECT_FALSE(form.GroupAlarmsMenu->isVisible());
    EXPECT_FALSE(form.WindowMenu->menuAction()->isEnabled());
    EXPECT_FALSE(form.FleetManagmentMenu->isVisible());
    EXPECT_FALSE(form.VehicleFleetManagmentMenu->isVisible());
    EXPECT_FALSE(form.N4->isVisible());
    EXPECT_EQ(form.AddAllAlarmsSpeedButton->toolTip(), "Dodaj pojazdy w stanie alarmowym");
    EXPECT_EQ(form.IsSignedInShape->toolTip(), "Polaczenie");
    EXPECT_EQ(form.InputsOnMapMenu->statusTip(), "Wizualizcja wybranych wejść na mapie");
    // The command items all go to one handler; the main menu has the map block's place after File.
    EXPECT_EQ(form.CommandsPopupMenu->actions().size(), 19);
    EXPECT_EQ(form.menuBar()->actions().first(), form.FileMenu->menuAction());
}

TEST(MainWindow, FleetManagementSettingShowsItsItems)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "AllowFleetManagement", 2));
    TCSGroupForm form;
    EXPECT_TRUE(form.FleetManagmentMenu->isVisible());
    EXPECT_TRUE(form.VehicleFleetManagmentMenu->isVisible());
    EXPECT_TRUE(form.N4->isVisible());
}

TEST(MainWindow, CaptionsFollowTheLanguageFile)
{
    TestEnv::RegistrySandbox sandbox;
    {
        LanguageFile language(QStringLiteral(
            "# test language\n"
            "OrvelClient*CSGroupForm*Caption := Fleet\n"
            "OrvelClient*CSGroupForm*FileMenu*Caption := File\n"
            "OrvelClient*CSGroupForm*QuitMenu*Caption := Quit\n"
            "OrvelClient*CSGroupForm*DriverHistroyMenu*Caption := Driver history\n"
            "OrvelClient*CSGroupForm*LabelCbNum*Caption := Objects:\n"
            "OrvelClient*CSGroupForm*AddSpeedButton*Hint := Add object\n"
            "OrvelClient*CSGroupForm*IsSignedInShape*Hint := Link\n"
            "OrvelClient*CSGroupForm*InputsOnMapMenu*Hint := Inputs on the map\n"
            "OrvelClient*CSGroupForm*N3*Caption := Extras\n"
            "OrvelClient*CSGroupForm*Name := Vehicle\n"
            "OrvelClient*CSGroupForm*SleepMenu*Caption := Uśpij jednostkę\n"));
        EXPECT_TRUE(language.loaded());
        TCSGroupForm form;
        EXPECT_EQ(form.windowTitle(), "Fleet");
        EXPECT_EQ(form.FileMenu->title(), "File");
        EXPECT_EQ(form.QuitMenu->text(), "Quit");
        EXPECT_EQ(form.DriverHistroyMenu->text(), "Driver history");
        EXPECT_EQ(form.LabelCbNum->text(), "Objects:");
        EXPECT_EQ(form.AddSpeedButton->toolTip(), "Add object");
        EXPECT_EQ(form.IsSignedInShape->toolTip(), "Link");
        EXPECT_EQ(form.InputsOnMapMenu->toolTip(), "Inputs on the map");
        EXPECT_EQ(form.InputsOnMapMenu->text(), "Wejścia na mapie");
        EXPECT_EQ(form.GetCell(CSGroupColControl::Name, 0), "Vehicle");
        EXPECT_EQ(form.SleepMenu->text(), "Uśpij jednostkę");
        // A separator translated to a text shows that text as an item.
        EXPECT_FALSE(form.N3->isSeparator());
        EXPECT_EQ(form.N3->text(), "Extras");
        // Keys the file lacks keep the Polish texts.
        EXPECT_EQ(form.ReportsMenu->title(), "Raporty");
        EXPECT_EQ(form.DeleteSpeedButton->toolTip(), "Usuń obiekt");
    }
    {
        LanguageFile other(QStringLiteral("Other*Key := x\n"));
        EXPECT_TRUE(other.loaded());
        TCSGroupForm form;
        EXPECT_EQ(form.QuitMenu->text(), "Koniec");
        EXPECT_EQ(form.GetCell(CSGroupColControl::Name, 0), "Nazwa");
        EXPECT_TRUE(form.N3->isSeparator());
    }
}

TEST(MainWindow, StopOrderOfTheDestructor)
{
    TestEnv::RegistrySandbox sandbox;
    QStringList order;
    {
        TCSGroupForm form;
        using Step = TCSGroupForm::StopStep;
        // Installed out of order on purpose: the destructor's order counts.
        form.SetStopHook(Step::Launcher, [&] { order << "launcher"; });
        form.SetStopHook(Step::AppPluginFactory, [&] { order << "plugin menu"; });
        form.SetStopHook(Step::MapPage, [&, page = form.MapPage] {
            order << QStringLiteral("map page %1").arg(form.MapPage == page ? "alive" : "gone");
        });
        form.SetStopHook(Step::GpsEmulation, [&] { order << "gps"; });
        form.SetStopHook(Step::SshTunnel, [&] { order << "tunnel"; });
    }
    EXPECT_EQ(order, QStringList({"tunnel", "gps", "map page alive", "plugin menu", "launcher"}));
}

TEST(MainWindow, RowMenuOpensOnlyOnARowWithAnObject)
{
    TestEnv::RegistrySandbox sandbox;
    SignInWindows signIn; // the login dialog is cancelled
    TCSGroupForm form;
    form.show();
    form.Panel3->show();
    QCoreApplication::processEvents();
    const QPoint firstRow = form.ObjStringGrid->visualRect(form.ObjStringGrid->model()->index(0, 2)).center();
    struct Case { const char *legend; int id; bool handled; };
    for (const Case c : {Case{"empty row", -1, true}, Case{"object 0", 0, true}, Case{"object 17", 17, false}}) {
        form.RowObjectIds[1] = c.id;
        bool handled = false;
        form.ObjStringGridContextPopup(form.ObjStringGrid, firstRow, handled);
        EXPECT_EQ(handled, c.handled) << c.legend;
    }
    bool handled = false;
    form.ObjStringGridContextPopup(form.ObjStringGrid, QPoint(5, 2000), handled); // below the rows
    EXPECT_TRUE(handled);
}

TEST(MainWindowMenuRules, VisibilityAfterEachEvent)
{
    using Rules = std::function<void(CSGroupMenuState &)>;
    const PrivilegeBytes all = {0xFF, 0x01, 0, 0};
    const PrivilegeBytes a5 = {0xA5, 0x00, 0, 0};      // reports, history, object data
    const PrivilegeBytes none = {0, 0, 0, 0};
    const PrivilegeBytes noHistory = {0x80, 0x01, 0, 0};
    struct Case
    {
        const char *legend;
        std::vector<Rules> events;
        CSGroupMenuState expected;
    };
    const auto state = [](auto change) { CSGroupMenuState s; change(s); return s; };
    const auto login = [](PrivilegeBytes p) -> Rules {
        return [p](CSGroupMenuState &s) {
            CSGroupMenuRules::ApplyLoginPrivileges(s, p);
            CSGroupMenuRules::ApplyHistoryPrivilege(s, p);
        };
    };
    const auto programs = [](bool rules, bool reports, bool admin) -> Rules {
        return [=](CSGroupMenuState &s) { CSGroupMenuRules::ApplyCompanionPrograms(s, rules, reports, admin); };
    };
    const auto fleet = [](int allow) -> Rules {
        return [=](CSGroupMenuState &s) { CSGroupMenuRules::ApplyFleetManagement(s, allow); };
    };
    const auto windows = [](int n) -> Rules {
        return [=](CSGroupMenuState &s) { CSGroupMenuRules::ApplyHistoryWindowCount(s, n); };
    };
    const Case cases[] = {
        {"design", {}, CSGroupMenuState{}},
        {"fleet management allowed", {fleet(1)},
         state([](auto &s) { s.FleetManagmentMenu = s.VehicleFleetManagmentMenu = s.N4 = true; })},
        {"fleet management off", {fleet(0)}, CSGroupMenuState{}},
        {"all privileges", {login(all)}, CSGroupMenuState{}},
        {"privileges A5", {login(a5)}, state([](auto &s) { s.EditObjAlarmsMenu = s.EditCompanyAlarmsMenu = false; })},
        {"no privileges", {login(none)},
         state([](auto &s) { s.EditObjAlarmsMenu = s.EditCompanyAlarmsMenu = s.ReportsMenu = s.HistorySpeedButton = false; })},
        {"reports lost are not regained", {login(none), login(all)},
         state([](auto &s) { s.ReportsMenu = s.HistorySpeedButton = false; })},
        {"history button lost is not regained", {login(noHistory), login(all)},
         state([](auto &s) { s.HistorySpeedButton = false; })},
        {"reports program replaces the Reports menu", {programs(false, true, false), login(all)},
         state([](auto &s) { s.ToolsMenu = true; s.ReportsMenu = false; })},
        {"administration program", {programs(false, false, true)}, state([](auto &s) { s.ToolsMenu = true; })},
        {"rules program", {programs(true, false, false)}, state([](auto &s) { s.GroupAlarmsMenu = true; })},
        {"history windows open", {windows(2)}, state([](auto &s) { s.WindowMenuEnabled = true; })},
        {"last history window closed", {windows(1), windows(0)}, CSGroupMenuState{}},
    };
    for (const Case &c : cases) {
        CSGroupMenuState s;
        for (const Rules &event : c.events)
            event(s);
        EXPECT_EQ(s, c.expected) << c.legend;
    }
}

TEST(MainWindowColumns, IndexTablesFollowTheFlags)
{
    struct Case { std::vector<int> visible; std::vector<int> logicalToVisible; };
    const Case cases[] = {
        {{}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {{0, 1, 3, 6, 7, 8, 11}, {0, 1, -1, 2, -1, -1, 3, 4, 5, -1, -1, 6, -1}},
        {{12}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case &c : cases) {
        CSGroupColControl cols;
        for (int v : c.visible)
            CSGroupColControl::SetVisible(cols, v, true);
        EXPECT_EQ(CSGroupColControl::VisibleCount(cols), int(c.visible.size()));
        for (int l = 0; l < CSGroupColControl::ColumnCount; ++l)
            EXPECT_EQ(cols.LogicalToVisibleIndex[l], c.logicalToVisible[l]) << "logical " << l;
        for (int i = 0; i < CSGroupColControl::ColumnCount; ++i) {
            const int expected = i < int(c.visible.size()) ? c.visible[i] : 12;
            EXPECT_EQ(cols.VisibleToLogicalIndex[i], expected) << "visible " << i;
        }
    }
    // Hiding again recomputes both tables.
    CSGroupColControl cols;
    for (int v : {0, 3, 6})
        CSGroupColControl::SetVisible(cols, v, true);
    CSGroupColControl::SetVisible(cols, 3, false);
    EXPECT_EQ(cols.LogicalToVisibleIndex[6], 1);
    EXPECT_EQ(cols.VisibleToLogicalIndex[1], 6);
    EXPECT_EQ(cols.VisibleToLogicalIndex[2], 12);
}

TEST(MainWindowIcons, InputSuffixOfAnIconName)
{
    struct Case { int iconType, input1, input2; quint32 sensorBin; const char *expected; };
    const Case cases[] = {
        {1, 1, 2, 0xFFFFFFFFu, "GREEN_CAR_3D"},
        {0, -1, -1, 0x7FFFFFFFu, "GREEN_CAR"},     // -1 tests bit 31
        {0, -1, -1, 0x80000000u, "GREEN_CAR_SP"},  // ... for both inputs
        {0, 1, -1, 0x2u, "GREEN_CAR_S"},
        {0, 1, 4, 0x12u, "GREEN_CAR_SP"},
        {0, 1, 4, 0x10u, "GREEN_CAR_P"},
        {2, 33, -1, 0x2u, "GREEN_CAR_S"},          // input numbers wrap at 32
        {0, 1, 4, 0x0u, "GREEN_CAR"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GlobalSettings::IconNameWithSuffix(QStringLiteral("GREEN_CAR"), c.iconType, c.input1, c.input2, c.sensorBin),
                  QString::fromLatin1(c.expected))
            << c.iconType << " " << c.input1 << " " << c.input2 << " " << c.sensorBin;
}

TEST(MainWindowHelp, ManualOnlyForPolishUpperCase)
{
    EXPECT_EQ(CSGroupSettings::ManualAddress(QStringLiteral("pl")), QString());
    EXPECT_EQ(CSGroupSettings::ManualAddress(QStringLiteral("Pl")), QString());
    EXPECT_EQ(CSGroupSettings::ManualAddress(QStringLiteral("EN")), QString());
    const QString pl = CSGroupSettings::ManualAddress(QStringLiteral("PL"));
    EXPECT_TRUE(pl.endsWith(QStringLiteral("PL/OrvelClient/pdf/OrvelClient.pdf"))) << pl.toStdString();
}

namespace {

// The programs' own message boxes, answered as a user answers them: each box
// that comes up is recorded (its text and buttons) and given the next
// answer of the queue.
class AnsweredBoxes
{
public:
    struct Box
    {
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
    };

    AnsweredBoxes()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            boxes.append({box->text(), box->standardButtons(), box->icon()});
            const QMessageBox::StandardButton answer = answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
            if (QAbstractButton *button = box->button(answer))
                button->click();
            else
                box->reject();
        });
        m_poll.start(5);
    }

    QList<QMessageBox::StandardButton> answers;
    QList<Box> boxes;

private:
    const ProgramMessageBoxes m_programs;
    QTimer m_poll;
    QPointer<QMessageBox> m_last;
};

} // namespace

// The push-pins cannot be saved when the window closes (the disk is full):
// the user is told why and asked whether to stay. Staying keeps the window
// open and the push-pins as they are, still to be saved; once there is room
// again, closing saves them and the window closes. Letting them go closes
// the window without them.
TEST(MainWindow, APushpinSaveThatFailsAtCloseLeavesTheWindowOpenWhenTheUserStays)
{
    for (const bool stay : {true, false}) {
        SCOPED_TRACE(stay ? "stays" : "lets them go");
        TestEnv::RegistrySandbox sandbox;
        TightFolder disk = TightFolder::Small(64 * 1024);
        TIGHT_FOLDER_OR_SKIP(disk);
        const QString path = disk.filePath(QStringLiteral("pinezki.xml"));
        const QByteArray file = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n<pushpin><text>Baza</text>"
                                "<lat_num>52000000</lat_num><lon_num>21000000</lon_num></pushpin>\r\n</pushpins>\r\n";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(file), file.size());
        }
        ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "PushpinFile", path));
        MapPushpinDatabase db;
        const TestEnv::KeptValue<MapPushpinDatabase *> installed(MapGlobalPushpinDatabase);
        MapGlobalPushpinDatabase = &db;
        SignInWindows signIn; // the login dialog is cancelled
        AnsweredBoxes user;
        TCSGroupForm form;
        form.show();
        ASSERT_EQ(db.GetRecordCount(), 1);
        MapPushpinRecord added;
        added.lon = 21000100;
        added.lat = 52000100;
        added.text = "Nowy";
        ASSERT_TRUE(db.Add(added));
        db.modified = true;

        // The disk full to its last block.
        QFile filler(disk.filePath(QStringLiteral("wypelniacz")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        user.answers = {QMessageBox::Yes, stay ? QMessageBox::Yes : QMessageBox::No};
        EXPECT_EQ(form.close(), !stay);
        ASSERT_EQ(user.boxes.size(), 2);
        EXPECT_EQ(user.boxes[0].text, QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?"));
        const AnsweredBoxes::Box &told = user.boxes[1];
        EXPECT_EQ(told.icon, QMessageBox::Critical);
        EXPECT_EQ(told.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(told.text.startsWith(QStringLiteral("Nie można zapisać obiektów użytkownika do pliku ") + path))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(qt_error_string(ENOSPC))) << told.text.toStdString();
        EXPECT_TRUE(told.text.endsWith(QStringLiteral("Pozostawić program otwarty, aby spróbować zapisać je ponownie? "
                                                      "Zamknięcie go teraz utraci zmiany obiektów użytkownika.")))
            << told.text.toStdString();
        EXPECT_EQ(form.isVisible(), stay);
        EXPECT_TRUE(db.modified);
        EXPECT_EQ(db.GetRecordCount(), 2);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), file);
        }
        if (!stay)
            continue;

        // Room again: the next close saves and closes.
        ASSERT_TRUE(QFile::remove(filler.fileName()));
        user.boxes.clear();
        user.answers = {QMessageBox::Yes};
        EXPECT_TRUE(form.close());
        EXPECT_FALSE(form.isVisible());
        ASSERT_EQ(user.boxes.size(), 1);
        EXPECT_FALSE(db.modified);
        MapPushpinDatabase saved;
        saved.Load(MapText(path.toUtf8().constData()), false);
        ASSERT_EQ(saved.GetRecordCount(), 2);
        EXPECT_STREQ(saved.GetRecord(1).text, "Nowy");
    }
}

// A second dispatcher's program saves the same push-pin file while this
// window is open, twice: once before the user saves through the map's menu,
// once more before the window closes. Each save here takes in the other's
// push-pins with this window's own, and says so once; the file the window
// leaves holds them all.
TEST(MainWindow, SavesTakeInThePushpinsAnotherProgramSavedInTheFileMeanwhile)
{
    TestEnv::RegistrySandbox sandbox;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wspolne.xml"));
    const MapText name(path.toUtf8().constData());
    const auto pin = [](int n, const char *text) {
        MapPushpinRecord r;
        r.lon = 21000000 + n;
        r.lat = 52000000 + n;
        r.text = text;
        return r;
    };
    {
        MapPushpinDatabase start;
        start.Add(pin(0, "Baza"));
        ASSERT_TRUE(start.Save(name));
    }
    ASSERT_NO_FATAL_FAILURE(WriteValue(ClientRegistryKey, "PushpinFile", path));
    // The window on its real map, whose menu saves the push-pins.
    MainWindowPlan plan;
    plan.WriteMapSettings();
    MapPushpinDatabase db;
    const TestEnv::KeptValue<MapPushpinDatabase *> installed(MapGlobalPushpinDatabase);
    MapGlobalPushpinDatabase = &db;
    ScriptedPrompt prompt;
    SignInWindows signIn;
    TCSGroupForm form;
    form.show();
    ASSERT_EQ(db.GetRecordCount(), 1);
    MapPushpinDatabase other;
    other.Load(name, true);

    const auto texts = [&path] {
        MapPushpinDatabase read;
        read.Load(MapText(path.toUtf8().constData()), false);
        QStringList out;
        for (const MapPushpinRecord &r : read.GetRecords())
            out << QString::fromUtf8(r.text.c_str());
        return out;
    };
    QAction *save = nullptr;
    for (QAction *a : form.findChildren<QAction *>())
        if (a->text() == QStringLiteral("Zapisz obiekty użytkownika"))
            save = a;
    ASSERT_NE(save, nullptr);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(other.Add(pin(10 + round, QStringLiteral("drugiego dyspozytora %1").arg(round).toUtf8().constData())));
        ASSERT_TRUE(other.Save(other.GetFileName()));
        ASSERT_TRUE(db.Add(pin(20 + round, QStringLiteral("tego okna %1").arg(round).toUtf8().constData())));
        db.modified = true;
        prompt.clear();
        prompt.enqueue(Prompt::Answer::Yes);
        if (round == 1)
            save->trigger();
        else
            EXPECT_TRUE(form.close());
        ASSERT_EQ(prompt.count(), 2);
        EXPECT_EQ(prompt.requests()[0].text, QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?"));
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Information);
        EXPECT_TRUE(prompt.last().text.startsWith(
            QStringLiteral("Plik obiektów użytkownika %1 zapisał w międzyczasie inny program").arg(path)))
            << prompt.last().text.toStdString();
        EXPECT_FALSE(db.modified);
    }
    EXPECT_FALSE(form.isVisible());
    // This window's own in its order, the other's taken in after them.
    EXPECT_EQ(texts(), QStringList({QStringLiteral("Baza"), QStringLiteral("tego okna 1"),
                                    QStringLiteral("drugiego dyspozytora 1"), QStringLiteral("tego okna 2"),
                                    QStringLiteral("drugiego dyspozytora 2")}));
}
