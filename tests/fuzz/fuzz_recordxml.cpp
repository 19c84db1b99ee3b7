// The reader of one record in server XML. Checked: it never throws, and
// reading the same text again over its own result changes nothing (a
// repeated element's later value wins, fields stored before an error keep
// their values, so the reading is idempotent); where the input is a
// document an XML reader reads and its fields hold texts, the record read
// is the one of the texts that reader gives the fields (each field ends
// where its markup ends, an end tag in a CDATA section, a comment or an
// instruction being theirs). And the input as the message of a record of
// known fields, written as it is (the first byte says where among the
// fields): the same where that record is such a document; unless the
// message holds its own end tag (which ends it), the record is whole with
// exactly the known fields, a stray tag in the text never becoming a field
// or the record's end; the message reads back as it was sent when it holds
// nothing a document writes for a text's characters; and the record cut
// short anywhere is refused. And the input's two halves as two messages of
// one record (the first byte says where each stands), unless one leaves a
// section, comment or instruction open for the other to end: the record is
// whole with the known fields, those between the two messages too, and the
// later message is the one kept.
#include "records/DbRecData.h"
#include "tests/fuzz/FuzzRecordText.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/XmlReaderRecord.h"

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
    // As an XML reader reads it.
    if (const auto xml = XmlReaderRecord::Of(input)) {
        DbRecData read;
        const bool whole = read.ReadXml(input);
        if (whole)
            FUZZ_CHECK(xml->whole && same(read, xml->record));
        if (!xml->whole)
            FUZZ_CHECK(!whole);
    }

    // The input as a message.
    FuzzInput in(data, size);
    const unsigned at = in.Take<quint8>();
    const QByteArray message = in.TakeBytes(8000);
    const QByteArray record = FuzzRecordText::Record(message, at);
    DbRecData r;
    const bool read = r.ReadXml(record);
    if (const auto xml = XmlReaderRecord::Of(record)) {
        FUZZ_CHECK(read == xml->whole);
        FUZZ_CHECK(same(r, xml->record));
    }
    if (!FuzzRecordText::HoldsItsEndTag(message)) {
        FUZZ_CHECK(read);
        FUZZ_CHECK(FuzzRecordText::HasTheFields(r));
        if (FuzzRecordText::ReadsAsItStands(message))
            FUZZ_CHECK(r.MSGDATA == QString::fromUtf8(message));
        // Every cut of a short record, a spread of cuts of a long one.
        const qsizetype step = qMax<qsizetype>(1, record.size() / 64);
        for (qsizetype cut = 1; cut < record.size(); cut += step) {
            DbRecData part;
            FUZZ_CHECK(!part.ReadXml(record.left(cut)));
        }
    }

    // The two halves as two messages: the first at a place of its own, the
    // later one there or after it.
    const QByteArray first = message.first(message.size() / 2);
    const QByteArray later = message.sliced(message.size() / 2);
    if (FuzzRecordText::HoldsItsEndTag(first) || FuzzRecordText::HoldsItsEndTag(later)
        || FuzzRecordText::LeavesMarkupOpen(first) || FuzzRecordText::LeavesMarkupOpen(later))
        return 0;
    const unsigned firstAt = at % FuzzRecordText::Places();
    const unsigned laterAt = firstAt + at / FuzzRecordText::Places() % (FuzzRecordText::Places() - firstAt);
    DbRecData two;
    FUZZ_CHECK(two.ReadXml(FuzzRecordText::Record({{first, firstAt}, {later, laterAt}})));
    FUZZ_CHECK(FuzzRecordText::HasTheFields(two));
    if (FuzzRecordText::ReadsAsItStands(later))
        FUZZ_CHECK(two.MSGDATA == QString::fromUtf8(later));
    return 0;
}
