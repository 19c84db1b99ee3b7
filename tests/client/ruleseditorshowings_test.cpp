// The alarm-rules editor is made once and shown again by the row menu's
// command for every editing. A user adds a point on the points page, picks
// it, deletes it, types a new name and cancels; the next editing must start
// afresh: on the general page at its first control with "Ok" for Enter, the
// point fields as for a new point, no row picked in the empty grid, every
// heading of the grid whole, and the map strip's read-outs whole at the
// editor's default size where the screen has room for them. The company's
// rules show the units' own input names, the longest of them whole at the
// default size and maximised.
//
// ORVEL_FORM_SHOTS=<folder> keeps pictures of the editor's pages.
#include "common/ClientStartup.h"
#include "common/ui/ScreenFit.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/CutTexts.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/map/MapStripCuts.h"
#include "tools/mapgen/MapGen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class RulesEditorShowings : public SignedInWindow
{
protected:
    void SetUp() override
    {
        SignedInWindow::SetUp();
        // The editor's own map: a generated plan on the real panel.
        MapGen::SceneOptions town;
        town.widthMetres = 3000;
        town.heightMetres = 2000;
        MapGen::WriteDemoTown(m_maps.filePath(QStringLiteral("miasto.map")).toStdString(), town);
    }

    void WriteMapSettings() const
    {
        WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapDir"), m_maps.path());
        WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapFile"), QStringLiteral("miasto.map"));
    }

    QTemporaryDir m_maps;
};

void ClickTab(QTabWidget *pages, QWidget *page)
{
    QTabBar *bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pages->indexOf(page)).center());
}

void ClickGridRow(QTableWidget *grid, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
}

