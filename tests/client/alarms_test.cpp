// The object's alarm list and the alarm confirmation: how ALARMLIST answers
// are shown, the confirmation form's checks, and the whole "Alarmy" command
// against the fake monitoring server up to the CHECKALARM it logs.
#include "client/CheckAlarmDlg.h"
#include "client/GlobalSettings.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "common/TextUtil.h"
#include "common/SXMLParcer.h"
#include "connection/Requests.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "records/ServerXml.h"
#include "tests/client/SignedInServer.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// Wraps the given field elements in one ROW element, the unit LoadAlarmList reads as one alarm.
QByteArray Row(const char *fields)
{
    return QByteArray("<ROW>") + fields + "</ROW>";
}

// Wraps rows in an ALARMLIST root. The cases below show that a document with another root, or one
// that is not XML, yields only the header and an empty row.
QByteArray List(const QByteArray &rows)
{
    return "<ALARMLIST>" + rows + "</ALARMLIST>";
}

// ---- descriptions and colours of single rows ----

struct RowCase
{
    // Name gtest prints for the case, through PrintTo below.
    const char *legend;
    // Raw field elements of the single row loaded.
    const char *fields;
    // Expected text in column 1 of the row.
    QString description;
    // True when the row must be a warning row (yellow on black), false for an alarm row (white on
    // red).
    bool warning;
};
// Makes gtest print the legend instead of the raw bytes of the struct when a case fails or is
// listed.
void PrintTo(const RowCase &c, std::ostream *os) { *os << c.legend; }

class AlarmRow : public ::testing::TestWithParam<RowCase>
{
};

// For one row, checks its description and the colour scheme chosen from IsWarningRow: the
// background and text colours depend only on that flag, and description cells are always italic.
TEST_P(AlarmRow, DescriptionAndColour)
{
    const RowCase &c = GetParam();
    // A fresh form per case, so no rows from another case remain.
    TViewObjectAlarmsForm form;
    // 4242 is the object id, so the cause texts use the default input names unless the store holds
    // names for that object.
    form.LoadAlarmList(List(Row(c.fields)), 4242);
    // One header row plus the single loaded row. A successful one-row load adds no trailing empty
    // row.
    ASSERT_EQ(form.RowCount(), 2);
    EXPECT_EQ(form.Cell(1, 1), c.description);
    EXPECT_EQ(form.IsWarningRow(1), c.warning);
    // Arguments are column, row, selected. Column 1 of row 1 is the description cell.
    const TViewObjectAlarmsForm::CellStyle s = form.GetCellStyle(1, 1, false);
    EXPECT_EQ(s.background, c.warning ? QColor(Qt::yellow) : QColor(Qt::red));
    EXPECT_EQ(s.text, c.warning ? QColor(Qt::black) : QColor(Qt::white));
    EXPECT_TRUE(s.italic);
}

// In the inputs cases, SENSORBIN is a bit mask of inputs. 33 is 1 + 32, bits 0 and 5, so two names
// joined by ", ". With SENSORBIN 0 the cause falls back to the inputs' collective name. The
// unreadable-numbers case shows that a non-numeric RECTYPE reads as -1, the same as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmRow,
    ::testing::Values(
        RowCase{"kind 8 by its record-kind text",
                "<RECID>1</RECID><RECTYPE>8</RECTYPE><RECSTATE>1</RECSTATE>", QStringLiteral("Przekroczony okres testu"),
                false},
        RowCase{"inputs 0 and 5 of an alarm",
                "<RECID>1</RECID><RECTYPE>0</RECTYPE><RECSTATE>257</RECSTATE><SENSORBIN>33</SENSORBIN>",
                QStringLiteral("Napad, Stacyjka"), false},
        RowCase{"a received SMS caused by input 0",
                "<RECID>1</RECID><RECTYPE>4</RECTYPE><RECSTATE>256</RECSTATE><SENSORBIN>1</SENSORBIN>",
                QStringLiteral("SMS , Napad"), true},
        RowCase{"inputs named as a whole when no input bit is set",
                "<RECID>1</RECID><RECTYPE>0</RECTYPE><RECSTATE>256</RECSTATE><SENSORBIN>0</SENSORBIN>",
                QStringLiteral(" Wejścia cyfrowe"), true},
        RowCase{"a warning with no cause", "<RECID>1</RECID><RECTYPE>0</RECTYPE><RECSTATE>2</RECSTATE>",
                QStringLiteral("ERROR"), true},
        RowCase{"every other cause in order",
                "<RECID>1</RECID><RECTYPE>1</RECTYPE><RECSTATE>50689</RECSTATE>",
                QStringLiteral(" Prędkość Po za trasą Wyjazd z korytarza Wjazd do korytarza"), false},
        RowCase{"out of route by its second bit", "<RECID>1</RECID><RECTYPE>1</RECTYPE><RECSTATE>2048</RECSTATE>",
                QStringLiteral(" Po za trasą"), true},
        RowCase{"kind 40", "<RECID>1</RECID><RECTYPE>40</RECTYPE>", QStringLiteral("Nierozpoznany typ rekordu: 40"),
                true},
        RowCase{"no kind", "<RECID>1</RECID><RECSTATE>1</RECSTATE>", QStringLiteral("Nierozpoznany typ rekordu: -1"),
                false},
        RowCase{"unreadable numbers take their defaults",
                "<RECID>1</RECID><RECTYPE>x</RECTYPE><RECSTATE>1.5</RECSTATE><SENSORBIN>y</SENSORBIN>",
                QStringLiteral("Nierozpoznany typ rekordu: -1"), true}));

