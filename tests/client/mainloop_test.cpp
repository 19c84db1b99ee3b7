// The main window's timer steps that need no server: the records-per-minute
// figure, the alarm reminder, the redraw of the aging link icons and the
// work area opened at the first signed-in tick.
#include "client/CSGroupDlg.h"
#include "common/SysUtil.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace {

int g_beeps = 0;

class MainLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousBeep = SysUtil::SetBeepHandler([] { ++g_beeps; });
        g_beeps = 0;
        form = std::make_unique<TCSGroupForm>();
        form->SetClock({[this] { return now; }, {}});
        form->SignedInOnce = true;
    }
    void TearDown() override
    {
        form.reset();
        SysUtil::SetBeepHandler(m_previousBeep);
    }

    TestEnv::RegistrySandbox registry;
    int64_t now = 1'700'000'000;
    std::unique_ptr<TCSGroupForm> form;

private:
    SysUtil::BeepHandler m_previousBeep = nullptr;
};

} // namespace

TEST_F(MainLoop, RecordsPerMinuteIsSmoothed)
{
    form->LastRateTime = double(now);
    form->RecordsSinceRate = 20;
    form->StatusTimerTimer(form->StatusTimer);
    EXPECT_EQ(form->SamplesMinEdit->text(), QString()); // not yet 10 s

    struct Step { int advance; int records; const char *shown; };
    const Step steps[] = {{11, 20, "30.0"}, {11, 0, "22.5"}, {10, 40, "22.5"}, {1, 40, "76.9"}};
    for (const Step &s : steps) {
        now += s.advance;
        form->RecordsSinceRate = s.records;
        form->StatusTimerTimer(form->StatusTimer);
        EXPECT_EQ(form->SamplesMinEdit->text(), s.shown) << s.shown;
    }
    EXPECT_EQ(form->RecordsSinceRate, 0);
    EXPECT_FALSE(form->TimeEdit->text().isEmpty());
}

TEST_F(MainLoop, AlarmReminder)
{
    ObjectDesc &o = ObjectDataStore.GetOrCreateObject(31);
    o.LastCheckedRec = 5;
    o.LastAlarmRec = 4;
    form->AddObjectRow(31, false);

    form->AlarmBeepTimer(form->AlarmBeep);
    EXPECT_EQ(g_beeps, 0); // nothing pending

    o.LastAlarmRec = 6;
    form->AlarmBeepTimer(form->AlarmBeep);
    EXPECT_EQ(g_beeps, 1);
    now += 12; // never twice within 12 s
    form->AlarmBeepTimer(form->AlarmBeep);
    EXPECT_EQ(g_beeps, 1);
    now += 1;
    form->AlarmBeepTimer(form->AlarmBeep);
    EXPECT_EQ(g_beeps, 2);

    now += 20;
    form->AlarmSoundEnabled = false;
    form->AlarmBeepTimer(form->AlarmBeep);
    EXPECT_EQ(g_beeps, 2);
    form->AlarmSoundEnabled = true;
    o.LastCheckedRec = 6; // confirmed
    form->AlarmBeepTimer(form->AlarmBeep);
    EXPECT_EQ(g_beeps, 2);

    // A pushed alarm record sounds at once (the raise sound, here the beep).
    form->OnNewRecord(QByteArrayLiteral("<REC_DATA><OBJID>31</OBJID><RECID>9</RECID><RECTYPE>5</RECTYPE></REC_DATA>"));
    EXPECT_EQ(g_beeps, 3);
    EXPECT_EQ(o.LastAlarmRec, 9);
}

TEST_F(MainLoop, LinkIconsAreRedrawnEveryTick)
{
    for (int id : {41, 42, 43}) {
        ObjectDataStore.GetOrCreateObject(id);
        form->AddObjectRow(id, false);
    }
    QSignalSpy changed(&form->Model(), &QAbstractItemModel::dataChanged);
    form->Timer2Timer(form->Timer2);
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex from = changed.first().at(0).toModelIndex();
    const QModelIndex to = changed.first().at(1).toModelIndex();
    EXPECT_EQ(from.row(), 0);
    EXPECT_EQ(to.row(), 2);
    EXPECT_EQ(from.column(), 1); // the link column, shown second
    EXPECT_EQ(to.column(), 1);

    form->SignedInOnce = false;
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MainLoop, NothingHappensBeforeTheFirstSignedInTick)
{
    form->SignedInOnce = false;
    form->RecordsSinceRate = 20;
    form->StatusTimerTimer(form->StatusTimer);
    EXPECT_EQ(form->RecordsSinceRate, 20);
    EXPECT_FALSE(form->TimeEdit->text().isEmpty()); // the clock runs anyway
    form->AsyncTimerTimer(form->AsyncTimer);
    // Not signed in: the tick leaves the work area hidden.
    form->FirstLoginTimerTimer(form->FirstLoginTimer);
    EXPECT_FALSE(form->SignedInOnce);
    EXPECT_TRUE(form->Panel3->isHidden());
}
