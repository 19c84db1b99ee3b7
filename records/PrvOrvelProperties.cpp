/*
 * Maps a numeric device code to a row of a compile-time table of variants: version, kind, name,
 * input bit mask and flag array, each built from inclusive bit ranges. A DeviceVariant handle
 * holds a row index and a type letter. FindByCode sets the index and SetTypeLetter sets the
 * letter. The queries read the row through row(h), which sends any index outside the table to the
 * final terminator row. A letter of 'G' or 'S' decides IsGprs or IsSms before the row's kind is
 * consulted.
 */
#include "records/PrvOrvelProperties.h"

#include <initializer_list>
#include <utility>

namespace {

using Range = std::pair<int, int>; // first and last bit, inclusive

constexpr uint32_t bits(std::initializer_list<Range> ranges)
{
    // Example: {{0, 7}, b(10)} sets bits 0 through 7 and bit 10, giving 0x4FF; an empty list gives
    // 0.
    uint32_t m = 0;
    for (const Range &r : ranges)
        for (int b = r.first; b <= r.second; ++b)
            m |= 1u << b;
    return m;
}

constexpr PrvOrvelProperties row(int version, int kind, const char *name,
                                 std::initializer_list<Range> inputs,
                                 std::initializer_list<Range> flags)
{
    PrvOrvelProperties p{version, kind, name, bits(inputs), {}};
    const uint32_t f = bits(flags);
    // Bit i of the flag mask becomes flags[i] for i below FlagCount; higher bits are not stored.
    for (int i = 0; i < PrvOrvelProperties::FlagCount; ++i)
        p.flags[i] = (f >> i) & 1u;
    return p;
}

constexpr Range b(int n) { return {n, n}; }

// Input masks and flag sets shared by families of variants.
#define IN_103 {{0, 7}, b(10), {13, 15}}
#define FL_103 {b(0), b(2), {5, 11}, b(13), b(14), b(18), b(20)}
#define IN_110 {{1, 5}, b(7), b(10), b(13), b(14), b(19)}
#define FL_110 {b(2), {5, 10}, b(14), b(18), b(20)}
#define IN_120 {b(0), {3, 15}, b(17), b(19)}
#define FL_120 {{0, 2}, {4, 13}, b(15), {17, 20}}
#define IN_122 {b(0), {3, 17}, b(19)}
#define FL_122 {{0, 2}, {4, 13}, {15, 20}}
#define IN_123 {{3, 6}, b(10), b(12), b(18), b(19), b(22)}
#define FL_123 {b(2), b(4), b(5), {8, 10}, b(13), b(15), b(18), b(20)}
#define IN_124 {b(0), {3, 19}, b(22)}
#define FL_130 {{0, 2}, {4, 13}, b(15), b(17), b(18), b(20)}
#define IN_600 {{1, 6}, b(10), b(13)}
#define IN_610 {{0, 6}, b(10), {13, 15}, b(17), b(21)}
#define IN_700 {b(0), b(5), b(6)}
#define FL_700 {b(5), b(9), b(20)}
#define IN_SMS {{0, 7}}
#define FL_SMS {b(0), b(3), {5, 7}, b(11), b(14), b(20)}
#define IN_150 {{3, 5}, b(10), b(18), b(19), b(22)}
#define FL_150 {b(9), b(10), b(15), b(21)}

// FindByCode scans rows in order and stops at the first with a matching version and kind. The row
// with version -1 must stay last, because the scan ends there.
constexpr PrvOrvelProperties Table[PrvOrvelProperties::RowCount] = {
    row(103, 200, "GPRS-1.03", IN_103, FL_103),
    row(105, 200, "GPRS-1.05", IN_103, FL_103),
    row(110, 200, "GPRS-1.10", IN_110, FL_110),
    row(111, 200, "GPRS-1.11", IN_110, FL_110),
    row(112, 200, "GPRS-1.12", IN_110, FL_110),
    row(113, 200, "GPRS-1.13", IN_110, FL_110),
    row(120, 200, "GPRS-1.20", IN_120, FL_120),
    row(121, 200, "GPRS-1.21", IN_120, FL_120),
    row(122, 200, "GPRS-1.22", IN_122, FL_122),
    row(123, 200, "GPRS-1.23", IN_123, FL_123),
    row(124, 200, "GPRS-1.24", IN_124, FL_122),
    row(125, 200, "GPRS-1.25", IN_123, FL_123),
    row(130, 200, "GPRS-1.30", IN_120, FL_130),
    row(600, 200, "GPRS-6.00", IN_600, FL_110),
    // Unlike its SIM twin, this one also measures the supply voltage (13)
    // and has flag 17.
    row(610, 200, "GPRS-6.10", IN_610, {b(2), {5, 10}, b(13), b(14), b(17), b(18), b(20)}),
    row(700, 200, "GPRS-7.00", IN_700, FL_700),
    row(710, 200, "GPRS-7.10", IN_700, FL_700),
    row(711, 200, "GPRS-7.11", IN_700, FL_700),
    row(1300, 200, "GPRS-13.00", IN_700, FL_700),
    row(103, 400, "SIM-1.03", IN_103, FL_103),
    row(105, 400, "SIM-1.05", IN_103, FL_103),
    row(120, 400, "SIM-1.20", IN_120, FL_120),
    row(121, 400, "SIM-1.21", IN_120, FL_120),
    row(122, 400, "SIM-1.22", IN_122, FL_122),
    row(123, 400, "SIM-1.23", IN_123, FL_123),
    row(124, 400, "SIM-1.24", IN_124, FL_122),
    row(125, 400, "SIM-1.25", IN_123, FL_123),
    row(130, 400, "SIM-1.30", IN_120, FL_130),
    row(600, 400, "SIM-6.00", IN_600, FL_110),
    row(610, 400, "SIM-6.10", IN_610, FL_110),
    row(100, 100, "SMS-1.00", IN_SMS, FL_SMS),
    row(101, 100, "SMS-1.01", IN_SMS, FL_SMS),
    row(102, 100, "SMS-1.02", IN_SMS, FL_SMS),
    row(103, 100, "SMS-1.03", IN_SMS, FL_SMS),
    row(105, 100, "SMS-1.05", IN_SMS, FL_SMS),
    row(150, 100, "SMS-1.50", IN_150, FL_150),
    row(150, 300, "SMS-1.50s", IN_150, FL_150),
    row(151, 100, "SMS-1.51", IN_150, FL_150),
    row(151, 300, "SMS-1.51s", IN_150, FL_150),
    row(0, 0, "DEVADUZ", {}, {b(15), b(20)}),
    row(-1, -1, "???", {}, {}),
};

// Runs at compile time; a table without a version -1 row would make it read past the end, which
// constant evaluation rejects.
constexpr int findTerminator()
{
    int i = 0;
    while (Table[i].version != -1)
        ++i;
    return i;
}

constexpr int TerminatorIndex = findTerminator();
// A terminator anywhere but the last row fails the build, since rows after it could never be
// found.
static_assert(TerminatorIndex == PrvOrvelProperties::RowCount - 1);

constexpr int terminatorIndex() { return TerminatorIndex; }

} // namespace

