// The object data window filled from OBJDATA answers: which row is shown,
// what ends a load early, and the tank texts the history command reads.
#include "client/ViewObjDataDlg.h"
#include "tests/support/QtPrinters.h"

#include <QLineEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace {

struct Shown
{
    QString name, serial, group, note, version, phone, type, tank;
    QString mainTank, extraTank;
};

// Reads every field in the order of Shown's members, because the braced return fills them by
// position; putting two of them the other way round would compare the wrong texts without any
// compile error.
Shown shown(const TViewObjDataForm &f)
{
    return {f.EName->text(),     f.ESerial->text(), f.EGroup->text(),    f.ERNote->toPlainText(),
            f.ObjVersionEdit->text(), f.EPhone->text(),  f.EType->text(), f.ETankSize->text(),
            f.MainTankText(),    f.ExtraTankText()};
}

QString row(const QString &inner)
{
    return QStringLiteral("<ROW>") + inner + QStringLiteral("</ROW>");
}

QString objdata(const QString &rows)
{
    return QStringLiteral("<OBJDATA>") + rows + QStringLiteral("</OBJDATA>");
}

// One row that fills every field the window shows; the expected values show the type "S" as "SMS",
// the tanks as "80/0", and the version as "?".
const QString kFullRow = row(QStringLiteral(
    "<OBJID>12</OBJID><OBJNAME>Ciężarówka Łódź</OBJNAME><OBJSERIAL>GP-12</OBJSERIAL>"
    "<GROUPNAME>Ciężarowe</GROUPNAME><OBJNOTE>linia 1\nlinia 2</OBJNOTE><OBJVERSION>zz</OBJVERSION>"
    "<OBJPHONE>+48600100101</OBJPHONE><OBJTYPE>S</OBJTYPE><OBJTANK>80</OBJTANK><OBJSUPPTANK>0</OBJSUPPTANK>"));

// What a previous load left in the tank texts, so that keeping them shows.
const QString kPreviousTanks = objdata(row(QStringLiteral(
    "<OBJID>1</OBJID><OBJTANK>55</OBJTANK><OBJSUPPTANK>5</OBJSUPPTANK>")));

// One answer given to the window and all the texts it should show afterwards.
struct LoadCase
{
    const char *legend;
    QString answer;
    Shown expected;
};

class ObjDataLoad : public ::testing::TestWithParam<LoadCase>
{
};

// The window loads kPreviousTanks first. That way the cases that end early can show that the tank
// texts from the earlier load stay, while the edit fields come back empty.
TEST_P(ObjDataLoad, FillsFieldsAndTankTexts)
{
    TViewObjDataForm form;
    form.LoadObjData(kPreviousTanks);
    form.LoadObjData(GetParam().answer);
    const Shown got = shown(form);
    const Shown &want = GetParam().expected;
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.serial, want.serial);
    EXPECT_EQ(got.group, want.group);
    EXPECT_EQ(got.note, want.note);
    EXPECT_EQ(got.version, want.version);
    EXPECT_EQ(got.phone, want.phone);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.tank, want.tank);
    EXPECT_EQ(got.mainTank, want.mainTank);
    EXPECT_EQ(got.extraTank, want.extraTank);
}

// The expected state after a load that ends early or finds no good row: every field empty, and the
// tank texts still "55" and "5" from kPreviousTanks.
const Shown kEmptyKeepingTanks{{}, {}, {}, {}, {}, {}, {}, {}, "55", "5"};