// ---- whole lists ----

TEST(AlarmList, RowsTimesAndTheLargestRecordId)
{
    // The correction is global and LoadAlarmList applies it while converting times, so it is set
    // only around the load and restored before any assertion can return early.
    const double savedCorrection = GpsTimeCorrection;
    // With a correction of 2 the shown times are two hours later: 10:00 becomes 12:00, and 22:00
    // becomes 00:00 of the next day.
    GpsTimeCorrection = 2;
    TViewObjectAlarmsForm form;
    // The OTHER element between rows is skipped, and the third row has no GPSTIME. All rows are
    // kind 8, so each gets the same description.
    form.LoadAlarmList(
        List(Row("<RECID>17</RECID><GPSTIME>2008/11/25 10:00:00</GPSTIME><RECTYPE>8</RECTYPE>")
             + Row("<RECID>4294967526</RECID><GPSTIME>2008/11/25 22:00:00</GPSTIME><RECTYPE>8</RECTYPE>")
             + "<OTHER>ignored</OTHER>" + Row("<RECID>45</RECID><RECTYPE>8</RECTYPE>")),
        1);
    GpsTimeCorrection = savedCorrection;

    // 4294967526 is 2^32 + 230, so record ids are read as 64-bit values. The largest id wins, not
    // the last one loaded (45).
    EXPECT_EQ(form.GetMaxRecId(), 4294967526LL);
    ASSERT_EQ(form.RowCount(), 4);
    // Cell takes column first, then row. Row 0 holds the column titles.
    EXPECT_EQ(form.Cell(0, 0), QStringLiteral("Czas"));
    EXPECT_EQ(form.Cell(1, 0), QStringLiteral("Alarmy"));
    // 10:00 plus the 2-hour correction, shown as date and time.
    EXPECT_EQ(form.Cell(0, 1), TextUtil::DateTimeToStr(TextUtil::ToDateTime(2008, 11, 25, 12, 0, 0, 0)));
    // Moved past midnight: the date alone.
    EXPECT_EQ(form.Cell(0, 2), TextUtil::DateTimeToStr(TextUtil::ToDateTime(2008, 11, 26, 0, 0, 0, 0)));
    // Both expectations can hold only if DateTimeToStr leaves out the time part exactly at
    // midnight.
    EXPECT_EQ(form.Cell(0, 2), TextUtil::DateToStr(TextUtil::ToDateTime(2008, 11, 26, 0, 0, 0, 0)));
    // The row without GPSTIME keeps an empty time cell but still gets its description.
    EXPECT_EQ(form.Cell(0, 3), QString());
    EXPECT_EQ(form.Cell(1, 3), QStringLiteral("Przekroczony okres testu"));
}

// An object whose configuration names some inputs and leaves others empty
// or blank: the causes read its own names where it has them and the default
// names elsewhere, never an empty name between two commas.
TEST(AlarmList, InputsWithoutAnOwnNameAreCalledByTheirDefaultNames)
{
    constexpr int Id = 4343;
    // The store is shared by every test, so the names are saved here and put back below.
    ObjectDesc &object = ObjectDataStore.GetOrCreateObject(Id);
    const std::vector<QString> savedNames = object.InputNames;
    // Index 0 is empty and index 2 is only spaces; neither counts as an own name. The list has
    // four entries, so input 5 has no entry at all.
    object.InputNames = {QString(), QStringLiteral("Drzwi"), QStringLiteral("  "), QStringLiteral("Brama")};
    TViewObjectAlarmsForm form;
    // Inputs 0 to 3 and 5 (beyond the object's list).
    form.LoadAlarmList(
        List(Row("<RECID>1</RECID><RECTYPE>0</RECTYPE><RECSTATE>256</RECSTATE><SENSORBIN>47</SENSORBIN>")), Id);
    // Restored right after the load, before any ASSERT can leave the test with changed names.
    ObjectDataStore.GetObject(Id).InputNames = savedNames;
    ASSERT_EQ(form.RowCount(), 2);
    // Own names are used for inputs 1 and 3. Inputs 0, 2 and 5 fall back to DeviceInputs' default
    // names, all joined by ", ".
    EXPECT_EQ(form.Cell(1, 1), DeviceInputs::GetInputName(0) + QStringLiteral(", Drzwi, ") +
                                   DeviceInputs::GetInputName(2) + QStringLiteral(", Brama, ") +
                                   DeviceInputs::GetInputName(5));
}

