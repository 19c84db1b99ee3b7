// The vehicle table's columns when texts arrive after the table was filled
// and fitted: the fleet's first records carry positions the map names no
// city for, later pushed records bring the cities (from a generated plan on
// the real map panel). On a screen larger than the window's normal size
// (the offscreen platform with the screen of widescreen.json), maximised and
// at the normal size: the city reads whole where the table has room, the
// columns never grow past the table, and a column the user widened keeps at
// least that width.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of the window in each state.
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "common/ClientStartup.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "connection/DataConnection.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/support/CutTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

using C = CSGroupColControl;

constexpr int kFirstObject = 9501;
constexpr int kObjects = 5;

// A place far from the plan (no city within the lookup's reach) and places
// in the plan's districts, in micro-degrees.
constexpr int kNowhereLon = 2100000, kNowhereLat = 41300000;
constexpr int kTownLon = 21012200, kTownLat = 52229700;

int ColumnsWidth(const QTableView *view)
{
    int sum = 0;
    for (int i = 0; i < view->horizontalHeader()->count(); ++i)
        sum += view->columnWidth(i);
    return sum;
}

// A new-record notification of the object at the position, as the link
// hands it over.
QByteArray RecordMessage(int id, int64_t recordId, double gpsTime, int lon, int lat)
{
    const QString xml = QStringLiteral("<REC_DATA><OBJID>%1</OBJID><RECID>%2</RECID><RECTYPE>0</RECTYPE>"
                                       "<GPSTIME>%3</GPSTIME><GPSSTATUS>3</GPSSTATUS><GPSSATNUM>9</GPSSATNUM>"
                                       "<GPSSPEED>42</GPSSPEED><SENSORFUEL>30</SENSORFUEL><SENSORTEMP>-128</SENSORTEMP>"
                                       "<GPSLONGITUDE>%4</GPSLONGITUDE><GPSLATITUDE>%5</GPSLATITUDE></REC_DATA>")
                            .arg(id)
                            .arg(recordId)
                            .arg(TextUtil::FormatDateTime(gpsTime))
                            .arg(lon)
                            .arg(lat);
    PacketList packets;
    DataConnection::MakePackets(packets, MsgNewRecord, 0, xml.toUtf8(), false);
    return packets.first();
}

class VehicleTableLateTexts : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int i = 0; i < kObjects; ++i)
            ObjectDataStore.GetObjects().erase(kFirstObject + i);
    }

    // Settings of the window: the generated plan, and the table panel's
    // width when the user has set one (0: none stored).
    void WriteSettings(int panelWidth) const
    {
        m_plan.WriteMapSettings();
        if (panelWidth > 0)
            WinRegistry::WriteInteger(ClientStartup::ClientKey, QStringLiteral("ObjPanelWidth"), panelWidth);
    }

    // Hands the notifications to the window as its notification timer does
    // with a batch: each to its handler, then the changed rows announced.
    static void Push(TCSGroupForm &form, const QList<QByteArray> &batch)
    {
        for (const QByteArray &message : batch)
            form.DispatchNotification(message);
        form.FlushTable();
        QApplication::processEvents();
    }

    MainWindowPlan m_plan;
    TestEnv::KeptValue<double> m_gpsTimeCorrection{::GpsTimeCorrection};
};

} // namespace

