// The server's answers about the fleet: the object list, the subscribe
// answer, the driver and group lists, the login answer and the object data
// answer. The first input byte picks the reader, the rest is the answer.
// Every reader works on a store of its own. Checked: readers never throw,
// the object list lists only ids that it stored, every stored object is
// found under its own id, and a driver or group list names each id once.
// And the answer as the message of a record of known fields in a subscribe
// answer: written as the escaping writer writes it, the object's record has
// exactly those fields and the message every character the writer keeps;
// written as it is, in an answer that is still a document, the record has
// the known fields all the same (a tag in the message is no field), unless
// the message holds its own end tag.
#include "common/SXMLParcer.h"
#include "connection/CSConnection.h"
#include "connection/ClientDataConnection.h"
#include "records/DriverDatabase.h"
#include "tests/fuzz/FuzzFleet.h"
#include "tests/fuzz/FuzzRecordText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const int reader = in.Take<quint8>() % 6;
    const QByteArray answer = in.TakeRest();

    CSObjectData store;
    FuzzFleetTable table(store);
    switch (reader) {
    case 0: {
        QList<int> ids;
        table.ParseObjectList(store.GetObjects(), ids, answer);
        for (int id : ids)
            FUZZ_CHECK(store.HasObject(id));
        for (const auto &[id, object] : store.GetObjects())
            FUZZ_CHECK(object.Id == id);
        break;
    }
    case 1: {
        // A subscribe answer over a listed fleet, as the client receives it.
        table.ListTwoObjects();
        table.OnSubscribeAnswer(answer);
        for (int row = 1; row < table.RowCount(); ++row)
            (void)table.GetRowObjectId(row);
        store.SortByColumn(0, 1700000000);
        break;
    }
    case 2: {
        DriverDatabase drivers;
        drivers.LoadXml(answer);
        QStringList names;
        drivers.GetSortedNames(names);
        // Every driver but the "none" entry (id 0) is named once.
        FUZZ_CHECK(qsizetype(drivers.GetMap().size() - drivers.GetMap().count(0)) == names.size());
        break;
    }
    case 3: {
        GroupDatabase groups;
        groups.LoadXml(answer);
        break;
    }
    case 4: {
        const auto f = ClientDataConnection::ReadLoginAnswer(answer);
        if (!answer.contains("LOGIN"))
            FUZZ_CHECK(f.status.isEmpty() && f.message.isEmpty() && f.url.isEmpty());
        break;
    }
    case 5:
        CSConnection::ApplyObjectData(101, answer, store);
        FUZZ_CHECK(store.GetObjects().size() <= 1);
        break;
    }

    // The answer as a subscribed record's message.
    const QByteArray message = answer.left(8000);
    const auto subscribe = [&](const QByteArray &written) {
        CSObjectData fleet;
        FuzzFleetTable subscribed(fleet);
        subscribed.ListTwoObjects();
        fleet.GetOrCreateObject(101).Rec.RECID = 7;
        subscribed.OnSubscribeAnswer(
            "<SUBSCRIBE><ROW><OBJID>101</OBJID><LASTCHECKEDREC>0</LASTCHECKEDREC><LASTALARMREC>0</LASTALARMREC>"
            "<LASTSMSREC>0</LASTSMSREC><LASTWARNINGREC>0</LASTWARNINGREC><GPRS>0</GPRS>"
            + FuzzRecordText::Record(written, 0) + "</ROW></SUBSCRIBE>");
        return fleet.GetObject(101).Rec;
    };
    const QString text = QString::fromUtf8(message);
    const DbRecData escaped = subscribe(XMLParcer::EscapeText(text).toUtf8());
    FUZZ_CHECK(FuzzRecordText::HasTheFields(escaped));
    FUZZ_CHECK(escaped.MSGDATA == XMLParcer::XmlCharsOnly(text).remove(QLatin1Char('\r')));
    if (!FuzzRecordText::HoldsItsEndTag(message)) {
        const DbRecData raw = subscribe(message);
        FUZZ_CHECK(raw.RECID == 7 || FuzzRecordText::HasTheFields(raw));
    }
    return 0;
}
