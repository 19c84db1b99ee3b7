// A history window feeds the main window's GPS emulator with the record its
// grid follows: the sentence reaches the other end of a pseudo-terminal.
#include "offline/CSOfflineDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "records/VclGpsEmulateThread.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/Pty.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

TEST(HistoryGpsEmulation, TheFollowedRecordReachesThePort)
{
    TestEnv::RegistrySandbox registry;
    TestEnv::Pty pty;
    ASSERT_TRUE(pty.ok());
    VclGpsEmulateThread gps;
    gps.SetPause(100);
    // The sentence's time and date fields (040000, 060709) come from this fixed clock, not from
    // the record's own time.
    gps.SetClock([] { return QDateTime(QDate(2009, 7, 6), QTime(4, 0, 0), Qt::UTC); });
    gps.Resume();

    HistorySettings::Get().animationDelay = 1;
    auto window = std::make_unique<TCSOfflineForm>(nullptr, &gps);
    // The unique_ptr owns the window, so deleting it on close as well would free it twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    TItineraryModule *module = window->Module();
    std::vector<RecordBlock::Rec> recs;
    for (int i = 0; i < 3; ++i) {
        // Records lie two minutes (1/720 day) apart, each a step north-east; coordinates are in
        // millionths of a degree.
        RecordBlock::Rec r{.id = 100 + i, .local = 40000.25 + i / 720.0, .speed = 40, .lon = 19000000 + i * 7000,
                           .lat = 52000000 + i * 3500};
        r.dir = 50 * i;
        recs.push_back(r);
    }
    module->Privileges[0] = 0x80;
    module->AlarmDb.SetTankSize(100);
    module->AlarmDb.LoadBinary(RecordBlock::blockOf(recs));
    window->show();
    module->LoadData(QStringLiteral("Bus Gdańsk"));

    ASSERT_TRUE(gps.OpenPort(pty.slavePath()));
    gps.Enable();
    window->RecordGridCtl()->SetCurrentRow(2); // the second record
    // Record 1: 52003500 is 52.0035°, or 52°00.2100'; 19007000 is 19°00.4200'; 40 km/h is 21.6
    // knots; dir 50 gives course 050.0.
    const QByteArray sentence = "$GPRMC,040000,A,5200.2100,N,01900.4200,E,21.6,050.0,060709,000.0,E\r\n";
    // Earlier sentences may come first, so only the end of what arrives within five seconds is
    // checked.
    const QByteArray got = pty.readUntil(sentence, 5000);
    EXPECT_TRUE(got.endsWith(sentence)) << got.constData();
    window.reset();
}
