// The server's alarm list of one object (ALARMLIST) into the alarm list
// window. The first input byte picks the time correction, the rest is the
// answer. Checked: the reader's largest record id is the largest of its
// rows; the window shows one row per row read, plus the empty row that an
// empty list or a list cut short by a row without its id keeps; every shown
// row has a description and the warning flag of its record state.
#include "client/GlobalSettings.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "records/CSObjectData.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    static TViewObjectAlarmsForm *form = [] {
        // An object with named inputs, as the command loads them first.
        ObjectDesc &object = ObjectDataStore.GetOrCreateObject(7);
        object.InputNames = {QStringLiteral("Drzwi"), QString(), QStringLiteral("Bagażnik")};
        return new TViewObjectAlarmsForm;
    }();
    FuzzInput in(data, size);
    GpsTimeCorrection = (int(in.Take<uint8_t>() % 49) - 24) / 2.0;
    const QByteArray answer = in.TakeRest();

    const AlarmListAnswer list = ReadAlarmList(answer);
    int64_t largest = -1;
    for (const AlarmListRow &row : list.rows)
        largest = std::max(largest, row.recId);
    FUZZ_CHECK(list.maxRecId == largest);

    form->LoadAlarmList(answer, 7);
    FUZZ_CHECK(form->GetMaxRecId() == list.maxRecId);
    const int rows = int(list.rows.size());
    const int emptyRow = (rows == 0 || list.cutShort) ? 1 : 0;
    FUZZ_CHECK(form->RowCount() == 1 + rows + emptyRow);
    for (int r = 1; r <= rows; ++r) {
        FUZZ_CHECK(!form->Cell(1, r).isEmpty());
        FUZZ_CHECK(form->IsWarningRow(r) == !(list.rows[size_t(r - 1)].recordState & 1));
    }
    if (emptyRow)
        FUZZ_CHECK(form->Cell(0, rows + 1).isEmpty() && form->Cell(1, rows + 1).isEmpty());
    return 0;
}