void TypeInto(QLineEdit *edit, const QString &text)
{
    DialogShowings::Click(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST_F(RulesEditorShowings, EachEditingStartsAfreshWithItsTextsWhole)
{
    ASSERT_TRUE(StartServerAndSettings());
    WriteMapSettings();
    const TMapFramePanel::Creator recording = TMapFramePanel::SetCreator(nullptr);
    TDestinationForm editor;
    TestEnv::KeptValue<TDestinationForm *> keptEditor{DestinationForm};
    DestinationForm = &editor;

    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    ShowFleet(form);
    form.SetCurrentRow(1);
    const auto editRules = [&] { form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu); };

    // The first editing: a point added, picked and deleted, a new name
    // typed, then Escape (the rules are as loaded: nothing is asked).
    DialogShowings::Run(&editor, editRules, [&] {
        ClickTab(editor.AlarmConfigPageControl, editor.DestTabSheet);
        TypeInto(editor.PointNameEdit, QStringLiteral("Magazyn"));
        DialogShowings::Click(editor.AddButton);
        ASSERT_EQ(editor.Points().size(), 1);
        ClickGridRow(editor.StringGrid, 0);
        DialogShowings::Click(editor.DeleteButton);
        ASSERT_TRUE(editor.Points().isEmpty());
        TypeInto(editor.PointNameEdit, QStringLiteral("Brama"));
        TypeInto(editor.DistEdit, QStringLiteral("25"));
        DialogShowings::Key(&editor, Qt::Key_Escape);
    });
    ASSERT_FALSE(editor.isVisible());
    EXPECT_EQ(m_prompt.count(), 0);

    // The second editing.
    QWidget *startPage = nullptr;
    QStringList cutOnPoints;
    QStringList cutReadOuts;
    QStringList cutMaximised;
    bool rowPicked = true;
    QSize startSize;
    const DialogShowings::Start second = DialogShowings::Run(&editor, editRules, [&] {
        startPage = editor.AlarmConfigPageControl->currentWidget();
        startSize = editor.size();
        EXPECT_EQ(CutTexts::Find(editor), QStringList()) << "general page";
        CutTexts::SaveShot(editor, QStringLiteral("rules-editor-general"));
        ClickTab(editor.AlarmConfigPageControl, editor.DestTabSheet);
        QTest::qWait(50);
        rowPicked = !editor.StringGrid->selectedItems().isEmpty() || editor.StringGrid->currentRow() >= 0;
        cutOnPoints = CutTexts::Find(editor);
        // The strip whole where the screen has room for it beside the rules;
        // on a smaller screen the map gives way (the screens' test).
        const auto *panel = dynamic_cast<TMapFramePanel *>(editor.MapPanel());
        const auto roomForStrip = [&] {
            return ScreenFit::Room(editor).width() >= editor.LeftPanel->width() + panel->GetInfoPanel()->WholeWidth();
        };
        if (!panel)
            cutReadOuts << QStringLiteral("no map panel");
        else if (roomForStrip())
            cutReadOuts = MapStripCuts(*panel->GetInfoPanel());
        CutTexts::SaveShot(editor, QStringLiteral("rules-editor-points"));
        // Maximised (the screen's work area, as a window manager gives it).
        editor.setGeometry(QRect(editor.screen()->availableGeometry().topLeft(), ScreenFit::Room(editor)));
        QTest::qWait(50);
        cutMaximised = CutTexts::Find(editor);
        if (panel && roomForStrip())
            cutMaximised << MapStripCuts(*panel->GetInfoPanel());
        CutTexts::SaveShot(editor, QStringLiteral("rules-editor-max"));
        DialogShowings::Key(&editor, Qt::Key_Return);
    });
    TMapFramePanel::SetCreator(recording);

    EXPECT_EQ(startPage, editor.GeneralTabSheet) << "the page the last editing ended on";
    // The first input row's chosen button: where Tab starts on the page.
    QRadioButton *firstRow = nullptr;
    for (QRadioButton *b : {editor.NonRadioButtonBit[0], editor.AlarmRadioButtonBit[0], editor.WarningRadioButtonBit[0]})
        if (b->isChecked())
            firstRow = b;
    ASSERT_NE(firstRow, nullptr);
    EXPECT_EQ(second.focusWidget, firstRow) << second.focus.toStdString();
    EXPECT_EQ(second.defaultButton.toStdString(), "OkButton");
    EXPECT_EQ(editor.PointNameEdit->text(), QString()) << "the name of a cancelled editing";
    EXPECT_EQ(editor.DistEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(editor.DestPointTypeBox->currentIndex(), -1);
    EXPECT_EQ(editor.PointAlarmBox->currentIndex(), -1);
    EXPECT_FALSE(rowPicked) << "a row picked in the empty grid";
    EXPECT_EQ(cutOnPoints, QStringList()) << "points page";
    EXPECT_EQ(cutReadOuts, QStringList()) << "map strip at " << startSize.width() << "x" << startSize.height();
    EXPECT_EQ(cutMaximised, QStringList()) << "maximised";
    // Enter is "Ok"; the rules are as read, so the server keeps its own.
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    QTest::qWait(200);
    EXPECT_TRUE(m_server.requests(QStringLiteral("SET_CONFIG")).isEmpty());
    EXPECT_EQ(m_prompt.count(), 0);
}

// The company's rules name the inputs as the units do ("Błąd czujnika
// przyśpieszeń" the longest): each name whole (on one line, or broken at
// its blanks where the editor is narrower) at the editor's default size
// and maximised on a large screen (the same size whatever the screen the
// tests run on).
TEST_F(RulesEditorShowings, CompanyRulesShowEveryInputNameWhole)
{
    ASSERT_TRUE(StartServerAndSettings());
    WriteMapSettings();
    const TMapFramePanel::Creator recording = TMapFramePanel::SetCreator(nullptr);
    TDestinationForm editor;
    TestEnv::KeptValue<TDestinationForm *> keptEditor{DestinationForm};
    DestinationForm = &editor;

    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));

    const struct
    {
        const char *legend;
        QSize size; // empty: as the editor opens
        const char *shot;
    } sizes[] = {
        {"default size", QSize(), "company-rules-default"},
        {"maximised", QSize(1600, 1000), "company-rules-max"},
    };
    QStringList names;
    QStringList cut;
    DialogShowings::Run(&editor, [&] { form.EditCompanyAlarmsMenuClick(&form); }, [&] {
        for (const QLabel *label : editor.LabelBit)
            names << label->text();
        for (const auto &s : sizes) {
            if (s.size.isValid())
                editor.setGeometry(QRect(editor.screen()->availableGeometry().topLeft(), s.size));
            QTest::qWait(50);
            QStringList findings = CutTexts::Find(editor);
            // A name broken at its blanks (where the editor is narrower
            // than the names want) shows every line and every word whole.
            for (const QLabel *label : editor.LabelBit)
                if (label->width() < label->minimumSizeHint().width()
                    || label->height() < label->heightForWidth(label->width()))
                    findings << QStringLiteral("LabelBit \"%1\" cut at %2x%3 px")
                                    .arg(label->text())
                                    .arg(label->width())
                                    .arg(label->height());
            for (const QString &finding : findings)
                cut << QStringLiteral("%1 at %2x%3: %4")
                           .arg(QLatin1String(s.legend))
                           .arg(editor.width())
                           .arg(editor.height())
                           .arg(finding);
            CutTexts::SaveShot(editor, QLatin1String(s.shot));
        }
        DialogShowings::Key(&editor, Qt::Key_Escape);
    });
    TMapFramePanel::SetCreator(recording);

    EXPECT_TRUE(names.contains(QString::fromUtf8("Błąd czujnika przyśpieszeń"))) << names.join(u'|').toStdString();
    EXPECT_EQ(cut, QStringList());
    EXPECT_EQ(m_prompt.count(), 0);
}
