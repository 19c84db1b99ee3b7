/*
 * Walks the database from its first record and turns each traced record (not deleted, with a GPS
 * status and a valid position) into a map object with a caption and an arrow or parking picture.
 * TraceWalk hands these out in slices: Start must come first, then Next until it returns an empty
 * slice. Parking marks are held back and handed after all the other records. Every handed object
 * widens the min/max box, and the Lines style also collects background colour entries. BuildTrace
 * runs one whole walk and gathers everything into a Trace.
 */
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

// Eight sectors about 45 wide around the direction value; anything up to 23 (negatives too) or
// above 337 gives AR_U, and 100, for example, falls in 68..113 and gives AR_R.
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

TraceWalk::TraceWalk(AlarmDatabase &db, const Options &options) : m_db(db), m_options(options) {}

// With no traced record the walk ends at once, with the cursor left after the last record;
// otherwise the first traced position seeds the first point and both bounds.
bool TraceWalk::Start()
{
    m_db.First();
    while (!m_db.Eof() && !traced(m_db))
        m_db.Move(1);
    if (m_db.Eof()) {
        m_phase = Done;
        m_db.SetCursor(m_db.GetMaxId());
        return false;
    }
    m_first = m_min = m_max = m_db.GetPositionCurrent();
    m_phase = Records;
    return true;
}

// The returned list is reused, so it stays valid only until the next call; an empty list means the
// walk is done.
const ViolateObjectList &TraceWalk::Next(size_t n)
{
    m_slice.clear();
    while (m_phase == Records && m_slice.size() < n) {
        // When the records run out partway through a slice, the same call goes on to fill the rest
        // of it with parking marks.
        if (m_db.Eof()) {
            m_phase = Parking;
            break;
        }
        if (traced(m_db))
            TakeRecord();
        m_db.Move(1);
    }
    if (m_phase == Parking) {
        while (m_slice.size() < n && m_parkingHanded < m_parking.size())
            Hand(std::move(m_parking[m_parkingHanded++]));
        if (m_parkingHanded == m_parking.size()) {
            m_phase = Done;
            // Swapping with an empty list releases the held memory, which clear would keep.
            ViolateObjectList().swap(m_parking);
            m_db.SetCursor(m_db.GetMaxId());   // after the last record, as the walk leaves it
        }
    }
    return m_slice;
}

// Builds the object for the current record, and leaves the cursor on that same record for Next's
// Move(1).
void TraceWalk::TakeRecord()
{
    ViolateObjectStruct p;
    p.Id = m_db.GetCursor();
    p.Point = m_db.GetPositionCurrent();
    switch (m_options.caption) {
    case DateCaption:
    case TimeCaption:
        // At the whole second the window's grids show the record at.
        p.Text = toMapText(TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(m_db.GetTimeCurrent())));
        break;
    case NumberCaption: {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, p.Id).ptr;
        p.Text = MapText(digits, int(end - digits));
        break;
    }
    default: break;
    }
    // Parking marks are only looked for in the Arrows style or with a negative style.
    const bool parkingMarks = m_options.style == Arrows || m_options.style < 0;
    bool isParking = false;
    if (m_db.GetSpeedCurrent() > 5) {
        p.Picture = ArrowPicture(m_db.GetDirectionCurrent());
    } else if (parkingMarks && !m_db.IsIgnitionOnCurrent()) {
        // Look one record ahead, whatever it is, and come back.
        const double t = m_db.GetTimeCurrent();
        m_db.Move(1);
        if (!m_db.Eof())
            isParking = m_db.GetTimeCurrent() - t > kParkingGap + kSlack;
        // The cursor is not moved back from the end; it is set to the record's id instead.
        if (m_db.Eof())
            m_db.SetCursor(p.Id);
        else
            m_db.Move(-1);
        if (isParking)
            p.Picture = "PARKING";
    }
    if (isParking)
        m_parking.push_back(std::move(p));   // handed over after all the others
    else
        Hand(std::move(p));
}

// Parking marks widen the bounds too, because they also pass through here.
void TraceWalk::Hand(ViolateObjectStruct &&p)
{
    m_min = {std::min(m_min.x, p.Point.x), std::min(m_min.y, p.Point.y)};
    m_max = {std::max(m_max.x, p.Point.x), std::max(m_max.y, p.Point.y)};
    if (m_options.style == Lines) {
        // Inputs are read by record id, so the cursor position does not matter here.
        const bool a = m_options.visualizeInput1 >= 0 && m_db.GetInput(p.Id, m_options.visualizeInput1);
        const bool b = m_options.visualizeInput2 >= 0 && m_db.GetInput(p.Id, m_options.visualizeInput2);
        if (a || b)
            m_colours.push_back({p.Id, 254, a ? 15136253 : 255, b ? 755384 : 0});
    }
    m_slice.push_back(std::move(p));
}

Trace BuildTrace(AlarmDatabase &db, const Options &o)
{
    Trace out;
    TraceWalk walk(db, o);
    if (!walk.Start())
        return out;
    for (;;) {
        // The largest n takes every record in the first call and every parking mark in the same
        // call, so the second call comes back empty.
        const ViolateObjectList &slice = walk.Next(size_t(-1));
        if (slice.empty())
            break;
        out.points.insert(out.points.end(), slice.begin(), slice.end());
    }
    out.first = walk.First();
    out.min = walk.Min();
    out.max = walk.Max();
    out.colours = walk.Colours();
    return out;
}

} // namespace HistoryTrace
