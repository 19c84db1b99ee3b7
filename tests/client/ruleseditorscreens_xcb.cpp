// The alarm-rules editor, the company's and a vehicle's, opened from the
// signed-in main window as the user opens it, on the small screens users
// have with a desktop panel along the bottom (800x600 and 1024x768, the work
// area 40 pixels lower), framed by a real window manager: at its first size
// and maximised, its frame lies in the work area, neither of its pages
// scrolls sideways (the company's rules name the units' inputs, "Błąd
// czujnika przyśpieszeń" the longest, and the speed row ends in "Ostrz."),
// no text is cut, and every input's name is whole: on one line, or broken
// at its blanks into lines the label shows all of.
//
// Each screen is a virtual X server of its own (OnScreen::Run); the cases of
// the fixture run there and skip anywhere else. With ORVEL_FORM_SHOTS=
// <folder>, a picture of the screen with each editor is kept there
// (rules-<width>x<height>-<editor>[-max].png).
#include "reports/DestinationsPointDlg.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/support/CutTexts.h"
#include "tests/support/ScreenPanel.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/WithinScreen.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class RulesEditorOnScreen : public SignedInOnScreen
{
protected:
    void SetUp() override
    {
        SignedInOnScreen::SetUp();
        if (IsSkipped())
            return;
        m_panel.reset(ScreenPanel::FromText(OnScreen::Taken(QStringLiteral("panel"))));
        if (m_panel) {
            ASSERT_TRUE(m_panel->ok()) << "the panel's strip is still in the work area";
        }
    }

    void TearDown() override
    {
        SignedInOnScreen::TearDown();
        m_panel.reset();
    }

    static QString Screen()
    {
        const QSize size = OnScreen::Size();
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }

    std::unique_ptr<ScreenPanel> m_panel;
};

// The pages of the editor that scroll sideways, each with its contents' and
// its view's widths: each page looked at as the user sees it, on top.
QStringList ScrolledSideways(TDestinationForm &editor)
{
    QStringList found;
    QWidget *shown = editor.AlarmConfigPageControl->currentWidget();
    for (QWidget *page : {editor.GeneralTabSheet, editor.DestTabSheet}) {
        editor.AlarmConfigPageControl->setCurrentWidget(page);
        QTest::qWait(50);
        const QScrollArea *area = page->findChild<QScrollArea *>();
        if (!area) {
            found << QStringLiteral("no scroll area on a page");
            continue;
        }
        if (area->horizontalScrollBar()->isVisible() || area->widget()->width() > area->viewport()->width())
            found << QStringLiteral("%1 scrolls sideways: contents %2 px in a view of %3 px")
                         .arg(editor.AlarmConfigPageControl->tabText(editor.AlarmConfigPageControl->indexOf(page)))
                         .arg(area->widget()->width())
                         .arg(area->viewport()->width());
    }
    editor.AlarmConfigPageControl->setCurrentWidget(shown);
    QTest::qWait(50);
    return found;
}

// The inputs' names that do not show whole: a label narrower than its
// longest word, or lower than its lines need at its width.
QStringList NamesCut(const TDestinationForm &editor)
{
    QStringList found;
    for (const QLabel *label : editor.LabelBit) {
        if (!label->isVisible())
            continue;
        const int word = label->minimumSizeHint().width();
        const int lines = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (label->width() < word || label->height() < lines)
            found << QStringLiteral("\"%1\": %2x%3 px, needs %4 px wide and %5 px high at that width")
                         .arg(label->text())
                         .arg(label->width())
                         .arg(label->height())
                         .arg(word)
                         .arg(lines);
    }
    return found;
}

// What of the editor is wrong on this screen, as it stands now.
QStringList Findings(TDestinationForm &editor)
{
    QStringList found;
    const QString outside = WithinScreen::FrameOutside(editor);
    if (!outside.isEmpty())
        found << outside;
    found << ScrolledSideways(editor) << NamesCut(editor);
    for (const QString &cut : CutTexts::FindOnEveryPage(editor))
        found << QStringLiteral("cut: ") + cut;
    return found;
}

} // namespace

TEST_F(RulesEditorOnScreen, NeitherPageScrollsSidewaysAndNothingIsCut)
{
    TCSGroupForm &form = SignedInMainWindow();
    const struct
    {
        const char *editor;
        std::function<void()> open;
    } editors[] = {
        {"company", [&] { form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu); }},
        {"vehicle",
         [&] {
             form.SetCurrentRow(ObjectDataStore.GetObject(101).Row);
             form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu);
         }},
    };
    for (const auto &e : editors) {
        SCOPED_TRACE(e.editor);
        QStringList found;
        QStringList names;
        const auto ran = OnModal<TDestinationForm>([&](TDestinationForm *editor) {
            SettledWindow::Settled(*editor, false);
            for (const QLabel *label : editor->LabelBit)
                names << label->text();
            const QString shot = QStringLiteral("rules-%1-%2").arg(Screen(), QLatin1String(e.editor));
            OnScreen::SaveScreen(shot + QStringLiteral(".png"));
            for (const QString &f : Findings(*editor))
                found << QStringLiteral("first size %1x%2: %3").arg(editor->width()).arg(editor->height()).arg(f);
            editor->showMaximized();
            TestEnv::waitFor([&] { return editor->isMaximized(); }, 3000);
            SettledWindow::Settled(*editor, true);
            OnScreen::SaveScreen(shot + QStringLiteral("-max.png"));
            for (const QString &f : Findings(*editor))
                found << QStringLiteral("maximised %1x%2: %3").arg(editor->width()).arg(editor->height()).arg(f);
            editor->showNormal();
            editor->reject();
        });
        e.open();
        ASSERT_TRUE(*ran);
        EXPECT_EQ(found, QStringList()) << "on " << Screen().toStdString() << ", panel "
                                        << OnScreen::Taken(QStringLiteral("panel")).toStdString();
        if (QLatin1String(e.editor) == QLatin1String("company")) {
            EXPECT_TRUE(names.contains(QString::fromUtf8("Błąd czujnika przyśpieszeń"))) << names.join(u'|').toStdString();
        }
    }
}

// ---------------------------------------------------------------- the screens

TEST(RulesEditorScreens, SmallScreensWithAPanel)
{
    if (OnScreen::Size().isValid())
        GTEST_SKIP() << "runs the screens";
    const struct
    {
        QSize size;
        const char *panel;
    } screens[] = {
        {QSize(800, 600), "bottom:40"},
        {QSize(1024, 768), "bottom:40"},
    };
    for (const auto &s : screens) {
        SCOPED_TRACE(QStringLiteral("screen %1x%2 %3").arg(s.size.width()).arg(s.size.height()).arg(s.panel).toStdString());
        QTemporaryDir dir;
        const QString handover = dir.filePath(QStringLiteral("handover.ini"));
        OnScreen::Hand(QStringLiteral("panel"), QLatin1String(s.panel), handover);
        const OnScreen::Result run = OnScreen::Run(s.size, QStringLiteral("RulesEditorOnScreen.*"), handover, 240000);
        EXPECT_TRUE(run.Passed()) << run.output.toStdString();
    }
}
