// The private-time rule: its <RPTD> text both ways and the test of a moment.
#include "records/ReportPrivateTimeDesc.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// 2008-11-28 is a Friday.
constexpr int Friday = 39780;
constexpr int Saturday = Friday + 1;
constexpr int Sunday = Friday + 2;

// Gives a moment as a day number plus the fraction of the day already gone. For example,
// at(Friday, 17, 0) is 39780 + 1020/1440, about 39780.7083. The 1440.0 keeps the division in
// floating point, so the time of day is not lost.
double at(int day, int hour, int minute)
{
    return day + (hour * 60 + minute) / 1440.0;
}

// Builds a rule by setting its public fields directly. The arguments are the start and stop hours,
// the PDH flag, the correction in hours, and the listed day numbers.
ReportPrivateTimeDesc rule(int start, int stop, bool pdh, int correction, QList<int> days)
{
    ReportPrivateTimeDesc r;
    r.START = start;
    r.STOP = stop;
    r.PDH = pdh;
    r.CORECTION = correction;
    r.D = days;
    return r;
}

// The cases expect these rules. With PDH off, a moment is private from the stop hour (17:00
// exclusive) to the start hour (07:00 inclusive), and all day on a listed day. With PDH on, only a
// listed day is private, together with the evening from stop before it and the morning up to start
// after it. With no days listed, nothing is private. The correction adds hours first: 15:30 plus 2
// is 17:30, private, and 09:00 minus 3 is 06:00, private.
TEST(ReportPrivateTimeDesc, IsPrivateTime)
{
    struct Case
    {
        const char *legend;
        ReportPrivateTimeDesc rule;
        double moment;
        bool expected;
    } cases[] = {
        {"working hours: start exactly", rule(7, 17, false, 0, {}), at(Friday, 7, 0), true},
        {"working hours: a minute later", rule(7, 17, false, 0, {}), at(Friday, 7, 1), false},
        {"working hours: stop exactly", rule(7, 17, false, 0, {}), at(Friday, 17, 0), false},
        {"working hours: a minute after stop", rule(7, 17, false, 0, {}), at(Friday, 17, 1), true},
        {"working hours: midnight", rule(7, 17, false, 0, {}), at(Friday, 0, 0), true},
        {"day off, working hours rule", rule(7, 17, false, 0, {Saturday}), at(Saturday, 12, 0), true},
        {"days off rule, none listed: morning", rule(7, 17, true, 0, {}), at(Friday, 3, 0), false},
        {"days off rule, none listed: evening", rule(7, 17, true, 0, {}), at(Friday, 22, 0), false},
        {"evening before a day off", rule(7, 17, true, 0, {Saturday}), at(Friday, 17, 0), true},
        {"late evening before a day off", rule(7, 17, true, 0, {Saturday}), at(Friday, 23, 59), true},
        {"afternoon before a day off", rule(7, 17, true, 0, {Saturday}), at(Friday, 16, 59), false},
        {"morning before a day off", rule(7, 17, true, 0, {Saturday}), at(Friday, 3, 0), false},
        {"day off, midnight", rule(7, 17, true, 0, {Saturday}), at(Saturday, 0, 0), true},
        {"day off, noon", rule(7, 17, true, 0, {Saturday}), at(Saturday, 12, 0), true},
        {"morning after a day off", rule(7, 17, true, 0, {Saturday}), at(Sunday, 6, 59), true},
        {"start after a day off", rule(7, 17, true, 0, {Saturday}), at(Sunday, 7, 0), false},
        {"evening after a day off", rule(7, 17, true, 0, {Saturday}), at(Sunday, 20, 0), false},
        {"one of several days off", rule(7, 17, true, 0, {Friday - 7, Saturday, Saturday + 7}),
         at(Saturday + 7, 9, 0), true},
        {"correction moves 15:30 to 17:30", rule(7, 17, false, 2, {}), at(Friday, 15, 30), true},
        {"without it 15:30 is working time", rule(7, 17, false, 0, {}), at(Friday, 15, 30), false},
        {"correction across midnight into a day off", rule(7, 17, true, 2, {Saturday}),
         at(Friday, 23, 0), true},
        {"negative correction", rule(7, 17, false, -3, {}), at(Friday, 9, 0), true},
    };
    // The legend is streamed so that a failing row names itself.
    for (const Case &c : cases)
        EXPECT_EQ(c.rule.IsPrivateTime(c.moment), c.expected) << c.legend;
}

