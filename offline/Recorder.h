#pragma once
// The memory image of a vehicle recorder (".rec"), written from the records
// a history window shows. The image is raw little-endian bytes:
//
//   0   magic 01 00 01 00
//   4   header length H (offset of the first record)
//   6   offset of section A (13)   8 offset of section B   10 offset of C
//   12  check byte: XOR of bytes 0..H-1 (so the header XORs to 0)
//   A:  length, record size R, description entry size E, description count
//       D, then D entries of E bytes (type, 20-byte name, bits, own values)
//   B:  length of a table that this client leaves empty
//   C:  length, header value 1, image date (rDate), header value 2, name
//       (20 bytes), memo (128 bytes)
//   H:  the records, R bytes each: description index, flags, rDate, data
//
// Trailing 0xFF bytes of the image are not written: a reader treats missing
// bytes at the end as 0xFF (the recorder's erased flash).
//
// The client only writes images; TRecorder lives for one export. Plain
// classes, no widgets.

#include "offline/ExportText.h"
#include "offline/RecorderFields.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class AlarmInterbaseDatabase;
class DbRecData;

class TAlarmDesc
{
public:
    TAlarmDesc(int typeCode, const QByteArray &name, int bits, int ownSize);
    virtual ~TAlarmDesc();

    // False when size < Size(); else zeros size bytes and writes type code
    // (byte 0), name (1-20), bits per record (21) and the own values (22 on).
    virtual bool Serialize(char *buffer, int size);
    // The reverse; false when size < Size().
    virtual bool Deserialize(const char *buffer, int size);
    // 1 + 20 + 1 + the size of the own values.
    virtual int Size() const;
    virtual int Bits() const;
    // Whether the recorder's tools scale the value (speed, fuel,
    // temperature); nothing here reads it.
    virtual bool IsScaled() const { return false; }

    int TypeCode() const { return m_type.AsInt(); }
    QByteArray Name() const { return m_name.Bytes(); }

protected:
    // Own values start here in the serialised entry.
    static constexpr int OwnOffset = 22;
    virtual void WriteOwn(char *) const {}
    virtual void ReadOwn(const char *) {}

    rType<char[1]> m_type;
    rText m_name;
    rType<char[1]> m_bits;
    int m_ownSize = 0;
    int m_writeCursor = 0;
    int m_readCursor = 0;
};

class TTimeAlarmDesc : public TAlarmDesc
{
public:
    TTimeAlarmDesc(const QByteArray &name, int value);

protected:
    void WriteOwn(char *at) const override { m_value.Write(at); }
    void ReadOwn(const char *at) override { m_value.Read(at); }

private:
    rType<char[2]> m_value;
};

class TIgnitionAlarmDesc : public TAlarmDesc
{
public:
    explicit TIgnitionAlarmDesc(const QByteArray &name);
};

class TPositionAlarmDesc : public TAlarmDesc
{
public:
    explicit TPositionAlarmDesc(const QByteArray &name);
};

// Descriptions whose own values are two 1-byte values.
class TPairAlarmDesc : public TAlarmDesc
{
protected:
    TPairAlarmDesc(int typeCode, const QByteArray &name, int bits, int value1, int value2);
    void WriteOwn(char *at) const override;
    void ReadOwn(const char *at) override;

    rType<char[1]> m_value1;
    rType<char[1]> m_value2;
};

class TSpeedAlarmDesc : public TPairAlarmDesc
{
public:
    TSpeedAlarmDesc(const QByteArray &name, int value1, int value2);
    bool IsScaled() const override { return true; }
    virtual rType<char[1]> GetValue1() const { return m_value1; }
    virtual rType<char[1]> GetValue2() const { return m_value2; }
};

class TFuelAlarmDesc : public TAlarmDesc
{
public:
    // tankSize: litres; stored in 16 bits.
    TFuelAlarmDesc(const QByteArray &name, int tankSize);
    bool IsScaled() const override { return true; }

protected:
    void WriteOwn(char *at) const override { m_tank.Write(at); }
    void ReadOwn(const char *at) override { m_tank.Read(at); }

private:
    rType<char[2]> m_tank;
};

class TTemperatureAlarmDesc : public TAlarmDesc
{
public:
    TTemperatureAlarmDesc(const QByteArray &name, int v1, int v2, int v3, int v4, int v5);
    bool IsScaled() const override { return true; }
    virtual rType<char[1]> GetValue2() const { return m_values[1]; }
    virtual rType<char[1]> GetValue3() const { return m_values[2]; }
    virtual rType<char[1]> GetValue4() const { return m_values[3]; }
    virtual rType<char[1]> GetValue5() const { return m_values[4]; }

protected:
    void WriteOwn(char *at) const override;
    void ReadOwn(const char *at) override;

private:
    rType<char[1]> m_values[5];
};

class TDigitalAlarmDesc : public TPairAlarmDesc
{
public:
    // The second value stays 0.
    TDigitalAlarmDesc(const QByteArray &name, int value);
};

class TAlarmRecord
{
public:
    TAlarmRecord(int bits, int descIndex, int flags, const rDate &time, const unsigned char *data);
    virtual ~TAlarmRecord() = default;

