// The own-engine panel's small dialogs driven offscreen: the display settings
// dialog and its round trip through the panel and the registry, the plan
// chooser, and the map tree over generated plans with child maps (three
// levels deep, and a link leading back to the main map).
#include "common/WinRegistry.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapHintForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapSelectPlanForm.h"
#include "mapui/VclMapTreeForm.h"
#include "records/GeoCoord.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// Runs `act` on the dialog once it is shown modally, then returns exec()'s result.
int RunModal(QDialog &dialog, std::function<void()> act)
{
    // A zero-delay single shot fires only once exec() runs its event loop, so act works on the
    // dialog while it is modal. A button clicked inside act ends exec() with that button's result.
    // Capturing by reference holds because exec() blocks until then.
    QTimer::singleShot(0, &dialog, [&] { act(); });
    return dialog.exec();
}

// Values the tests can recognise: style 2 checks Radio3, and factor 0.456 shows as slider 45 and
// comes back as 0.45.
void FillSettings(TVclMapDisplaySettingsForm &f)
{
    f.coordStyle = 2;
    f.signedCoords = true;
    f.fontSize = 14;
    f.centerCross = true;
    f.labelBackground = true;
    f.colorFactor = 0.456;
    f.traceColor = 0x123456;
    f.traceBorderColor = 0xabcdef;
}

TEST(DisplaySettingsForm, OkWithoutChangesGivesTheValuesBackWithTheFactorInWholePercent)
{
    TVclMapDisplaySettingsForm f;
    FillSettings(f);
    f.FormActivate();
    EXPECT_TRUE(f.Radio3->isChecked());
    EXPECT_FALSE(f.Radio1->isChecked());
    EXPECT_EQ(f.CFont->currentText(), QStringLiteral("14"));
    // 0.456 × 100 = 45.6 is shown as 45, so the slider drops the fraction instead of rounding.
    EXPECT_EQ(f.ColorsTrackBar->value(), 45);
    // The label-background box stays hidden even with labelBackground set.
    EXPECT_FALSE(f.CFontBk->isVisibleTo(&f));
    // Button1 is OK and ends exec() with 1.
    EXPECT_EQ(RunModal(f, [&] { f.Button1->click(); }), 1);
    EXPECT_EQ(f.coordStyle, 2);
    EXPECT_TRUE(f.signedCoords);
    EXPECT_EQ(f.fontSize, 14);
    EXPECT_TRUE(f.centerCross);
    EXPECT_TRUE(f.labelBackground);
    // On OK the factor is read from the slider as 45 / 100, not kept as 0.456.
    EXPECT_DOUBLE_EQ(f.colorFactor, 0.45);
    EXPECT_EQ(f.traceColor, 0x123456u);
    EXPECT_EQ(f.traceBorderColor, 0xabcdefu);
}

TEST(DisplaySettingsForm, ControlsReadBackOnOk)
{
    struct Case
    {
        int styleIn;
        const char *radio; // clicked before OK, or null
        const char *fontText;
        int styleOut;
        int fontOut;
    };
    // The font box yields its leading digits: "18pt" gives 18, "0021" gives 21, and "" or "abc"
    // give 0. Radio1 to Radio3 stand for styles 0 to 2. With no radio checked, the style passes
    // through unchanged, as 7 and 1 show.
    const Case cases[] = {
        {0, "Radio2", "12", 1, 12},
        {2, "Radio1", "18pt", 0, 18},
        {1, nullptr, "", 1, 0},
        {7, nullptr, "abc", 7, 0}, // an unknown style selects no radio and stays
        {7, "Radio3", "0021", 2, 21},
    };
    for (const Case &c : cases) {
        TVclMapDisplaySettingsForm f;
        f.coordStyle = c.styleIn;
        f.FormActivate();
        if (c.styleIn > 2) {
            EXPECT_FALSE(f.Radio1->isChecked() || f.Radio2->isChecked() || f.Radio3->isChecked());
        }
        if (c.radio)
            f.findChild<QRadioButton *>(QLatin1String(c.radio))->setChecked(true);
        f.CFont->setEditText(QString::fromLatin1(c.fontText));
        // Slider 100 reads back as factor 1.0 in every case.
        f.ColorsTrackBar->setValue(100);
        // Called directly, not through a click, so no modal loop runs and no exec() result is
        // checked.
        f.Button1Click();
        EXPECT_EQ(f.coordStyle, c.styleOut) << c.fontText;
        EXPECT_EQ(f.fontSize, c.fontOut) << c.fontText;
        EXPECT_DOUBLE_EQ(f.colorFactor, 1.0);
    }
}

