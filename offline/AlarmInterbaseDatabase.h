#pragma once
// The in-memory record database of a history window: the records of one
// object for a period, loaded from the server's record block (160-byte
// records), with break records inserted where the unit was silent for more
// than 10 minutes. It derives the cumulative distance and fuel level per
// record, places the trips' fuel events on records, repairs odometers of
// records the server rejected, and marks records deleted or valid on the
// user's command once the server has taken the change. A break record is
// never marked itself (it is no record of the server's); it takes the mark
// of the record after it, whose block it carries.

#include "offline/AlarmBasicDatabase.h"
#include "records/DbRecData.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

class AlarmInterbaseDatabase final : public AlarmBasicDatabase
{
public:
    AlarmInterbaseDatabase();
    ~AlarmInterbaseDatabase() override;

    // Replaces every record by the records of a record answer. The switch
    // "DebugGPRSSesions" of the client key decides whether GPRS session
    // records (kinds 11 and 12) are kept; it is read anew on every load. An
    // answer without one whole record leaves the database empty; a trailing
    // part shorter than a record is ignored.
    void LoadBinary(QByteArrayView answer);

    // The object whose records these are; kept for the owner, not used here.
    void SetObjectId(int id) { m_objectId = id; }
    int GetObjectId() const { return m_objectId; }

    int GetMaxId() const override { return m_count; }

    void DeleteCurrent() override;
    void Delete(int i) override;
    void RestoreCurrent() override;
    void Restore(int i) override;
    bool IsDeletedCurrent() override;
    bool IsDeleted(int i) override;

    MapPoint GetPositionCurrent() override;
    MapPoint GetPosition(int i) override;
    bool IsPositionValidCurrent() override;
    bool IsPositionValid(int i) override;
    bool HasGpsStatusCurrent() override;
    bool HasGpsStatus(int i) override;
    int GetSpeedCurrent() override;
    int GetSpeed(int i) override;
    double GetTimeCurrent() override;
    double GetTime(int i) override;
    double GetUtcTimeCurrent() override;
    double GetUtcTime(int i) override;
    int GetTemperatureCurrent() override;
    int GetDirectionCurrent() override;
    int GetDriverIdCurrent() override;
    bool IsEngineOnCurrent() override;
    bool IsEngineOn(int i) override;
    int GetRecordTypeCurrent() override;
    int GetRecordType(int i) override;
    bool IsAlarmCurrent() override;
    bool IsAlarm(int i) override;
    bool IsWarningCurrent() override;
    bool IsWarning(int i) override;
    bool IsInTraceCurrent() override;
    bool IsInTrace(int i) override;
    bool IsIgnitionOnCurrent() override;
    bool IsIgnitionOn(int i) override;
    double GetFuelCurrent() override;
    double GetFuel(int i) override;
    double GetSuppFuelCurrent() override;
    double GetSuppFuel(int i) override;
    bool GetInputCurrent(int n) override;
    bool GetInput(int i, int n) override;
    bool HasTimeCurrent() override;
    bool HasTime(int i) override;
    bool IsTimeRecordCurrent() override;
    bool IsTimeRecord(int i) override;

    int GetSensorCount(int) override { return 2; }
    void Prepare() override;
    void ApplyFuelEvents(const TrackDatabase &trips) override;
    void SetExtraText(const QString &) override {}

    virtual int GetSpareValue1() { return 0; }
    virtual int GetSpareValue2() { return 0; }
    // Operations this database does not support; calling one is a
    // programming error.
    virtual void NotSupported1();
    virtual void NotSupported2();
    // CALCDELETED is 2: the server confirmed the record as valid.
    virtual bool IsRecordOkCurrent();
    virtual bool IsRecordOk(int i);
    // The translated text of the current record's kind.
    virtual QString GetRecordTypeTextCurrent();
    virtual const DbRecData &GetRecordCurrent();
    virtual const DbRecData &GetRecord(int i);

private:
    const DbRecData &Current(int line);
    const DbRecData &At(int i, int line);
    void SetDelStatus(int i, int status);

    std::vector<DbRecData> m_records;
    int m_count = 0;
    int m_objectId = 0;
};
