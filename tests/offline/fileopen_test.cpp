// The object-and-period chooser: the period of each tab, the object lists
// moving together, and Enter in the days field.
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/ui/CSpinEdit.h"
#include "offline/FileOpenDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Turns a local date at 00:00 into the double time value that GetPeriod fills in. The tests below
// treat one day as 1.0 on that scale (today to today + 1), so whole-day periods can be written as
// pairs of midnights.
double midnight(int y, int m, int d)
{
    return TextUtil::FromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

// Gives the three names out of order and in mixed case, so the tests can check the sorting. Most
// tests need it because, with an empty list, GetPeriod leaves its outputs alone. The returned
// pointer is ignored by every caller here.
TFileOpenForm *chooserWithObjects(TFileOpenForm &f)
{
    f.SetObjectList({QStringLiteral("Zetor"), QStringLiteral("bus Gdańsk"), QStringLiteral("Autosan")});
    return &f;
}

TEST(FileOpen, OneMonthPeriods)
{
    struct Case
    {
        const char *year, *month;
        bool previous;
        double from, to;
    };
    // Each row is the year text, the month text, whether the previous month is added, and the
    // expected ends. January with the previous month starts on 1 Dec 2023, a step back over the
    // year. December ends on 1 Jan 2025. The year "2024x" with month "07" still gives July 2024.
    const Case cases[] = {
        {"2024", "1", true, midnight(2023, 12, 1), midnight(2024, 2, 1)},
        {"2024", "12", false, midnight(2024, 12, 1), midnight(2025, 1, 1)},
        {"2024", "3", false, midnight(2024, 3, 1), midnight(2024, 4, 1)},
        {"2024", "3", true, midnight(2024, 2, 1), midnight(2024, 4, 1)},
        {"2024x", "07", false, midnight(2024, 7, 1), midnight(2024, 8, 1)},
    };
    for (const Case &c : cases) {
        TFileOpenForm f;
        chooserWithObjects(f);
        // GetPeriod reads the fields of the tab that is current, so the tab is chosen before the
        // fields are filled.
        f.OpenTypePageControl->setCurrentWidget(f.TwoMonthTabSheet);
        f.TwoMonthFromYear->setCurrentText(QString::fromLatin1(c.year));
        f.TwoMonthFromMonth->setCurrentText(QString::fromLatin1(c.month));
        f.ExtraMonthCheckBox->setChecked(c.previous);
        // Zeroed so that a GetPeriod that wrote nothing fails the comparison instead of passing by
        // chance.
        double from = 0, to = 0;
        f.GetPeriod(from, to);
        EXPECT_DOUBLE_EQ(from, c.from) << c.year << "-" << c.month;
        EXPECT_DOUBLE_EQ(to, c.to) << c.year << "-" << c.month;
    }
}

TEST(FileOpen, AMonthThatIsNoCalendarMonthIsRefused)
{
    // Thirteen, an empty text and zero all lie outside 1..12. Each one makes GetPeriod throw
    // EConvertError rather than return a period.
    for (const char *month : {"13", "", "0"}) {
        TFileOpenForm f;
        chooserWithObjects(f);
        f.OpenTypePageControl->setCurrentWidget(f.TwoMonthTabSheet);
        f.TwoMonthFromMonth->setCurrentText(QString::fromLatin1(month));
        double from = 0, to = 0;
        EXPECT_THROW(f.GetPeriod(from, to), EConvertError) << month;
    }
}

TEST(FileOpen, DayAndLastDaysPeriods)
{
    TFileOpenForm f;
    chooserWithObjects(f);
    const double today = std::floor(TextUtil::Now());
    double from = 0, to = 0;
    // A new form starts on the one-day tab, so without choosing a tab the period runs from today's
    // midnight to the next one.
    f.GetPeriod(from, to);
    EXPECT_DOUBLE_EQ(from, today);
    EXPECT_DOUBLE_EQ(to, today + 1);

    f.OpenTypePageControl->setCurrentWidget(f.NumDaysTabSheet);
    EXPECT_EQ(f.DayNumSpinBox->Value(), 7);
    // For N days the period starts N - 1 midnights back, so today counts as one of them. With 7
    // days that is floor(now) - 6. The end is now + 1, with a tolerance of one second (1/86400 of
    // a day).
    for (int days : {1, 7, 360}) {
        f.DayNumSpinBox->SetValue(days);
        // Now is read before GetPeriod, so the floor matches unless midnight passes between the
        // two calls.
        const double before = TextUtil::Now();
        f.GetPeriod(from, to);
        EXPECT_DOUBLE_EQ(from, std::floor(before) - days + 1) << days;
        EXPECT_NEAR(to, before + 1, 1.0 / 86400) << days;
    }
    f.DayNumSpinBox->SetValue(400);
    // 400 is out of range: the spin box holds 360, its maximum.
    EXPECT_EQ(f.DayNumSpinBox->Value(), 360);
}

TEST(FileOpen, AnEmptyListLeavesThePeriodAlone)
{
    TFileOpenForm f;
    f.SetObjectList({});
    double from = 5, to = 6;
    // With no objects GetPeriod writes neither end, and the object name is a null string.
    f.GetPeriod(from, to);
    EXPECT_EQ(from, 5);
    EXPECT_EQ(to, 6);
    EXPECT_EQ(f.GetObjectName(), QString());
}

TEST(FileOpen, ListsAreSortedAndMoveTogether)
{
    TFileOpenForm f;
    chooserWithObjects(f);
    EXPECT_EQ(f.DayObjectList->itemText(0), QStringLiteral("Autosan"));
    // "bus Gdańsk" sorts between "Autosan" and "Zetor", so a lowercase initial does not send it to
    // the end.
    EXPECT_EQ(f.DayObjectList->itemText(1), QStringLiteral("bus Gdańsk"));
    EXPECT_EQ(f.GetObjectName(), QStringLiteral("Autosan"));
    // The match ignores case, including Ń against ń, and moves both other lists to the same index.
    f.SelectObject(QStringLiteral("BUS GDAŃSK"));
    EXPECT_EQ(f.TwoMonthObjectList->currentIndex(), 1);
    EXPECT_EQ(f.DaysObjectList->currentIndex(), 1);
    // A name that is not in the list leaves every selection where it was.
    f.SelectObject(QStringLiteral("Nieznany"));
    EXPECT_EQ(f.DayObjectList->currentIndex(), 1);
    // A choice on the one-day tab shows on the others; one on the
    // one-month tab stays there.
    f.DayObjectList->setCurrentIndex(2);
    EXPECT_EQ(f.DaysObjectList->currentIndex(), 2);
    EXPECT_EQ(f.TwoMonthObjectList->currentIndex(), 2);
    f.TwoMonthObjectList->setCurrentIndex(0);
    EXPECT_EQ(f.DayObjectList->currentIndex(), 2);
    f.OpenTypePageControl->setCurrentWidget(f.TwoMonthTabSheet);
    // GetObjectName reads the list of the current tab, here the one-month list set to index 0.
    EXPECT_EQ(f.GetObjectName(), QStringLiteral("Autosan"));
    // Five years, ending with this one.
    EXPECT_EQ(f.TwoMonthFromYear->count(), 5);
    // The last year is the current one, so with five items the first is four years back.
    EXPECT_EQ(f.TwoMonthFromYear->itemText(4), QString::number(QDate::currentDate().year()));
}

TEST(FileOpen, EnterInTheDaysFieldClosesWithOk)
{
    TFileOpenForm f;
    chooserWithObjects(f);
    f.OpenTypePageControl->setCurrentWidget(f.NumDaysTabSheet);
    // Shown so the key reaches the spin box; isVisible being false afterwards proves the dialog
    // closed.
    f.show();
    QTest::keyClick(f.DayNumSpinBox, Qt::Key_Return);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_FALSE(f.isVisible());
}

} // namespace
