// The server's notifications (status, new record, confirmed alarms, GPRS
// change, server window) as the link hands them to the vehicle table. The
// first input byte is the message code, the rest the payload. The table
// follows two listed objects. Checked: no handler lets an error out, and the
// table keeps one row per shown object. And the payload as the message of a
// new record of known fields for object 101, written as it is (the first
// byte says where among the fields): where that record is a document an
// XML reader reads with a message of text, the object takes the message as
// that reader gives it (an end tag in a CDATA section, a comment or an
// instruction of it being theirs); unless the message holds its own end
// tag (which ends it), the object takes the record with exactly those
// fields, a stray tag in the message never becoming a field or the
// record's end, and the message as it was sent when it holds nothing a
// document writes for a text's characters; the record cut short at a point
// the input gives changes nothing. And the payload's two halves as two
// messages of one new record, unless one leaves a section, comment or
// instruction open for the other to end: the object takes the known
// fields, those between the two messages too, and the later message.
#include "connection/DataConnection.h"
#include "tests/fuzz/FuzzFleet.h"
#include "tests/fuzz/FuzzRecordText.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/XmlReaderRecord.h"

#include <QHash>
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

    // The payload as a record's message. The link hands a notification's
    // text on up to its first NUL.
    const QByteArray message = payload.left(8000);
    if (message.contains('\0'))
        return 0;
    const QByteArray record = FuzzRecordText::Record(message, code);
    const auto notify = [&](const QByteArray &text) {
        PacketList p;
        DataConnection::SplitMessage(p, MsgNewRecord, 0, text, 0);
        table.DispatchNotification(p.first());
    };
    ObjectDesc &object = store.GetOrCreateObject(101);
    if (const auto xml = XmlReaderRecord::Of(record); xml && xml->whole) {
        object.Rec = DbRecData();
        notify(record);
        const DbRecData &taken = store.GetObject(101).Rec;
        FUZZ_CHECK(FuzzRecordText::HasTheFields(taken));
        FUZZ_CHECK(taken.MSGDATA == xml->record.MSGDATA);
    }
    if (!FuzzRecordText::HoldsItsEndTag(message)) {
        object.Rec = DbRecData();
        object.Rec.RECID = 7;
        const qsizetype cut = qsizetype(qHash(message) % size_t(record.size()));
        notify(record.left(cut));
        FUZZ_CHECK(store.GetObject(101).Rec.RECID == 7);
        notify(record);
        const DbRecData &taken = store.GetObject(101).Rec;
        FUZZ_CHECK(FuzzRecordText::HasTheFields(taken));
        if (FuzzRecordText::ReadsAsItStands(message))
            FUZZ_CHECK(taken.MSGDATA == QString::fromUtf8(message));
    }

    // The two halves as two messages: the first at a place of its own, the
    // later one there or after it.
    const QByteArray first = message.first(message.size() / 2);
    const QByteArray later = message.sliced(message.size() / 2);
    if (FuzzRecordText::HoldsItsEndTag(first) || FuzzRecordText::HoldsItsEndTag(later)
        || FuzzRecordText::LeavesMarkupOpen(first) || FuzzRecordText::LeavesMarkupOpen(later))
        return 0;
    const unsigned firstAt = code % FuzzRecordText::Places();
    const unsigned laterAt = firstAt + code / FuzzRecordText::Places() % (FuzzRecordText::Places() - firstAt);
    object.Rec = DbRecData();
    object.Rec.RECID = 7;
    notify(FuzzRecordText::Record({{first, firstAt}, {later, laterAt}}));
    const DbRecData &taken = store.GetObject(101).Rec;
    FUZZ_CHECK(FuzzRecordText::HasTheFields(taken));
    if (FuzzRecordText::ReadsAsItStands(later))
        FUZZ_CHECK(taken.MSGDATA == QString::fromUtf8(later));
    return 0;
}