struct ListCase
{
    const char *legend;
    QByteArray answer;
    // A count of 2 is the header plus one row, whether that row came from the answer or is the
    // empty one.
    int rows; // header included
    // -1 when no row with a valid RECID was loaded.
    qint64 maxRecId;
    // Expected text of the first data row; empty when that row is the empty one.
    QString firstDescription;
};
void PrintTo(const ListCase &c, std::ostream *os) { *os << c.legend; }

class AlarmListShape : public ::testing::TestWithParam<ListCase>
{
};

// A list loaded after a longer one keeps nothing of it.
TEST_P(AlarmListShape, AfterAnEarlierLoad)
{
    const ListCase &c = GetParam();
    TViewObjectAlarmsForm form;
    // Three rows are loaded first, so any row, id or maximum kept from this load would change the
    // counts checked below.
    form.LoadAlarmList(List(Row("<RECID>900</RECID><RECTYPE>8</RECTYPE>") + Row("<RECID>901</RECID><RECTYPE>8</RECTYPE>")
                            + Row("<RECID>902</RECID><RECTYPE>8</RECTYPE>")),
                       1);
    // The second load uses the same object id; only its answer differs.
    form.LoadAlarmList(c.answer, 1);
    EXPECT_EQ(form.RowCount(), c.rows);
    EXPECT_EQ(form.GetMaxRecId(), c.maxRecId);
    EXPECT_EQ(form.Cell(1, 1), c.firstDescription);
    // Each of these ends with the empty row, which is drawn like an alarm.
    EXPECT_TRUE(form.Cell(0, c.rows - 1).isEmpty());
    EXPECT_TRUE(form.Cell(1, c.rows - 1).isEmpty());
    // The empty row is an alarm row, not a warning row, so it is drawn in alarm colours.
    EXPECT_FALSE(form.IsWarningRow(c.rows - 1));
}

// In the RECID cases, loading stops at the first row whose RECID is missing or not a number. Rows
// loaded before it stay, and the row after it (id 6) is never read, so the maximum id is 5.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmListShape,
    ::testing::Values(ListCase{"no rows: header and one empty row", List(""), 2, -1, QString()},
                      ListCase{"a row without RECID ends the load, the empty row stays",
                               List(Row("<RECID>5</RECID><RECTYPE>8</RECTYPE>") + Row("<RECTYPE>8</RECTYPE>")
                                    + Row("<RECID>6</RECID><RECTYPE>8</RECTYPE>")),
                               3, 5, QStringLiteral("Przekroczony okres testu")},
                      ListCase{"an invalid RECID likewise", List(Row("<RECID>5x</RECID><RECTYPE>8</RECTYPE>")), 2, -1,
                               QString()},
                      ListCase{"another root element", "<OBJ><ROW><RECID>5</RECID></ROW></OBJ>", 2, -1, QString()},
                      ListCase{"not XML", "ERROR: no object 9", 2, -1, QString()}));

// One warning row (RECSTATE 2, as in the no-cause case above) checks the cells whose style does
// not come from the description.
TEST(AlarmList, CellColoursOutsideTheDescriptions)
{
    TViewObjectAlarmsForm form;
    form.LoadAlarmList(List(Row("<RECID>1</RECID><RECTYPE>0</RECTYPE><RECSTATE>2</RECSTATE>")), 1);
    // The header cell gets its own background (anything but white) and is not italic.
    const auto header = form.GetCellStyle(0, 0, false);
    EXPECT_NE(header.background, QColor(Qt::white));
    EXPECT_FALSE(header.italic);
    // Column 0 of a data row: black on white and italic, whatever the row's kind.
    const auto time = form.GetCellStyle(0, 1, false);
    EXPECT_EQ(time.background, QColor(Qt::white));
    EXPECT_EQ(time.text, QColor(Qt::black));
    EXPECT_TRUE(time.italic);
    // Selection overrides both the time cell and the description cell with white on blue.
    for (int column : {0, 1}) {
        const auto selected = form.GetCellStyle(column, 1, true);
        EXPECT_EQ(selected.background, QColor(Qt::blue));
        EXPECT_EQ(selected.text, QColor(Qt::white));
    }
}

