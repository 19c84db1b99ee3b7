// The alarm-rules editor and the record filter on the screens a user has:
// 800x600, 1024x768 and 1366x768 (and 1920x1080 for the editor maximised),
// in Polish and with a language file whose texts are longer. The offscreen
// platform holds all four screens side by side (rulesfilterscreens.json);
// a dialog without a parent opens on the screen of the mouse pointer, as it
// does for a user. On each screen the dialog's frame lies within the
// screen's available area at its first size and maximised, its least size
// fits there, and no text is cut: what the screen lacks the dialog's pages
// give up by scrolling. The editor's rules are whole wherever the screen has
// room for them beside the map's design share, the map's info strip whole
// where there is room for it too (elsewhere every read-out but the place
// name, which may give way), the filter's panels never scroll sideways, and
// maximised the editor shows the destination points' names whole.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of each state.
#include "mapui/VclMapFramePanel.h"
#include "offline/FilterDlg.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/client/LongerTexts.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/support/CutTexts.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"
#include "tests/support/map/MapStripCuts.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using WithinScreen::ShownOn;

bool ShowMaximised(QWidget &window)
{
    window.showMaximized();
    const bool maximised = TestEnv::waitFor([&] { return window.isMaximized(); }, 2000);
    QTest::qWait(50);
    return maximised;
}

// What of the window lies past its screen's available area: its frame,
// its least size with the frame around it.
QStringList PastTheScreen(const QWidget &window)
{
    QStringList found{WithinScreen::FrameOutside(window), WithinScreen::LeastOutside(window, false)};
    found.removeAll(QString());
    return found;
}

QScrollArea *PageArea(QWidget *page)
{
    return page->findChild<QScrollArea *>();
}

struct ScreenCase
{
    const char *screen;
    bool longer; // the language file with longer texts
    // Whether the screen has room for the editor's rules whole beside the
    // map's design share (the rules then never scroll sideways).
    bool rulesWhole;
    // Whether it has room for the map's info strip whole beside them too;
    // elsewhere only the place name may give way (cut at its end with "…",
    // whole in its tip).
    bool stripWhole;
};

const ScreenCase kScreens[] = {
    {"S800", false, false, false}, {"S1024", false, true, true}, {"S1366", false, true, true},
    {"S800", true, false, false},  {"S1024", true, true, false},  {"S1366", true, true, false},
};

// "S800-polish": the case in traces and in the pictures' names.
QString Name(const ScreenCase &c)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(c.screen), c.longer ? QStringLiteral("longer") : QStringLiteral("polish"));
}

// The case's texts, in force while the file returned lives (none for Polish).
std::unique_ptr<LanguageFile> Texts(const ScreenCase &c)
{
    return c.longer ? std::make_unique<LanguageFile>(QString::fromUtf16(kLongerTexts)) : nullptr;
}

class RulesFilterScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The editor's own map: the real panel on a generated plan.
        m_plan.WriteMapSettings();
        m_unit = std::make_unique<DeviceVariant>();
        PrvOrvelProperties::FindByCode(*m_unit, 1200200);
    }

    // The editor loaded with a vehicle's rules and three destination points,
    // as the main window loads it before showing it.
    void Load(TDestinationForm &editor) const
    {
        const QByteArray rules =
            "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM><POINT><NAME>Baza Żerań</NAME><X>21011000</X>"
            "<Y>52229000</Y><D>-500</D></POINT></ALARM><WARNING><POINT><NAME>Strefa Śródmieście</NAME>"
            "<X>21013000</X><Y>52230000</Y><D>1500</D></POINT><POINT><NAME>Granica miasta</NAME><X>21014000</X>"
            "<Y>52228500</Y><D>3000</D></POINT></WARNING></CHECK></ITEMS></CONFIG>";
        ObjectDesc object;
        editor.LoadConfig(104, rules, *m_unit, MapPoint(21012200, 52229700), 4, object);
    }

    TestEnv::RegistrySandbox m_registry;
    ScriptedPrompt m_prompt;
    MainWindowPlan m_plan;
    std::unique_ptr<DeviceVariant> m_unit;
};

} // namespace

