#pragma once
// The rule that splits a vehicle's use into business and private time: the
// working hours of a day, whole days off, whether the evening before and the
// morning after a day off count as private, and an hour correction applied
// to every tested moment. Report windows keep and pass it in its <RPTD>
// text form.

#include <QByteArray>
#include <QList>
#include <QString>

class ReportPrivateTimeDesc
{
public:
    int START = 0;       // hour at which working time begins
    int STOP = 0;        // hour at which working time ends
    bool PDH = false;    // evenings before and mornings after days off are
                         // private, and the working-hours rule alone is not
    int CORECTION = 0;   // hours added to every tested moment
    QList<int> D;        // days off (whole-day numbers), ascending

    ReportPrivateTimeDesc() = default;

    // "<RPTD><START>7</START><STOP>17</STOP><PDH>1</PDH>
    //  <CORECTION>1</CORECTION><D>39000</D>...</RPTD>", on one line.
    QByteArray ToXml() const;

    // Reads the text form. An empty text changes nothing; otherwise the day
    // list is emptied first, then START, STOP, CORECTION and PDH are read in
    // that order and the D elements appended. Any error ends the reading
    // silently; what was read before it stays.
    void FromXml(const QByteArray &text);
    void FromXml(const QString &text) { FromXml(text.toUtf8()); }

    // Whether the moment (day-based date-time) is private time.
    bool IsPrivateTime(double moment) const;

    // Writes the text form and reads it back into a scratch descriptor;
    // changes nothing.
    void TestXmlRoundTrip() const;

private:
    bool isDayOff(int day) const;
};
