// Where the dialogs open, on screens framed by a real window manager, one of
// them with a desktop panel along its bottom and one along its left edge
// (the work area leaves the panel out):
// - the dialogs centred on the screen (the object-and-period chooser, the
//   report dialogs, the general report's question over the maximised main
//   window, the alarm-rules editor, the login and its answer, the
//   connection's wait window, OrvelConfig's settings and the browser window
//   of the server's messages) have their frame centred in the work area,
//   within 2 pixels, when first opened, when opened again after the user
//   moved them into a corner, and, for the two that keep a size of the
//   user's, after a placement saved on another screen; the plug-in list of
//   OrvelConfig is centred on the settings form, also one moved;
// - "Szukaj", opened by "+" of the route planning ("Nawigacja", which stays
//   on top of the other windows), stands above it, whole in the work area
//   and uncovered, and is the active window;
// - on the smallest screen: the box that tells alarm rules read only in
//   part stands over the alarm-rules editor, and the editor over the main
//   window; a message box of a long title, shown many times, lies in the
//   work area from its showing on.
//
// Each screen is a virtual X server of its own (OnScreen::Run); the cases of
// the fixtures below run there and skip anywhere else. With
// ORVEL_FORM_SHOTS=<folder>, a picture of the screen with "Szukaj" over
// "Nawigacja" is kept there (szukaj-over-nawigacja-<width>x<height>.png).
#include "common/WinRegistry.h"
#include "common/ui/WindowPlacement.h"
#include "common/ui/WwwForm.h"
#include "config/ConfigKeys.h"
#include "config/MapPluginDetectDlg.h"
#include "config/OrvelConfigDlg.h"
#include "connection/ui/ConnProgressForm.h"
#include "connection/ui/LoginAnsForm.h"
#include "connection/ui/OrvelLoginForm.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "offline/FileOpenDlg.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "tests/client/SignedInServer.h"
#include "tests/support/FramingWindowManager.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/ScreenPanel.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/Stacking.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"
#include "tests/support/map/QuietRouteMap.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using Up = std::function<void(QWidget &window)>;

template <class Value>
QString Text(const Value &v)
{
    return QString::fromStdString(::testing::PrintToString(v));
}

// Shown, framed by the window manager and standing still.
void Settled(QWidget &window)
{
    (void)QTest::qWaitForWindowExposed(&window, 5000);
    TestEnv::waitFor([&] { return WithinScreen::Framed(window); }, 2000);
    SettledWindow::Still(window);
}

// Where the window's frame is not centred in the work area (by more than 2
// pixels), or, larger than the area, not whole in it; empty when it is.
QString NotCentred(QWidget &window)
{
    Settled(window);
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = WithinScreen::Frame(window);
    if (frame.width() > area.width() || frame.height() > area.height())
        return WithinScreen::FrameOutside(window);
    const QPoint off = frame.center() - area.center();
    if (std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2)
        return QString();
    return QStringLiteral("frame %1 off the centre of the work area %2 by %3, %4")
        .arg(Text(frame), Text(area))
        .arg(off.x())
        .arg(off.y());
}

// The screen of the run: a window manager, the desktop's panel the run was
// given (OnScreen::Taken("panel"), "bottom:40"), and a main window
// maximised under the dialogs, as the client's is.
class PlacedOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OnScreen::Size().isValid())
            GTEST_SKIP() << "runs on a screen of its own (DialogPlacement)";
        m_manager = std::make_unique<FramingWindowManager>();
        ASSERT_TRUE(m_manager->ok()) << "no window manager (openbox) on the screen";
        m_panel.reset(ScreenPanel::FromText(OnScreen::Taken(QStringLiteral("panel"))));
        if (m_panel) {
            ASSERT_TRUE(m_panel->ok()) << "the panel's strip is still in the work area "
                                       << Text(QGuiApplication::primaryScreen()->availableGeometry()).toStdString();
        }
        m_main.setWindowTitle(QStringLiteral("Orvel"));
        m_main.showMaximized();
        ASSERT_TRUE(SettledWindow::Settled(m_main, true));
    }

    static QString Screen()
    {
        const QSize size = OnScreen::Size();
        const QString panel = OnScreen::Taken(QStringLiteral("panel"));
        return QStringLiteral("%1x%2%3")
            .arg(size.width())
            .arg(size.height())
            .arg(panel.isEmpty() ? QString() : QStringLiteral(" (panel ") + panel + QLatin1Char(')'));
    }

    TestEnv::RegistrySandbox m_registry;
    ScriptedPrompt m_prompt;
    std::unique_ptr<FramingWindowManager> m_manager;
    std::unique_ptr<ScreenPanel> m_panel;
    QMainWindow m_main;
};