// A fresh handle points at the unknown row until FindByCode sets it.
DeviceVariant::DeviceVariant() : index(terminatorIndex()) {}

DeviceVariant &PrvOrvelProperties::GetUnknownIndex(DeviceVariant &handle)
{
    handle.index = terminatorIndex();
    return handle;
}

DeviceVariant &PrvOrvelProperties::FindByCode(DeviceVariant &handle, uint32_t code)
{
    // Example: code 1230200 gives version 123 and kind 200, the "GPRS-1.23" row; code 0 finds the
    // row with version 0 and kind 0; a code with no row gets the terminator.
    const int version = int(code / 10000);
    const int kind = int(code % 10000);
    for (int i = 0; Table[i].version != -1; ++i) {
        if (Table[i].version == version && Table[i].kind == kind) {
            handle.index = i;
            return handle;
        }
    }
    return GetUnknownIndex(handle);
}

DeviceVariant &PrvOrvelProperties::SetTypeLetter(DeviceVariant &handle, char letter)
{
    // Only the letter changes; the index stays, so the letter may be set before or after
    // FindByCode.
    handle.letter = letter;
    return handle;
}

const PrvOrvelProperties &PrvOrvelProperties::row(const DeviceVariant &h)
{
    // A handle is a plain value that callers copy around; one that points
    // outside the table reads as the terminator rather than past the end.
    if (h.index < 0 || h.index >= RowCount)
        return Table[terminatorIndex()];
    return Table[h.index];
}

bool PrvOrvelProperties::SupportsInputs(const DeviceVariant &h, uint32_t bits)
{
    // True when any one of the given bits is in the mask, not only when all are. Example: the
    // IN_700 mask is 0x61, so bits 0x3 give true through bit 0.
    return (row(h).inputMask & bits) != 0;
}

bool PrvOrvelProperties::IsGprs(const DeviceVariant &h)
{
    // The letter is checked before the kind, so 'G' makes this true even for an SMS row, and IsSms
    // may then be true as well from that row's kind.
    if (h.letter == 'G')
        return true;
    const int kind = row(h).kind;
    return kind == KindGprs || kind == KindSim;
}

bool PrvOrvelProperties::IsSms(const DeviceVariant &h)
{
    if (h.letter == 'S')
        return true;
    const int kind = row(h).kind;
    return kind == KindSms || kind == KindSmsS;
}
