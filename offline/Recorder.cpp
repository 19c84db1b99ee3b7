/*
 * Builds a vehicle recorder's memory image from a history window's records and writes it to a
 * file. Each TAlarmDesc subclass describes one kind of recorded value: type code, name, bits per
 * record and its own values. TRecorder owns the descriptions and the TAlarmRecord entries, and
 * derives the record size from the sum of the descriptions' bits. Serialize lays out the header
 * sections and the check byte, WriteImage appends the records after them, and buildImage and
 * WriteFile cut the trailing 0xFF bytes and replace the file. The order of calls is SetHeader,
 * then every AddDesc, then AddRecord, because SetHeader clears everything and AddDesc refuses once
 * records exist.
 */
#include "offline/Recorder.h"

#include "offline/AlarmInterbaseDatabase.h"
#include "platform/ReplacedFile.h"
#include "records/DbRecData.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

// ------------------------------------------------------------ descriptions

TAlarmDesc::TAlarmDesc(int typeCode, const QByteArray &name, int bits, int ownSize)
    : m_type(typeCode)
    , m_name(name)
    , m_bits(bits)
    , m_ownSize(ownSize)
{
}

TAlarmDesc::~TAlarmDesc() = default;

int TAlarmDesc::Size() const
{
    // For the temperature description, with its five own bytes, this is 1 + 20 + 1 + 5 = 27, the
    // largest entry Build adds.
    return 1 + rText::Width + 1 + m_ownSize;
}

int TAlarmDesc::Bits() const
{
    return m_bits.AsInt();
}

bool TAlarmDesc::Serialize(char *buffer, int size)
{
    if (size < Size())
        return false;
    // The whole given size is zeroed, not just Size(), so an entry slot wider than this
    // description is padded with zeros.
    std::memset(buffer, 0, std::size_t(size));
    m_writeCursor = 0;
    m_type.Write(buffer);
    m_name.Write(buffer + 1);
    m_bits.Write(buffer + 1 + rText::Width);
    WriteOwn(buffer + OwnOffset);
    m_writeCursor = Size();
    return true;
}

bool TAlarmDesc::Deserialize(const char *buffer, int size)
{
    if (size < Size())
        return false;
    m_readCursor = 0;
    m_type.Read(buffer);
    m_name.Read(buffer + 1);
    m_bits.Read(buffer + 1 + rText::Width);
    ReadOwn(buffer + OwnOffset);
    m_readCursor = Size();
    return true;
}

TTimeAlarmDesc::TTimeAlarmDesc(const QByteArray &name, int value)
    : TAlarmDesc(3, name, 0, 2)
    , m_value(value)
{
}

TIgnitionAlarmDesc::TIgnitionAlarmDesc(const QByteArray &name)
    : TAlarmDesc(1, name, 0, 0)
{
}

// Its bits are the full width of the rLatLon value that RecordData writes first into each record's
// data.
TPositionAlarmDesc::TPositionAlarmDesc(const QByteArray &name)
    : TAlarmDesc(6, name, rLatLon::Width * 8, 0)
{
}

TPairAlarmDesc::TPairAlarmDesc(int typeCode, const QByteArray &name, int bits, int value1, int value2)
    : TAlarmDesc(typeCode, name, bits, 2)
    , m_value1(value1)
    , m_value2(value2)
{
}

// The two values sit in consecutive bytes right after OwnOffset, matching the ownSize of 2 passed
// to the base.
void TPairAlarmDesc::WriteOwn(char *at) const
{
    m_value1.Write(at);
    m_value2.Write(at + 1);
}

void TPairAlarmDesc::ReadOwn(const char *at)
{
    m_value1.Read(at);
    m_value2.Read(at + 1);
}

TSpeedAlarmDesc::TSpeedAlarmDesc(const QByteArray &name, int value1, int value2)
    : TPairAlarmDesc(7, name, 8, value1, value2)
{
}

TFuelAlarmDesc::TFuelAlarmDesc(const QByteArray &name, int tankSize)
    : TAlarmDesc(13, name, 8, 2)
    // A tank size past 16 bits is held at the largest one they carry
    // instead of wrapping to a small tank.
    , m_tank(std::clamp(tankSize, 0, 0xFFFF))
{
}

TTemperatureAlarmDesc::TTemperatureAlarmDesc(const QByteArray &name, int v1, int v2, int v3, int v4, int v5)
    : TAlarmDesc(12, name, 8, 5)
    , m_values{v1, v2, v3, v4, v5}
{
}

