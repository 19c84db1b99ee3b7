// The main window's timer steps that need no server: the records-per-minute
// figure, the alarm reminder, the redraw of the aging link icons and the
// work area opened at the first signed-in tick.
#include "client/CSGroupDlg.h"
#include "common/SysUtil.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QFontMetrics>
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

namespace {

// Whether a line edit shows its whole text: painted with the cursor at the
// end, the text has not scrolled, so the end lies a text width from the start.
bool RateFieldShowsWhole(QLineEdit *edit)
{
    const auto cursorX = [edit](int position) {
        edit->setCursorPosition(position);
        edit->grab();
        return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    const int start = cursorX(0);
    const int end = cursorX(int(edit->text().size()));
    return end - start == QFontMetrics(edit->font()).horizontalAdvance(edit->text());
}

} // namespace

// A fleet of 2,000 vehicles sends some 118,000 records a minute: the figure
// reads whole, up to seven digits before the point.
TEST_F(MainLoop, RecordsPerMinuteFigureReadsWhole)
{
    form->LastRateTime = double(now);
    now += 11;
    form->RecordsSinceRate = 78552;   // x 0.25 x 6 = 117,828 a minute
    form->StatusTimerTimer(form->StatusTimer);
    ASSERT_EQ(form->SamplesMinEdit->text(), QStringLiteral("117828.0"));
    EXPECT_TRUE(RateFieldShowsWhole(form->SamplesMinEdit)) << form->SamplesMinEdit->width();
    for (const char *figure : {"117828.1", "9999999.9", "0.0"}) {
        form->SamplesMinEdit->setText(QString::fromLatin1(figure));
        EXPECT_TRUE(RateFieldShowsWhole(form->SamplesMinEdit)) << figure << " in " << form->SamplesMinEdit->width();
    }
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
