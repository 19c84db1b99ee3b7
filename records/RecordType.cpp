/*
 * Builds the record-kind table from the constant definitions below during static initialisation,
 * and later swaps each row's text for its translation. The initialiser of Built calls BuildTable,
 * which copies definition k into RecordTypeTable[k] and writes the terminator into the last slot.
 * Retranslate walks the rows until it meets that terminator, and ForKind sends any kind it does
 * not know to that same terminator.
 */
#include "records/RecordType.h"

#include "common/Translator.h"

// Holds QString members, so it is constructed during dynamic initialisation. It must stay defined
// above Built, because initialisers in one file run in the order they are written.
RecordType RecordTypeTable[RecordType::RowCount];

namespace {

// One kind's constant definition: category and alarm are copied as they stand, key is read as
// Latin-1 and text as UTF-8.
struct RowDef
{
    int category;
    int alarm;
    const char *key;
    const char *text; // UTF-8
};

// Row k describes kind k. The keys are spelled as the language files have
// them ("RecivedSms", "GprsMopnitoring", "CommandSubmited").
const RowDef Rows[RecordType::KindCount] = {
    {0, 0, "Vuredivu*RecDesc*Time", "Czas"},
    {0, 1, "Vuredivu*RecDesc*Event", "Zdarzenie"},
    {2, 0, "Vuredivu*RecDesc*DeviceStart", "Start urządzenia"},
    {2, 0, "Vuredivu*RecDesc*ServerStart", "Start serwera"},
    {0, 0, "Vuredivu*RecDesc*RecivedSms", "Odebrana wiadomość SMS"},
    {3, 0, "Vuredivu*RecDesc*SendSmsError", "Błąd wysłania wiadomości SMS"},
    {3, 0, "Vuredivu*RecDesc*SendGprsError", "Błąd wysłania wiadomości GPRS"},
    {2, 0, "Vuredivu*RecDesc*BadSmsMsg", "Błędna wiadomość SMS"},
    {3, 1, "Vuredivu*RecDesc*TestPeriod", "Przekroczony okres testu"},
    {1, 0, "Vuredivu*RecDesc*SmsMsgSent", "Wysłana wiadomość SMS"},
    {1, 0, "Vuredivu*RecDesc*GprsMsgSent", "Wysłana wiadomość GPRS"},
    {2, 0, "Vuredivu*RecDesc*StartGprsSession", "Otwarcie sesji GPRS"},
    {2, 0, "Vuredivu*RecDesc*CloseGprsSession", "Zamknięcie sesji GPRS"},
    {2, 0, "Vuredivu*RecDesc*DeviceError", "Błąd urządzenia - dane mogły być utracone"},
    {0, 0, "Vuredivu*RecDesc*GprsMopnitoring", "Monitoring po GPRS"},
    {0, 0, "Vuredivu*RecDesc*DevAduzPosition", "Pozycja urządzenia DevAduz"},
    {0, 0, "Vuredivu*RecDesc*Error1", "Błąd kolejnosci rejestratora (1)"},
    {0, 0, "Vuredivu*RecDesc*Error2", "Błędny czas rekordu (2)"},
    {0, 0, "Vuredivu*RecDesc*Error3", "Błąd czasu rekordu rejestratora (3)"},
    {0, 0, "Vuredivu*RecDesc*Error4", "Błąd rekordu rejestratora (4)"},
    {0, 0, "Vuredivu*RecDesc*Error5", "Błąd rekordu rejestratora (5)"},
    {2, 0, "Vuredivu*RecDesc*CheckAlarm", "Zatwierdzenie alarmów"},
    {0, 0, "Vuredivu*RecDesc*ClearRecorder", "Czyszczenie rejestratora"},
    {2, 0, "Vuredivu*RecDesc*ReadRecorder", "Odczyt rejestratora"},
    {2, 0, "Vuredivu*RecDesc*ReadRecorderErr", "Błąd odczytu rejestratora"},
    {2, 1, "Vuredivu*RecDesc*AutoCheckAlarm", "Automatyczne odznaczenie starych alarmów"},
    {2, 0, "Vuredivu*RecDesc*SmsTimeError", "Niepoprawny czas odebranego SMS"},
    {2, 0, "Vuredivu*RecDesc*Break", "Przerwa"},
    {2, 0, "Vuredivu*RecDesc*RecExtData", "Formatowane dane z urządzenia"},
    {0, 0, "Vuredivu*RecDesc*StartApp", "Start aplikacji rejestratora"},
    {0, 0, "Vuredivu*RecDesc*CloseApp", "Zamknięcie aplikacji rejestratora"},
    {2, 1, "Vuredivu*RecDesc*NoActivePosition", "Obiekt nie nadał czas ważnej pozycji lub informacji testowej"},
    {2, 0, "Vuredivu*RecDesc*SmsSendingErrorLimitExceed", "Wiadomość SMS nie wysłana, przekroczony limit"},
    {0, 0, "Vuredivu*RecDesc*SmsTestMessage", "Okresowy test SMS z urządzenia"},
    {2, 0, "Vuredivu*RecDesc*CommandSubmited", "Polecenie przyjęte do wysłania"},
};

// Fills the table as a side effect of initialising a constant, so the texts are in place before
// any language file is loaded.
[[maybe_unused]] const bool Built = (RecordType::BuildTable(), true);

} // namespace

void RecordType::BuildTable()
{
    // Row k of Rows describes kind k, so the loop writes kind k into slot k and the table can be
    // indexed directly by kind.
    for (int k = 0; k < KindCount; ++k) {
        RecordType &r = RecordTypeTable[k];
        r.kind = k;
        r.alarm = Rows[k].alarm;
        r.category = Rows[k].category;
        r.text = QString::fromUtf8(Rows[k].text);
        r.key = QString::fromLatin1(Rows[k].key);
    }
    // The slot at index KindCount (35) is the terminator: Retranslate's loop stops at its kind -1,
    // and ForKind returns it for unknown kinds.
    RecordType &end = RecordTypeTable[KindCount];
    end.kind = -1;
    end.alarm = 0;
    end.category = 0;
    end.text = QStringLiteral("?");
    end.key = QStringLiteral("?");
}

void RecordType::Retranslate()
{
    // Needs BuildTable to have run first, since the walk ends only at the terminator's kind -1.
    for (RecordType *r = RecordTypeTable; r->kind != -1; ++r)
        r->text = Translate(r->key, r->text);
}

const RecordType &RecordType::ForKind(int kind)
{
    // Kind 40 or -3 both get the terminator row, whose text is "?" and whose category is 0.
    if (kind < 0 || kind >= KindCount)
        return RecordTypeTable[KindCount];
    return RecordTypeTable[kind];
}