// The default rule writes all four fields as 0 and no D element. Each listed day adds one D
// element after CORECTION.
TEST(ReportPrivateTimeDesc, TextForm)
{
    EXPECT_EQ(ReportPrivateTimeDesc().ToXml(),
              QByteArray("<RPTD><START>0</START><STOP>0</STOP><PDH>0</PDH><CORECTION>0</CORECTION></RPTD>"));
    EXPECT_EQ(rule(7, 17, true, 1, {39781}).ToXml(),
              QByteArray("<RPTD><START>7</START><STOP>17</STOP><PDH>1</PDH><CORECTION>1</CORECTION>"
                         "<D>39781</D></RPTD>"));

    // The round trip reads the text into a fresh rule and writes it again. The two texts must
    // match, and the original must still hold its three days.
    const ReportPrivateTimeDesc original = rule(6, 22, true, -2, {39780, 39781, 39790});
    ReportPrivateTimeDesc back;
    back.FromXml(original.ToXml());
    EXPECT_EQ(back.ToXml(), original.ToXml());
    original.TestXmlRoundTrip();
    EXPECT_EQ(original.D.size(), 3);
}

// The cases expect reading to apply START, STOP, CORECTION, PDH and then the D elements, found by
// name in any order. It stops at the first missing or bad element and keeps what it has already
// set. Text that is not XML, or has another root, empties only the days. Empty text changes
// nothing. PDH is on for any value but 0.
TEST(ReportPrivateTimeDesc, ReadingStopsSilentlyAtTheFirstError)
{
    struct Case
    {
        const char *legend;
        QByteArray text;
        int start, stop, correction;
        bool pdh;
        QList<int> days;
    } cases[] = {
        {"empty text changes nothing", "", 1, 2, 3, true, {40000}},
        {"no CORECTION: START and STOP read, days emptied",
         "<RPTD><START>7</START><STOP>17</STOP><PDH>0</PDH><D>5</D></RPTD>", 7, 17, 3, true, {}},
        {"elements in another order are found by name",
         "<RPTD><D>5</D><PDH>0</PDH><CORECTION>-1</CORECTION><STOP>18</STOP><START>8</START><D>6</D></RPTD>",
         8, 18, -1, false, {5, 6}},
        {"own declaration is allowed",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RPTD><START>9</START><STOP>10</STOP><PDH>1</PDH>"
         "<CORECTION>0</CORECTION></RPTD>", 9, 10, 0, true, {}},
        {"PDH other than 0 is on",
         "<RPTD><START>9</START><STOP>10</STOP><PDH>5</PDH><CORECTION>0</CORECTION></RPTD>", 9, 10, 0, true, {}},
        {"bad day keeps the days read before it",
         "<RPTD><START>9</START><STOP>10</STOP><PDH>0</PDH><CORECTION>0</CORECTION>"
         "<D>5</D><D>x</D><D>7</D></RPTD>", 9, 10, 0, false, {5}},
        {"not XML: only the days are emptied", "<RPTD><START>9", 1, 2, 3, true, {}},
        {"other root: only the days are emptied", "<RULE><START>9</START></RULE>", 1, 2, 3, true, {}},
        {"lower-case names are not the element names",
         "<RPTD><start>9</start></RPTD>", 1, 2, 3, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case starts from values that no case's text contains, so a field left unread shows
        // as 1, 2, 3, true or {40000}.
        ReportPrivateTimeDesc r = rule(1, 2, true, 3, {40000});
        // A bad text must not throw; the fields are the only sign of how far reading got.
        EXPECT_NO_THROW(r.FromXml(c.text));
        EXPECT_EQ(r.START, c.start);
        EXPECT_EQ(r.STOP, c.stop);
        EXPECT_EQ(r.CORECTION, c.correction);
        EXPECT_EQ(r.PDH, c.pdh);
        EXPECT_EQ(r.D, c.days);
    }
}

} // namespace
