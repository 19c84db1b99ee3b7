#pragma once
// A history window on screen with its data built, for the tests that look at
// its grids and charts: full privileges, a 100-litre tank, the records and
// the trip answer given, every panel but the map shown.

#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "tests/offline/RecordBlock.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

struct HistoryWindowData
{
    std::vector<RecordBlock::Rec> records;
    QByteArray trips;          // the server's trip answer
    double from = 0, to = 0;   // the period asked for
    QString object;            // the object's description
};

inline std::unique_ptr<TCSOfflineForm> OpenBuiltHistoryWindow(QSize size, const HistoryWindowData &d)
{
    auto window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(size);
    TItineraryModule *module = window->Module();
    module->Privileges[0] = 0x80;
    module->AlarmDb.SetTankSize(100);
    module->AlarmDb.LoadBinary(RecordBlock::blockOf(d.records));
    module->Tracks.LoadBinary(d.trips);
    module->PeriodFrom = d.from;
    module->PeriodTo = d.to;
    window->show();
    module->LoadData(d.object);
    window->SetPanelsVisible(true, true, false, true, true);
    return window;
}