TEST(DisplaySettingsForm, ChosenColourGoesIntoTheSquareAndCancelKeepsTheValue)
{
    // PickColor is a replaceable static hook, kept here and restored at the end. The stub always
    // writes blue into c but returns confirm, which is static so the lambda reads it without a
    // capture.
    auto previous = TVclMapDisplaySettingsForm::PickColor;
    static bool confirm = true;
    TVclMapDisplaySettingsForm::PickColor = [](QWidget *, uint32_t &c) {
        c = 0x0000ff;
        return confirm;
    };
    TVclMapDisplaySettingsForm f;
    FillSettings(f);
    f.FormActivate();
    confirm = false;
    // A declined pick leaves Shape1 at the trace colour, although the stub wrote blue into c.
    f.Button3->click();
    EXPECT_EQ(TVclMapDisplaySettingsForm::ShapeColor(f.Shape1), 0x123456u);
    confirm = true;
    // Button3 sets Shape1 and Button4 sets Shape2.
    f.Button3->click();
    f.Button4->click();
    EXPECT_EQ(TVclMapDisplaySettingsForm::ShapeColor(f.Shape1), 0x0000ffu);
    EXPECT_EQ(TVclMapDisplaySettingsForm::ShapeColor(f.Shape2), 0x0000ffu);
    // Cancel ends exec() with 2, and both fields keep their FillSettings values although the
    // squares turned blue.
    EXPECT_EQ(RunModal(f, [&] { f.Button2->click(); }), 2);
    EXPECT_EQ(f.traceColor, 0x123456u);
    EXPECT_EQ(f.traceBorderColor, 0xabcdefu);
    TVclMapDisplaySettingsForm::PickColor = previous;
}

