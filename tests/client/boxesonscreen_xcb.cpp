// The programs' message boxes on the smallest screen users have, 800x600,
// with a desktop panel of 40 pixels along its bottom, framed by a real
// window manager (openbox), as the programs show them (MessageBoxPrompt,
// each box centred on the window it speaks for):
// - every box that names a file, made by the code that makes it, for a file
//   in a folder named by one word of 200 characters that cannot be written
//   there (the settings' folder read-only; a folder at the name of the
//   others: a report's CSV, a record export, a page printed to PDF, the
//   push-pins saved from the map and at the close), the folder's path in the box: the box lies whole
//   in the work area, frame and all; its buttons and its question in view,
//   never in a part that scrolls; the path readable, wrapped within the box
//   (never cut at its side, nor scrolled sideways), and named once, with the
//   reason;
// - the rules editor's question before "Domyślne" replaces rules of 60
//   destination points: the question and its buttons in view, the list of
//   what goes below it;
// - every box or window that does not wait (the settings notice, the
//   server's page and the notice that it could not be written), made by the
//   code that makes it while its window appears maximised (its first
//   showing running the program's events, as the client's sign-in does),
//   while a dialog opens over that window, or from the notification timer
//   while another window of the program (a history window) is maximised and
//   active: once the window is up and the dialog gone, the box stands above
//   its window and the other one and is the active window.
//
// The screen is a virtual X server of its own (OnScreen::Run), on which the
// cases of the fixtures below run; they skip anywhere else. With
// ORVEL_FORM_SHOTS=<folder>, a picture of each box of a file is kept there.
#include "client/CSGroupDlg.h"
#include "client/FleetTable.h"
#include "common/SettingsWriteNotice.h"
#include "common/WinRegistry.h"
#include "common/ui/WwwForm.h"
#include "config/OrvelConfigDlg.h"
#include "connection/DataConnection.h"
#include "libwin/MapPushpinDatabase.h"
#include "offline/ItineraryData.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/ReportCsv.h"
#include "tests/support/BoxTexts.h"
#include "tests/support/CutTexts.h"
#include "tests/support/FramingWindowManager.h"
#include "tests/support/LongTexts.h"
#include "tests/support/NoFreeFileHandles.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScreenPanel.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/Stacking.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace boxesonscreen_xcb {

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

// What keeps a box from being read and answered: the box past the work
// area, a button out of view, the question (a text that must stay in view,
// when not empty) missing or in a part that scrolls, the path missing, cut
// at a side or scrolled sideways.
QStringList Findings(QMessageBox &box, const QString &path, const QString &question)
{
    QStringList found;
    Settled(box);
    const QString outside = WithinScreen::FrameOutside(box);
    if (!outside.isEmpty())
        found << outside;
    for (QAbstractButton *button : box.buttons()) {
        const QRect at(button->mapTo(&box, QPoint(0, 0)), button->size());
        if (!button->isVisible() || !box.rect().contains(at))
            found << QStringLiteral("button \"%1\" at %2 out of the box %3").arg(button->text(), Text(at), Text(box.rect()));
    }
    if (!question.isEmpty()) {
        QLabel *label = BoxTexts::LabelHolding(box, question);
        if (!label) {
            found << QStringLiteral("no question \"%1\"").arg(question);
        } else {
            const QRect at(label->mapTo(&box, QPoint(0, 0)), label->size());
            if (BoxTexts::ScrollerOf(*label, box) && BoxTexts::Given(*label).indexOf(path) < BoxTexts::Given(*label).indexOf(question))
                found << QStringLiteral("the question after the path in a part that scrolls");
            else if (BoxTexts::ScrollerOf(*label, box) && !BoxTexts::Given(*label).contains(path))
                found << QStringLiteral("the question in a part that scrolls");
            if (!box.rect().contains(at))
                found << QStringLiteral("the question at %1 out of the box %2").arg(Text(at), Text(box.rect()));
        }
    }
    QLabel *named = BoxTexts::LabelHolding(box, path);
    if (!named) {
        found << QStringLiteral("the path not shown whole");
        return found;
    }
    const QScrollArea *scroller = BoxTexts::ScrollerOf(*named, box);
    found << BoxTexts::Cuts(*named, scroller != nullptr);
    if (scroller && scroller->horizontalScrollBar()->isVisible())
        found << QStringLiteral("the path scrolled sideways");
    if (!scroller && !box.rect().contains(QRect(named->mapTo(&box, QPoint(0, 0)), named->size())))
        found << QStringLiteral("the path's label out of the box");
    return found;
}

