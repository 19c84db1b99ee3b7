// Record blocks (160-byte little-endian records). Checked: decoding into a
// vector and walking with one scratch record give the same records, every
// whole record is taken and a short tail is left, and fields sit at their
// documented offsets.
#include "records/DbRecData.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QtEndian>

#include <cstring>

namespace {

template <typename T>
T at(const char *p, int offset)
{
    return qFromLittleEndian<T>(p + offset);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView block(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<DbRecData> records;
    const qsizetype n = DbRecData::DecodeBlock(block, records);
    FUZZ_CHECK(n == qsizetype(size) / DbRecData::BlockSize);
    FUZZ_CHECK(qsizetype(records.size()) == n);

    qsizetype walked = 0;
    DbRecData::ForEachBlockRecord(block, [&](const DbRecData &r, qsizetype i) {
        FUZZ_CHECK(i == walked++);
        const DbRecData &v = records[size_t(i)];
        const char *p = block.data() + i * DbRecData::BlockSize;
        // Compare field by field through the public fields (padding bytes
        // of the two copies may differ).
        FUZZ_CHECK(v.RECID == at<qint64>(p, DbRecData::OffRECID));
        FUZZ_CHECK(v.OBJID == at<qint32>(p, DbRecData::OffOBJID));
        FUZZ_CHECK(v.CALCDELETED == at<qint32>(p, DbRecData::OffCALCDELETED));
        FUZZ_CHECK(v.GPSLATITUDE == at<qint32>(p, DbRecData::OffGPSLATITUDE));
        quint64 bits;
        std::memcpy(&bits, &v.GPSTIME, 8);
        FUZZ_CHECK(bits == at<quint64>(p, DbRecData::OffGPSTIME));
        std::memcpy(&bits, &v.CALCODOMETER, 8);
        FUZZ_CHECK(bits == at<quint64>(p, DbRecData::OffCALCODOMETER));
        FUZZ_CHECK(r.RECID == v.RECID && r.RECTYPE == v.RECTYPE && r.SENSORBIN == v.SENSORBIN
                   && r.DRIVERID == v.DRIVERID && r.MSGDATA.isEmpty());
        (void)r.HasGpsTime();
        (void)r.IsDeleted();
        (void)r.IsPrivateDrive();
    });
    FUZZ_CHECK(walked == n);
    return 0;
}