// The five values take one byte each, in order, matching the ownSize of 5.
void TTemperatureAlarmDesc::WriteOwn(char *at) const
{
    for (int i = 0; i < 5; ++i)
        m_values[i].Write(at + i);
}

void TTemperatureAlarmDesc::ReadOwn(const char *at)
{
    for (int i = 0; i < 5; ++i)
        m_values[i].Read(at + i);
}

TDigitalAlarmDesc::TDigitalAlarmDesc(const QByteArray &name, int value)
    : TPairAlarmDesc(5, name, 8, value, 0)
{
}

// ----------------------------------------------------------------- records

TAlarmRecord::TAlarmRecord(int bits, int descIndex, int flags, const rDate &time, const unsigned char *data)
    : m_bits(bits)
    , m_descIndex(descIndex)
    , m_flags(flags)
    , m_time(time)
    , m_data(std::size_t((bits + 7) / 8))
{
    // With null data or zero bits the bytes stay zero, because the vector is value-initialised to
    // (bits + 7) / 8 bytes, e.g. 88 bits giving 11.
    if (data && !m_data.empty())
        std::memcpy(m_data.data(), data, m_data.size());
}

bool TAlarmRecord::Serialize(char *destination, int size) const
{
    // Index and flags take one byte each, and the time follows; the record's own bit count is not
    // written.
    const int needed = 2 + rDate::Width + int(m_data.size());
    if (size < needed)
        return false;
    std::memset(destination, 0, std::size_t(size));
    m_descIndex.Write(destination);
    m_flags.Write(destination + 1);
    m_time.Write(destination + 2);
    if (!m_data.empty())
        std::memcpy(destination + 2 + rDate::Width, m_data.data(), m_data.size());
    return true;
}

// ---------------------------------------------------------------- recorder

TRecorder::TRecorder() = default;

TRecorder::~TRecorder()
{
    Clear();
}

// Frees every description and record through their unique_ptrs; the entry size and record size
// fields are left as they are.
void TRecorder::Clear()
{
    m_value1.Clear();
    m_date.Clear();
    m_value2.Clear();
    m_name.Clear();
    m_memo.Clear();
    m_magic.Clear();
    m_headerLength.Clear();
    m_offsetA.Clear();
    m_offsetB.Clear();
    m_offsetC.Clear();
    m_descs.clear();
    m_descCount.Clear();
    m_records.clear();
    m_recordCount.Clear();
    m_table.clear();
    m_tableSize.Clear();
}

void TRecorder::SetHeader(const rType<char[4]> &value1, const rDate &date, const rType<char[4]> &value2,
                          const rText &name, const rMemo &memo)
{
    // Clearing first means any descriptions or records from an earlier build are dropped, so
    // descriptions must be added after the header is set.
    Clear();
    m_value1.Assign(value1);
    m_date.Assign(date);
    m_value2.Assign(value2);
    m_name.Assign(name);
    m_memo.Assign(memo);
}

int TRecorder::dataBits() const
{
    int bits = 0;
    for (const auto &d : m_descs)
        bits += d->Bits();
    return bits;
}

int TRecorder::AddDesc(TAlarmDesc *description)
{
    std::unique_ptr<TAlarmDesc> owned(description);
    // Refused once records exist, because adding bits would change the record size of records
    // already stored; the unique_ptr frees a refused description.
    if (!owned || !m_records.empty() || int(m_descs.size()) >= MaxDescriptions)
        return -1;
    // The entry size E grows to the largest description, so every entry is written in a slot of
    // the same width.
    if (owned->Size() > m_entrySize.AsInt())
        m_entrySize.AssignInt(owned->Size());
    m_descs.push_back(std::move(owned));
    m_descCount.AssignInt(int(m_descs.size()));
    // Record size R is the head bits plus all data bits, rounded up to whole bytes: with 88 data
    // bits, (56 + 88 + 7) / 8 = 18.
    m_recordSize.AssignInt((RecordHeadBits + dataBits() + 7) / 8);
    return int(m_descs.size()) - 1;
}

bool TRecorder::AddRecord(int descIndex, int flags, const rDate &time, const unsigned char *data)
{
    // Each record gets the data size of all descriptions as they stand now; the index is cut to
    // its byte.
    m_records.push_back(std::make_unique<TAlarmRecord>(dataBits(), descIndex & 0xFF, flags, time, data));
    m_recordCount.AssignInt(int(m_records.size()));
    return true;
}

