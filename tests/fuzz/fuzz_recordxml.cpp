// The reader of one record in server XML. Checked: it never throws, and
// reading the same text again over its own result changes nothing (a
// repeated element's later value wins, fields stored before an error keep
// their values, so the reading is idempotent).
#include "records/DbRecData.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <tuple>

namespace {

auto fields(const DbRecData &r)
{
    return std::tie(r.RECID, r.OBJID, r.RECNUMBER, r.USERDELETED, r.RECDELETED, r.RECTYPE, r.RECSTATE,
                    r.SENSORFUEL, r.SENSORSUPPFUEL, r.SENSORTEMP, r.SENSORROTA, r.SENSORBIN, r.SENSORANALOG,
                    r.SENSORACC, r.GPSSATNUM, r.GPSDIR, r.GPSSPEED, r.GPSSTATUS, r.GPSLONGITUDE, r.GPSLATITUDE,
                    r.GPSALTITUDE, r.DRIVERKEY, r.DRIVERID, r.CANODOMETER, r.CANSPEED, r.CANFUEL, r.CALCDELETED,
                    r.POINTID, r.MSGDATA);
}

// Doubles compared by their bits, so that a NaN read twice compares equal.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same(const DbRecData &a, const DbRecData &b)
{
    return fields(a) == fields(b) && sameBits(a.RECTIME, b.RECTIME) && sameBits(a.GPSTIME, b.GPSTIME)
        && sameBits(a.CALCFUEL, b.CALCFUEL) && sameBits(a.CALCDIST, b.CALCDIST)
        && sameBits(a.CALCFILLING, b.CALCFILLING) && sameBits(a.CALCODOMETER, b.CALCODOMETER);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    DbRecData once;
    const bool ok = once.ReadXml(input);
    DbRecData twice = once;
    FUZZ_CHECK(twice.ReadXml(input) == ok);
    FUZZ_CHECK(same(once, twice));
    // The record's own questions on whatever was read.
    (void)once.GetGpsTime(1.0 / 24);
    (void)once.HasGpsTime();
    (void)once.GetPosition();
    for (int n = -1; n <= 32; ++n)
        (void)once.GetInput(n);
    once.SetCalcFuelFromSensors();
    return 0;
}
