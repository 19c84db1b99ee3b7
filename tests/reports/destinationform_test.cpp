// The alarm-rules editor: loading a CONFIG answer into its controls and
// writing them back, the destination points edited on its map (the map
// back-end's centre places a point, its trace shows them), and the rules it
// adds to closing: no speed mode without a limit, nothing sent by an OK that
// changed nothing, a question before replacing rules it could not read or
// read in part and before a write that drops parts it cannot show,
// recipients kept as loaded.
#include "reports/DestinationsPointDlg.h"
#include "client/ServerWrites.h"
#include "common/TextUtil.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/map/RealMapPanels.h"
#include "tests/support/map/RecordingMapFramePanel.h"

#include "libwin/MapGpsTrace.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapFramePanel.h"
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "offline/FilterDlg.h"
#include "tools/mapgen/MapGen.h"
#include "platform/CodePage.h"
#include "records/CSObjectData.h"
#include "tests/client/SignedInServer.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

const QByteArray kRules =
    "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>01000800</VALUE></EVENT>"
    "<SPEED><NAME>ALARM: SPEED</NAME><VALUE>90</VALUE></SPEED><POINT><NAME>Baza Kraków</NAME><X>21070000</X>"
    "<Y>52190000</Y><D>-500</D></POINT></ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME><VALUE>02000000</VALUE>"
    "</EVENT></WARNING><NONE></NONE></CHECK><MESSAGING><MSG><MSGDEST>+48 600-100-104</MSGDEST><MSGTYPE>S</MSGTYPE>"
    "<ONACTION>AW</ONACTION></MSG><MSG><MSGDEST>dyspozytor_krakow@dalvostrem.example</MSGDEST><MSGTYPE>E</MSGTYPE>"
    "<ONACTION>A</ONACTION></MSG></MESSAGING></ITEMS></CONFIG>";

DeviceVariant gprsUnit()
{
    DeviceVariant v;
    PrvOrvelProperties::FindByCode(v, 1200200);
    return v;
}

TMapFramePanel *standIn(TDestinationForm &form)
{
    return dynamic_cast<TMapFramePanel *>(form.MapPanel());
}

QString config(const TDestinationForm &form)
{
    QString text;
    form.GetConfig(text);
    // The fragment carries UTF-8 bytes as 8-bit characters.
    return QString::fromUtf8(CodePage::toCp1250(text));
}

// A generated town plan (3 x 2 km) in `folder` as the client's map.
void writeTownPlanAsTheMap(const QString &folder)
{
    MapGen::SceneOptions o;
    o.widthMetres = 3000;
    o.heightMetres = 2000;
    MapGen::WriteDemoTown((folder + QStringLiteral("/miasto.map")).toStdString(), o);
    WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapDir"), folder);
    WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapFile"), QStringLiteral("miasto.map"));
}

} // namespace

class DestinationFormTest : public ::testing::Test
{
protected:
    TestEnv::RegistrySandbox m_registry;
    ScriptedPrompt m_prompt;
};

TEST_F(DestinationFormTest, LoadedRulesShowAndComeBackUnchanged)
{
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(21000000, 52200000), 5, object);
    EXPECT_TRUE(form.AlarmRadioButtonBit[0]->isChecked());
    EXPECT_TRUE(form.WarningRadioButtonBit[1]->isChecked());
    EXPECT_TRUE(form.AlarmSpeedRadioButton->isChecked());
    EXPECT_EQ(form.MaxSpeed->text(), QStringLiteral("90"));
    ASSERT_EQ(form.Points().size(), 1);
    EXPECT_EQ(form.StringGrid->item(0, 1)->text(), QStringLiteral("Baza Kraków"));
    EXPECT_EQ(form.StringGrid->item(0, 4)->text(), QStringLiteral("0.5 km."));
    // Loaded recipients keep every character.
    EXPECT_EQ(form.SMS1->text(), QStringLiteral("+48 600-100-104"));
    EXPECT_EQ(form.Email1->text(), QStringLiteral("dyspozytor_krakow@dalvostrem.example"));
    EXPECT_TRUE(form.AlarmSMS1->isChecked() && form.WarningSMS1->isChecked());

    // The map shows the main map's view, the object and the point.
    TMapFramePanel *map = standIn(form);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(MapCalls(map).contains(QStringLiteral("SetCenterGps(21000000,52200000,1)")));
    EXPECT_TRUE(MapCalls(map).contains(QStringLiteral("SetScale(5)")));
    EXPECT_TRUE(MapCalls(map).contains(QStringLiteral("AddPointToTrace(21070000,52190000,,0)")));

    // What the editor writes is what it read (MESSAGING goes inside CHECK).
    QString written;
    form.GetConfig(written);
    const QString check = QString::fromUtf8(CodePage::toCp1250(written));
    EXPECT_TRUE(check.startsWith(QStringLiteral("<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>01000800")));
    EXPECT_TRUE(check.contains(QStringLiteral("<POINT><NAME>Baza Kraków</NAME><X>21070000</X><Y>52190000</Y>"
                                              "<D>-500</D></POINT>")));
    EXPECT_TRUE(check.contains(QStringLiteral("<MSG><MSGDEST>+48 600-100-104</MSGDEST><MSGTYPE>S</MSGTYPE>"
                                              "<ONACTION>AW</ONACTION></MSG>")));
    EXPECT_TRUE(check.endsWith(QStringLiteral("</MESSAGING></CHECK>")));

    // The company editor writes no input rows.
    form.LoadCompanyConfig(QByteArray(), MapPoint(1, 2), 3);
    form.GetConfig(written);
    EXPECT_FALSE(written.contains(QStringLiteral("<EVENT>")));
}