int TRecorder::Serialize(char *buffer, int length)
{
    int p = 0;
    auto fits = [&](int n) { return p + n <= length; };
    auto put = [&](const auto &field, int at) { field.Write(buffer + at); };

    static const char magic[4] = {1, 0, 1, 0};
    if (!fits(13))
        return -1;
    // Offsets 4, 6, 8 and 10 are written later in this method, once the section positions are
    // known.
    m_magic.Assign(rType<char[4]>(magic));
    put(m_magic, 0);
    p = 12;
    // The check byte is zeroed before the XOR below, so the stored byte makes the XOR of the whole
    // header 0.
    m_check.Clear();
    put(m_check, 12);
    p = 13;
    m_offsetA.AssignInt(13);
    put(m_offsetA, 6);
    if (!fits(2))
        return -1;
    p = 15;
    if (!fits(1))
        return -1;
    // R is recomputed here so that the image always matches the current descriptions.
    m_recordSize.AssignInt((RecordHeadBits + dataBits() + 7) / 8);
    put(m_recordSize, 15);
    p = 16;
    if (!fits(2))
        return -1;
    put(m_entrySize, 16);
    put(m_descCount, 17);
    p = 18;
    const int entry = m_entrySize.AsInt();
    for (const auto &d : m_descs) {
        if (!fits(entry) || !d->Serialize(buffer + p, entry))
            return -1;
        p += entry;
    }
    // Section A's length excludes its own 2-byte length field: the bytes from 15 up to p.
    put(rType<char[2]>(p - 13 - 2), 13);

    // Section B holds a 2-byte count and then the table bytes, so it takes 2 bytes when the table
    // is empty.
    if (!fits(2 + int(m_table.size())))
        return -1;
    m_offsetB.AssignInt(p);
    put(m_offsetB, 8);
    m_tableSize.AssignInt(int(m_table.size()));
    put(m_tableSize, p);
    p += 2;
    if (!m_table.empty()) {
        std::memcpy(buffer + p, m_table.data(), m_table.size());
        p += int(m_table.size());
    }

    // With a 5-byte date (the width IsValidTime reads), this is 2 + 4 + 5 + 4 + 20 + 128 = 163
    // bytes, and its length field holds 161.
    const int sectionC = 2 + 4 + rDate::Width + 4 + rText::Width + rMemo::Width;
    if (!fits(sectionC))
        return -1;
    m_offsetC.AssignInt(p);
    put(m_offsetC, 10);
    const int c = p;
    p += 2;
    put(m_value1, p);
    p += 4;
    put(m_date, p);
    p += rDate::Width;
    put(m_value2, p);
    p += 4;
    put(m_name, p);
    p += rText::Width;
    put(m_memo, p);
    p += rMemo::Width;
    put(rType<char[2]>(p - c - 2), c);

    // The header length H is where WriteImage starts placing records.
    m_headerLength.AssignInt(p);
    put(m_headerLength, 4);
    // The XOR runs over bytes 0 to H-1 with the check byte still zero.
    unsigned char x = 0;
    for (int i = 0; i < p; ++i)
        x ^= static_cast<unsigned char>(buffer[i]);
    m_check.AssignInt(x);
    put(m_check, 12);
    return p;
}

bool TRecorder::WriteImage(char *buffer, int length, int first, int end)
{
    int p = Serialize(buffer, length);
    if (p < 0)
        return false;
    // Each record takes exactly R bytes; a record whose data is wider than R makes its Serialize
    // fail, and then the whole write fails.
    const int r = m_recordSize.AsInt();
    // A negative first is taken as 0, and end is bounded by the record count, so an out-of-range
    // span writes fewer records or none.
    for (int i = std::max(first, 0); i < GetRecordCount() && i < end; ++i) {
        if (p + r > length || !m_records[std::size_t(i)]->Serialize(buffer + p, r))
            return false;
        p += r;
    }
    return true;
}

