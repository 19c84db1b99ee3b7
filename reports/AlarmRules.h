#pragma once
// The alarm rules and allowed work area of one object (or of the whole
// company) as the alarm-rules editor holds them, and the two conversions
// between them and the rules document that travels inside CONFIG:
//
//   server CONFIG answer --Read--> AlarmRules --(editor)--> Write --> CHECK
//
// The read side takes the answer's CONFIG/ITEMS elements: the ITEMS whose
// OBJID is the edited object (or a COMPANYID one) gives its CHECK (input
// masks, speed limit, destination points by section ALARM / WARNING / NONE)
// and its MESSAGING sibling (up to two SMS and two e-mail recipients). The
// write side gives one CHECK element holding everything, MESSAGING last
// (the server moves it beside CHECK when it stores the rules).
//
// The destination points are edited through DestinationPoints, which keeps
// the list logic (add, change, delete, grid texts) out of the form.
//
// No widgets here: the editor copies the state into its controls and back.

#include "libwin/MapDefs.h"
#include "records/PrvOrvelProperties.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// One destination point.
struct PointDesc
{
    int32_t x = 0;     // longitude, millionths of a degree
    int32_t y = 0;     // latitude, millionths of a degree
    int32_t D = 0;     // zone size in metres: > 0 exit zone, <= 0 entry zone
    char kind = 'N';   // 'A' alarm, 'W' warning, 'N' none
    QString name;      // may be empty

    bool operator==(const PointDesc &) const = default;
};

enum class RuleMode { None, Alarm, Warning };

struct Recipient
{
    QString destination;
    bool alarm = false;
    bool warning = false;

    bool operator==(const Recipient &) const = default;
};

struct AlarmRules
{
    static constexpr int InputCount = 24;

    std::array<RuleMode, InputCount> inputs{};
    // Whether the unit has the input (the editor enables only those rows).
    std::array<bool, InputCount> available{};
    // Input rows are written (object editor) or not (company editor).
    bool inputsWritten = true;
    RuleMode speedMode = RuleMode::None;
    QString speedLimit;           // decimal digits as typed; may be empty
    QList<PointDesc> points;
    std::array<Recipient, 2> email;
    std::array<Recipient, 2> sms;
    // Set by the "Domyślne" button: the rules written are the empty CHECK.
    bool defaults = false;

    bool operator==(const AlarmRules &) const = default;

    // Bit i set for every input i whose mode is `mode`.
    uint32_t Mask(RuleMode mode) const;
};

namespace AlarmRulesDocument {

// How the last Read went.
enum class ReadOutcome {
    Empty,         // empty answer: the defaults stand
    Read,          // the document was read (perhaps partly)
    Unreadable,    // not XML, or its top element is not CONFIG: nothing read
};

struct ReadResult
{
    ReadOutcome outcome = ReadOutcome::Empty;
    // Whether an ITEMS element with the object's OBJID (or a COMPANYID)
    // carried a CHECK element.
    bool checkSeen = false;
    // Whether the reading went to the end: false when an error ended the
    // reading of a CHECK element (a SPEED, X, Y or D that is no decimal
    // integer of the int range, an element where a text belongs) or of the
    // whole document. What came after the error was not read, so rules
    // written from what was read would lose it on the server.
    bool whole = true;
};

// Resets the rules and reads the CONFIG answer (UTF-8 bytes, without an XML
// declaration) into them:
//  - with a device variant (object editor): every input row gets its
//    availability, and the available alarm inputs (0-4, 7, 18, 19) start on
//    alarm, the others on none; without one (company editor) the input rows
//    keep what they held;
//  - speed off with an empty limit, no points, no recipients;
//  - then the ITEMS elements: one with an OBJID other than objectId is
//    skipped whole; one with a matching OBJID or a COMPANYID gives its CHECK
//    (every input row first goes to none); every ITEMS read gives its
//    MESSAGING recipients;
//  - with a device variant and no CHECK seen, the available alarm inputs
//    go back to alarm.
// An error inside a CHECK ends that CHECK; any other error ends the
// document; what was read stays. Never throws.
ReadResult Read(AlarmRules &rules, const QByteArray &answer, int objectId, const DeviceVariant *variant);

// The CHECK element of the rules, on one line, for the CONFIG write.
QString Write(const AlarmRules &rules);

// Whether a speed limit must be given before the rules can be written: an
// alarm or warning speed mode with an empty limit would write an empty
// VALUE, which makes the server's copy unreadable when read back.
bool SpeedLimitMissing(const AlarmRules &rules);
// Whether the reader takes the speed limit text back: decimal digits, after
// a '-' for a negative limit (as the server may hold one), of a value within
// the int range (an empty text is SpeedLimitMissing's case).
// A limit it refuses would end the reading of the whole CHECK element, and
// every point after it would be lost.
bool SpeedLimitReadable(const QString &limit);

// An e-mail address checked as a whole: local part, '@', a domain with at
// least one dot; no blanks, no control characters, one '@'.
bool IsValidEmail(const QString &address);

// The input filters of the editor's typed texts. Each keeps the allowed
// characters and moves the caret back by one place for each character
// removed before it (never before the start).
struct Filtered
{
    QString text;
    int caret = 0;
};
// '0' to '9' only.
Filtered FilterDigits(const QString &text, int caret);
// '0' to '9', and a '+' in the first place.
Filtered FilterPhone(const QString &text, int caret);

} // namespace AlarmRulesDocument

// The destination-point list as the editor's points page edits it.
class DestinationPoints
{
public:
    // What the page's controls hold for a point.
    struct Fields
    {
        QString distanceKm;     // DistEdit
        int zoneIndex = -1;     // DestPointTypeBox: 0 exit ("Wyjazd"), 1 entry, -1 none
        int kindIndex = -1;     // PointAlarmBox: 0 alarm, 1 warning, 2 none, -1 none
        QString name;           // PointNameEdit
    };

    explicit DestinationPoints(QList<PointDesc> &points) : m_points(points) {}

    // The point a row of the grid shows (row r shows point r - 1).
    const PointDesc *AtRow(int row) const;

    // Appends a point at position from the fields. Returns the conversion
    // error's message (and adds nothing) when the distance is not a number.
    std::optional<QString> Add(MapPoint position, const Fields &fields);
    // Rewrites the point of the grid row; the same error rule; a row that
    // names no point changes nothing.
    std::optional<QString> Change(int row, MapPoint position, const Fields &fields);
    // Removes the point of the grid row; false when the row names none.
    bool Delete(int row);

    // The fields that show a point (when its row is selected).
    static Fields FieldsOf(const PointDesc &point);

    // Grid texts: column 4 "10 km.", column 5 the kind letter.
    static QString DistanceText(int32_t D);
    static QString KindText(const PointDesc &point);

    // Zone size in metres from the distance text (km, '.' as separator),
    // negated for an entry zone (any index but 0). Only what the point keeps
    // is taken: throws EConvertError when the text is not a number, and
    // Exception (its message for the user) for a negative size, a size in
    // fractions of a metre, one past the int range, and an exit zone under
    // a metre (its D would be 0, which reads back as an entry zone).
    static int32_t ZoneSize(const QString &distanceKm, int zoneIndex);
    static char KindLetter(int kindIndex);

private:
    std::optional<QString> build(MapPoint position, const Fields &fields, PointDesc &point) const;

    QList<PointDesc> &m_points;
};