TEST_F(DestinationFormTest, PointsAreAddedChangedAndDeletedOnTheMap)
{
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, QByteArray(), gprsUnit(), MapPoint(21000000, 52200000), 5, object);
    TMapFramePanel *map = standIn(form);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(form.StringGrid->rowCount(), 1); // the blank row of an empty list

    // Add at the map's centre.
    map->SetCenterGps(MapPoint(21010000, 52210000), true);
    form.DistEdit->setText(QStringLiteral("10"));
    form.DestPointTypeBox->setCurrentIndex(0);
    form.PointAlarmBox->setCurrentIndex(1);
    form.PointNameEdit->setText(QStringLiteral("Magazyn"));
    form.AddButton->click();
    ASSERT_EQ(form.Points().size(), 1);
    EXPECT_EQ(form.Points()[0], (PointDesc{21010000, 52210000, 10000, 'W', QStringLiteral("Magazyn")}));
    EXPECT_EQ(form.StringGrid->item(0, 4)->text(), QStringLiteral("10 km."));
    EXPECT_EQ(form.StringGrid->item(0, 4)->background().color(), QColor(0, 128, 0));
    const QStringList calls = MapCalls(map);
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls[calls.size() - 2], QStringLiteral("AddPointToTrace(21010000,52210000,,0)"));
    EXPECT_EQ(calls.last(), QStringLiteral("MapRefresh()")) << "the new point is drawn at once";

    // A second one, entry zone with no kind chosen.
    map->SetCenterGps(MapPoint(21020000, 52220000), true);
    form.DestPointTypeBox->setCurrentIndex(1);
    form.PointAlarmBox->setCurrentIndex(-1);
    form.AddButton->click();
    ASSERT_EQ(form.Points().size(), 2);
    EXPECT_EQ(form.Points()[1].D, -10000);
    EXPECT_EQ(form.Points()[1].kind, 'N');
    EXPECT_EQ(form.StringGrid->rowCount(), 2);

    // A distance that is not a number: the error is shown and nothing added.
    form.DistEdit->setText(QStringLiteral("2,5"));
    form.AddButton->click();
    EXPECT_EQ(form.Points().size(), 2);
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().caption, QStringLiteral("Błąd"));

    // Selecting the first row shows it and centres the map on it; Change
    // rewrites it in place with the map's centre.
    form.SetCurrentGridRow(1);
    EXPECT_EQ(form.DistEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(form.PointNameEdit->text(), QStringLiteral("Magazyn"));
    EXPECT_EQ(map->GetCenterGps(), MapPoint(21010000, 52210000));
    map->SetCenterGps(MapPoint(21030000, 52230000), true);
    form.DistEdit->setText(QStringLiteral("1.5"));
    form.PointAlarmBox->setCurrentIndex(0);
    form.ChangeButton->click();
    EXPECT_EQ(form.Points()[0], (PointDesc{21030000, 52230000, 1500, 'A', QStringLiteral("Magazyn")}));
    EXPECT_EQ(form.StringGrid->item(0, 5)->text(), QStringLiteral("A"));

    // Delete the first: the second moves up; the map's trace is rebuilt.
    MapCalls(map).clear();
    form.SetCurrentGridRow(1);
    form.DeleteButton->click();
    ASSERT_EQ(form.Points().size(), 1);
    EXPECT_EQ(form.Points()[0].x, 21020000);
    EXPECT_EQ(MapCalls(map).filter(QStringLiteral("AddPointToTrace")).size(), 1);
    EXPECT_TRUE(MapCalls(map).contains(QStringLiteral("ClearTrace()")));
    form.DeleteButton->click();
    EXPECT_TRUE(form.Points().isEmpty());
    EXPECT_EQ(form.StringGrid->rowCount(), 1);
    form.DeleteButton->click(); // nothing left: nothing happens
    EXPECT_TRUE(form.Points().isEmpty());
}

TEST_F(DestinationFormTest, ClosingRules)
{
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, QByteArray(), gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();

    // A speed mode without a limit is refused.
    form.AlarmSpeedRadioButton->click();
    EXPECT_EQ(form.MaxSpeed->text(), QStringLiteral("120")); // filled on choosing the mode
    form.MaxSpeed->clear();
    form.OkButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Podaj prędkość maksymalną."));

    // Typing keeps the filters: digits only in the limit, a leading '+' in a
    // phone number. A typed e-mail address is checked as a whole.
    QTest::keyClicks(form.MaxSpeed, QStringLiteral("-8a0"));
    EXPECT_EQ(form.MaxSpeed->text(), QStringLiteral("80"));
    QTest::keyClicks(form.SMS1, QStringLiteral("+48 6+00"));
    EXPECT_EQ(form.SMS1->text(), QStringLiteral("+48600"));
    form.Email1->setText(QStringLiteral("not an address"));
    m_prompt.clear();
    form.OkButton->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(m_prompt.count(), 1);
    form.Email1->setText(QStringLiteral("jan_k-1@firma.pl"));

    // Cancel asks; No keeps the editor open.
    m_prompt.clear();
    m_prompt.enqueue(Prompt::Answer::No);
    form.CancelButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Dane nie zapisane. Czy mimo to zamknąć?"));

    form.OkButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(config(form).contains(QStringLiteral("<SPEED><NAME>ALARM: SPEED</NAME><VALUE>80</VALUE></SPEED>")));

    // "Domyślne" closes at once and writes the empty rules, until the next
    // showing.
    form.show();
    form.SetDefaultButton->click();
    EXPECT_FALSE(form.isVisible());
    QString written;
    form.GetConfig(written);
    EXPECT_EQ(written, QStringLiteral("<CHECK></CHECK>"));
    form.show();
    form.GetConfig(written);
    EXPECT_NE(written, QStringLiteral("<CHECK></CHECK>"));
    form.hide();
}

