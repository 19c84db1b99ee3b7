#include "offline/HistoryTrace.h"

#include "common/TextUtil.h"
#include "offline/AlarmDatabase.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <charconv>

namespace HistoryTrace {

namespace {

// The next record must come more than five minutes later for a parking mark.
// Record times are whole seconds but their day-based differences are not
// exact: a millisecond of slack keeps exactly five minutes from counting.
constexpr double kParkingGap = 0.0034722222222222225;
constexpr double kSlack = 0.001 / 86400.0;

bool traced(AlarmDatabase &db)
{
    return !db.IsDeletedCurrent() && db.HasGpsStatusCurrent() && db.IsPositionValidCurrent();
}

MapText toMapText(const QString &text)
{
    const QByteArray bytes = CodePage::toCp1250(text);
    return MapText(bytes.constData(), int(bytes.size()));
}

} // namespace

const char *ArrowPicture(int d)
{
    if (d <= 23 || d > 337)
        return "AR_U";
    if (d <= 67)
        return "AR_UR";
    if (d <= 113)
        return "AR_R";
    if (d <= 157)
        return "AR_DR";
    if (d <= 203)
        return "AR_D";
    if (d <= 247)
        return "AR_DL";
    if (d <= 293)
        return "AR_L";
    return "AR_UL";
}

Trace BuildTrace(AlarmDatabase &db, const Options &o)
{
    Trace out;
    // A long history has hundreds of thousands of points: room for all that
    // pass the filter is made once instead of growing and moving the list.
    out.points.reserve(size_t(db.CountFiltered()));
    db.First();
    while (!db.Eof() && !traced(db))
        db.Move(1);
    if (db.Eof())
        return out;
    out.first = out.min = out.max = db.GetPositionCurrent();
    const bool parkingMarks = o.style == Arrows || o.style < 0;
    ViolateObjectList parking;
    for (; !db.Eof(); db.Move(1)) {
        if (!traced(db))
            continue;
        ViolateObjectStruct p;
        p.Id = db.GetCursor();
        p.Point = db.GetPositionCurrent();
        out.min = {std::min(out.min.x, p.Point.x), std::min(out.min.y, p.Point.y)};
        out.max = {std::max(out.max.x, p.Point.x), std::max(out.max.y, p.Point.y)};
        switch (o.caption) {
        case DateCaption:
        case TimeCaption: p.Text = toMapText(TextUtil::DateTimeToStr(db.GetTimeCurrent())); break;
        case NumberCaption: {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, p.Id).ptr;
            p.Text = MapText(digits, int(end - digits));
            break;
        }
        default: break;
        }
        bool isParking = false;
        if (db.GetSpeedCurrent() > 5) {
            p.Picture = ArrowPicture(db.GetDirectionCurrent());
        } else if (parkingMarks && !db.IsIgnitionOnCurrent()) {
            // Look one record ahead, whatever it is, and come back.
            const double t = db.GetTimeCurrent();
            db.Move(1);
            if (!db.Eof())
                isParking = db.GetTimeCurrent() - t > kParkingGap + kSlack;
            if (db.Eof())
                db.SetCursor(p.Id);
            else
                db.Move(-1);
            if (isParking)
                p.Picture = "PARKING";
        }
        (isParking ? parking : out.points).push_back(std::move(p));
    }
    out.points.insert(out.points.end(), std::make_move_iterator(parking.begin()),
                      std::make_move_iterator(parking.end()));

    if (o.style == Lines) {
        for (const ViolateObjectStruct &p : out.points) {
            const bool a = o.visualizeInput1 >= 0 && db.GetInput(p.Id, o.visualizeInput1);
            const bool b = o.visualizeInput2 >= 0 && db.GetInput(p.Id, o.visualizeInput2);
            if (a || b)
                out.colours.push_back({p.Id, 254, a ? 15136253 : 255, b ? 755384 : 0});
        }
    }
    db.SetCursor(db.GetMaxId());   // after the last record, as the walk leaves it
    return out;
}

} // namespace HistoryTrace
