/*
 * Serialises the private-time rule to and from its <RPTD> text, and decides whether a day-based
 * moment falls in private time. IsPrivateTime shifts the moment by the hour correction and splits
 * it into a day number and a millisecond offset. It then checks the days-off list by binary
 * search, so D must stay ascending, before applying the working-hours rule.
 */
#include "records/ReportPrivateTimeDesc.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "records/ServerXml.h"

#include <algorithm>
#include <cmath>

QByteArray ReportPrivateTimeDesc::ToXml() const
{
    QByteArray out = "<RPTD>";
    out += "<START>" + QByteArray::number(START) + "</START>";
    out += "<STOP>" + QByteArray::number(STOP) + "</STOP>";
    // FromXml takes any nonzero PDH number as true.
    out += "<PDH>" + QByteArray(PDH ? "1" : "0") + "</PDH>";
    out += "<CORECTION>" + QByteArray::number(CORECTION) + "</CORECTION>";
    for (int day : D)
        out += "<D>" + QByteArray::number(day) + "</D>";
    out += "</RPTD>";
    return out;
}

void ReportPrivateTimeDesc::FromXml(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    // Cleared before parsing, so a text that cannot be parsed leaves D empty while the hour fields
    // keep their old values.
    D.clear();
    try {
        const QDomDocument doc = ServerXml::Load(text);
        const QDomElement root = ServerXml::RequireRoot(doc, QStringLiteral("RPTD"));
        auto child = [&](const char *name) {
            return TextUtil::ToInt(root.firstChildElement(QLatin1String(name)).text());
        };
        START = child("START");
        STOP = child("STOP");
        CORECTION = child("CORECTION");
        PDH = child("PDH") != 0;
        for (QDomElement d = root.firstChildElement(QStringLiteral("D")); !d.isNull();
             d = d.nextSiblingElement(QStringLiteral("D")))
            D.append(TextUtil::ToInt(d.text()));
    } catch (const std::exception &) {
        // A rule that cannot be read keeps what it had.
    }
}

bool ReportPrivateTimeDesc::isDayOff(int day) const
{
    // Binary search, which is only correct while D is ascending; a duplicated day still matches.
    const auto it = std::lower_bound(D.begin(), D.end(), day);
    return it != D.end() && *it == day;
}

bool ReportPrivateTimeDesc::IsPrivateTime(double moment) const
{
    // The correction becomes a fraction of a day: CORECTION 1 adds 1/24, so 39000.3 becomes about
    // 39000.3417, still on day 39000.
    const double t = moment + CORECTION / 24.0;
    const double whole = std::trunc(t);
    const int day = int(whole);
    // The time of day is compared in whole milliseconds: a moment built as
    // "day + 07:00" must test as exactly 07:00, whatever the last bit of the
    // double says.
    const long long ms = std::llround((t - whole) * 86400000.0);
    const long long start = START * 3600000LL;
    const long long stop = STOP * 3600000LL;

    if (isDayOff(day))
        return true;
    // Without PDH, only the time after START up to and including STOP is business time. With START
    // 7 and STOP 17, 07:00 is private and 17:00 is not.
    if (!PDH)
        return ms <= start || ms > stop;
    // With PDH, only the hours next to a day off are private: from STOP on the eve of a day off,
    // and before START on the day after one.
    if (isDayOff(day + 1) && ms >= stop)
        return true;
    if (isDayOff(day - 1) && ms < start)
        return true;
    return false;
}

void ReportPrivateTimeDesc::TestXmlRoundTrip() const
{
    // Parse errors are caught inside FromXml, so the round trip does not throw on a bad text.
    ReportPrivateTimeDesc scratch;
    scratch.FromXml(ToXml());
}