// Cancel and the close box ask only when something was changed since
// loading; a change undone again asks nothing either.
TEST_F(DestinationFormTest, ClosingUnchangedRulesAsksNothing)
{
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_NE(form.result(), QDialog::Accepted);

    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();
    const QString limit = form.MaxSpeed->text();
    form.MaxSpeed->setText(QStringLiteral("55"));
    m_prompt.enqueue(Prompt::Answer::No);
    form.close();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Dane nie zapisane. Czy mimo to zamknąć?"));
    form.MaxSpeed->setText(limit);
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(m_prompt.count(), 1);
}

// The company's rules with a destination point saved by the editor come
// back from the server (recipients beside CHECK, as the server keeps them);
// a Cancel with nothing changed closes without a question, a change still
// asks.
TEST_F(DestinationFormTest, CancellingTheCompanyRulesUnchangedAsksNothing)
{
    TDestinationForm form;
    form.LoadCompanyConfig(QByteArray(), MapPoint(21000000, 52200000), 3);
    form.show(); // a map panel without a map is made anew on showing
    TMapFramePanel *map = standIn(form);
    ASSERT_NE(map, nullptr);
    map->SetCenterGps(MapPoint(21010000, 52210000), true);
    form.DistEdit->setText(QStringLiteral("10"));
    form.PointNameEdit->setText(QStringLiteral("Baza Łódź"));
    form.AddButton->click();
    form.SMS1->setText(QStringLiteral("+48600100100"));
    form.AlarmSMS1->setChecked(true);
    form.OkButton->click();
    ASSERT_FALSE(form.isVisible());
    QString check = config(form);
    ASSERT_TRUE(check.contains(QStringLiteral("<POINT><NAME>Baza Łódź</NAME>"))) << check.toStdString();
    const qsizetype from = check.indexOf(QStringLiteral("<MESSAGING>"));
    const qsizetype to = check.indexOf(QStringLiteral("</MESSAGING>")) + qsizetype(strlen("</MESSAGING>"));
    ASSERT_GT(from, 0);
    const QString messaging = check.mid(from, to - from);
    check.remove(from, to - from);
    const QByteArray stored =
        (QStringLiteral("<CONFIG><ITEMS><COMPANYID>0</COMPANYID>") + check + messaging + QStringLiteral("</ITEMS></CONFIG>"))
            .toUtf8();

    for (const char *how : {"Cancel", "close box"}) {
        SCOPED_TRACE(how);
        m_prompt.clear();
        m_prompt.enqueue(Prompt::Answer::Yes); // should it ask, it closes all the same
        form.LoadCompanyConfig(stored, MapPoint(21000000, 52200000), 3);
        form.show();
        EXPECT_EQ(form.Points().size(), 1);
        if (how[0] == 'C')
            form.CancelButton->click();
        else
            form.close();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(m_prompt.count(), 0);
    }

    m_prompt.clear();
    form.LoadCompanyConfig(stored, MapPoint(21000000, 52200000), 3);
    form.show();
    form.SMS1->setText(QStringLiteral("+48600100101"));
    m_prompt.enqueue(Prompt::Answer::Yes);
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Dane nie zapisane. Czy mimo to zamknąć?"));
}

// Rules that cannot be read (not XML, texts that are no UTF-8): the user is
// told on showing; an OK that changed nothing sends nothing and asks
// nothing, a changed one asks before the editor's rules replace the
// server's, and No sends nothing.
TEST_F(DestinationFormTest, UnreadableRulesAreNotReplacedWithoutAsking)
{
    const struct
    {
        const char *legend;
        QByteArray answer;
    } answers[] = {
        {"not XML", "<CONFIG><ITEMS>"},
        {"a name in the 8-bit code page", "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM><POINT><NAME>Baza "
                                          "\xA3\xF3" "d\x9F</NAME><X>1</X><Y>2</Y><D>3</D></POINT></ALARM></CHECK>"
                                          "</ITEMS></CONFIG>"},
    };
    for (const auto &a : answers) {
        SCOPED_TRACE(a.legend);
        m_prompt.clear();
        TDestinationForm form;
        QStringList sent;
        form.SetSaver([&](const QString &rules) {
            sent << rules;
            return true;
        });
        ObjectDesc object;
        form.LoadConfig(104, a.answer, gprsUnit(), MapPoint(0, 0), 2, object);
        EXPECT_TRUE(form.LastLoadUnreadable());
        EXPECT_TRUE(form.Points().isEmpty());
        form.show();
        ASSERT_TRUE(TestEnv::waitFor([&] { return m_prompt.count() == 1; }));
        EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
        form.OkButton->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(m_prompt.count(), 1) << "nothing to ask: nothing is written";
        EXPECT_EQ(sent, QStringList());

        form.LoadConfig(104, a.answer, gprsUnit(), MapPoint(0, 0), 2, object);
        form.show();
        ASSERT_TRUE(TestEnv::waitFor([&] { return m_prompt.count() == 2; }));
        form.AlarmSpeedRadioButton->click();
        m_prompt.enqueue(Prompt::Answer::No);
        form.OkButton->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(m_prompt.last().buttons, Prompt::Buttons::YesNo);
        EXPECT_EQ(m_prompt.last().text, QStringLiteral("Zapisane na serwerze reguły nie zostały odczytane. Czy mimo "
                                                       "to zastąpić je regułami z tego okna?"));
        EXPECT_EQ(sent, QStringList());
        m_prompt.enqueue(Prompt::Answer::Yes);
        form.OkButton->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].contains(QStringLiteral("<SPEED><NAME>ALARM: SPEED</NAME><VALUE>120</VALUE></SPEED>")));
        form.SetSaver(nullptr);

        // A readable answer next time asks nothing.
        form.LoadConfig(104, kRules, gprsUnit(), MapPoint(0, 0), 2, object);
        EXPECT_FALSE(form.LastLoadUnreadable());
    }
}