// The screen of the run: a window manager, the desktop's panel the run was
// given (OnScreen::Taken("panel")), the settings of a sandbox, the
// program's own boxes, and a main window maximised under the boxes, as the
// client's is.
class OnASmallScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OnScreen::Size().isValid())
            GTEST_SKIP() << "runs on a screen of its own (BoxesOnScreen)";
        m_manager = std::make_unique<FramingWindowManager>();
        ASSERT_TRUE(m_manager->ok()) << "no window manager (openbox) on the screen";
        m_panel.reset(ScreenPanel::FromText(OnScreen::Taken(QStringLiteral("panel"))));
        if (m_panel)
            ASSERT_TRUE(m_panel->ok()) << "the panel's strip is still in the work area";
        m_main.setWindowTitle(QStringLiteral("OrvelClient"));
        m_main.showMaximized();
        ASSERT_TRUE(SettledWindow::Settled(m_main, true));
    }

    TestEnv::RegistrySandbox m_registry;
    std::unique_ptr<FramingWindowManager> m_manager;
    std::unique_ptr<ScreenPanel> m_panel;
    QMainWindow m_main;
};

// ---------------------------------------------------------------- boxes of a file

// Each box shown while it lives, as the program shows it, looked at once
// it is up (a box that waits: in its run; one that does not: once its
// window has it up) when it names the path, then answered: a box that does
// not name it (a question before the save) with its answer from the queue,
// else its default; one that does, closed with its default.
class LookedAtBoxes
{
public:
    LookedAtBoxes(QString path, QString question) : m_path(std::move(path)), m_question(std::move(question))
    {
        m_previous = Prompt::setHandler([this](const Prompt::Request &r) {
            Prompt::Request request = r;
            const bool named = (r.text + r.detail).contains(m_path);
            if (named) {
                ++shown;
                namings << int((r.text + QLatin1Char('\n') + r.detail).count(m_path));
            }
            if (request.modeless) {
                // Its box, once it is up (it may wait for its window).
                const QList<QWidget *> before = QApplication::topLevelWidgets();
                const Prompt::Answer answer = m_previous(request);
                QMessageBox *made = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *box = qobject_cast<QMessageBox *>(w); box && !before.contains(w) && box->text() == r.text)
                        made = box;
                QPointer<QMessageBox> watched(made);
                QTimer::singleShot(0, [this, watched, named] {
                    if (!watched || !TestEnv::waitFor([&] { return watched && watched->isVisible(); }, 5000))
                        return;
                    if (named)
                        Look(*watched);
                    if (watched)
                        watched->close();
                });
                return answer;
            }
            const Prompt::Answer answer = !named && !answers.isEmpty() ? answers.takeFirst() : r.defaultAnswer;
            QTimer::singleShot(0, [this, named, answer] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                if (named)
                    Look(*box);
                const QMessageBox::StandardButton button = answer == Prompt::Answer::Yes ? QMessageBox::Yes
                                                           : answer == Prompt::Answer::No ? QMessageBox::No
                                                           : answer == Prompt::Answer::Cancel
                                                               ? QMessageBox::Cancel
                                                               : QMessageBox::Ok;
                if (QAbstractButton *b = box->button(button))
                    b->click();
                else
                    box->close();
            });
            return m_previous(request);
        });
    }
    ~LookedAtBoxes() { Prompt::setHandler(std::move(m_previous)); }
    LookedAtBoxes(const LookedAtBoxes &) = delete;
    LookedAtBoxes &operator=(const LookedAtBoxes &) = delete;

    QList<Prompt::Answer> answers;
    int shown = 0;
    // How many times each box that named the path named it.
    QList<int> namings;
    int looked = 0;
    QStringList found;