bool TRecorder::buildImage(std::vector<char> &buffer, int first, int end, qsizetype &length)
{
    // The count matches WriteImage's clamping: first below 0 counts from 0, and an empty or
    // reversed span counts 0.
    const qsizetype records = std::max(0, std::min(end, GetRecordCount()) - std::max(first, 0));
    // 65536 bytes are spare room for the header, whose offsets are 2-byte fields.
    const qsizetype n = qsizetype(m_recordSize.AsInt()) * records + 65536;
    if (n > INT_MAX)
        return false;
    // Filling with 0xFF makes bytes that are never written read as erased flash, and lets the
    // trimming below find the real end.
    buffer.assign(std::size_t(n), char(0xFF));
    if (!WriteImage(buffer.data(), int(n), first, end))
        return false;
    // Byte 0 (the magic's first byte, 01) always stays, so the length is at
    // least 1.
    length = 1;
    // Scans back from the end for the last byte that is not 0xFF; e.g. if byte 500 is the last one
    // written, length is 501.
    for (qsizetype i = n - 1; i >= 1; --i) {
        if (static_cast<unsigned char>(buffer[std::size_t(i)]) != 0xFF) {
            length = i + 1;
            break;
        }
    }
    return true;
}

QByteArray TRecorder::ImageBytes()
{
    std::vector<char> buffer;
    qsizetype length = 0;
    if (!buildImage(buffer, 0, GetRecordCount(), length))
        return {};
    return QByteArray(buffer.data(), length);
}

bool TRecorder::WriteFile(const QString &fileName, int first, int end)
{
    m_errorString.clear();
    const QString folder = QFileInfo(fileName).absolutePath();
    // An empty name reports an empty error string; a folder that cannot be made reports the
    // folder.
    if (fileName.isEmpty() || !QDir().mkpath(folder)) {
        m_errorString = QDir::toNativeSeparators(fileName.isEmpty() ? fileName : folder);
        return false;
    }
    std::vector<char> buffer;
    qsizetype length = 0;
    // m_error is reset only here, so a failed buildImage returns false with the flag at 0.
    m_error = 0;
    if (!buildImage(buffer, first, end, length))
        return false;
    // Written beside the name and put in its place only once whole.
    ReplacedFile file(fileName);
    // A failure to open, a short write or a failed commit all set the flag, and the old file stays
    // as it was.
    if (!file.open() || file.write(buffer.data(), length) != length || !file.commit()) {
        m_error = 1;
        m_errorString = ExportText::FailureText(file);
    }
    return m_error == 0;
}

bool TRecorder::IsValidTime(const rDate &time)
{
    // Each of the five bytes is two BCD digits, so a nibble above 9 makes the time invalid; e.g.
    // 0x24 reads as 24.
    int v[5];
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const auto b = static_cast<unsigned char>(time.Bytes()[i]);
        if ((b >> 4) > 9 || (b & 0x0F) > 9)
            return false;
        v[i] = (b >> 4) * 10 + (b & 0x0F);
        any = any || v[i] != 0;
    }
    // An all-zero time is rejected as unset.
    if (!any)
        return false;
    // The year byte holds two digits: 99 is a recorder left at 1999, every
    // other value a year of this century.
    const int year = v[0] == 99 ? 1999 : 2000 + v[0];
    // A year byte of 99 gives 1999, which this range check then rejects.
    if (year < 2000 || year > 2099)
        return false;
    // QDate checks the month and day, including leap days; the hour and minute are checked by
    // hand.
    return QDate::isValid(year, v[1], v[2]) && v[3] < 24 && v[4] < 60;
}

int TRecorder::RemoveInvalidRecords()
{
    // stable_partition keeps the valid records in their original order ahead of the invalid ones,
    // which are then erased.
    const auto kept = std::stable_partition(m_records.begin(), m_records.end(),
                                            [](const auto &r) { return IsValidTime(r->Time()); });
    const int removed = int(m_records.end() - kept);
    m_records.erase(kept, m_records.end());
    m_recordCount.AssignInt(int(m_records.size()));
    return removed;
}

// ------------------------------------------------------------------ export