// A vehicle whose configuration leaves inputs 3 and 4 unnamed: the editor
// shows their default names, as the record filter lists them, and the
// vehicle's own names elsewhere.
TEST_F(DestinationFormTest, UnnamedInputsShowTheirDefaultNames)
{
    const TestEnv::KeptValue<CSObjectData> keptStore(ObjectDataStore);
    ObjectDesc &vehicle = ObjectDataStore.GetOrCreateObject(104);
    vehicle.InputNames = {QStringLiteral("Przycisk napadowy"), QStringLiteral("Drzwi"), QStringLiteral("Pompa"),
                          QString(), QString(), QStringLiteral("Stacyjka pojazdu")};
    TDestinationForm form;
    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(21000000, 52200000), 5, vehicle);
    TFilterForm filter;
    filter.SetObject(104);

    ASSERT_TRUE(form.LabelBit[3]->isEnabled() && form.LabelBit[4]->isEnabled()) << "inputs of the unit";
    EXPECT_EQ(form.LabelBit[3]->text(), QStringLiteral("Wejście dod +"));
    EXPECT_EQ(form.LabelBit[4]->text(), QStringLiteral("Zasilanie"));
    EXPECT_EQ(form.LabelBit[5]->text(), QStringLiteral("Stacyjka pojazdu"));
    for (int i = 0; i < filter.Inputs->count(); ++i) {
        if (form.LabelBit[size_t(i)]->isEnabled()) {
            EXPECT_EQ(form.LabelBit[size_t(i)]->text(), filter.Inputs->itemText(i)) << "input " << i;
        }
    }
}

// The names' column is as wide as the points' names; a width the user gives
// it stays through the next changes of the list.
TEST_F(DestinationFormTest, NamesColumnFitsTheNamesAndKeepsTheUsersWidth)
{
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(21000000, 52200000), 5, object);
    form.PointNameEdit->setText(QStringLiteral("Strefa Śródmieście-Północ"));
    form.AddButton->click();
    ASSERT_EQ(form.Points().size(), 2);
    for (int r = 0; r < 2; ++r) {
        const QTableWidgetItem *cell = form.StringGrid->item(r, 1);
        EXPECT_LE(QFontMetrics(cell->font()).horizontalAdvance(cell->text()), form.StringGrid->columnWidth(1))
            << cell->text().toStdString();
    }

    // The user drags the names column's border.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    HeaderDrag::DragSectionTo(form.StringGrid->horizontalHeader(), 1, 60);
    ASSERT_EQ(form.StringGrid->columnWidth(1), 60);
    form.AddButton->click();
    form.SetCurrentGridRow(1);
    form.DeleteButton->click();
    EXPECT_EQ(form.StringGrid->columnWidth(1), 60);
}

// Through the fake server: the rules read from CONFIG, sent back with the
// editor's text and read again are the same rules.
class DestinationFormServer : public SignedInServer
{
};

TEST_F(DestinationFormServer, RulesRoundTripThroughTheServer)
{
    ASSERT_TRUE(SignIn());
    CSConnection &c = Connection();
    QByteArray answer;
    ASSERT_EQ(c.Request([&] { return c.GetObjectConfig(104); }, answer), CSConnection::RequestResult::Answered);
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, answer, gprsUnit(), MapPoint(0, 0), 2, object);
    const AlarmRules loaded = form.Rules();
    EXPECT_EQ(loaded.points.size(), 2);
    EXPECT_EQ(loaded.email[0].destination, QStringLiteral("dyspozytor_krakow@dalvostrem.example"));

    QString text;
    form.GetConfig(text);
    ASSERT_EQ(c.Request([&] { return c.SetObjectConfig(103, text, QString()); }, answer),
              CSConnection::RequestResult::Answered);
    const QJsonObject set = m_server.waitForRequest(QStringLiteral("SET_CONFIG"));
    EXPECT_EQ(set.value(QStringLiteral("encoding")).toString(), QStringLiteral("utf-8"));
    EXPECT_TRUE(set.value(QStringLiteral("body")).toString().contains(QStringLiteral("Baza Kraków")));

    ASSERT_EQ(c.Request([&] { return c.GetObjectConfig(103); }, answer), CSConnection::RequestResult::Answered);
    form.LoadConfig(103, answer, gprsUnit(), MapPoint(0, 0), 2, object);
    EXPECT_EQ(form.Rules(), loaded);
}

