#pragma once
// One telemetry record of a tracking unit, the form in which every part of
// the client passes records around. It arrives either as server XML (the
// elements of one record, inside the subscribe answer and the new-record
// notification) or as a fixed 160-byte little-endian block, many of which
// follow each other in the answer to a history request.
//
// DbRecDataBase is the plain part (every field but the message text): it is
// trivially copyable, so vectors of records copy it word by word.

#include "libwin/MapDefs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <vector>

struct DbRecDataBase
{
    // RECSTATE bits.
    enum StateFlag : int32_t {
        StateAlarm = 0x1,
        StateWarning = 0x2,
        StateOutOfOrder = 0x8,      // recorder of the unit not read out yet
        StateByInputs = 0x100,      // alarm or warning caused by the inputs
        StateBySpeed = 0x200,       // alarm or warning caused by the speed
        StateOutOfRoute = 0x400,
        StateOutOfRoute2 = 0x800,   // either flag means out of route
        StateCorridorIn = 0x4000,
        StateCorridorOut = 0x8000,
    };

    // CALCDELETED codes: the server's verdict on a record.
    enum DeletedCode : int32_t {
        REC_DELETED_UNKNOWN = 0,
        REC_DELETED_UNKNOWN_REASON = 1,
        REC_DELETED_REC_OK = 2,
        REC_DELETED_FUTURE = 3,
        REC_DELETED_TIME_ZERO = 4,
        REC_DELETED_SPEED = 5,
        REC_DELETED_FUEL = 6,
        REC_DELETED_DATE_FORMAT = 7,
        REC_DELETED_POSITION = 8,
        REC_DELETED_REC_OLDER = 9,
        REC_DELETED_TIME_REC_DIFF = 10,
        REC_DELETED_RAND_POSITION = 11,
        REC_DELETED_TANK_SIZE = 12,
        REC_DELETED_FIRST_RECORD = 13,
        REC_DELETED_BY_USER = 14,
        REC_DELETED_NO_ODOMETER = 15,
    };

    int64_t RECID = -1;        // server's record id; -1: none
    int32_t OBJID = 0;         // tracked object
    double RECTIME = 0;        // day-based date-time, as the server sends it
    int32_t RECNUMBER = -1;
    int32_t USERDELETED = 0;   // carried, not interpreted
    int32_t RECDELETED = 0;    // XML form only; carried, not interpreted
    int32_t RECTYPE = -1;      // record kind 0..34 (RecordType.h); -1: none
    int32_t RECSTATE = 0;      // StateFlag bits
    int32_t SENSORFUEL = 0;
    int32_t SENSORSUPPFUEL = 0;
    int32_t SENSORTEMP = 0;    // degrees Celsius; -128: the unit has none
    int32_t SENSORROTA = 0;    // engine rotation per minute
    int32_t SENSORBIN = 0;     // bit n = digital input n (DeviceInputs.h)
    int32_t SENSORANALOG = 0;
    int32_t SENSORACC = 0;     // supply voltage, volts
    double GPSTIME = 0;        // time of the fix, UTC
    int32_t GPSSATNUM = 0;
    int32_t GPSDIR = 0;        // course over ground, degrees
    int32_t GPSSPEED = 0;      // km/h
    int32_t GPSSTATUS = 0;     // 0 none, 1 not valid, 2 2-D fix, >= 3 3-D fix
    int32_t GPSLONGITUDE = 0;  // millionths of a degree, east positive
    int32_t GPSLATITUDE = 0;   // millionths of a degree, north positive
    int32_t GPSALTITUDE = 0;
    int32_t DRIVERKEY = 0;
    int32_t DRIVERID = 0;      // key of DriverDictionary
    int32_t CANODOMETER = 0;
    int32_t CANSPEED = 0;
    int32_t CANFUEL = 0;
    double CALCFUEL = 0;       // litres, computed by the server
    double CALCDIST = 0;       // km since the previous record
    double CALCFILLING = 0;    // litres filled at this record
    double CALCODOMETER = 0;
    int32_t CALCDELETED = 0;   // DeletedCode
    int32_t POINTID = 0;       // XML form only; nothing reads it
};

static_assert(std::is_trivially_copyable_v<DbRecDataBase>, "copied word by word");