// ---------------------------------------------------------------- centred

struct Centred
{
    QString name;
    // Opens the dialog as its program does, calls up with it once it is up
    // and closes it when up returns.
    std::function<void(const Up &up)> open;
    // The name under which it keeps a size of the user's; none when empty.
    QString placement = {};
};

// A dialog its program shows modally, made for the showing.
template <typename T>
void Modal(const Up &up, const std::function<void(T &)> &prepare = {})
{
    T dialog(nullptr);
    if (prepare)
        prepare(dialog);
    UpWhenModal<T>(up);
    dialog.exec();
}

std::vector<Centred> CentredDialogs()
{
    return {
        {QStringLiteral("\"Otwórz dane\""), [](const Up &up) { Modal<TFileOpenForm>(up); }},
        {QStringLiteral("\"Wybór pojazdów\""),
         [](const Up &up) { Modal<TRepChooseObjectsForm>(up, [](TRepChooseObjectsForm &d) { d.FillLists(); }); }},
        {QStringLiteral("\"Wybór kierowców\""),
         [](const Up &up) { Modal<TRepChooseDriverForm>(up, [](TRepChooseDriverForm &d) { d.FillList(); }); }},
        {QStringLiteral("\"Wyznaczanie prywatnych przebiegów\""),
         [](const Up &up) { Modal<TReportPrivateTimeForm>(up); }},
        // The question of the general report, over the maximised main window
        // it speaks for.
        {QStringLiteral("\"Czy spusty paliwa…\""),
         [](const Up &up) {
             const ProgramMessageBoxes boxes;
             UpWhenModal<QMessageBox>(up);
             Prompt::Request question;
             question.icon = Prompt::Icon::Question;
             question.buttons = Prompt::Buttons::YesNoCancel;
             question.text = QStringLiteral("Czy spusty paliwa powinny być uwzględnine w zużyciu paliwa?");
             Prompt::show(question);
         }},
        // With the company's rules, as the main window loads them first.
        {QStringLiteral("the alarm-rules editor"),
         [](const Up &up) {
             Modal<TDestinationForm>(up, [](TDestinationForm &d) {
                 d.LoadCompanyConfig(QByteArray("<CONFIG><ITEMS><CHECK><ALARM></ALARM><WARNING></WARNING><NONE>"
                                                "</NONE></CHECK></ITEMS></CONFIG>"),
                                     MapPoint(21000000, 52200000), 5);
             });
         }},
        {QStringLiteral("\"Logowanie\""), [](const Up &up) { Modal<TOrvelLoginForm>(up); }},
        {QStringLiteral("the login's answer"), [](const Up &up) { Modal<TLoginAnsForm>(up); }},
        // Shown from the outermost wait of a nest to its end.
        {QStringLiteral("\"Komunikacja\""),
         [](const Up &up) {
             TConnProgressForm wait(nullptr);
             wait.WaitStarted();
             up(wait);
             wait.WaitEnded();
         }},
        {QStringLiteral("OrvelConfig's settings"),
         [](const Up &up) {
             TAlarmConfigForm form;
             form.show();
             up(form);
             form.close();
         },
         QStringLiteral("AlarmConfigForm")},
        {QStringLiteral("the server's message window"),
         [](const Up &up) {
             TWwwForm page;
             page.setWindowTitle(QStringLiteral("Wiadomość"));
             page.CppWebBrowser->setHtml(QStringLiteral("<p>Wiadomość z serwera.</p>"));
             UpWhenModal<TWwwForm>(up);
             page.exec();
         },
         QStringLiteral("WwwForm")},
    };
}

class CentredOnScreen : public PlacedOnScreen
{
};