// The editor's own map panel on a generated plan, in a folder named with
// Polish letters as a user's may be: the points are the panel's trace
// points, and they follow adding, changing and deleting.
TEST_F(DestinationFormTest, PointsOnTheRealMapOfAGeneratedPlan)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Mapy Łódź"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeTownPlanAsTheMap(folder);
    const RealMapPanels realPanels;

    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, QByteArray(), gprsUnit(), MapPoint(21000000, 52200000), 5, object);
    auto *map = dynamic_cast<TMapFramePanel *>(form.MapPanel());
    ASSERT_EQ(dynamic_cast<TRecordingMapFramePanel *>(form.MapPanel()), nullptr);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->GetMapManager()->IsMapLoaded());
    MapGpsTrace *trace = map->GetMapManager()->PositionTrace();
    const MapPoint centre = map->GetCenterGps();

    form.DistEdit->setText(QStringLiteral("2"));
    form.PointNameEdit->setText(QStringLiteral("Magazyn"));
    form.AddButton->click();
    form.DistEdit->setText(QStringLiteral("3"));
    form.AddButton->click();
    ASSERT_EQ(form.Points().size(), 2);
    EXPECT_EQ(form.Points()[0].x, centre.x);
    EXPECT_EQ(form.Points()[0].y, centre.y);
    EXPECT_EQ(trace->PointCount(), 2);

    form.SetCurrentGridRow(1);
    form.DistEdit->setText(QStringLiteral("5"));
    form.ChangeButton->click();
    EXPECT_EQ(std::abs(form.Points()[0].D), 5000);
    EXPECT_EQ(trace->PointCount(), 2);

    form.SetCurrentGridRow(1);
    form.DeleteButton->click();
    ASSERT_EQ(form.Points().size(), 1);
    EXPECT_EQ(trace->PointCount(), 1);
}

// A point read from the server and changed only in its name, kind or zone
// keeps its place to the micro-degree, on the map or far from it: the map's
// centre, which places a point, is what the view can show of it.
TEST_F(DestinationFormTest, APointChangedButNotMovedKeepsItsPlace)
{
    QTemporaryDir dir;
    writeTownPlanAsTheMap(dir.path());
    const RealMapPanels realPanels;

    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, QByteArray(), gprsUnit(), MapPoint(21000000, 52200000), 5, object);
    auto *map = dynamic_cast<TMapFramePanel *>(form.MapPanel());
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->GetMapManager()->IsMapLoaded());
    const MapPoint centre = map->GetCenterGps();
    const QList<MapPoint> places = {MapPoint(centre.x + 1234, centre.y - 987), MapPoint(18646543, 54352111),
                                    MapPoint(-73985656, 40748433)};
    QByteArray points;
    for (const MapPoint &p : places)
        points += "<POINT><NAME>P</NAME><X>" + QByteArray::number(p.x) + "</X><Y>" + QByteArray::number(p.y)
                  + "</Y><D>-1234</D></POINT>";
    form.LoadConfig(104, "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM>" + points + "</ALARM></CHECK></ITEMS></CONFIG>",
                    gprsUnit(), centre, 5, object);
    ASSERT_EQ(form.Points().size(), places.size());
    for (int row = 1; row <= places.size(); ++row) {
        SCOPED_TRACE(row);
        form.SetCurrentGridRow(row);
        form.PointNameEdit->setText(QStringLiteral("Nowa nazwa"));
        form.PointAlarmBox->setCurrentIndex(1);
        form.ChangeButton->click();
        const PointDesc &p = form.Points()[row - 1];
        EXPECT_EQ(MapPoint(p.x, p.y), places[row - 1]);
        EXPECT_EQ(p.D, -1234);
        EXPECT_EQ(p.name, QStringLiteral("Nowa nazwa"));
        EXPECT_EQ(p.kind, 'W');
    }
    EXPECT_EQ(m_prompt.count(), 0);
}