// The cases pin the parsing rules. Only an upper-case "S" gives "SMS", and anything else gives
// "GPRS". A missing tank leaves an empty side of the "/". A first row whose OBJID is missing or
// not an integer stops the load. A negative OBJID row is skipped. With several good rows, the last
// one is shown. A wrong root, text that is not XML, or an empty answer shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, ObjDataLoad,
    ::testing::Values(
        LoadCase{"one full row", objdata(kFullRow),
                 {"Ciężarówka Łódź", "GP-12", "Ciężarowe", "linia 1\nlinia 2", "?", "+48600100101", "SMS",
                  "80/0", "80", "0"}},
        LoadCase{"only S means SMS (lower case)",
                 objdata(row("<OBJID>2</OBJID><OBJTYPE>s</OBJTYPE>")),
                 {{}, {}, {}, {}, "?", {}, "GPRS", "/", "", ""}},
        LoadCase{"only S means SMS (SMS)", objdata(row("<OBJID>2</OBJID><OBJTYPE>SMS</OBJTYPE>")),
                 {{}, {}, {}, {}, "?", {}, "GPRS", "/", "", ""}},
        LoadCase{"row without extra tank",
                 objdata(row("<OBJID>2</OBJID><OBJTANK>80</OBJTANK>")),
                 {{}, {}, {}, {}, "?", {}, "GPRS", "80/", "80", ""}},
        LoadCase{"first row without OBJID ends the load", objdata(row("<OBJNAME>x</OBJNAME>") + kFullRow),
                 kEmptyKeepingTanks},
        LoadCase{"OBJID that is no integer ends the load", objdata(row("<OBJID>1 2</OBJID>") + kFullRow),
                 kEmptyKeepingTanks},
        LoadCase{"negative OBJID is skipped",
                 objdata(row("<OBJID>-1</OBJID><OBJNAME>skipped</OBJNAME>")
                         + row("<OBJID>3</OBJID><OBJNAME>Bus</OBJNAME><OBJTANK>90</OBJTANK>")),
                 {"Bus", {}, {}, {}, "?", {}, "GPRS", "90/", "90", ""}},
        LoadCase{"the last good row wins; a bad row after it keeps it",
                 objdata(row("<OBJID>3</OBJID><OBJNAME>A</OBJNAME><OBJTANK>1</OBJTANK>")
                         + row("<OBJID>4</OBJID><OBJNAME>B</OBJNAME><OBJTANK>2</OBJTANK>")
                         + row("<OBJID>x</OBJID><OBJNAME>C</OBJNAME>")),
                 {"B", {}, {}, {}, "?", {}, "GPRS", "2/", "2", ""}},
        LoadCase{"other root", QStringLiteral("<OBJ>") + kFullRow + QStringLiteral("</OBJ>"), kEmptyKeepingTanks},
        LoadCase{"not XML", QStringLiteral("ERROR: no such object"), kEmptyKeepingTanks},
        LoadCase{"empty answer", QString(), kEmptyKeepingTanks}),
    [](const ::testing::TestParamInfo<LoadCase> &info) {
        // Builds the test name from the legend, because gtest parameter names may hold only
        // letters, digits and underscores; for example, "one full row" becomes "one_full_row".
        std::string n;
        // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
        for (const char *c = info.param.legend; *c; ++c)
            n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    });

// An empty OBJDATA clears the edit fields and the tank size shown, but MainTankText still gives
// "80" from the load before it.
TEST(ObjDataWindow, ALoadEmptiesWhatTheLastLoadShowed)
{
    TViewObjDataForm form;
    form.LoadObjData(objdata(kFullRow));
    form.LoadObjData(QStringLiteral("<OBJDATA></OBJDATA>"));
    EXPECT_EQ(form.EName->text(), QString());
    EXPECT_EQ(form.ERNote->toPlainText(), QString());
    EXPECT_EQ(form.ETankSize->text(), QString());
    EXPECT_EQ(form.MainTankText(), "80");
}

// Only a whole integer text counts as litres, and a negative one is kept as it is. An empty text,
// a leading space or a decimal point gives 0, so "0" and an unreadable text cannot be told apart.
TEST(ObjDataWindow, TankTextsAsLitres)
{
    const struct
    {
        const char *text;
        int litres;
    } cases[] = {{"80", 80}, {"0", 0}, {"", 0}, {" 80", 0}, {"8.5", 0}, {"-5", -5}};
    for (const auto &c : cases)
        EXPECT_EQ(TViewObjDataForm::TankLitres(QString::fromLatin1(c.text)), c.litres) << c.text;
}

} // namespace