TEST_F(CentredOnScreen, FrameCentredInTheWorkArea)
{
    QStringList found;
    for (const Centred &dialog : CentredDialogs()) {
        const auto check = [&](const QString &when) {
            bool up = false;
            dialog.open([&](QWidget &w) {
                up = true;
                const QString off = NotCentred(w);
                if (!off.isEmpty())
                    found << QStringLiteral("%1, %2: %3").arg(dialog.name, when, off);
                // The user drags it into the work area's corner before
                // closing it.
                w.move(w.screen()->availableGeometry().topLeft() + QPoint(8, 8));
                SettledWindow::Still(w);
            });
            if (!up)
                found << QStringLiteral("%1, %2: did not open").arg(dialog.name, when);
        };
        check(QStringLiteral("first opened"));
        check(QStringLiteral("opened after the user moved it"));
        if (!dialog.placement.isEmpty()) {
            // Left by the user near the bottom right corner of a 2560x1440
            // screen.
            WinRegistry::WriteString(WindowPlacement::RegistryKey(), dialog.placement + QStringLiteral(".Geometry"),
                                     TestEnv::SavedGeometry(3, QRect(1700, 900, 640, 420)));
            check(QStringLiteral("opened after a placement saved on another screen"));
        }
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "") << "on " << Screen().toStdString();
}

// ---------------------------------------------------------------- rules read in part

// The alarm-rules editor opened as the program opens it (made without an
// owner, shown modally) with rules only part of which could be read: the
// box that tells it stands over the editor, and the editor over the
// maximised main window it was opened from, while the box is up and once
// it is closed; the company's rules and a vehicle's, each at the editor's
// first showing (the first editing after the program's start) and at a
// later one.
class RulesReadInPart : public PlacedOnScreen
{
};

TEST_F(RulesReadInPart, TheBoxStandsOverTheEditorAndTheEditorOverTheMainWindow)
{
    // One screen is enough: what stacks the windows is not their size.
    if (OnScreen::Size() != QSize(800, 600))
        return;
    const QByteArray point = "<POINT><NAME>Baza</NAME><X>21000000</X><Y>52200000</Y><D>-500</D></POINT>";
    const QByteArray check = "<CHECK><ALARM>" + point + "<SPEED><VALUE>12345678901</VALUE></SPEED>" + point
                             + "</ALARM><WARNING></WARNING><NONE></NONE></CHECK>";
    DeviceVariant unit;
    PrvOrvelProperties::FindByCode(unit, 1200200);
    const ObjectDesc vehicle;
    const ProgramMessageBoxes boxes;
    std::unique_ptr<TDestinationForm> made;
    QStringList found;
    for (int showing = 0; showing < 4; ++showing) {
        const bool company = showing < 2;
        const bool first = showing % 2 == 0;
        if (first)
            made = std::make_unique<TDestinationForm>(nullptr);
        TDestinationForm &editor = *made;
        const QString rules = QStringLiteral("%1 rules (showing %2, %3)")
                                  .arg(company ? QStringLiteral("the company's") : QStringLiteral("a vehicle's"))
                                  .arg(showing + 1)
                                  .arg(first ? QStringLiteral("the editor's first") : QStringLiteral("a later one"));
        if (company)
            editor.LoadCompanyConfig("<CONFIG><ITEMS><COMPANYID>0</COMPANYID>" + check + "</ITEMS></CONFIG>",
                                     MapPoint(21000000, 52200000), 5);
        else
            editor.LoadConfig(104, "<CONFIG><ITEMS><OBJID>104</OBJID>" + check + "</ITEMS></CONFIG>", unit,
                              MapPoint(21000000, 52200000), 5, vehicle);
        const auto told = OnModal<QMessageBox>(
            [&](QMessageBox *box) {
                Settled(*box);
                Settled(editor);
                const auto standing = [&](const QString &when) {
                    // Given the window manager's time to stack them.
                    TestEnv::waitFor([&] { return Stacking::Covered(editor, m_main).isEmpty(); }, 1500);
                    if (!Stacking::Covered(editor, m_main).isEmpty())
                        found << QStringLiteral("%1, %2: the editor under the main window").arg(rules, when);
                    if (box->isVisible() && !Stacking::Covered(*box, editor).isEmpty())
                        found << QStringLiteral("%1, %2: the box under the editor").arg(rules, when);
                };
                standing(QStringLiteral("the box up"));
                box->accept();
                QTest::qWait(100);
                standing(QStringLiteral("the box closed"));
                editor.reject();
            },
            10000);
        editor.exec();
        if (!*told)
            found << rules + QStringLiteral(": not told");
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// ---------------------------------------------------------------- message boxes

// Where the message boxes are on the screen from the moment each is shown,
// frame and all: each time the window system tells the program (a box's
// native window moved, sized or exposed) and each time the box moves or
// sizes itself there; what of one lies outside its screen's work area, as
// findings, for as long as it lives.
class WhereTheBoxIs : public QObject
{
public:
    WhereTheBoxIs() { qApp->installEventFilter(this); }
    ~WhereTheBoxIs() override { qApp->removeEventFilter(this); }
    WhereTheBoxIs(const WhereTheBoxIs &) = delete;
    WhereTheBoxIs &operator=(const WhereTheBoxIs &) = delete;

    QStringList found;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Expose)
            return false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->windowHandle() || (watched != box && watched != box->windowHandle())
                || !box->windowHandle()->isExposed())
                continue;
            const QString outside = WithinScreen::FrameOutside(*box);
            if (!outside.isEmpty() && !found.contains(outside))
                found << outside;
        }
        return false;
    }
};