// Rules the reader stopped in part-way (a value that is no decimal integer of
// the int range, an element where a text belongs): the user is told on
// showing, and neither OK nor "Domyślne" replaces the server's rules
// without the user's Yes ("Domyślne" naming every part it takes off, those
// not read too); No keeps every edit.
TEST_F(DestinationFormTest, PartlyReadRulesAreToldAndNotReplacedWithoutAsking)
{
    const QByteArray point = "<POINT><NAME>Baza</NAME><X>21000000</X><Y>52200000</Y><D>-500</D></POINT>";
    const struct
    {
        const char *legend;
        QByteArray check;
        const char *stoppedAt; // the element the question names
        const char *unread;    // a part of it that was not read
        QStringList named;     // what "Domyślne" names, read or not
    } damages[] = {
        {"eleven-digit speed", "<ALARM>" + point + "<SPEED><VALUE>12345678901</VALUE></SPEED>" + point + "</ALARM>",
         "CHECK/ALARM/SPEED", "<VALUE>12345678901</VALUE>",
         {QStringLiteral("punkt docelowy „Baza” (element CHECK/ALARM/POINT[1])"),
          QStringLiteral("prędkość alarmowa 12345678901"),
          QStringLiteral("punkt docelowy „Baza” (element CHECK/ALARM/POINT[2])")}},
        {"speed past the int range", "<ALARM><SPEED><VALUE>2147483648</VALUE></SPEED>" + point + "</ALARM>",
         "CHECK/ALARM/SPEED", "</SPEED><POINT><NAME>Baza</NAME>",
         {QStringLiteral("prędkość alarmowa 2147483648"), QStringLiteral("punkt docelowy „Baza”")}},
        {"X that is no number", "<WARNING>" + point + "<POINT><X>21.5</X><Y>1</Y><D>1</D></POINT>" + point
                                    + "</WARNING>",
         "CHECK/WARNING/POINT", "<X>21.5</X>",
         {QStringLiteral("punkt docelowy „Baza” (element CHECK/WARNING/POINT[1])"),
          QStringLiteral("punkt docelowy bez nazwy"),
          QStringLiteral("punkt docelowy „Baza” (element CHECK/WARNING/POINT[3])")}},
        {"an element in a name", "<NONE><POINT><NAME><I>x</I></NAME><X>1</X><Y>1</Y><D>1</D></POINT>" + point
                                     + "</NONE>",
         "CHECK/NONE/POINT", "<NAME><I>x</I></NAME>",
         {QStringLiteral("punkt docelowy „x”"), QStringLiteral("punkt docelowy „Baza”")}},
    };
    for (const auto &damage : damages) {
        for (bool viaDefaults : {false, true}) {
            SCOPED_TRACE(std::string(damage.legend) + (viaDefaults ? ", Domyślne" : ", OK"));
            m_prompt.clear();
            TDestinationForm form;
            ObjectDesc object;
            form.LoadConfig(104, "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK>" + damage.check + "</CHECK></ITEMS></CONFIG>",
                            gprsUnit(), MapPoint(0, 0), 2, object);
            EXPECT_FALSE(form.LastLoadWhole());
            EXPECT_FALSE(form.LastLoadUnreadable());
            form.show();
            EXPECT_TRUE(TestEnv::waitFor([&] { return m_prompt.count() == 1; }, 1000));
            if (m_prompt.count() == 1) {
                EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
                EXPECT_TRUE(m_prompt.last().text.contains(QStringLiteral("tylko w części")))
                    << m_prompt.last().text.toStdString();
            }

            // The user's edit, then OK (or "Domyślne"): the question's
            // default keeps the editor open with the edit.
            form.PointNameEdit->setText(QStringLiteral("Nowy"));
            form.AddButton->click();
            QPushButton *close = viaDefaults ? form.SetDefaultButton : form.OkButton;
            close->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(m_prompt.count(), 2);
            if (m_prompt.count() != 2)
                continue;
            EXPECT_EQ(m_prompt.last().buttons, Prompt::Buttons::YesNo);
            EXPECT_EQ(m_prompt.last().defaultAnswer, Prompt::Answer::No);
            // "Domyślne" replaces the whole, naming every part, read or
            // not; OK keeps what was not read.
            QStringList named;
            for (const QString &part : damage.named)
                named << QStringLiteral("- ") + part;
            EXPECT_EQ(m_prompt.last().text,
                      viaDefaults ? QStringLiteral("Zapisane na serwerze reguły zostały odczytane tylko w części: "
                                                   "odczyt przerwał element %1. Reguły domyślne zastąpią je wszystkie "
                                                   "i usuną z nich:\n\nCzy mimo to zapisać reguły domyślne?")
                                        .arg(QLatin1String(damage.stoppedAt))
                                  : QStringLiteral("Zapisane na serwerze reguły zostały odczytane tylko w części: "
                                                   "odczyt przerwał element %1. To, czego nie odczytano, zostanie "
                                                   "zapisane z powrotem tak, jak przyszło z serwera.\n\nCzy zapisać "
                                                   "zmiany?")
                                        .arg(QLatin1String(damage.stoppedAt)));
            // The parts that go, each on a line of its own, in the detail
            // that scrolls below the question.
            EXPECT_EQ(m_prompt.last().detail, viaDefaults ? named.join(QLatin1Char('\n')) : QString());
            EXPECT_EQ(form.Points().last().name, QStringLiteral("Nowy"));
            QString written;
            form.GetConfig(written);
            EXPECT_NE(written, QStringLiteral("<CHECK></CHECK>")) << "the defaults are not kept chosen";

            m_prompt.enqueue(Prompt::Answer::Yes);
            close->click();
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), QDialog::Accepted);
            form.GetConfig(written);
            if (viaDefaults)
                EXPECT_EQ(written, QStringLiteral("<CHECK></CHECK>"));
            else
                EXPECT_TRUE(written.contains(QLatin1String(damage.unread))) << written.toStdString();
        }
    }
}

