#pragma once
// The record-kind table: every telemetry record carries a kind (RECTYPE,
// 0..34); row k of RecordTypeTable describes kind k with its display text,
// the text's language key and a category, which is what the rest of the
// client acts on. Row 35 is the terminator (kind -1, "?").
//
// The texts start as their Polish defaults (the table is built at static
// initialisation, before any language file is loaded); the main window calls
// RecordType::Retranslate once after loading the language file. Only the GUI
// thread reads the table.

#include <QString>

struct RecordType
{
    enum Category : int {
        CategoryData = 0,     // positions and sensor readings
        CategoryMessage = 1,  // messages sent to the unit
        CategoryService = 2,  // service events
        CategoryError = 3,    // errors; always count as alarms
    };

    // Kinds the client itself names.
    enum : int {
        KindStartGprsSession = 11,
        KindCloseGprsSession = 12,
        KindBreak = 27,       // also the kind of inserted gap records
    };

    static constexpr int KindCount = 35;
    static constexpr int RowCount = KindCount + 1;

    int kind = -1;       // the kind the row describes; -1 in the terminator
    int alarm = 0;       // 1 for kinds 1, 8, 25 and 31; nothing reads it
    int category = 0;
    QString text;        // display text, the Polish default until retranslated
    QString key;         // language key of the text

    // Fills the rows with their kinds, flags, categories, default texts and
    // keys. Runs at static initialisation; callable again to go back to the
    // defaults.
    static void BuildTable();

    // Every row up to the terminator takes the translation of its key, with
    // its current text as the default.
    static void Retranslate();

    // The row of a kind; the terminator row for a kind outside 0..34, so a
    // kind received from the server never reads outside the table.
    static const RecordType &ForKind(int kind);
    static QString Text(int kind) { return ForKind(kind).text; }
    static int CategoryOf(int kind) { return ForKind(kind).category; }
};

extern RecordType RecordTypeTable[RecordType::RowCount];
