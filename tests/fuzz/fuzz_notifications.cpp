// The server's notifications (status, new record, confirmed alarms, GPRS
// change, server window) as the link hands them to the vehicle table. The
// first input byte is the message code, the rest the payload. The table
// follows two listed objects. Checked: no handler lets an error out, and the
// table keeps one row per shown object.
#include "connection/DataConnection.h"
#include "tests/fuzz/FuzzFleet.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const quint8 code = in.Take<quint8>();
    const QByteArray payload = in.TakeRest();

    CSObjectData store;
    FuzzFleetTable table(store);
    table.SetClock({[] { return int64_t(1772436600); }, [] { return 46083.3; }});
    table.ListTwoObjects();

    PacketList packets;
    DataConnection::SplitMessage(packets, code, 0, payload, 0);
    table.DispatchNotification(packets.first());
    table.FlushTable();

    QSet<int> rows;
    for (const auto &[id, object] : store.GetObjects()) {
        if (object.Row >= 0) {
            FUZZ_CHECK(!rows.contains(object.Row));
            rows.insert(object.Row);
        }
    }
    FUZZ_CHECK(table.RowCount() >= 1);
    return 0;
}
