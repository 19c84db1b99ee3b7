// The alarm-rules editor: loading a CONFIG answer into its controls and
// writing them back, the destination points edited on its map (the map
// back-end's centre places a point, its trace shows them), and the rules it
// adds to closing: no speed mode without a limit, a question before
// replacing rules it could not read, recipients kept as loaded.
#include "reports/DestinationsPointDlg.h"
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

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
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

TEST_F(DestinationFormTest, UnreadableRulesAreNotReplacedWithoutAsking)
{
    TDestinationForm form;
    ObjectDesc object;
    form.LoadConfig(104, QByteArray("<CONFIG><ITEMS>"), gprsUnit(), MapPoint(0, 0), 2, object);
    EXPECT_TRUE(form.LastLoadUnreadable());
    form.show();
    ASSERT_TRUE(TestEnv::waitFor([&] { return m_prompt.count() == 1; }));
    EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);

    m_prompt.enqueue(Prompt::Answer::No);
    form.OkButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m_prompt.last().buttons, Prompt::Buttons::YesNo);
    m_prompt.enqueue(Prompt::Answer::Yes);
    form.OkButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // A readable answer next time asks nothing.
    form.LoadConfig(104, kRules, gprsUnit(), MapPoint(0, 0), 2, object);
    EXPECT_FALSE(form.LastLoadUnreadable());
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

// The editor's own map panel on a generated plan: the points are the panel's
// trace points, and they follow adding, changing and deleting.
TEST_F(DestinationFormTest, PointsOnTheRealMapOfAGeneratedPlan)
{
    QTemporaryDir dir;
    MapGen::SceneOptions o;
    o.widthMetres = 3000;
    o.heightMetres = 2000;
    MapGen::WriteDemoTown(dir.filePath(QStringLiteral("miasto.map")).toStdString(), o);
    WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapDir"), dir.path());
    WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapFile"), QStringLiteral("miasto.map"));

    // The real panel for this test, the recording double again afterwards.
    struct RealPanels
    {
        TMapFramePanel::Creator previous = TMapFramePanel::SetCreator({});
        ~RealPanels() { TMapFramePanel::SetCreator(previous); }
    } realPanels;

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