// A change that drops parts of the server's rules the editor cannot show
// (here the alarm speed beside the warning speed shown, when the user
// chooses the alarm mode) asks first, naming them: No keeps the editor open
// and sends nothing, Cancel then asks as after any change, and Yes writes.
TEST_F(DestinationFormTest, AChangeThatDropsPartsAsksFirstNamingThem)
{
    TDestinationForm form;
    QStringList sent;
    form.SetSaver([&](const QString &rules) {
        sent << rules;
        return true;
    });
    ObjectDesc object;
    const QByteArray rules = "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM><SPEED><VALUE>90</VALUE></SPEED>"
                             "</ALARM><WARNING><SPEED><VALUE>70</VALUE></SPEED></WARNING></CHECK></ITEMS></CONFIG>";
    form.LoadConfig(104, rules, gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();
    EXPECT_TRUE(form.WarningSpeedRadioButton->isChecked());
    form.AlarmSpeedRadioButton->click();
    form.OkButton->click();
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Question);
    EXPECT_EQ(m_prompt.last().defaultAnswer, Prompt::Answer::No);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Zapis zmian usunie z reguł zapisanych na serwerze te części, "
                                                   "których to okno nie może pokazać:\n\nCzy mimo to zapisać zmiany?"));
    EXPECT_EQ(m_prompt.last().detail, QStringLiteral("- prędkość alarmowa 90"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(sent, QStringList());

    m_prompt.enqueue(Prompt::Answer::No);
    form.CancelButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Dane nie zapisane. Czy mimo to zamknąć?"));

    m_prompt.enqueue(Prompt::Answer::Yes);
    form.OkButton->click();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(sent.size(), 1);
    // The speed shown moves to the alarm section as it came.
    EXPECT_EQ(sent[0], QStringLiteral("<CHECK><ALARM><SPEED><VALUE>70</VALUE></SPEED></ALARM><WARNING></WARNING></CHECK>"));
    form.SetSaver(nullptr);

    // Only the limit changed: the alarm speed stays, nothing is asked.
    m_prompt.clear();
    form.LoadConfig(104, rules, gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();
    form.MaxSpeed->setText(QStringLiteral("75"));
    form.OkButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(m_prompt.count(), 0);
    EXPECT_EQ(config(form), QStringLiteral("<CHECK><ALARM><SPEED><VALUE>90</VALUE></SPEED></ALARM><WARNING><SPEED>"
                                           "<VALUE>75</VALUE></SPEED></WARNING></CHECK>"));
}

// "Domyślne" writes the empty rules over the server's: when they hold
// anything, it asks first, naming each part that goes, with "Nie" as the
// default; "Nie" sends nothing and keeps the editor open as it was, "Tak"
// sends the empty rules. Over empty rules (nothing stored, or an empty
// CHECK with recipients beside it, which stay) it closes at once.
TEST_F(DestinationFormTest, DefaultsAskFirstNamingWhatGoes)
{
    TDestinationForm form;
    QStringList sent;
    form.SetSaver([&](const QString &rules) {
        sent << rules;
        return true;
    });
    ObjectDesc object;
    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();
    const AlarmRules shown = form.Rules();
    form.SetDefaultButton->click();
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Question);
    EXPECT_EQ(m_prompt.last().buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(m_prompt.last().defaultAnswer, Prompt::Answer::No);
    EXPECT_EQ(m_prompt.last().text,
              QStringLiteral("Reguły domyślne zastąpią reguły zapisane na serwerze i usuną z nich:\n\n"
                             "Czy mimo to zapisać reguły domyślne?"));
    EXPECT_EQ(m_prompt.last().detail,
              QStringLiteral("- alarm na wejściach 0, 19\n- prędkość alarmowa 90\n- punkt docelowy „Baza Kraków”\n"
                             "- ostrzeżenie na wejściach 1"));
    // The default answer: nothing sent, the editor open as it was.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(sent, QStringList());
    EXPECT_EQ(form.Rules(), shown);
    EXPECT_NE(config(form), QStringLiteral("<CHECK></CHECK>"));

    m_prompt.enqueue(Prompt::Answer::Yes);
    form.SetDefaultButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(sent, QStringList{QStringLiteral("<CHECK></CHECK>")});

    for (const QByteArray &empty :
         {QByteArray(), QByteArray("<CONFIG><ITEMS><OBJID>104</OBJID><CHECK></CHECK><MESSAGING><MSG><MSGDEST>601"
                                   "</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A</ONACTION></MSG></MESSAGING></ITEMS>"
                                   "</CONFIG>")}) {
        SCOPED_TRACE(empty.isEmpty() ? "nothing stored" : "an empty CHECK");
        m_prompt.clear();
        sent.clear();
        form.LoadConfig(104, empty, gprsUnit(), MapPoint(0, 0), 2, object);
        form.show();
        form.SetDefaultButton->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(m_prompt.count(), 0);
        EXPECT_EQ(sent, QStringList{QStringLiteral("<CHECK></CHECK>")});
    }
    form.SetSaver(nullptr);
}

// The speed limit box takes digits up to the largest limit the rules'
// reader takes back; more is refused as it is typed or pasted, with the
// user told, and the box keeps the limit it had.
TEST_F(DestinationFormTest, SpeedLimitBoxTakesWhatTheReaderTakesBack)
{
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();
    form.MaxSpeed->clear();
    QTest::keyClicks(form.MaxSpeed, QStringLiteral("21474836470"));
    EXPECT_EQ(form.MaxSpeed->text(), QStringLiteral("2147483647"));
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Prędkość maksymalna nie może być większa niż 2147483647."));

    form.MaxSpeed->setText(QStringLiteral("90"));
    m_prompt.clear();
    for (const char *pasted : {"12345678901", "2147483648", "-99999999999"}) {
        SCOPED_TRACE(pasted);
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        form.MaxSpeed->selectAll();
        form.MaxSpeed->paste();
        EXPECT_EQ(form.MaxSpeed->text(), QStringLiteral("90"));
    }
    EXPECT_EQ(m_prompt.count(), 3);

    // What the box holds is written and read back whole.
    form.MaxSpeed->setText(QStringLiteral("2147483647"));
    form.OkButton->click();
    ASSERT_FALSE(form.isVisible());
    AlarmRules back;
    QString written;
    form.GetConfig(written);
    const auto result = AlarmRulesDocument::Read(
        back, "<CONFIG><ITEMS><OBJID>104</OBJID>" + CodePage::toCp1250(written) + "</ITEMS></CONFIG>", 104, nullptr);
    EXPECT_TRUE(result.whole);
    EXPECT_EQ(back.speedLimit, QStringLiteral("2147483647"));
    EXPECT_EQ(back.points.size(), 1);
}

// A speed limit read from the server is written back as it came: an OK that
// changed nothing changes no rule (a negative limit keeps its sign, the int
// range's foot is not refused, "0120" keeps its zero), and the sign stays
// while the user edits the digits.
TEST_F(DestinationFormTest, ALoadedSpeedLimitIsWrittenBackAsRead)
{
    for (const char *stored : {"-5", "-2147483648", "2147483647", "0120"}) {
        SCOPED_TRACE(stored);
        m_prompt.clear();
        TDestinationForm form;
        ObjectDesc object;
        const QByteArray check =
            "<CHECK><WARNING><SPEED><VALUE>" + QByteArray(stored) + "</VALUE></SPEED></WARNING></CHECK>";
        form.LoadConfig(104, "<CONFIG><ITEMS><OBJID>104</OBJID>" + check + "</ITEMS></CONFIG>", gprsUnit(),
                        MapPoint(0, 0), 2, object);
        form.show();
        form.OkButton->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(m_prompt.count(), 0);
        EXPECT_FALSE(form.RulesChanged());
        EXPECT_EQ(config(form), QString::fromLatin1(check));
    }

    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104,
                    QByteArray("<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM><SPEED><VALUE>-5</VALUE></SPEED>"
                               "</ALARM></CHECK></ITEMS></CONFIG>"),
                    gprsUnit(), MapPoint(0, 0), 2, object);
    form.show();
    form.MaxSpeed->setFocus();
    form.MaxSpeed->end(false);
    QTest::keyClicks(form.MaxSpeed, QStringLiteral("0-"));
    EXPECT_EQ(form.MaxSpeed->text(), QStringLiteral("-50"));
    form.MaxSpeed->selectAll();
    QTest::keyClicks(form.MaxSpeed, QStringLiteral("-7"));
    EXPECT_EQ(form.MaxSpeed->text(), QStringLiteral("7")) << "typed, a '-' is no digit";
    EXPECT_EQ(m_prompt.count(), 0);
}

// Every text and number of the shared table, pasted into each box of the
// editor that reaches the rules (a point's name, its zone size, the speed
// limit, an SMS recipient), saved with OK through the fake server (which
// reads the document as the monitoring server does) and read back: each box
// gives back what it held, and a box that held less than was pasted told
// the user, unless it is one of the typing filters of digits and phone
// numbers, which leave out what is no digit as it is typed.
TEST_F(DestinationFormServer, EveryBoxRoundTripsThroughTheServer)
{
    ASSERT_TRUE(SignIn());
    QVector<EnteredTexts::Text> rows = EnteredTexts::Texts(5000);
    rows += EnteredTexts::Numbers();
    TDestinationForm form;
    form.SetSaver([](const QString &rules) {
        return ServerWrites::Save([&](CSConnection &c) { return c.SetObjectConfig(103, rules, QString()); });
    });
    ObjectDesc object;
    for (const EnteredTexts::Text &row : rows) {
        SCOPED_TRACE(row.what);
        m_prompt.clear();
        form.LoadConfig(103, QByteArray(), gprsUnit(), MapPoint(21000000, 52200000), 5, object);
        form.show();
        QApplication::clipboard()->setText(row.text);
        const auto paste = [](QLineEdit *edit) {
            edit->selectAll();
            edit->paste();
            return edit->text();
        };

        // A point named by the row.
        const QString name = paste(form.PointNameEdit);
        const int nameTold = m_prompt.count();
        form.DistEdit->setText(QStringLiteral("1"));
        form.DestPointTypeBox->setCurrentIndex(0);
        form.PointAlarmBox->setCurrentIndex(1);
        form.AddButton->click();
        ASSERT_EQ(form.Points().size(), 1);
        EXPECT_EQ(name == row.text, nameTold == 0);

        // A point whose size is the row: added, or refused with a message.
        form.PointNameEdit->setText(QStringLiteral("odległość"));
        paste(form.DistEdit);
        const int before = m_prompt.count();
        form.AddButton->click();
        const bool sizeTaken = form.Points().size() == 2;
        EXPECT_EQ(sizeTaken, m_prompt.count() == before);

        // The speed limit and an SMS recipient.
        form.WarningSpeedRadioButton->click();
        const QString limit = paste(form.MaxSpeed);
        if (limit.isEmpty())
            form.NonSpeedRadioButton->click();
        const QString sms = paste(form.SMS1);
        form.AlarmSMS1->setChecked(true);

        form.OkButton->click();
        ASSERT_FALSE(form.isVisible()) << "the server took the rules";

        QByteArray answer;
        ASSERT_EQ(Connection().Request([] { return Connection().GetObjectConfig(103); }, answer),
                  CSConnection::RequestResult::Answered);
        form.LoadConfig(103, answer, gprsUnit(), MapPoint(21000000, 52200000), 5, object);
        EXPECT_TRUE(form.LastLoadWhole());
        ASSERT_EQ(form.Points().size(), sizeTaken ? 2 : 1);
        // A name left empty is written with the zone's own name.
        EXPECT_EQ(form.Points()[0].name,
                  name.isEmpty() ? QStringLiteral("WARNING: ZONE_OUT") : QString(name).remove(QLatin1Char('\r')));
        if (sizeTaken) {
            const DestinationPoints::Fields shown = DestinationPoints::FieldsOf(form.Points()[1]);
            EXPECT_EQ(shown.zoneIndex, 0);
            EXPECT_EQ(TextUtil::ToFloat(shown.distanceKm), TextUtil::ToFloat(row.text));
        }
        if (limit.isEmpty()) {
            EXPECT_TRUE(form.NonSpeedRadioButton->isChecked());
        } else {
            EXPECT_TRUE(form.WarningSpeedRadioButton->isChecked());
            EXPECT_EQ(form.MaxSpeed->text().toLongLong(), limit.toLongLong());
        }
        EXPECT_EQ(form.SMS1->text(), sms.isEmpty() ? QString() : sms);
    }
    form.SetSaver(nullptr);
}