class DbRecData : public DbRecDataBase
{
public:
    // Size of one record of a record block, and the byte offsets of its
    // fields (all little-endian; 32-bit values are signed). Bytes 156..159
    // are not read.
    static constexpr qsizetype BlockSize = 160;
    enum BlockOffset : int {
        OffRECID = 0,
        OffOBJID = 8,
        OffRECTIME = 12,
        OffRECNUMBER = 20,
        OffUSERDELETED = 24,
        OffRECTYPE = 28,
        OffRECSTATE = 32,
        OffSENSORFUEL = 36,
        OffSENSORSUPPFUEL = 40,
        OffSENSORTEMP = 44,
        OffSENSORROTA = 48,
        OffSENSORBIN = 52,
        OffSENSORANALOG = 56,
        OffSENSORACC = 60,
        OffGPSTIME = 64,
        OffGPSSATNUM = 72,
        OffGPSDIR = 76,
        OffGPSSPEED = 80,
        OffGPSSTATUS = 84,
        OffGPSLONGITUDE = 88,
        OffGPSLATITUDE = 92,
        OffGPSALTITUDE = 96,
        OffDRIVERKEY = 100,
        OffDRIVERID = 104,
        OffCANODOMETER = 108,
        OffCANSPEED = 112,
        OffCANFUEL = 116,
        OffCALCFUEL = 120,
        OffCALCDIST = 128,
        OffCALCFILLING = 136,
        OffCALCODOMETER = 144,
        OffCALCDELETED = 152,
    };

    QString MSGDATA;           // text message of the record (UTF-8 on the wire)

    // Reads the elements of one record from server XML (UTF-8): any element
    // case, any depth, any order; a repeated element's later value wins.
    // Each element's text (the message's too) runs to its own first end tag
    // outside CDATA sections, comments and processing instructions: a '<',
    // another tag or a '&' before it is text.
    // Does not reset the record first. Returns true when the whole text was
    // read, false when reading stopped on an error or the text is cut short
    // (it ends inside a tag, inside a value, or with an element not closed);
    // fields stored before that keep their new values, a value the cut
    // reached is not stored. Never throws.
    bool ReadXml(const QByteArray &text);
    bool ReadXml(const QString &text) { return ReadXml(text.toUtf8()); }

    // Resets every field to its default, then takes the fields of one
    // record in block form. The caller guarantees BlockSize bytes at block.
    void AssignBinary(const unsigned char *block);

    // Decodes every whole record of a record block and appends them to out
    // (reserving room first). A trailing part shorter than BlockSize is
    // left over. Returns the number of records appended.
    static qsizetype DecodeBlock(QByteArrayView block, std::vector<DbRecData> &out);

    // Decodes every whole record of a block into one scratch record, handing
    // each to fn(const DbRecData &, qsizetype index) without storing it.
    template <typename Fn>
    static qsizetype ForEachBlockRecord(QByteArrayView block, Fn &&fn);

    int GetTemperature() const { return SENSORTEMP; }
    bool HasGpsStatus() const { return GPSSTATUS != 0; }
    bool IsPositionValid() const { return GPSSTATUS >= 2; }
    MapPoint GetPosition() const { return MapPoint(GPSLONGITUDE, GPSLATITUDE); }
    int GetDirection() const { return GPSDIR; }
    int GetSpeed() const { return GPSSPEED; }
    double GetCalcFuel() const { return CALCFUEL; }
    double GetSuppFuel() const { return SENSORSUPPFUEL; }
    double GetFuel() const { return SENSORFUEL; }
    // The fuel a live record shows: both tank sensors together.
    void SetCalcFuelFromSensors() { CALCFUEL = double(int64_t(SENSORFUEL) + int64_t(SENSORSUPPFUEL)); }
    // GPSTIME plus a correction in days (GpsTimeCorrection hours / 24 for
    // local time).
    double GetGpsTime(double correctionDays) const { return GPSTIME + correctionDays; }
    // A record carries a GPS time when its GPSTIME is past the first day
    // (an empty record has none).
    bool HasGpsTime() const { return GPSTIME > 1.0; }
    // Input n, 0..31; any other number reads as off.
    bool GetInput(int n) const { return n >= 0 && n < 32 && (uint32_t(SENSORBIN) >> n & 1u); }
    bool IsPrivateDrive() const { return GetInput(11); }
    bool IsInTrace() const { return (RECSTATE & (StateOutOfRoute | StateOutOfRoute2)) == 0; }
    bool IsAlarm() const { return RECSTATE & StateAlarm; }
    bool IsWarning() const { return RECSTATE & StateWarning; }
    // Deleted: neither unknown (0) nor confirmed valid (2).
    bool IsDeleted() const { return CALCDELETED != REC_DELETED_UNKNOWN && CALCDELETED != REC_DELETED_REC_OK; }
    bool IsConfirmed() const { return CALCDELETED == REC_DELETED_REC_OK; }
};

template <typename Fn>
qsizetype DbRecData::ForEachBlockRecord(QByteArrayView block, Fn &&fn)
{
    const qsizetype n = block.size() / BlockSize;
    const auto *p = reinterpret_cast<const unsigned char *>(block.data());
    DbRecData rec;
    for (qsizetype i = 0; i < n; ++i, p += BlockSize) {
        rec.AssignBinary(p);
        fn(static_cast<const DbRecData &>(rec), i);
    }
    return n;
}