private:
    void Look(QMessageBox &box)
    {
        ++looked;
        found << Findings(box, m_path, m_question);
        static int shots = 0;
        CutTexts::SaveShot(box, QStringLiteral("box-of-a-file-%1").arg(++shots));
    }

    QString m_path;
    QString m_question;
    Prompt::Handler m_previous;
};

class BoxesOfAFile : public OnASmallScreen
{
protected:
    void SetUp() override
    {
        OnASmallScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(LongTexts::LongName(200));
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    void TearDown() override
    {
        Writable(true);
        OnASmallScreen::TearDown();
    }

    void Writable(bool on)
    {
        if (!m_folder.isEmpty())
            ::chmod(QFile::encodeName(m_folder).constData(), on ? 0755 : 0555);
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

struct BoxOfAFile
{
    QString name;
    // The file the box is about, in the folder of the long name.
    QString file;
    // What must stay in view with the buttons (a question); none.
    QString question;
    // Makes the box as the program makes it, the folder read-only.
    std::function<void(const QString &path, LookedAtBoxes &boxes, QMainWindow &main)> make;
    // The box names the path once, with the reason.
    bool namedOnce = true;
};

// The settings' hive in the folder: each write of the sandbox's settings
// goes there while it lives.
class HiveIn
{
public:
    explicit HiveIn(const QString &folder) : m_previous(qgetenv("ORVEL_REGISTRY_DIR"))
    {
        qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(folder));
    }
    ~HiveIn() { qputenv("ORVEL_REGISTRY_DIR", m_previous); }
    HiveIn(const HiveIn &) = delete;
    HiveIn &operator=(const HiveIn &) = delete;

private:
    QByteArray m_previous;
};

std::vector<BoxOfAFile> BoxesThatNameAFile()
{
    const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
    return {
        {QStringLiteral("the notice that the client's settings cannot be saved"), QStringLiteral("user.reg"),
         QString(),
         [key](const QString &, LookedAtBoxes &boxes, QMainWindow &main) {
             SettingsWriteNotice notice(&main);
             WinRegistry::WriteString(key, QStringLiteral("ObjPanelWidth"), QStringLiteral("300"));
             TestEnv::waitFor([&] { return boxes.looked > 0; }, 10000);
         }},
        {QStringLiteral("OrvelConfig's settings that cannot be saved"), QStringLiteral("user.reg"), QString(),
         [](const QString &, LookedAtBoxes &, QMainWindow &) {
             TAlarmConfigForm form;
             form.show();
             Settled(form);
             form.PortEdit->setText(QStringLiteral("9200"));
             form.SaveButtonClick();
         }},
        {QStringLiteral("a report's CSV export"), QStringLiteral("raport.csv"), QString(),
         [](const QString &path, LookedAtBoxes &, QMainWindow &) {
             ReportCsv::SaveAndReport(ReportCsv::Kind::General, "<REPORT></REPORT>", path);
         }},
        {QStringLiteral("the records' CSV export of a history window"), QStringLiteral("trasa.csv"), QString(),
         [](const QString &path, LookedAtBoxes &, QMainWindow &) {
             TItineraryModule module(nullptr);
             module.SaveCsvFile(path);
         }},
        {QStringLiteral("a page printed to a PDF file"), QStringLiteral("strona.pdf"), QString(),
         [](const QString &path, LookedAtBoxes &, QMainWindow &) {
             TWwwForm page;
             page.CppWebBrowser->setHtml(QStringLiteral("<p>Raport</p>"));
             QPrinter printer;
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(path);
             page.Print(printer);
         }},
        {QStringLiteral("the push-pins saved from the map's command"), QStringLiteral("pushpins.xml"), QString(),
         [](const QString &path, LookedAtBoxes &, QMainWindow &) {
             MapPushpinDatabase pins;
             MapPushpinRecord pin;
             pin.lon = 21000000;
             pin.lat = 52200000;
             pin.text = "Baza";
             pins.Add(pin);
             pins.SaveAndTell(MapText(QFile::encodeName(path).constData()), QStringLiteral("Błąd"));
         }},
        {QStringLiteral("the push-pins saved at the close"), QStringLiteral("pushpins.xml"),
         QStringLiteral("Pozostawić program otwarty, aby spróbować zapisać je ponownie?"),
         [](const QString &path, LookedAtBoxes &boxes, QMainWindow &) {
             MapPushpinDatabase pins;
             pins.Load(MapText(QFile::encodeName(path).constData()), true);
             MapPushpinRecord pin;
             pin.lon = 21000000;
             pin.lat = 52200000;
             pin.text = "Baza";
             pins.Add(pin);
             pins.SetModified(true);
             // "Zapisać?" answered "Tak"; the failure's question "Nie".
             boxes.answers = {Prompt::Answer::Yes};
             pins.SaveIfModifiedBeforeClose();
         }},
    };
}

TEST_F(BoxesOfAFile, EveryBoxOfAFileInAFolderOfALongNameIsReadAndAnsweredWhole)
{
    const ProgramMessageBoxes programBoxes;
    QStringList found;
    for (const BoxOfAFile &box : BoxesThatNameAFile()) {
        const QString path = QDir(m_folder).filePath(box.file);
        const bool hive = box.file == QLatin1String("user.reg");
        // The settings' file is there and its folder cannot be written; any
        // other file cannot be made, a folder standing at its name.
        std::unique_ptr<HiveIn> settings;
        if (hive) {
            settings = std::make_unique<HiveIn>(m_folder);
            ASSERT_TRUE(WinRegistry::WriteString(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"),
                                                 QStringLiteral("Probe"), QStringLiteral("1")));
            Writable(false);
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        {
            LookedAtBoxes boxes(QDir::toNativeSeparators(m_folder), box.question);
            box.make(path, boxes, m_main);
            TestEnv::waitFor([&] { return boxes.looked >= boxes.shown && boxes.shown > 0; }, 5000);
            if (boxes.shown == 0)
                found << box.name + QStringLiteral(": no box named the file");
            else if (boxes.looked < boxes.shown)
                found << box.name + QStringLiteral(": a box not looked at");
            for (const QString &f : std::as_const(boxes.found))
                found << box.name + QStringLiteral(": ") + f;
            for (const int times : std::as_const(boxes.namings))
                if (box.namedOnce && times != 1)
                    found << box.name + QStringLiteral(": the path named %1 times").arg(times);
        }
        Writable(true);
        settings.reset();
        if (!hive)
            QDir(path).removeRecursively();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// ---------------------------------------------------------------- the rules editor's questions

class RulesQuestionOnScreen : public OnASmallScreen
{
};

// "Domyślne" over a vehicle's rules of 60 destination points names each
// point that goes: the question and its buttons stay in view, the list
// below them scrolls. "Nie", the default, keeps the editor open.
TEST_F(RulesQuestionOnScreen, TheQuestionOverSixtyPointsStaysInView)
{
    const ProgramMessageBoxes programBoxes;
    QByteArray rules = "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM>";
    for (int i = 1; i <= 60; ++i)
        rules += "<POINT><NAME>Punkt " + QByteArray::number(i) + "</NAME><X>" + QByteArray::number(21000000 + 1000 * i)
                 + "</X><Y>52200000</Y><D>-500</D></POINT>";
    rules += "</ALARM></CHECK></ITEMS></CONFIG>";
    DeviceVariant variant;
    PrvOrvelProperties::FindByCode(variant, 1200200);
    ObjectDesc object;
    TDestinationForm editor(&m_main);
    editor.LoadConfig(104, rules, variant, MapPoint(21000000, 52200000), 5, object);
    editor.show();
    Settled(editor);
    QStringList found;
    {
        LookedAtBoxes boxes(QString::fromUtf8("- punkt docelowy „Punkt 60”"),
                            QString::fromUtf8("Czy mimo to zapisać reguły domyślne?"));
        editor.SetDefaultButton->click();
        TestEnv::waitFor([&] { return boxes.looked >= boxes.shown && boxes.shown > 0; }, 5000);
        if (boxes.shown != 1 || boxes.looked != 1)
            found << QStringLiteral("%1 questions naming the points, %2 looked at").arg(boxes.shown).arg(boxes.looked);
        found << boxes.found;
    }
    EXPECT_TRUE(editor.isVisible()) << "\"Nie\" closed the editor";
    editor.reject();
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// ---------------------------------------------------------------- boxes that do not wait

// A main window whose first showing runs the program's events before it is
// on the screen, as the client's does (its sign-in, the secret store's
// answer, a wait): what is made then is made while the window is shown
// and not yet framed by the window manager.
class ShowingWindow : public QMainWindow
{
public:
    std::function<void()> atShowing;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMainWindow::showEvent(event);
        if (const std::function<void()> run = std::exchange(atShowing, {})) {
            run();
            QEventLoop events;
            QTimer::singleShot(300, &events, &QEventLoop::quit);
            events.exec();
        }
    }
};

// The main window's table of the fleet: its notifications, handled as the
// client handles them, tell over the window, and its server pages open as
// the client's main window opens them.
class FleetWindow : public ShowingWindow, public FleetTable
{
public:
    explicit FleetWindow(CSObjectData &store) : FleetTable(store) {}

protected:
    QObject *BoxOwner() override { return this; }
    bool ShowServerPage(const QString &fileName) override
    {
        TCSGroupForm::OpenServerWindow(*this, fileName, [this] { ServerWindowClosed(); });
        return true;
    }
};

// A box that does not wait, made by the code that makes it, over window.
struct NoticeOf
{
    QString name;
    std::function<void(FleetWindow &window)> make;
};

std::vector<NoticeOf> BoxesThatDoNotWait(std::unique_ptr<SettingsWriteNotice> &notice, const QString &hive)
{
    return {
        {QStringLiteral("the settings notice"),
         [&notice, hive](FleetWindow &window) {
             notice = std::make_unique<SettingsWriteNotice>(&window);
             ::chmod(QFile::encodeName(hive).constData(), 0555);
             WinRegistry::WriteString(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"), QStringLiteral("ObjPanelWidth"),
                                      QStringLiteral("300"));
             ::chmod(QFile::encodeName(hive).constData(), 0755);
         }},
        // The server's page, written and shown.
        {QStringLiteral("the server's page"),
         [](FleetWindow &window) {
             PacketList packets;
             DataConnection::MakePackets(packets, 50, 0, "<WINDOW><HTML>3C703E</HTML></WINDOW>", false);
             window.DispatchNotification(packets.first());
         }},
        // The server's page that cannot be written (no file can be opened).
        {QStringLiteral("the server page's notice"),
         [](FleetWindow &window) {
             PacketList packets;
             DataConnection::MakePackets(packets, 50, 0, "<WINDOW><HTML>3C703E</HTML></WINDOW>", false);
             NoFreeFileHandles full;
             window.DispatchNotification(packets.first());
         }},
    };
}

// While the window it speaks for: how it comes on the screen, and what
// opens over it as the box is made. Returns the window the user works in
// meanwhile, where another than the box's own, kept while the box is
// looked at.
struct WhileItOpens
{
    QString name;
    std::function<std::unique_ptr<QWidget>(FleetWindow &window, const std::function<void()> &make)> run;
};

std::vector<WhileItOpens> Moments()
{
    return {
        {QStringLiteral("the window appearing maximised"),
         [](FleetWindow &window, const std::function<void()> &make) {
             window.atShowing = make;
             window.showMaximized();
             SettledWindow::Settled(window, true);
             return std::unique_ptr<QWidget>();
         }},
        {QStringLiteral("a dialog opening over the window"),
         [](FleetWindow &window, const std::function<void()> &make) {
             window.showMaximized();
             SettledWindow::Settled(window, true);
             window.activateWindow();
             TestEnv::waitFor([&] { return Stacking::Active(window); }, 3000);
             QDialog dialog(&window);
             dialog.setWindowTitle(QStringLiteral("Logowanie"));
             dialog.resize(300, 200);
             QTimer::singleShot(0, &dialog, [&] {
                 make();
                 Settled(dialog);
                 QTest::qWait(300);
                 dialog.accept();
             });
             dialog.exec();
             return std::unique_ptr<QWidget>();
         }},
        // The notification timer's moment: the user works in a history
        // window, a window of its own opened from the main window, maximised.
        {QStringLiteral("from the timer while a history window is maximised and active"),
         [](FleetWindow &window, const std::function<void()> &make) {
             window.showMaximized();
             SettledWindow::Settled(window, true);
             auto history = std::make_unique<QMainWindow>(&window, Qt::Window);
             history->setWindowTitle(QStringLiteral("Historia"));
             history->showMaximized();
             SettledWindow::Settled(*history, true);
             history->activateWindow();
             TestEnv::waitFor([&] { return Stacking::Active(*history); }, 3000);
             QTimer::singleShot(100, &window, make);
             QTest::qWait(300);
             return std::unique_ptr<QWidget>(std::move(history));
         }},
    };
}

// A box or page that does not wait, shown since before was taken.
QWidget *ShownSince(const QList<QWidget *> &before)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if ((qobject_cast<QMessageBox *>(w) || dynamic_cast<TWwwForm *>(w)) && !before.contains(w) && w->isVisible())
            return w;
    return nullptr;
}

class BoxesThatDoNotWaitOnScreen : public OnASmallScreen
{
};

TEST_F(BoxesThatDoNotWaitOnScreen, StandAboveTheirWindowAndActiveOnceItIsUp)
{
    const ProgramMessageBoxes programBoxes;
    QStringList found;
    for (const WhileItOpens &moment : Moments()) {
        std::unique_ptr<SettingsWriteNotice> notice;
        for (const NoticeOf &maker : BoxesThatDoNotWait(notice, m_registry.path())) {
            const QString name = maker.name + QStringLiteral(", ") + moment.name;
            const QList<QWidget *> before = QApplication::topLevelWidgets();
            CSObjectData store;
            FleetWindow window(store);
            window.setWindowTitle(QStringLiteral("OrvelClient"));
            const std::unique_ptr<QWidget> other = moment.run(window, [&] { maker.make(window); });
            // The box made, found among the windows once it shows (it may
            // show only later).
            QPointer<QWidget> box;
            if (!TestEnv::waitFor([&] { return (box = ShownSince(before)); }, 5000)) {
                found << name + QStringLiteral(": no box");
            } else {
                Settled(*box);
                for (const QWidget *under : std::initializer_list<const QWidget *>{&window, other.get()}) {
                    if (!under)
                        continue;
                    TestEnv::waitFor([&] { return box && Stacking::Place(*box) > Stacking::Place(*under); }, 2000);
                    if (box && Stacking::Place(*box) < Stacking::Place(*under))
                        found << name + QStringLiteral(": the box under %1 (places %2 and %3)")
                                            .arg(under->windowTitle())
                                            .arg(Stacking::Place(*box))
                                            .arg(Stacking::Place(*under));
                }
                if (!TestEnv::waitFor([&] { return box && Stacking::Active(*box); }, 3000))
                    found << name + QStringLiteral(": the box not the active window");
                // Return, typed as the user types it, answers it.
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
                if (!TestEnv::waitFor([&] { return box.isNull() || !box->isVisible(); }, 2000))
                    found << name + QStringLiteral(": Return did not answer it");
            }
            if (box)
                box->close();
            notice.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace boxesonscreen_xcb

// Runs the cases above on a screen of 800x600 with a panel of 40 pixels
// along its bottom.
TEST(BoxesOnScreen, OnTheSmallestScreenWithAPanel)
{
    if (OnScreen::Size().isValid())
        GTEST_SKIP() << "runs the screen";
    QTemporaryDir dir;
    const QString handover = dir.filePath(QStringLiteral("handover.ini"));
    OnScreen::Hand(QStringLiteral("panel"), QStringLiteral("bottom:40"), handover);
    const OnScreen::Result run = OnScreen::Run(
        QSize(800, 600), QStringLiteral("BoxesOfAFile.*:RulesQuestionOnScreen.*:BoxesThatDoNotWaitOnScreen.*"), handover,
        300000);
    std::cout << run.output.toStdString() << std::endl;
    EXPECT_TRUE(run.Passed());
}