// ---- the confirmation form ----

struct CheckCase
{
    const char *legend;
    // Text put into the memo before OK.
    QString text;
    // Index into StatusButton's order: 0 is REAL, 1 to 3 are FALSE1 to FALSE3, 4 is OTHER.
    int button; // -1: none checked
    // Whether OK closes the form with result 1. Otherwise the check's prompt is shown and the form
    // is cancelled with result 2.
    bool accepted;
    // What GetStatus returns afterwards, "NONE" when no button is checked.
    QString status;
};
// Prints the legend as the case's name in gtest output.
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.legend; }

class Confirmation : public ::testing::TestWithParam<CheckCase>
{
protected:
    // Each case gets its own sandbox, so one case's saved placement cannot reach another.
    TestEnv::RegistrySandbox m_sandbox; // the form keeps its placement there
    // Records the prompts instead of showing them; the refused cases expect exactly one.
    ScriptedPrompt m_prompt;
};

// Buttons in the order the status strings REAL, FALSE1, FALSE2, FALSE3 and OTHER take in the
// cases.
QRadioButton *StatusButton(TCheckAlarmForm *f, int i)
{
    QRadioButton *buttons[] = {f->RealRadioButton, f->FalseAlarm1RadioButton, f->FalseAlarm2RadioButton,
                               f->FalseAlarm3RadioButton, f->OtherRadioButton};
    return buttons[i];
}

