#pragma once
// The vehicle table of the main window on the generated plan (MainWindowPlan),
// its records handed over as the link hands them: the fleet's first records
// carry positions the map names no city for, later pushed records bring the
// cities. For the test programs on a screen larger than the window's normal
// size (widescreen.json).
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "common/ClientStartup.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "connection/DataConnection.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapFramePanel.h"
#include "records/CSObjectData.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QByteArray>
#include <QFontMetrics>
#include <QHeaderView>
#include <QList>
#include <QString>
#include <QTableView>
#include <gtest/gtest.h>

#include <utility>

namespace VehicleTableOnAPlan {

using C = CSGroupColControl;

constexpr int kFirstObject = 9501;
constexpr int kObjects = 5;

// A place far from the plan (no city within the lookup's reach) and places
// in the plan's districts, in micro-degrees.
constexpr int kNowhereLon = 2100000, kNowhereLat = 41300000;
constexpr int kTownLon = 21012200, kTownLat = 52229700;

inline int ColumnsWidth(const QTableView *view)
{
    int sum = 0;
    for (int i = 0; i < view->horizontalHeader()->count(); ++i)
        sum += view->columnWidth(i);
    return sum;
}

// A new-record notification of the object at the position, as the link
// hands it over.
inline QByteArray RecordMessage(int id, int64_t recordId, double gpsTime, int lon, int lat)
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

// The longest city in the table and the width it needs.
inline std::pair<QString, int> LongestCity(TCSGroupForm &form)
{
    QString longest;
    for (int row = 1; row < form.RowCount(); ++row)
        if (form.GetCell(C::City, row).size() > longest.size())
            longest = form.GetCell(C::City, row);
    return {longest, QFontMetrics(form.ObjStringGrid->font()).horizontalAdvance(longest) + 2};
}

// The width of a logical column in the table (-1 when hidden).
inline int LogicalWidth(const TCSGroupForm &form, int logical)
{
    const int column = form.Columns.LogicalToVisibleIndex[logical];
    return column < 0 ? -1 : form.ObjStringGrid->columnWidth(column);
}

// Drags the border of a logical column until the column is width wide.
inline void DragColumnTo(TCSGroupForm &form, int logical, int width)
{
    HeaderDrag::DragSectionTo(form.ObjStringGrid->horizontalHeader(), form.Columns.LogicalToVisibleIndex[logical],
                              width);
    QApplication::processEvents();
}

// The fleet of kObjects objects from kFirstObject, the plan and the records
// of one window's life; the objects leave the live-state store with it.
class Fleet
{
public:
    Fleet() = default;
    ~Fleet()
    {
        for (int i = 0; i < kObjects; ++i)
            ObjectDataStore.GetObjects().erase(kFirstObject + i);
    }
    Fleet(const Fleet &) = delete;
    Fleet &operator=(const Fleet &) = delete;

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

    // A new window's table has no rows yet.
    static void ForgetRows()
    {
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
    }

    // Shows the window (maximised or at its normal size) with its map, and
    // gives the table the fleet's first records, positions without a city,
    // fitted as a table command leaves it.
    void ShowFirstRecords(TCSGroupForm &form, bool maximised)
    {
        form.ShownOnce = true; // no sign-in: the records are handed over here
        form.SignedInOnce = true;
        form.show();
        form.Panel3->show();
        ASSERT_NE(form.MapPanel, nullptr);
        ShowMainWindowAt(form, maximised);
        ASSERT_TRUE(form.MapPanel->GetMapManager()->IsMapLoaded());
        ::GpsTimeCorrection = 0;
        m_now = TextUtil::Now();
        QList<QByteArray> first;
        for (int i = 0; i < kObjects; ++i) {
            const int id = kFirstObject + i;
            ObjectDataStore.GetOrCreateObject(id).Name = QStringLiteral("Ciężarówka %1").arg(i + 1);
            first << RecordMessage(id, 100, m_now - 2.0 / 1440, kNowhereLon, kNowhereLat + i * 1000);
        }
        Push(form, first);
        form.FitTableColumns();
        m_second = 0;
    }

    // The cities come with the next records, one batch a second.
    void CitiesArrive(TCSGroupForm &form)
    {
        for (int n = 0; n < 2; ++n) {
            ++m_second;
            QList<QByteArray> batch;
            for (int i = 0; i < kObjects; ++i)
                batch << RecordMessage(kFirstObject + i, 100 + m_second, m_now - 2.0 / 1440 + m_second / 86400.0,
                                       kTownLon - 18000 + i * 9000, kTownLat - 6000 + i * 3000);
            Push(form, batch);
        }
    }

private:
    MainWindowPlan m_plan;
    TestEnv::KeptValue<double> m_gpsTimeCorrection{::GpsTimeCorrection};
    double m_now = 0;
    int m_second = 0;
};

} // namespace VehicleTableOnAPlan
