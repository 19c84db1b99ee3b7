// The record-kind table and the input texts with no language file loaded:
// every row against a transcription of its documented default, and the
// lookups outside the tables.
#include "records/DeviceInputs.h"
#include "records/RecordType.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One expected row of the record-kind table. It holds the category, the alarm flag, the
// language-file key, and the default text used when no language file is loaded.
struct KindRow
{
    int category;
    int alarm;
    const char *key;
    const char *text;
};

// Row k describes kind k, so the order matters. There are 35 rows, kinds 0 to 34. Keys are
// compared as Latin-1 and texts as UTF-8, and both must match exactly as written.
const KindRow Kinds[] = {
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

TEST(RecordTypeTable, RowKDescribesKindK)
{
    // Stops the test when the counts differ, before the loop could index past either table.
    ASSERT_EQ(std::size(Kinds), size_t(RecordType::KindCount));
    for (int k = 0; k < RecordType::KindCount; ++k) {
        SCOPED_TRACE(k);
        const RecordType &r = RecordTypeTable[k];
        EXPECT_EQ(r.kind, k);
        EXPECT_EQ(r.category, Kinds[k].category);
        EXPECT_EQ(r.alarm, Kinds[k].alarm);
        EXPECT_EQ(r.key, QString::fromLatin1(Kinds[k].key));
        EXPECT_EQ(r.text, QString::fromUtf8(Kinds[k].text));
        // Compares addresses, so ForKind must return the table's own entry rather than a copy.
        EXPECT_EQ(&RecordType::ForKind(k), &r);
    }
    // The table holds one entry past KindCount: a terminator with kind -1, category 0 and "?" for
    // key and text.
    const RecordType &end = RecordTypeTable[RecordType::KindCount];
    EXPECT_EQ(end.kind, -1);
    EXPECT_EQ(end.category, 0);
    EXPECT_EQ(end.text, QStringLiteral("?"));
    EXPECT_EQ(end.key, QStringLiteral("?"));
}

TEST(RecordTypeTable, KindsOutsideTheTableReadTheTerminator)
{
    // The values are below the table, the first kind past it, far past it, and the smallest int.
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    for (int kind : {-1, 35, 1000, -2147483647 - 1}) {
        EXPECT_EQ(RecordType::ForKind(kind).kind, -1) << kind;
        EXPECT_EQ(RecordType::Text(kind), QStringLiteral("?"));
        EXPECT_EQ(RecordType::CategoryOf(kind), 0);
    }
}

// With no language file loaded, Retranslate must keep the defaults. Kinds 13 and 27 are
// DeviceError and Break in the rows above.
TEST(RecordTypeTable, RetranslateWithoutLanguageFileKeepsTheDefaults)
{
    RecordType::Retranslate();
    EXPECT_EQ(RecordType::Text(13), QStringLiteral("Błąd urządzenia - dane mogły być utracone"));
    EXPECT_EQ(RecordType::Text(27), QStringLiteral("Przerwa"));
}

// An input's default name and its texts for state 1 (on) and state 0 (off).
struct InputRow
{
    const char *name;
    const char *on;
    const char *off;
};

// Row n is input n; there are 23 rows, inputs 0 to 22.
const InputRow Inputs[] = {
    {"Napad", "Tak", "Nie"},
    {"Mechaniczne", "Załączone", "Wyłączone"},
    {"Wejście dod -", "Aktywne", "Nieaktywne"},
    {"Wejście dod +", "Aktywne", "Nieaktywne"},
    {"Zasilanie", "Niski stan", "Prawidłowe"},
    {"Stacyjka", "Włączona", "Wyłączona"},
    {"Silnik", "Pracuje", "Wyłączony"},
    {"Kidnaper", "Wyzwolony", "W stanie spoczynku"},
    {"Przyczepa", "Niezaładowany", "Załadowany"},
    {"Ładunek", "Zamknięte", "Otwarte"},
    {"Roaming", "Tak", "Nie"},
    {"Jazda prywatna", "Prywatna", "Służbowa"},
    {"Akumulator", "Zły", "Ok"},
    {"Blokada", "On", "Off"},
    {"Kanał 1", "On", "Off"},
    {"Kanał 2", "On", "Off"},
    {"Uzbrojony", "Tak", "Nie"},
    {"Autoryzacja", "Brak", "Jest"},
    {"Holowanie", "Tak", "Nie"},
    {"Wypadek", "Tak", "Nie"},
    {"Błąd zasilania GPS", "Tak", "Nie"},
    {"Błąd anteny GPS", "Tak", "Nie"},
    {"Błąd czujnika przyśpieszeń", "Tak", "Nie"},
};

TEST(DeviceInputs, DefaultNamesAndStateTexts)
{
    ASSERT_EQ(std::size(Inputs), size_t(DeviceInputs::InputCount));
    for (int n = 0; n < DeviceInputs::InputCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(DeviceInputs::GetInputName(n), QString::fromUtf8(Inputs[n].name));
        EXPECT_EQ(DeviceInputs::GetInputStateText(n, 1), QString::fromUtf8(Inputs[n].on));
        EXPECT_EQ(DeviceInputs::GetInputStateText(n, 0), QString::fromUtf8(Inputs[n].off));
    }
}

// The cases expect these texts. An input outside the table reads the generic "ON" for state 1 and
// "OFF" for state 0. Any state other than 0 or 1 reads "?", even for input 5, which is in the
// table.
TEST(DeviceInputs, NumbersAndStatesOutsideTheTable)
{
    struct Case { int input; int state; const char *text; } cases[] = {
        {25, 1, "ON"}, {25, 0, "OFF"}, {23, 1, "ON"}, {-1, 1, "ON"}, {-1, 0, "OFF"},
        {5, 2, "?"}, {5, -1, "?"}, {25, 2, "?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeviceInputs::GetInputStateText(c.input, c.state), QString::fromLatin1(c.text))
            << c.input << "/" << c.state;

    // A name outside the table is the input number as decimal text, negative numbers included. 23
    // is the first number past the table.
    EXPECT_EQ(DeviceInputs::GetInputName(23), QStringLiteral("23"));
    EXPECT_EQ(DeviceInputs::GetInputName(31), QStringLiteral("31"));
    EXPECT_EQ(DeviceInputs::GetInputName(-1), QStringLiteral("-1"));
}

} // namespace