    // False when size < 7 + data bytes; else zeros size bytes and writes
    // index, flags, time and data.
    bool Serialize(char *destination, int size) const;

    const rDate &Time() const { return m_time; }

private:
    [[maybe_unused]] int m_bits; // kept as given; the record bytes do not carry it
    rType<char[1]> m_descIndex;
    rType<char[1]> m_flags;
    rDate m_time;
    std::vector<unsigned char> m_data;
};

class TRecorder
{
public:
    // Bits every record carries besides its description data: index,
    // flags and time.
    static constexpr int RecordHeadBits = 56;
    static constexpr int MaxDescriptions = 255;

    TRecorder();
    ~TRecorder();
    TRecorder(const TRecorder &) = delete;
    TRecorder &operator=(const TRecorder &) = delete;

    void Clear();
    void SetHeader(const rType<char[4]> &value1, const rDate &date, const rType<char[4]> &value2,
                   const rText &name, const rMemo &memo);
    // Takes the description over; -1 (and the description freed) for null,
    // once records exist, or past 255 descriptions.
    int AddDesc(TAlarmDesc *description);
    // data: (sum of the descriptions' bits + 7) / 8 bytes.
    bool AddRecord(int descIndex, int flags, const rDate &time, const unsigned char *data);

    // Writes the header into buffer; its length, or -1 when it does not fit.
    int Serialize(char *buffer, int length);
    bool WriteImage(char *buffer, int length, int first, int end);
    // The image of records [first, end) into the file, trailing 0xFF bytes
    // left out; missing folders are created. The file is replaced whole:
    // on any failure it stays as it was, false is returned (the error flag
    // set where the file was involved) and ErrorString() says why.
    bool WriteFile(const QString &fileName, int first, int end);
    bool SaveToFile(const QString &fileName) { return WriteFile(fileName, 0, GetRecordCount()); }
    // The bytes WriteFile would write, for the whole image.
    QByteArray ImageBytes();

    int GetRecordCount() const { return int(m_records.size()); }
    int GetRecordSize() const { return m_recordSize.AsInt(); }
    int ErrorFlag() const { return m_error; }
    QString ErrorString() const { return m_errorString; }
    // Drops the records whose time is no valid date-time (see the .cpp);
    // returns how many went.
    int RemoveInvalidRecords();
    // Whether the recorder time of a record is a valid date in 2000-2099.
    static bool IsValidTime(const rDate &time);

private:
    int dataBits() const;
    // Image buffer of (end - first) records plus the spare for the header,
    // filled with 0xFF; empty on failure.
    bool buildImage(std::vector<char> &buffer, int first, int end, qsizetype &length);

    int m_error = 0;
    QString m_errorString;
    rType<char[4]> m_magic;
    rType<char[2]> m_headerLength;
    rType<char[2]> m_offsetC;
    rType<char[2]> m_offsetB;
    rType<char[2]> m_offsetA;
    rType<char[1]> m_check;
    rType<char[4]> m_value1;
    rDate m_date;
    rType<char[4]> m_value2;
    rText m_name;
    rMemo m_memo;
    rType<char[1]> m_entrySize;
    rType<char[1]> m_descCount;
    std::vector<std::unique_ptr<TAlarmDesc>> m_descs;
    rType<char[2]> m_tableSize;
    std::vector<char> m_table;
    rType<char[1]> m_recordSize;
    rType<char[4]> m_recordCount;
    std::vector<std::unique_ptr<TAlarmRecord>> m_records;
};

// The history window's recorder export, without its dialogs.
namespace RecorderExport {

// The descriptions this client writes, by index.
enum DescIndex { TimeDesc = 0, IgnitionDesc, PositionDesc, SpeedDesc, FuelDesc, TemperatureDesc, StatusDesc };

// Fills recorder with the header (now: local date-time of the export) and
// the seven descriptions, then one entry per time record (kind 0) and event
// record (kind 1) that passes the database's filter. Leaves the cursor on
// the first passing record. The name field holds the name's first 20
// characters in code page 1250; losses, when given, receives what the name
// lost (characters outside the code page, and the rest of a longer name).
void Build(TRecorder &recorder, AlarmInterbaseDatabase &db, const QString &objectName, double now,
           ExportText::TextLosses *losses = nullptr);

// The 11 data bytes of one record (position, speed, fuel, temperature,
// inputs), each value held to its byte's range.
void RecordData(const DbRecData &record, int tankSize, unsigned char out[11]);

struct Result
{
    bool saved = false;
    // Records with a valid time among those written.
    int validRecords = 0;
    // Why the image was not saved (the file at the name is as it was).
    QString failure;
    // What the name lost in the image.
    ExportText::TextLosses losses;
};

// Build, write fileName, then count the records with a valid time.
Result Save(AlarmInterbaseDatabase &db, const QString &objectName, const QString &fileName, double now);

// "Zapisano <n> poprawnych rekordow."
QString SavedMessage(int validRecords);
// The same, followed by what the name lost, when it lost anything.
QString SavedMessage(const Result &result);

} // namespace RecorderExport
