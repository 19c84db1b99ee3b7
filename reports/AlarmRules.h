#pragma once
// The alarm rules and allowed work area of one object (or of the whole
// company) as the alarm-rules editor holds them, and the two conversions
// between them and the rules document that travels inside CONFIG:
//
//   server CONFIG answer --Read--> AlarmRules + Source --(editor)--> Write --> CHECK
//
// The read side takes the answer's CONFIG/ITEMS elements: the ITEMS whose
// OBJID is the edited object (or a COMPANYID one) gives its CHECK (input
// masks, speed limit, destination points by section ALARM / WARNING / NONE)
// and its MESSAGING sibling (up to two SMS and two e-mail recipients). The
// write side gives one CHECK element holding everything, MESSAGING last
// (the server moves it beside CHECK when it stores the rules).
//
// The editor holds less than the document can: 24 inputs of a 32-bit mask,
// one speed, two recipients of each kind, no element it does not know. So
// the reading keeps the document beside the rules (Source), and the writing
// edits that document in place: what the user did not change goes back as
// it came, and only the parts the user changed are written in the editor's
// form. "Untouched" is decided per part against the rules as the editor
// showed them at loading (Source::loaded):
//  - an input row: its mode; a changed row sets its bit in the first mask of
//    its new section and clears it in the others, every other bit of every
//    mask (bits 24-31, an input in two masks) stays as read;
//  - the speed group: mode and limit together; a new limit of the same mode
//    goes into the SPEED element it came from, a new mode replaces every
//    SPEED (the others are named by Losses);
//  - a point: its fields against the point it was read as (PointDesc::
//    source); only the fields changed are rewritten, a new point is
//    appended to its section, a deleted one removed;
//  - a recipient slot: its destination and flags; each slot is the message
//    it was read from (the first two of each type), the other messages are
//    carried in their order.
// Elements the reader does not know (of CHECK, of a section, of a point, of
// a message) are carried as they came.
//
// The destination points are edited through DestinationPoints, which keeps
// the list logic (add, change, delete, grid texts) out of the form.
//
// No widgets here: the editor copies the state into its controls and back.

#include "libwin/MapDefs.h"
#include "records/PrvOrvelProperties.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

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
    // The POINT element the point was read from (an index of
    // Source::points); -1 for a point the user added. Not part of the
    // point's value: two points of the same fields are equal.
    int source = -1;

    bool operator==(const PointDesc &other) const
    {
        return x == other.x && y == other.y && D == other.D && kind == other.kind && name == other.name;
    }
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

// The document a reading found the rules in, kept for the writing. Each
// element is named by its path: the child indices (over all nodes) from the
// document node down, so that the writing finds it again in its own copy.
struct Source
{
    using Path = QList<int>;

    // The parsed answer; null for an empty or unreadable one (nothing to
    // keep: the writing gives the editor's whole form).
    QDomDocument doc;
    // The CHECK the rules came from (empty: none) and the MESSAGING the
    // recipients came from (empty: none).
    Path check;
    Path messaging;
    // Every CHECK read, in reading order ("Domyślne" writes over them all).
    QList<Path> checks;
    // How many ITEMS elements set the rules (their CHECK, or its absence,
    // reset the inputs) and gave recipients. More than one of either is a
    // document the writing cannot give back as one CHECK.
    int checkReadings = 0;
    int messagingReadings = 0;
    // Whether the input rows shown are those the masks read give; false when
    // they are the unit's defaults (the object editor saw no CHECK of the
    // object): the writing then gives every row.
    bool inputsRead = true;
    // The SPEED that decided the speed limit and mode; empty when none did.
    Path speed;
    // The POINT of each point read, in reading order (PointDesc::source).
    QList<Path> points;
    // The message each recipient slot was filled from; empty: none.
    std::array<Path, 2> email;
    std::array<Path, 2> sms;
    // The rules as the editor showed them at loading (Read sets the rules it
    // read; the editor puts what its controls show): a part equal here is
    // untouched.
    AlarmRules loaded;

    // Whether the writing can edit the document in place.
    bool Kept() const { return !doc.isNull() && checkReadings <= 1 && messagingReadings <= 1; }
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
    // Where an error ended the reading ("CHECK/ALARM/SPEED"); empty when
    // the reading went to the end.
    QString stoppedAt;
    // The document the rules came from, for Write.
    Source source;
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
//    MESSAGING recipients: the first two SMS messages fill the SMS slots and
//    the first two e-mail messages the e-mail slots, each slot from one
//    message (a later message never changes a slot: its flags would be
//    given to another number); the others stay in the document only;
//  - with a device variant and no CHECK seen, the available alarm inputs
//    go back to alarm.
// An error inside a CHECK ends that CHECK; any other error ends the
// document; what was read stays. Never throws.
ReadResult Read(AlarmRules &rules, const QByteArray &answer, int objectId, const DeviceVariant *variant);

// The CHECK element of the rules, on one line, for the CONFIG write: the
// document of the source with the changes of rules against source.loaded
// (see the top of this file); with a source that keeps no document, the
// editor's whole form of the rules. With the defaults flag set:
// "<CHECK></CHECK>".
QString Write(const AlarmRules &rules, const Source &source);
// The editor's whole form of the rules (no document read).
QString Write(const AlarmRules &rules);

// Whether the rules differ from those shown at loading: writing them
// changes the server's document (otherwise Write gives it back as read).
bool Changed(const AlarmRules &rules, const Source &source);

// The parts of the source's document that writing these rules would drop,
// each named for the user: SPEED elements the editor did not show when the
// user chose another speed mode, recipients kept inside CHECK (the server
// would take them for the recipients), and the whole document when its
// rules came from several ITEMS elements. With the defaults flag set, every
// part of every CHECK read (input masks that name an input, speeds, points,
// recipients kept inside CHECK, elements the editor does not know): the
// empty rules are written over them. Empty when nothing is dropped, nothing
// was read or nothing changed (nothing is written then).
// Parts that would read alike (two speeds of one value, two recipient
// blocks of the same numbers) each name the element they stand in
// ("CHECK/ALARM/SPEED[2]"), so that no two lines are alike.
QStringList Losses(const AlarmRules &rules, const Source &source);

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