TEST_F(VehicleTableLateTexts, CitiesThatArriveLaterReadWholeWhereTheTableHasRoom)
{
    const struct
    {
        const char *legend;
        bool maximised;
        int panelWidth;  // the table panel's width the user set, 0: the built-in one
        int userWidened; // logical column the user widens before the cities come, -1: none
    } cases[] = {
        {"maximised, a wide table", true, 640, -1},
        {"maximised, a wide table, the GPS time widened by the user", true, 640, C::GpsTime},
        {"maximised", true, 0, -1},
        {"normal size", false, 0, -1},
        {"normal size, the speed widened by the user", false, 0, C::Speed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox registry;
        WriteSettings(c.panelWidth);
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
        TCSGroupForm form;
        const QSize normal = form.normalGeometry().size();
        if (form.screen()->availableGeometry().width() < normal.width() * 3 / 2)
            GTEST_SKIP() << "a screen larger than the window's normal size is needed (widescreen.json)";
        form.ShownOnce = true; // no sign-in: the records are handed over here
        form.SignedInOnce = true;
        form.show();
        form.Panel3->show();
        ShowMainWindowAt(form, c.maximised);
        ASSERT_NE(form.MapPanel, nullptr);
        ASSERT_TRUE(form.MapPanel->GetMapManager()->IsMapLoaded());
        ::GpsTimeCorrection = 0;
        const double now = TextUtil::Now();

        // The fleet's first records: positions without a city; the table
        // is filled and fitted as a table command leaves it.
        QList<QByteArray> first;
        for (int i = 0; i < kObjects; ++i) {
            const int id = kFirstObject + i;
            ObjectDataStore.GetOrCreateObject(id).Name = QStringLiteral("Ciężarówka %1").arg(i + 1);
            first << RecordMessage(id, 100, now - 2.0 / 1440, kNowhereLon, kNowhereLat + i * 1000);
        }
        Push(form, first);
        form.FitTableColumns();
        const int cityColumn = form.Columns.LogicalToVisibleIndex[C::City];
        ASSERT_GE(cityColumn, 0);
        ASSERT_EQ(form.GetCell(C::City, 1), QString());
        QTableView *grid = form.ObjStringGrid;
        ASSERT_LT(ColumnsWidth(grid), grid->viewport()->width()) << "the table has room before the cities come";

        int widened = -1, widenedTo = 0;
        if (c.userWidened >= 0) {
            widened = form.Columns.LogicalToVisibleIndex[c.userWidened];
            widenedTo = grid->columnWidth(widened) + (grid->viewport()->width() - ColumnsWidth(grid)) / 3;
            grid->horizontalHeader()->resizeSection(widened, widenedTo);
        }
        std::map<int, int> widthsBefore;
        for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
            widthsBefore[i] = grid->columnWidth(i);

        // The cities come with the next records, one batch a second.
        for (int second = 1; second <= 2; ++second) {
            QList<QByteArray> batch;
            for (int i = 0; i < kObjects; ++i)
                batch << RecordMessage(kFirstObject + i, 100 + second, now - 2.0 / 1440 + second / 86400.0,
                                       kTownLon - 18000 + i * 9000, kTownLat - 6000 + i * 3000);
            Push(form, batch);
        }
        QString longest;
        for (int row = 1; row < form.RowCount(); ++row)
            if (form.GetCell(C::City, row).size() > longest.size())
                longest = form.GetCell(C::City, row);
        ASSERT_FALSE(longest.isEmpty()) << "the plan names the town's places";
        const int cityNeed = QFontMetrics(grid->font()).horizontalAdvance(longest) + 2;
        const int others = ColumnsWidth(grid) - grid->columnWidth(cityColumn);

        // Never past the table; what the user set stays; the city whole
        // where the other columns leave it room, else as wide as they let it.
        EXPECT_LE(ColumnsWidth(grid), grid->viewport()->width());
        if (widened >= 0) {
            EXPECT_GE(grid->columnWidth(widened), widenedTo);
        }
        for (const auto &[column, width] : widthsBefore)
            EXPECT_GE(grid->columnWidth(column), width) << "column " << column;
        if (others + cityNeed <= grid->viewport()->width())
            EXPECT_GE(grid->columnWidth(cityColumn), cityNeed)
                << "\"" << longest.toStdString() << "\": table " << grid->viewport()->width() << ", columns "
                << ColumnsWidth(grid);
        else
            EXPECT_EQ(ColumnsWidth(grid), grid->viewport()->width()) << "the city as wide as the table lets it";
        CutTexts::SaveShot(form, QStringLiteral("late-cities-") + QString::fromLatin1(c.legend)
                                     .replace(QStringLiteral(", "), QStringLiteral("-"))
                                     .replace(u' ', u'-'));
        form.hide();
    }
}