namespace RecorderExport {

namespace {

// Degrees in millionths to the recorder's degrees x 1,000,000 + minutes x
// 10,000 (both truncated toward zero, the sign kept).
int32_t degreesMinutes(int32_t millionths)
{
    const int32_t q = millionths / 1000000;
    const int32_t r = millionths - q * 1000000;
    // Example: 52500000 gives q = 52 and r = 500000, and r * 6 / 10 = 300000, so 52300000 (52
    // degrees 30 minutes); -52500000 gives -52300000.
    return q * 1000000 + (r * 6) / 10;
}

unsigned char clampByte(double v)
{
    // Written as !(v > 0) so that NaN maps to 0 along with negatives.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<unsigned char>(v);
}

} // namespace

void RecordData(const DbRecData &record, int tankSize, unsigned char out[11])
{
    // The first flag is set when there is any GPS status, the second only for a status above 1.
    const rLatLon position(record.GPSSTATUS != 0 ? 1 : 0, record.GPSSTATUS > 1 ? 1 : 0,
                           degreesMinutes(record.GPSLONGITUDE), degreesMinutes(record.GPSLATITUDE), record.GPSDIR);
    position.Write(out);
    // The recorder's speed unit; values past its byte are held at 255, a
    // fuel level outside the tank at empty or full, instead of wrapping.
    out[7] = clampByte(std::trunc(double(record.GPSSPEED) * 0.26980591241884238992L));
    // The byte runs the other way: a full tank gives 0 and an empty one 255; e.g. 30 of 60 litres
    // gives 255 - 127.5, which is cut to 127. A tank size of 0 gives 0.
    out[8] = tankSize != 0 ? clampByte(std::trunc(255.0 - 255.0 * record.CALCFUEL / tankSize)) : 0;
    // The value is clamped to a signed byte and stored as its two's complement, e.g. -1 becomes
    // 0xFF.
    out[9] = static_cast<unsigned char>(std::clamp(record.SENSORTEMP, -128, 127) & 0xFF);
    out[10] = static_cast<unsigned char>(record.SENSORBIN & 0xFF);
}

void Build(TRecorder &recorder, AlarmInterbaseDatabase &db, const QString &objectName, double now,
           ExportText::TextLosses *losses)
{
    // The 20 bytes of the name field hold its first 20 characters (one byte
    // each, a character beyond 16 bits too); the rest is told as cut off.
    ExportText::TextLosses texts;
    const QByteArray name = texts.FieldBytes(objectName, rText::Width);
    if (losses)
        *losses = std::move(texts);
    recorder.SetHeader(rType<char[4]>(0), rDate(now), rType<char[4]>(0), rText(name),
                       rMemo(QByteArrayLiteral("none")));
    // The indices returned match DescIndex only because the descriptions are added in this order
    // into a freshly cleared recorder.
    const int timeDesc = recorder.AddDesc(new TTimeAlarmDesc("Time", 60));
    recorder.AddDesc(new TIgnitionAlarmDesc("Ignition"));
    recorder.AddDesc(new TPositionAlarmDesc("Position"));
    recorder.AddDesc(new TSpeedAlarmDesc("Speed", 0, 0));
    recorder.AddDesc(new TFuelAlarmDesc("Fuel", db.GetTankSize()));
    recorder.AddDesc(new TTemperatureAlarmDesc("Temperature", 0, 0, 0, 0, 0));
    const int statusDesc = recorder.AddDesc(new TDigitalAlarmDesc("Status", 0));

    const int tank = db.GetTankSize();
    // Only kind 0 (time) and kind 1 (event) records are kept, under the Time and Status
    // descriptions; every other kind is skipped.
    for (db.First(); !db.Eof(); db.Move(1)) {
        const DbRecData &record = db.GetRecordCurrent();
        int index;
        if (record.RECTYPE == 0)
            index = timeDesc;
        else if (record.RECTYPE == 1)
            index = statusDesc;
        else
            continue;
        unsigned char data[11];
        RecordData(record, tank, data);
        recorder.AddRecord(index, 0, rDate(record.GPSTIME), data);
    }
    // The cursor is moved back to the first record after the loop has left it at the end.
    db.First();
}

Result Save(AlarmInterbaseDatabase &db, const QString &objectName, const QString &fileName, double now)
{
    TRecorder recorder;
    Result result;
    Build(recorder, db, objectName, now, &result.losses);
    // The file holds every built record, valid or not; the invalid ones are removed only
    // afterwards, and only to count the valid ones.
    result.saved = recorder.SaveToFile(fileName);
    if (result.saved) {
        recorder.RemoveInvalidRecords();
        result.validRecords = recorder.GetRecordCount();
    } else {
        result.failure = recorder.ErrorString();
        // On failure no name losses are reported, since nothing was written.
        result.losses = ExportText::TextLosses();
    }
    return result;
}

QString SavedMessage(int validRecords)
{
    return QStringLiteral("Zapisano ") + QString::number(validRecords) + QStringLiteral(" poprawnych rekordow.");
}

QString SavedMessage(const Result &result)
{
    const QString saved = SavedMessage(result.validRecords);
    // The losses text follows the count after a blank line, and only when the name lost something.
    return result.losses.IsEmpty() ? saved : saved + QStringLiteral("\n\n") + result.losses.Message();
}

} // namespace RecorderExport