TEST(HintForm, IsABorderlessCreamPanelOnTop)
{
    TVclMapHintForm hint;
    hint.Panel1->setText(QStringLiteral("Lipowa"));
    EXPECT_TRUE(hint.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(hint.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(hint.Panel1->font().bold());
    // The hint has a fixed size of 131 by 19.
    EXPECT_EQ(hint.size(), QSize(131, 19));
}

TEST(SelectPlanForm, ListsTheNamesAndAnswersTheChosenRow)
{
    struct Case
    {
        int row; // -1: none selected
        bool cancel;
        int result;
        int index;
    };
    // OK with no row selected answers index 0. Cancel answers 2 and leaves selectedIndex at the -7
    // set before the run.
    const Case cases[] = {{-1, false, 1, 0}, {2, false, 1, 2}, {1, true, 2, -7}};
    for (const Case &c : cases) {
        TVclMapSelectPlanForm f;
        f.SetPlans({MapText("a"), MapText("b"), MapText("c"), MapText("d")}); // dropped by the next call
        f.SetPlans({MapText("Centrum"), MapText("Wola"), MapText("\xa3\xf3" "d\x9f")}); // "Łódź" in cp1250
        // With charset 238 the third cp1250 name is shown as Łódź. The charset value itself is
        // kept as set.
        f.SetCharset(238);
        f.selectedIndex = -7;
        const int result = RunModal(f, [&] {
            ASSERT_EQ(f.ListBox->count(), 3);
            EXPECT_EQ(f.ListBox->item(2)->text(), QString::fromUtf8("Łódź"));
            f.ListBox->clearSelection();
            if (c.row >= 0)
                f.ListBox->setCurrentRow(c.row);
            (c.cancel ? f.CancelButton : f.OkButton)->click();
        });
        EXPECT_EQ(result, c.result) << c.row;
        EXPECT_EQ(f.selectedIndex, c.index) << c.row;
        EXPECT_EQ(f.charset, 238);
    }
}

// Plans: MAIN -> B -> C, MAIN -> D; C also links back to MAIN.
class MapTreeTest : public ::testing::Test
{
protected:
    // Writes four plans linked as the class comment shows, hands db to the global pointer for this
    // test, and opens main.map from the temporary directory. The main map is a bare file name in
    // the directory that SetMapPath gives.
    void SetUp() override
    {
        Write("main.map", "Warszawa", {"B.MAP", "D.MAP"});
        Write("B.MAP", "Mokotów", {"C.MAP"});
        Write("C.MAP", "Augustówka", {"main.map"});
        Write("D.MAP", "Bemowo", {});
        MapGlobalPushpinDatabase = &db;
        panel.resize(400, 300);
        panel.show();
        panel.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        panel.SetMainMap("main.map");
        Settle();
    }
    // Each plan covers the same box, with one road layer shown from level 0. Children go into a
    // second layer as 100-wide link boxes stepped 200 apart along x, so the first link spans 10 to
    // 110 and the second 210 to 310.
    void Write(const char *file, const char *title, std::vector<std::string> children)
    {
        MapGen::MapWriter w(title);
        w.SetArea(MapGen::AreaForBox(20950000, 52200000, 21050000, 52260000));
        const int style = w.AddPalette({1, 0, 0}, {});
        const int roads = w.AddLayer("Drogi", 0, 1, 1);
        w.ShowLayerAt(roads, 0);
        w.AddPolyline(roads, {{10, 10}, {500, 10}}, style, "Lipowa");
        if (!children.empty()) {
            const int links = w.AddLayer("Plany", 1, 1, 1);
            int x = 10;
            for (const std::string &c : children) {
                w.AddChildMap(links, {x, 10}, {x + 100, 100}, c);
                x += 200;
            }
        }
        w.Write(dir.filePath(QString::fromLatin1(file)).toStdString());
    }
    void Settle() { SettleMapPanel(panel); }
    static QString Title(QTreeWidgetItem *n) { return n->text(0); }

    QTemporaryDir dir;
    // The global database is this test's own while it runs.
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    // Declared last, so it is destroyed first, while db and the plan directory still exist. db
    // goes before keptPushpins puts the global pointer back, and dir is removed last.
    TMapFramePanel panel;
};

TEST_F(MapTreeTest, TreeFollowsChildLinksSortedAndStopsAtALinkBackToAnAncestor)
{
    TVclMapTreeForm tree;
    tree.mapManager = panel.GetMapManager();
    tree.FormActivate();
    ASSERT_EQ(tree.MapTree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.MapTree->topLevelItem(0);
    EXPECT_EQ(Title(root), QStringLiteral("Warszawa"));
    ASSERT_EQ(root->childCount(), 2);
    // Bemowo comes before Mokotów although B.MAP is listed first in main.map, so children are
    // ordered by title, not by link order.
    EXPECT_EQ(Title(root->child(0)), QStringLiteral("Bemowo")); // sorted by title
    QTreeWidgetItem *b = root->child(1);
    EXPECT_EQ(Title(b), QString::fromUtf8("Mokotów"));
    ASSERT_EQ(b->childCount(), 1);
    QTreeWidgetItem *c = b->child(0);
    EXPECT_EQ(Title(c), QString::fromUtf8("Augustówka"));
    ASSERT_EQ(c->childCount(), 1);
    EXPECT_EQ(Title(c->child(0)), QStringLiteral("Warszawa"));
    EXPECT_EQ(c->child(0)->childCount(), 0); // the cycle ends here
    // Five nodes: Warszawa, Bemowo, Mokotów, Augustówka and the repeated Warszawa under
    // Augustówka.
    EXPECT_EQ(tree.nodeNames.size(), 5u);
    EXPECT_STREQ(tree.builtFor.c_str(), "main.map");

    // The same main map in another letter case keeps the tree; a new one rebuilds it.
    tree.builtFor = MapText("MAIN.MAP");
    tree.FormActivate();
    // The same root item pointer shows no rebuild was made.
    EXPECT_EQ(tree.MapTree->topLevelItem(0), root);
    tree.builtFor = MapText("other.map");
    tree.FormActivate();
    EXPECT_NE(tree.MapTree->topLevelItem(0), nullptr);
    // After the rebuild the node count and builtFor match the first build again.
    EXPECT_EQ(tree.nodeNames.size(), 5u);
    EXPECT_STREQ(tree.builtFor.c_str(), "main.map");
}

TEST_F(MapTreeTest, ChoosingAMapThreeLevelsDownOpensItBelowItsAncestors)
{
    TVclMapTreeForm *tree = nullptr;
    // The panel owns its tree form, and the last match found is used.
    for (TVclMapTreeForm *t : panel.findChildren<TVclMapTreeForm *>())
        tree = t;
    ASSERT_NE(tree, nullptr);
    QTimer::singleShot(0, tree, [&] {
        // With children sorted, child(1) of the root is Mokotów and its only child is Augustówka,
        // plan C.MAP.
        QTreeWidgetItem *c = tree->MapTree->topLevelItem(0)->child(1)->child(0);
        tree->MapTree->setCurrentItem(c);
        tree->CloseButton->click();
    });
    panel.ShowMapTree();
    Settle();
    MapManager *m = panel.GetMapManager();
    EXPECT_STREQ(m->GetCurrentMap().c_str(), "C.MAP");
    // Opening C leaves main.map and B.MAP as its parents, in that order of return.
    ASSERT_EQ(m->GetParentMaps().size(), 2u);
    EXPECT_STREQ(tree->chosenPath.back().c_str(), "C.MAP");
    panel.GoToParentMap();
    EXPECT_STREQ(m->GetCurrentMap().c_str(), "B.MAP");
    panel.GoToParentMap();
    Settle();
    EXPECT_STREQ(m->GetCurrentMap().c_str(), "main.map");
    EXPECT_FALSE(panel.HasParentMap());
}

// What the display settings dialog takes comes back after OK: in the
// dialog as the panel fills it again, in the registry, and in a panel that
// reads the settings at the program's next start: every position of the
// colour slider, and every font size as the box holds it once typed (a size
// the stored text cannot hold is not taken).
TEST_F(MapTreeTest, EveryFactorAndFontSizeTheDialogTakesComesBack)
{
    TestEnv::RegistrySandbox registry;
    // The dialog sets the coordinate format for the whole program, so the global style and sign
    // form are put back after this test.
    const TestEnv::KeptValue<int> keptStyle{CoordinateFormat::Global().style};
    const TestEnv::KeptValue<bool> keptSigned{CoordinateFormat::Global().signedForm};
    const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient\\MapDialogsSweep");
    TVclMapDisplaySettingsForm *form = panel.findChildren<TVclMapDisplaySettingsForm *>().value(0);
    ASSERT_NE(form, nullptr);
    // The dialog as a panel fills it from what it holds.
    const auto shown = [](TMapFramePanel &p) {
        TVclMapDisplaySettingsForm f;
        f.fontSize = p.GetMapManager()->GetFontSize();
        f.colorFactor = p.GetMapPanel()->GetMapInterface()->screen_info.color_factor;
        f.FormActivate();
        return std::make_pair(f.ColorsTrackBar->value(), f.CFont->currentText());
    };
    // OK with the slider at a position and a text typed into the font box;
    // what the box held.
    const auto confirm = [&](int position, const QString &typed) {
        QString held;
        QTimer::singleShot(0, form, [&] {
            // Selecting all and inserting replaces the text as typing would, so the box may keep
            // less than was typed. held records what it kept.
            QLineEdit *edit = form->CFont->lineEdit();
            edit->selectAll();
            edit->insert(typed);
            held = edit->text();
            form->ColorsTrackBar->setValue(position);
            form->Button1->click();
        });
        EXPECT_EQ(panel.DisplaySettings(), 1);
        return held;
    };
    // The size a text in the box stands for: its leading digits.
    const auto sizeOf = [](const QString &text) {
        int size = 0;
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                break;
            size = size * 10 + (c.unicode() - '0');
        }
        return QString::number(size);
    };
    // Mismatches are gathered instead of failing at once, so one run reports every setting that
    // did not come back.
    QStringList faults;

    // Every position, within the program's run.
    for (int position = 0; position <= 100; ++position) {
        // All 101 positions are tried, each with font "12", checked within the same panel only.
        confirm(position, QStringLiteral("12"));
        const auto again = shown(panel);
        if (again.first != position)
            faults << QStringLiteral("slider %1: shown again as %2").arg(position).arg(again.first);
    }

    // Every font text, each with another slider position, through the
    // registry to the next start.
    QStringList fonts;
    for (const EnteredTexts::Text &row : EnteredTexts::Numbers())
        fonts << row.text;
    // The list's ends, the last size the stored text holds and those past it.
    fonts << QStringLiteral("10") << QStringLiteral("25") << QStringLiteral("77") << QStringLiteral("78") << QStringLiteral("79") << QStringLiteral("100")
          << QStringLiteral("207") << QStringLiteral("255") << QStringLiteral("256") << QStringLiteral("1000")
          << QStringLiteral("18pt");
    panel.RegistryKey = MapText(key.toLatin1().constData());
    TMapFramePanel next;
    next.RegistryKey = panel.RegistryKey;
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        // 29 and 101 share no factor, so consecutive texts get scattered, distinct positions: i =
        // 1 gives 29, and i = 4 gives 116 % 101 = 15.
        const int position = int(29 * i % 101);
        const QString held = confirm(position, fonts[i]);
        const auto expected = std::make_pair(position, sizeOf(held));
        const QString what = QStringLiteral("slider %1, font \"%2\" (held \"%3\")").arg(position).arg(fonts[i], held);
        // The registry keeps the factor as the whole-percent slider position.
        const int stored = WinRegistry::ReadInteger(key, QStringLiteral("MapB&WColor"), -1);
        if (stored != position)
            faults << what + QStringLiteral(": stored factor %1").arg(stored);
        const auto again = shown(panel);
        if (again != expected)
            faults << what + QStringLiteral(": shown again as slider %1, font \"%2\"").arg(again.first).arg(again.second);
        // Setting the path and main map again makes the second panel read the stored settings
        // afresh in each round, as at a start.
        next.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        next.SetMainMap("main.map");
        const auto atNextStart = shown(next);
        if (atNextStart != expected)
            faults << what
                          + QStringLiteral(": shown at the next start as slider %1, font \"%2\"")
                                .arg(atNextStart.first)
                                .arg(atNextStart.second);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " settings did not come back:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MapTreeTest, OkWithoutANodeClosesAndOpensNothing)
{
    TVclMapTreeForm tree;
    tree.mapManager = panel.GetMapManager();
    const int result = RunModal(tree, [&] {
        tree.MapTree->clearSelection();
        tree.MapTree->setCurrentItem(nullptr);
        tree.CloseButton->click();
    });
    // OK with no node selected still ends exec() with 1, chooses no path, and leaves main.map
    // open.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(tree.chosenPath.empty());
    EXPECT_STREQ(panel.GetMapManager()->GetCurrentMap().c_str(), "main.map");
    EXPECT_FALSE(tree.isVisible());
}

TEST_F(MapTreeTest, DisplaySettingsRoundTripThroughTheRegistry)
{
    // Static, so the directory named by the environment variable stays for the rest of the
    // process.
    static QTemporaryDir registry;
    qputenv("ORVEL_REGISTRY_DIR", registry.path().toLocal8Bit());
    panel.RegistryKey = MapText("SOFTWARE\\Dalvostrem\\OrvelClient\\MapDialogsTest");
    TVclMapDisplaySettingsForm *form = nullptr;
    for (TVclMapDisplaySettingsForm *f : panel.findChildren<TVclMapDisplaySettingsForm *>())
        form = f;
    ASSERT_NE(form, nullptr);
    // Kept so the style can be reset before the second panel opens. The later check then shows the
    // style came from the registry, not from the global left by this panel.
    const int oldStyle = CoordinateFormat::Global().style;
    QTimer::singleShot(0, form, [&] {
        form->Radio2->setChecked(true);
        form->DisplayPlusCheck->setChecked(true);
        form->CFont->setEditText(QStringLiteral("3"));
        form->CCross->setChecked(true);
        // Slider 70 becomes factor 0.7 on the map and 70 under MapB&WColor.
        form->ColorsTrackBar->setValue(70);
        TVclMapDisplaySettingsForm::SetShapeColor(form->Shape1, 0x00ff00);
        TVclMapDisplaySettingsForm::SetShapeColor(form->Shape2, 0x0000ff);
        form->Button1->click();
    });
    EXPECT_EQ(panel.DisplaySettings(), 1);
    EXPECT_EQ(CoordinateFormat::Global().style, 1);
    EXPECT_EQ(panel.GetMapManager()->GetFontSize(), 3);
    EXPECT_TRUE(panel.GetMapManager()->GetCenterCross());
    EXPECT_DOUBLE_EQ(panel.GetMapPanel()->GetMapInterface()->screen_info.color_factor, 0.7);
    const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient\\MapDialogsTest");
    // MapConf holds the same text the panel gives from GetDisplaySettings.
    EXPECT_EQ(WinRegistry::ReadString(key, QStringLiteral("MapConf"), QString()), QString::fromLatin1(panel.GetDisplaySettings().c_str()));
    EXPECT_EQ(WinRegistry::ReadInteger(key, QStringLiteral("MapTraceColor"), -1), 0x00ff00);
    EXPECT_EQ(WinRegistry::ReadInteger(key, QStringLiteral("MapTraceBorderColor"), -1), 0x0000ff);
    EXPECT_EQ(WinRegistry::ReadInteger(key, QStringLiteral("MapB&WColor"), -1), 70);

    // A second panel reads the same settings back; the dialog shows them.
    CoordinateFormat::Global().style = oldStyle;
    TMapFramePanel other;
    other.RegistryKey = panel.RegistryKey;
    other.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    other.SetMainMap("main.map");
    EXPECT_EQ(CoordinateFormat::Global().style, 1);
    EXPECT_EQ(other.GetMapManager()->GetFontSize(), 3);
    TVclMapDisplaySettingsForm *otherForm = other.findChildren<TVclMapDisplaySettingsForm *>().value(0);
    ASSERT_NE(otherForm, nullptr);
    QTimer::singleShot(0, otherForm, [&] {
        EXPECT_TRUE(otherForm->Radio2->isChecked());
        EXPECT_EQ(otherForm->ColorsTrackBar->value(), 70);
        EXPECT_EQ(TVclMapDisplaySettingsForm::ShapeColor(otherForm->Shape1), 0x00ff00u);
        // Cancel ends the second dialog with 2.
        otherForm->Button2->click();
    });
    EXPECT_EQ(other.DisplaySettings(), 2);
    CoordinateFormat::Global().style = oldStyle;
}

} // namespace