TEST_F(RulesFilterScreens, RulesEditorFitsEveryScreen)
{
    for (const ScreenCase &c : kScreens) {
        SCOPED_TRACE(Name(c).toStdString());
        const std::unique_ptr<LanguageFile> texts = Texts(c);
        TDestinationForm editor;
        Load(editor);
        ASSERT_TRUE(ShownOn(editor, c.screen));
        if (auto *panel = dynamic_cast<TMapFramePanel *>(editor.MapPanel()))
            SettleMapPanel(*panel);
        const QString shot = QStringLiteral("rules-") + Name(c);
        CutTexts::SaveShot(editor, shot);

        EXPECT_EQ(PastTheScreen(editor), QStringList()) << "first size " << editor.width() << "x" << editor.height();
        EXPECT_EQ(CutTexts::FindOnEveryPage(editor), QStringList());
        QScrollArea *rules = PageArea(editor.GeneralTabSheet);
        ASSERT_NE(rules, nullptr);
        // Narrower than the rules want, their long input names break at
        // their blanks: they never scroll sideways.
        EXPECT_FALSE(rules->horizontalScrollBar()->isVisible())
            << "the rules scroll sideways at " << editor.LeftPanel->width() << " of " << editor.width();
        if (c.rulesWhole) {
            // Where the screen has room, every name on one line.
            for (const QLabel *name : editor.LabelBit)
                EXPECT_EQ(name->heightForWidth(name->width()), name->heightForWidth(QWIDGETSIZE_MAX))
                    << name->text().toStdString() << " broken at " << name->width() << " px";
        }
        auto *panel = dynamic_cast<TMapFramePanel *>(editor.MapPanel());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(MapStripCuts(*panel->GetInfoPanel(), c.stripWhole), QStringList())
            << "first size, a strip of " << panel->GetInfoPanel()->width() << " px";

        ASSERT_TRUE(ShowMaximised(editor));
        CutTexts::SaveShot(editor, shot + QStringLiteral("-max"));
        EXPECT_EQ(PastTheScreen(editor), QStringList()) << "maximised";
        EXPECT_EQ(CutTexts::FindOnEveryPage(editor), QStringList()) << "maximised";
        EXPECT_EQ(MapStripCuts(*panel->GetInfoPanel(), c.stripWhole), QStringList())
            << "maximised, a strip of " << panel->GetInfoPanel()->width() << " px";
        editor.hide();
    }
    EXPECT_EQ(m_prompt.count(), 0);
}

TEST_F(RulesFilterScreens, RecordFilterFitsEveryScreen)
{
    for (const ScreenCase &c : kScreens) {
        SCOPED_TRACE(Name(c).toStdString());
        const std::unique_ptr<LanguageFile> texts = Texts(c);
        TFilterForm filter;
        ASSERT_TRUE(ShownOn(filter, c.screen));
        CutTexts::SaveShot(filter, QStringLiteral("filter-") + Name(c));
        EXPECT_EQ(PastTheScreen(filter), QStringList()) << "first size " << filter.width() << "x" << filter.height();
        EXPECT_EQ(CutTexts::Find(filter), QStringList());
        // The panels may scroll down on a low screen, never sideways: no
        // filter is hidden beside another.
        QScrollArea *panels = filter.findChild<QScrollArea *>();
        ASSERT_NE(panels, nullptr);
        EXPECT_FALSE(panels->horizontalScrollBar()->isVisible());
        filter.hide();
    }
    EXPECT_EQ(m_prompt.count(), 0);
}

// The destination points' names whole in the maximised editor: the list
// side grows with the window, the names' column with its names.
TEST_F(RulesFilterScreens, DestinationNamesWholeWhenMaximised)
{
    for (const char *name : {"S1366", "S1920"}) {
        SCOPED_TRACE(name);
        TDestinationForm editor;
        Load(editor);
        ASSERT_TRUE(ShownOn(editor, name));
        editor.AlarmConfigPageControl->setCurrentWidget(editor.DestTabSheet);
        ASSERT_TRUE(ShowMaximised(editor));
        CutTexts::SaveShot(editor, QStringLiteral("rules-points-%1-max").arg(QLatin1String(name)));

        QTableWidget *grid = editor.StringGrid;
        ASSERT_EQ(grid->rowCount(), 3);
        const int right = grid->columnViewportPosition(1) + grid->columnWidth(1);
        EXPECT_LE(right, grid->viewport()->width()) << "the names' column past the grid's edge";
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem *cell = grid->item(r, 1);
            ASSERT_NE(cell, nullptr);
            const int needed = QFontMetrics(cell->font()).horizontalAdvance(cell->text()) + 6;
            EXPECT_LE(needed, grid->columnWidth(1)) << cell->text().toStdString();
        }
        EXPECT_EQ(CutTexts::Find(editor), QStringList());
        // On the widest screen every column of the list is in view.
        if (QLatin1String(name) == QLatin1String("S1920")) {
            EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
        }
        editor.hide();
    }
}