// A message box of the program's over the maximised main window, its title
// long (a file's path, a server's words): at every showing the box lies in
// the work area, frame and all, its title bar within reach, wherever the
// window system has it from the moment it shows it. Shown many times over:
// where it lands depends on how the window manager's answers meet the
// box's own sizing as it shows.
class MessageBoxPlaced : public PlacedOnScreen
{
};

TEST_F(MessageBoxPlaced, ALongTitlesBoxLiesInTheWorkAreaAtEveryShowing)
{
    // The smallest screen is where a long title reaches past the side.
    if (OnScreen::Size() != QSize(800, 600))
        return;
    const ProgramMessageBoxes boxes;
    const QString words = QStringLiteral("Zapisywanie obiektów użytkownika do pliku ").repeated(20);
    QStringList found;
    int showing = 0;
    for (const int length : {144, 220, 300, 450, 600}) {
        for (int again = 0; again < 6; ++again) {
            ++showing;
            WhereTheBoxIs where;
            const auto up = OnModal<QMessageBox>(
                [&](QMessageBox *box) {
                    Settled(*box);
                    QStringList outside = where.found;
                    const QString now = WithinScreen::FrameOutside(*box);
                    if (!now.isEmpty())
                        outside << QStringLiteral("at last ") + now;
                    for (const QString &o : outside)
                        found << QStringLiteral("showing %1, a title of %2 characters: %3")
                                     .arg(showing)
                                     .arg(length)
                                     .arg(o);
                    box->accept();
                },
                10000);
            Prompt::Request request;
            request.icon = Prompt::Icon::Error;
            request.caption = words.left(length);
            request.text = QStringLiteral("Nie można zapisać pliku.");
            request.owner = &m_main;
            Prompt::show(request);
            if (!*up)
                found << QStringLiteral("showing %1: no box").arg(showing);
        }
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// The plug-in list opens centred on OrvelConfig's settings form, which it
// belongs to (it stands above it), wherever the user moved the form.
TEST_F(CentredOnScreen, PluginListCentredOnTheSettingsForm)
{
    QStringList found;
    // Map plug-ins switched on: their properties can be opened.
    WinRegistry::WriteBool(ConfigKeys::ClientKey, QStringLiteral("MapPluginEnabled"), true);
    TAlarmConfigForm form;
    form.show();
    Settled(form);
    const QRect area = form.screen()->availableGeometry();
    for (const QPoint &at : {QPoint(), area.topLeft() + QPoint(8, 8)}) {
        const QString legend = at.isNull() ? QStringLiteral("the form as it opened")
                                           : QStringLiteral("the form moved into the corner");
        if (!at.isNull()) {
            form.move(at);
            SettledWindow::Still(form);
        }
        bool up = false;
        UpWhenModal<TMapPluginDetectForm>([&](QWidget &list) {
            up = true;
            Settled(list);
            const QRect frame = WithinScreen::Frame(list);
            const QRect owner = WithinScreen::Frame(form);
            QRect centred = frame;
            centred.moveCenter(owner.center());
            const QPoint off = frame.center() - owner.center();
            if (area.contains(centred) && (std::abs(off.x()) > 2 || std::abs(off.y()) > 2))
                found << QStringLiteral("%1: frame %2 off the centre of the form's %3 by %4, %5")
                             .arg(legend, Text(frame), Text(owner))
                             .arg(off.x())
                             .arg(off.y());
            if (!Stacking::Covered(list, form).isEmpty())
                found << legend + QStringLiteral(": under the form");
        });
        form.PluginPropertiesButton->click();
        if (!up)
            found << legend + QStringLiteral(": did not open");
    }
    form.close();
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "") << "on " << Screen().toStdString();
}

// ---------------------------------------------------------------- above

class SearchOverRoute : public PlacedOnScreen
{
};

TEST_F(SearchOverRoute, SearchFromPlusStandsAboveTheRoutePlanningWholeAndActive)
{
    // Made by the main window's map panel, owned by it; the address page is
    // there once a navigation server is given.
    auto *search = new TVclMapSearchDestForm(&m_main);
    search->AddServer(QStringLiteral("127.0.0.1"), TestEnv::freeLoopbackPort());
    QuietRouteMap map(search);
    TVclMapNavigationForm route(&m_main, &map);
    // As the map's bar opens it.
    route.show();
    route.raise();
    Settled(route);
    ASSERT_TRUE(Stacking::Above(route)) << "route planning does not stay on top";

    QStringList found;
    bool up = false;
    UpWhenModal<TVclMapSearchDestForm>([&](QWidget &w) {
        up = true;
        Settled(w);
        const QRect covered = Stacking::Covered(w, route);
        if (!covered.isEmpty())
            found << QStringLiteral("frame %1 under route planning's %2: %3 covered")
                         .arg(Text(Stacking::Frame(w)), Text(Stacking::Frame(route)), Text(covered.size()));
        const QString outside = WithinScreen::FrameOutside(w);
        if (!outside.isEmpty())
            found << outside;
        if (!TestEnv::waitFor([&] { return Stacking::Active(w); }, 2000))
            found << QStringLiteral("not the active window");
        const QString off = NotCentred(w);
        if (!off.isEmpty())
            found << QStringLiteral("centred on the screen: ") + off;
        const QSize size = OnScreen::Size();
        OnScreen::SaveScreen(QStringLiteral("szukaj-over-nawigacja-%1x%2.png").arg(size.width()).arg(size.height()));
    });
    route.AddSpeedButton->click();
    EXPECT_TRUE(up) << "\"Szukaj\" did not open";
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "") << "on " << Screen().toStdString();
    route.CloseButtonClick();
}

// ---------------------------------------------------------------- the screens

TEST(DialogPlacement, OnScreensWithAndWithoutPanels)
{
    if (OnScreen::Size().isValid())
        GTEST_SKIP() << "runs the screens";
    const struct
    {
        QSize size;
        const char *panel;
    } screens[] = {
        {QSize(800, 600), ""},
        {QSize(1024, 768), ""},
        {QSize(1280, 720), "bottom:40"},
        {QSize(1920, 1080), "left:60"},
    };
    for (const auto &s : screens) {
        SCOPED_TRACE(QStringLiteral("screen %1x%2 %3").arg(s.size.width()).arg(s.size.height()).arg(s.panel).toStdString());
        QTemporaryDir dir;
        const QString handover = dir.filePath(QStringLiteral("handover.ini"));
        OnScreen::Hand(QStringLiteral("panel"), QLatin1String(s.panel), handover);
        const OnScreen::Result run =
            OnScreen::Run(s.size,
                          QStringLiteral("CentredOnScreen.*:SearchOverRoute.*:RulesReadInPart.*:MessageBoxPlaced.*"),
                          handover, 300000);
        EXPECT_TRUE(run.Passed()) << run.output.toStdString();
    }
}

} // namespace