TEST_P(Confirmation, OkNeedsATextAndAStatus)
{
    const CheckCase &c = GetParam();
    TCheckAlarmForm form;
    // OnModal runs the callback once the form is shown modally. The returned flag shows whether it
    // ran at all.
    auto ran = OnModal<TCheckAlarmForm>([&](TCheckAlarmForm *f) {
        f->Memo->setPlainText(c.text);
        if (c.button >= 0)
            StatusButton(f, c.button)->setChecked(true);
        // When OK is refused the form stays visible, and Cancel then ends ShowModal so the test
        // does not hang.
        f->OkButton->click();
        if (f->isVisible())
            f->CancelButton->click();
    });
    // 1 is the result after an accepted OK, 2 after Cancel or reject.
    const int result = form.ShowModal();
    EXPECT_TRUE(*ran);
    EXPECT_EQ(result, c.accepted ? 1 : 2);
    // The status is read after closing: the "no text" case still reports REAL because its button
    // was checked.
    EXPECT_EQ(form.GetStatus(), c.status);
    // An accepted OK prompts nothing. A refused one gives exactly one warning with the fixed
    // Polish text and caption.
    if (c.accepted) {
        EXPECT_EQ(m_prompt.count(), 0);
    } else {
        ASSERT_EQ(m_prompt.count(), 1);
        EXPECT_EQ(m_prompt.last().text,
                  QStringLiteral("Należy podać treść zatwierdzenia i wybrać jedną z dostępnych opcji"));
        EXPECT_EQ(m_prompt.last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Confirmation,
    ::testing::Values(CheckCase{"real", QStringLiteral("szyba"), 0, true, QStringLiteral("REAL")},
                      CheckCase{"patrol", QStringLiteral("x"), 1, true, QStringLiteral("FALSE1")},
                      CheckCase{"call to the client", QStringLiteral("x"), 2, true, QStringLiteral("FALSE2")},
                      CheckCase{"call from the client", QStringLiteral("x"), 3, true, QStringLiteral("FALSE3")},
                      CheckCase{"other", QStringLiteral("x"), 4, true, QStringLiteral("OTHER")},
                      CheckCase{"only a line break is a text", QStringLiteral("\n"), 4, true, QStringLiteral("OTHER")},
                      CheckCase{"no text", QString(), 0, false, QStringLiteral("REAL")},
                      CheckCase{"no status", QStringLiteral("x"), -1, false, QStringLiteral("NONE")}));

// One form object is shown twice, to check that the second showing starts with an empty memo and
// no status.
TEST(ConfirmationForm, OpensEmptyEveryTimeAndJoinsLinesWithCrLf)
{
    // The form keeps its placement there, so the sandbox keeps the real settings untouched.
    TestEnv::RegistrySandbox sandbox; // the form keeps its placement there
    ScriptedPrompt prompt;
    TCheckAlarmForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zatwierdzenie"));
    auto first = OnModal<TCheckAlarmForm>([](TCheckAlarmForm *f) {
        // The memo holds "\n" between lines; GetText hands it back with "\r\n" (CRLF) line ends.
        f->Memo->setPlainText(QStringLiteral("wybita szyba\npatrol na miejscu"));
        f->FalseAlarm2RadioButton->setChecked(true);
        f->OkButton->click();
    });
    ASSERT_EQ(form.ShowModal(), 1);
    EXPECT_EQ(form.GetText(), QStringLiteral("wybita szyba\r\npatrol na miejscu"));

    auto second = OnModal<TCheckAlarmForm>([](TCheckAlarmForm *f) {
        // Nothing from the first showing remains: no text and no checked status.
        EXPECT_TRUE(f->Memo->toPlainText().isEmpty());
        EXPECT_EQ(f->GetStatus(), QStringLiteral("NONE"));
        // reject closes without the OK check and gives result 2.
        f->reject();
    });
    EXPECT_EQ(form.ShowModal(), 2);
    // Both callbacks must have run, or the expectations inside them were never checked.
    EXPECT_TRUE(*first && *second);
}

// ---- texts from a language file ----

TEST(AlarmTexts, FollowTheLanguageFile)
{
    // Filled inside the block and compared after it, once the language file has gone out of scope.
    QStringList texts;
    {
        // Each key names a form, optionally a control, and then a property or text id; := sets the
        // replacement text.
        LanguageFile language(QString::fromUtf16(u"OrvelClient*CheckAlarmForm*Caption := Confirmation\n"
                                                 u"OrvelClient*CheckAlarmForm*AlarmTextLabel*Caption := What happened\n"
                                                 u"OrvelClient*CheckAlarmForm*AlarmStatusGroupBox*Caption := Status\n"
                                                 u"OrvelClient*CheckAlarmForm*RealRadioButton*Caption := Real\n"
                                                 u"OrvelClient*CheckAlarmForm*FalseAlarm1RadioButton*Caption := Patrol\n"
                                                 u"OrvelClient*CheckAlarmForm*FalseAlarm2RadioButton*Caption := Called\n"
                                                 u"OrvelClient*CheckAlarmForm*FalseAlarm3RadioButton*Caption := Was called\n"
                                                 u"OrvelClient*CheckAlarmForm*OtherRadioButton*Caption := Other\n"
                                                 u"OrvelClient*CheckAlarmForm*OkButton*Caption := OK\n"
                                                 u"OrvelClient*CheckAlarmForm*CancelButton*Caption := Cancel\n"
                                                 u"OrvelClient*CheckAlarmForm*CheckError := Text and status, please\n"
                                                 u"OrvelClient*CheckAlarmForm*Error := Error\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*Caption := Alarm list\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*Time := Time\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*Alarms := Alarms\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*ConfirmButton*Caption := Confirm\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*CancelButton*Caption := Close\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*AlarmType*8 := Test period over\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*AlarmType*Illegal := Unknown kind:\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*Sensors := Inputs\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*Speed := Speed\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*OutOfTrace := Off route\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*OutOfCorrdior := Left the corridor\n"
                                                 u"OrvelClient*ViewObjectAlarmsForm*InCorrdior := Entered the corridor\n"));
        // Nothing below would test the file if it failed to load.
        ASSERT_TRUE(language.loaded());

        ScriptedPrompt prompt;
        TCheckAlarmForm check;
        TViewObjectAlarmsForm list;
        // OK with an empty memo and no status shows the check error, so the prompt's caption and
        // text can be read from the recorder.
        check.OkButtonClick(check.OkButton);
        texts = {check.windowTitle(),
                 check.AlarmTextLabel->text(),
                 check.AlarmStatusGroupBox->title(),
                 check.RealRadioButton->text(),
                 check.FalseAlarm1RadioButton->text(),
                 check.FalseAlarm2RadioButton->text(),
                 check.FalseAlarm3RadioButton->text(),
                 check.OtherRadioButton->text(),
                 check.OkButton->text(),
                 check.CancelButton->text(),
                 prompt.last().caption,
                 prompt.last().text,
                 list.windowTitle(),
                 list.Cell(0, 0),
                 list.Cell(1, 0),
                 list.ConfirmButton->text(),
                 list.CancelButton->text(),
                 TViewObjectAlarmsForm::DescribeRecord(8, 1, 0, 1),
                 TViewObjectAlarmsForm::DescribeRecord(35, 1, 0, 1),
                 TViewObjectAlarmsForm::DescribeRecord(1, 0x100 | 0x200 | 0x400 | 0x8000 | 0x4000, 0, 1)};
    }
    // All twenty texts come from the file; none falls back to the built-in Polish.
    EXPECT_EQ(texts, QStringList({"Confirmation", "What happened", "Status", "Real", "Patrol", "Called", "Was called",
                                  "Other", "OK", "Cancel", "Error", "Text and status, please", "Alarm list", "Time",
                                  "Alarms", "Confirm", "Close", "Test period over", "Unknown kind: 35",
                                  " Inputs Speed Off route Left the corridor Entered the corridor"}));
}

// ---- the "Alarmy" command against the fake server ----

class AlarmsCommand : public SignedInServer
{
protected:
    // Puts the confirmed, alarm, SMS and warning record ids on the object. The command compares
    // them to decide whether there is anything to list.
    static void SetAlarmIds(int id, qint64 checked, qint64 alarm, qint64 sms, qint64 warning)
    {
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(id);
        // Id is set as well, since GetOrCreateObject may create the object here.
        o.Id = id;
        o.LastCheckedRec = checked;
        o.LastAlarmRec = alarm;
        o.LastSmsRec = sms;
        o.LastWarningRec = warning;
    }

    // Fills the confirmation form once it opens.
    static void Confirm(const QString &text, QRadioButton *TCheckAlarmForm::*status)
    {
        // Registered before the confirmation form exists, so it runs when the list's Confirm
        // button opens that form.
        OnModal<TCheckAlarmForm>([text, status](TCheckAlarmForm *f) {
            // A pointer to a member selects which status button is checked, so callers name the
            // button without holding a form.
            f->Memo->setPlainText(text);
            (f->*status)->setChecked(true);
            f->OkButton->click();
        });
    }
};

// The bus (103) starts with an alarm caused by inputs 0 and 5 and a later
// speed warning; confirming them sends the larger of their ids.
TEST_F(AlarmsCommand, ListedAndConfirmedWithTheChosenStatusAndText)
{
    // Alarm id 1 and warning id 1 are above the confirmed 0, so the command has something
    // unconfirmed.
    ASSERT_TRUE(SignIn());
    SetAlarmIds(103, 0, 1, 0, 1);
    QStringList descriptions;
    qint64 listed = -1;
    // The list's callback reads every row, then arms the confirmation form before pressing
    // Confirm, which opens it.
    auto ran = OnModal<TViewObjectAlarmsForm>([&](TViewObjectAlarmsForm *list) {
        for (int row = 1; row < list->RowCount(); ++row) {
            descriptions << list->Cell(1, row);
            EXPECT_FALSE(list->Cell(0, row).isEmpty()) << row;
        }
        listed = list->GetMaxRecId();
        // The "\n" typed here reaches the server as "\r\n", as the expected body below shows.
        Confirm(QStringLiteral("Kierowca potwierdził\nfałszywy alarm"), &TCheckAlarmForm::FalseAlarm3RadioButton);
        list->ConfirmButton->click();
    });
    // Runs the whole command: configuration, alarm list, list form, confirmation form and
    // CHECKALARM.
    ObjectAlarms::AlarmsCommand(true, 103);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(descriptions, QStringList({QStringLiteral("Napad, Stacyjka"), QStringLiteral(" Prędkość")}));
    // The fake server's record ids for this object lie above 32 bits, so the id sent must survive
    // as a 64-bit value.
    EXPECT_GT(listed, 0xFFFFFFFFLL);

    // Each waitForRequest returns the logged request as JSON with its body, or an empty object if
    // none came.
    EXPECT_FALSE(m_server.waitForRequest(QStringLiteral("GET_CONFIG")).isEmpty());
    EXPECT_EQ(m_server.waitForRequest(QStringLiteral("ALARMLIST")).value("body").toString(),
              QStringLiteral("<ALARMLIST>103</ALARMLIST>"));
    const QJsonObject check = m_server.waitForRequest(QStringLiteral("CHECKALARM"));
    // The body is built with the client's own Requests::CheckAlarm, so only the values are
    // compared, not the format.
    EXPECT_EQ(check.value("body").toString(),
              QString::fromUtf8(Requests::CheckAlarm(103, listed, QStringLiteral("Kierowca potwierdził\r\nfałszywy alarm"),
                                                     QStringLiteral("FALSE3"))
                                    .body));
    EXPECT_EQ(m_prompt.count(), 0);

    // The server now has nothing unconfirmed for the bus.
    QByteArray answer;
    // A second ALARMLIST after the confirmation comes back with no rows.
    ASSERT_TRUE(Connection().AskData([] { return Connection().RequestAlarmList(103); }, answer));
    EXPECT_EQ(answer, QByteArray("<ALARMLIST></ALARMLIST>"));
}

// Only a newer SMS, and a list without rows: the confirmation carries the
// larger of the alarm and warning ids, even below the confirmed one.
TEST_F(AlarmsCommand, EmptyListConfirmsTheLargerOfAlarmAndWarningIds)
{
    ASSERT_TRUE(SignIn());
    // The SMS id (7e9) is above the confirmed 6e9, so the command proceeds. The alarm id 5e9 and
    // warning id 4e9 are both below 6e9.
    SetAlarmIds(104, 6000000000LL, 5000000000LL, 7000000000LL, 4000000000LL);
    // The fake server lists nothing for this object, so only the header and the empty row appear
    // and GetMaxRecId is -1.
    auto ran = OnModal<TViewObjectAlarmsForm>([](TViewObjectAlarmsForm *list) {
        EXPECT_EQ(list->RowCount(), 2);
        EXPECT_EQ(list->GetMaxRecId(), -1);
        Confirm(QStringLiteral("sms"), &TCheckAlarmForm::OtherRadioButton);
        list->ConfirmButton->click();
    });
    ObjectAlarms::AlarmsCommand(true, 104);
    ASSERT_TRUE(*ran);
    // With nothing listed, the id sent is max(5e9, 4e9) = 5e9, below the confirmed 6e9.
    EXPECT_EQ(m_server.waitForRequest(QStringLiteral("CHECKALARM")).value("body").toString(),
              QString::fromUtf8(
                  Requests::CheckAlarm(104, 5000000000LL, QStringLiteral("sms"), QStringLiteral("OTHER")).body));
}

TEST_F(AlarmsCommand, CancelledListOrConfirmationSendsNothing)
{
    ASSERT_TRUE(SignIn());
    // Only the alarm id (1) is above the confirmed 0, enough for the command to list.
    SetAlarmIds(103, 0, 1, 0, 0);
    // First run: the list is closed without opening the confirmation form.
    OnModal<TViewObjectAlarmsForm>([](TViewObjectAlarmsForm *list) { list->CancelButton->click(); });
    ObjectAlarms::AlarmsCommand(true, 103);

    // The confirmation form cancelled keeps the list open; then the list is
    // closed as well.
    OnModal<TViewObjectAlarmsForm>([](TViewObjectAlarmsForm *list) {
        // Armed inside the list's callback so that it runs on the confirmation form opened by the
        // next click.
        OnModal<TCheckAlarmForm>([](TCheckAlarmForm *f) { f->CancelButton->click(); });
        list->ConfirmButton->click();
        EXPECT_TRUE(list->isVisible());
        list->reject();
    });
    ObjectAlarms::AlarmsCommand(true, 103);

    // Both runs asked for the list; neither sent a confirmation.
    EXPECT_EQ(m_server.requests(QStringLiteral("ALARMLIST")).size(), 2);
    EXPECT_TRUE(m_server.requests(QStringLiteral("CHECKALARM")).isEmpty());
    EXPECT_EQ(m_prompt.count(), 0);
}

// Before the first login, for an unknown object or without anything
// unconfirmed the command asks the server nothing and shows nothing.
TEST_F(AlarmsCommand, NothingToDo)
{
    ASSERT_TRUE(SignIn());
    // None of alarm (3000000001), SMS (3000000000) or warning (2) is above the confirmed
    // 3000000001, so nothing is unconfirmed.
    SetAlarmIds(103, 3000000001LL, 3000000001LL, 3000000000LL, 2);
    ObjectAlarms::AlarmsCommand(true, 103);
    SetAlarmIds(103, 0, 1, 0, 0);
    // Unconfirmed ids again, but the first argument is false.
    ObjectAlarms::AlarmsCommand(false, 103);
    // -1 and an id absent from the store both ask nothing.
    ObjectAlarms::AlarmsCommand(true, -1);
    ObjectAlarms::AlarmsCommand(true, 987654);
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_TRUE(m_server.requests(QStringLiteral("ALARMLIST")).isEmpty());
}

// Every text of the shared table pasted into the confirmation's text: the
// memo keeps what the CHECKALARM document holds (and tells when it kept
// less), the server takes the confirmation, and the alarm's description it
// gives back holds the memo's text.
TEST_F(AlarmsCommand, EveryPastedConfirmationTextComesBackFromTheServer)
{
    ASSERT_TRUE(SignIn());
    // Raised before each text, so every confirmation and the later RequestAlarmData refer to a
    // fresh record.
    qint64 recordId = 5000000000LL;
    for (const EnteredTexts::Text &row : EnteredTexts::Texts(5000)) {
        // An empty memo would fail the OK check, so such texts are skipped.
        if (row.text.isEmpty())
            continue; // OK asks for a text
        SCOPED_TRACE(row.what);
        m_prompt.clear();
        ++recordId;
        // Nothing listed: the confirmation carries the object's alarm id.
        SetAlarmIds(104, 0, recordId, 0, 0);
        // The text goes in through the clipboard and paste, the way a user would enter it.
        QApplication::clipboard()->setText(row.text);
        QString held;
        bool closed = false;
        auto ran = OnModal<TViewObjectAlarmsForm>([&](TViewObjectAlarmsForm *list) {
            OnModal<TCheckAlarmForm>([&](TCheckAlarmForm *f) {
                f->Memo->selectAll();
                f->Memo->paste();
                held = f->Memo->toPlainText();
                f->RealRadioButton->setChecked(true);
                f->OkButton->click();
                // The form is visible only when the confirmation was not accepted, and then Cancel
                // frees the modal loop.
                closed = !f->isVisible();
                if (!closed)
                    f->CancelButton->click();
            });
            list->ConfirmButton->click();
            if (list->isVisible())
                list->reject();
        });
        ObjectAlarms::AlarmsCommand(true, 104);
        ASSERT_TRUE(*ran);
        ASSERT_TRUE(closed) << "the server took the confirmation";
        // KeepTypedText gives the part of the text the document can hold and how much was removed.
        // Any removal should have raised one prompt.
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(row.text);
        QString expected = kept.text;
        // Line ends are compared as "\n" whether the source used "\r\n" or a lone "\r".
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(held, expected);
        EXPECT_EQ(m_prompt.count(), kept.removed > 0 ? 1 : 0);

        QByteArray answer;
        ASSERT_TRUE(Connection().AskData([&] { return Connection().RequestAlarmData(recordId, QString(), false); },
                                         answer));
        // The answer's text part is parsed, and the TEXT element of its root must equal what the
        // memo held.
        const QDomDocument data = ServerXml::Load(CSConnection::TextPart(answer));
        EXPECT_EQ(data.documentElement().firstChildElement(QStringLiteral("TEXT")).text(), held);
    }
}

// A confirmation the server does not take: told in the server's words, and
// the confirmation form stays open with the dispatcher's text.
TEST_F(AlarmsCommand, ARefusedConfirmationIsToldAndKeepsItsText)
{
    // The fake server is started with arguments that make it refuse CHECKALARM.
    ASSERT_TRUE(SignIn({QStringLiteral("--refuse"), QStringLiteral("CHECKALARM")}));
    SetAlarmIds(103, 0, 1, 0, 0);
    bool keptOpen = false;
    auto ran = OnModal<TViewObjectAlarmsForm>([&](TViewObjectAlarmsForm *list) {
        OnModal<TCheckAlarmForm>([&](TCheckAlarmForm *f) {
            f->Memo->setPlainText(QStringLiteral("Kierowca potwierdził"));
            f->OtherRadioButton->setChecked(true);
            f->OkButton->click();
            // Read while the form is still open after OK: still visible, with the memo text and
            // the OTHER button unchanged.
            keptOpen = f->isVisible() && f->Memo->toPlainText() == QStringLiteral("Kierowca potwierdził")
                       && f->OtherRadioButton->isChecked();
            // Cancel closes the confirmation, and the list is then rejected, so the command ends.
            f->CancelButton->click();
        });
        list->ConfirmButton->click();
        list->reject();
    });
    ObjectAlarms::AlarmsCommand(true, 103);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(keptOpen);
    ASSERT_EQ(m_prompt.count(), 1);
    // The prompt joins a fixed Polish sentence with the server's answer, separated by a blank
    // line.
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Serwer nie przyjął zmian. Zmiany nie zostały zapisane.\n\n"
                                                   "ERROR: CHECKALARM refused by the server"));
    // Refused once; the form did not resend on its own.
    EXPECT_EQ(m_server.requests(QStringLiteral("CHECKALARM")).size(), 1);
}

TEST_F(AlarmsCommand, NotSignedIn)
{
    ASSERT_TRUE(SignIn());
    SetAlarmIds(103, 0, 1, 0, 0);
    // Stopping the connection leaves the objects' ids in place, so only the missing link can stop
    // the command.
    Connection().Stop();
    ObjectAlarms::AlarmsCommand(true, 103);
    // Called directly with a record id to check that sending fails too without a connection.
    EXPECT_FALSE(ObjectAlarms::SendAlarmConfirmation(103, 1, QStringLiteral("x"), QStringLiteral("REAL")));
    // One prompt from the command and one from the direct send, both with the same warning.
    ASSERT_EQ(m_prompt.count(), 2);
    for (const Prompt::Request &r : m_prompt.requests()) {
        EXPECT_EQ(r.text, QStringLiteral("W tej chwili brak połączenia z serwerem!"));
        EXPECT_EQ(r.caption, QStringLiteral("Błąd"));
        EXPECT_EQ(r.icon, Prompt::Icon::Warning);
    }
    // The command stops before asking for the list.
    EXPECT_TRUE(m_server.requests(QStringLiteral("ALARMLIST")).isEmpty());
}

} // namespace
