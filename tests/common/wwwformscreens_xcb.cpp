// The browser window (TWwwForm) on the screens of a first day, 800x600 and
// 1024x768, framed by a real window manager: as it first opens (the only
// window on the screen, or from the main window), opened again, and with a
// size saved on a larger screen, its frame lies whole in the screen's work
// area from its first framing on, and after a maximise and a restore. So
// do the library's resizable dialogs (LibDialog), which centre themselves
// over the main window: over one at the screen's corner, at the middle or
// maximised, at their design size and at a size left on a larger screen;
// where the area has room, the frame is centred on the main window.
//
// Each screen is a virtual X server of its own (OnScreen::Run); the cases of
// WwwFormOnScreen run there and skip anywhere else.
#include "common/WinRegistry.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/WindowPlacement.h"
#include "common/ui/WwwForm.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/FramingWindowManager.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

QString Text(const QRect &r)
{
    return QString::fromStdString(::testing::PrintToString(r));
}

using SettledWindow::Still;

// Where the program placed a window before the window manager first framed
// it: its geometry at the program's last move or resize before its native
// window was first exposed (not the window manager's, which come as
// spontaneous events). A window placed with setGeometry, as the program
// places its windows, keeps its place when framed: the frame goes round it
// there. So that placement with the frame the window came to have is where
// it first stood, however soon the program then placed it again for that
// frame.
class FirstPlacement : public QObject
{
public:
    explicit FirstPlacement(QWidget *window) : m_window(window) { window->installEventFilter(this); }

    // Where the first placement with the frame the window has now lies
    // outside the work area; empty when inside.
    QString Outside() const
    {
        const QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
        if (!handle || m_given.isEmpty())
            return QStringLiteral("never placed");
        const QMargins frame = handle->frameMargins();
        const QRect framed = m_given.marginsAdded(frame);
        const QRect area = m_window->screen()->availableGeometry();
        if (area.contains(framed))
            return {};
        return QStringLiteral("placed at %1 for a frame of %2, %3, %4, %5: %6 outside the work area %7")
            .arg(Text(m_given))
            .arg(frame.left())
            .arg(frame.top())
            .arg(frame.right())
            .arg(frame.bottom())
            .arg(Text(framed), Text(area));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || m_exposed || event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            if (const QWindow *handle = m_window->windowHandle(); handle && handle->isExposed())
                m_exposed = true;
            else
                m_given = m_window->geometry();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QRect m_given;
    bool m_exposed = false;
};

class WwwFormOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OnScreen::Size().isValid())
            GTEST_SKIP() << "runs on a screen of its own (WwwFormFitsTheScreen)";
        m_manager = std::make_unique<FramingWindowManager>();
        ASSERT_TRUE(m_manager->ok()) << "no window manager (openbox) on the screen";
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), OnScreen::Size());
    }

    // Opens a browser window as its callers do (a title, a document, shown
    // modally) and answers where its frame lay outside the work area: at
    // its first framing, settled, and maximised then restored; empty when
    // always inside. With centred, where it was not at its design size
    // centred in the area once settled.
    QString Open(const char *legend, bool centred = false)
    {
        TWwwForm form;
        form.setWindowTitle(QStringLiteral("Raport"));
        form.CppWebBrowser->setHtml(QStringLiteral("<h3>Raport</h3><p>Treść raportu.</p>"));
        QStringList outside;
        const auto check = [&](const char *when) {
            const QString out = WithinScreen::FrameOutside(form);
            if (!out.isEmpty())
                outside << QStringLiteral("%1, %2: %3").arg(QLatin1String(legend), QLatin1String(when), out);
        };
        FirstPlacement first(&form);
        DialogShowings::Run(&form, [&] { form.exec(); }, [&] {
            // Framed by the window manager, not only shown.
            if (!TestEnv::waitFor([&] { return WithinScreen::Framed(form); }, 5000)) {
                outside << QStringLiteral("%1: never framed").arg(QLatin1String(legend));
                return;
            }
            check("as first framed");
            Still(form);
            check("settled");
            if (const QString out = first.Outside(); !out.isEmpty())
                outside << QStringLiteral("%1, as first placed: %2").arg(QLatin1String(legend), out);
            // At its design size, centred (as far as the frame the window
            // manager was to give it could be told before it was framed).
            if (centred) {
                const QRect area = form.screen()->availableGeometry();
                const QPoint off = WithinScreen::Frame(form).center() - area.center();
                if (form.size() != QSize(707, 482) || std::abs(off.x()) > 8 || std::abs(off.y()) > 8)
                    outside << QStringLiteral("%1: not the design size centred: %2 in %3")
                                   .arg(QLatin1String(legend), Text(WithinScreen::Frame(form)), Text(area));
            }
            const QString least = WithinScreen::LeastOutside(form, true);
            if (!least.isEmpty())
                outside << QLatin1String(legend) + QStringLiteral(": ") + least;
            form.showMaximized();
            TestEnv::waitFor([&] { return form.isMaximized(); }, 5000);
            Still(form);
            form.showNormal();
            TestEnv::waitFor([&] { return !form.isMaximized(); }, 5000);
            Still(form);
            check("maximised and restored");
            form.close();
        });
        return outside.join(QLatin1Char('\n'));
    }

    TestEnv::RegistrySandbox m_registry;
    std::unique_ptr<FramingWindowManager> m_manager;
};

TEST_F(WwwFormOnScreen, FrameWithinTheScreen)
{
    const QString geometry = QStringLiteral("WwwForm.Geometry");
    // Opened as the first window on the screen: the window manager's frame
    // is not known before it frames the window.
    EXPECT_EQ(Open("first opened, the only window", true), QString());
    ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), geometry, QString()));

    // Opened from the program's main window, as the program opens it.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Orvel"));
    main.setGeometry(40, 60, 400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(TestEnv::waitFor([&] { return WithinScreen::Framed(main); }, 5000));
    Still(main);
    EXPECT_EQ(Open("first opened", true), QString());
    EXPECT_EQ(Open("opened again"), QString());
    // Left at the size of a larger screen's work area.
    ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), geometry,
                                         TestEnv::SavedGeometry(3, QRect(10, 40, 1900, 1000))));
    EXPECT_EQ(Open("saved on a larger screen"), QString());
}

// The date chooser stands for the library's resizable dialogs: centred over
// the program's main window (LibDialog::Placement::MainWindowCenter), its
// size kept under "ChooseDateForm".
class LibDialogOnScreen : public WwwFormOnScreen
{
};

TEST_F(LibDialogOnScreen, FrameWithinTheScreenAndCentredOnTheMainWindow)
{
    const QString geometry = QStringLiteral("ChooseDateForm.Geometry");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *legend;
        QRect main; // its own area; an empty one: maximised
    } mains[] = {
        {"a small main window at the screen's top left corner", QRect(4, 30, 250, 150)},
        {"a main window in the middle of the screen", QRect(area.center() - QPoint(200, 150), QSize(400, 300))},
        {"a maximised main window", QRect()},
    };
    const struct
    {
        const char *legend;
        QRect saved; // an empty one: none saved
    } sizes[] = {
        {"at its design size", QRect()},
        {"at a size left on a larger screen", QRect(10, 40, 1900, 1000)},
    };
    QStringList found;
    for (const auto &m : mains) {
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Orvel"));
        if (m.main.isEmpty()) {
            main.showMaximized();
        } else {
            main.setGeometry(m.main);
            main.show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(TestEnv::waitFor([&] { return WithinScreen::Framed(main); }, 5000));
        Still(main);
        for (const auto &size : sizes) {
            const QString legend = QStringLiteral("%1, %2").arg(QLatin1String(m.legend), QLatin1String(size.legend));
            ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), geometry,
                                                 size.saved.isEmpty() ? QString()
                                                                      : TestEnv::SavedGeometry(3, size.saved)));
            TChooseDateForm form(&main);
            FirstPlacement first(&form);
            DialogShowings::Run(&form, [&] { form.exec(); }, [&] {
                if (!TestEnv::waitFor([&] { return WithinScreen::Framed(form); }, 5000)) {
                    found << legend + QStringLiteral(": never framed");
                    return;
                }
                const auto check = [&](const char *when) {
                    const QString out = WithinScreen::FrameOutside(form);
                    if (!out.isEmpty())
                        found << QStringLiteral("%1, %2: %3").arg(legend, QLatin1String(when), out);
                };
                check("as first framed");
                Still(form);
                check("settled");
                if (const QString out = first.Outside(); !out.isEmpty())
                    found << QStringLiteral("%1, as first placed: %2").arg(legend, out);
                // Centred on the main window where the area has room for
                // the frame so.
                QRect centred = WithinScreen::Frame(form);
                centred.moveCenter(WithinScreen::Frame(main).center());
                const QPoint off = WithinScreen::Frame(form).center() - WithinScreen::Frame(main).center();
                if (area.contains(centred) && (std::abs(off.x()) > 2 || std::abs(off.y()) > 2))
                    found << QStringLiteral("%1: frame %2 not centred on the main window's %3")
                                 .arg(legend, Text(WithinScreen::Frame(form)), Text(WithinScreen::Frame(main)));
                form.close();
            });
        }
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// The main window's frame changed by the window manager while the window
// stays where it is (its decorations taken away, or given to a window shown
// without them): a dialog is centred on the frame as it is now.
TEST_F(LibDialogOnScreen, CentredOnTheMainWindowsFrameAsItIsNow)
{
    ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("ChooseDateForm.Geometry"),
                                         QString()));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList found;
    for (const bool decorated : {false, true}) {
        const QString legend = decorated ? QStringLiteral("decorations given to a main window shown without them")
                                         : QStringLiteral("a main window's decorations taken away");
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Orvel"));
        main.setGeometry(QRect(area.center() - QPoint(200, 150), QSize(400, 300)));
        if (decorated)
            main.setWindowFlag(Qt::FramelessWindowHint);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        if (!decorated) {
            ASSERT_TRUE(TestEnv::waitFor([&] { return WithinScreen::Framed(main); }, 5000));
        }
        Still(main);
        const QRect before = WithinScreen::Frame(main);
        // Through its native window, as the window manager changes a frame:
        // the widget is not moved.
        QWindow *handle = main.windowHandle();
        handle->setFlags(handle->flags() ^ Qt::FramelessWindowHint);
        if (!TestEnv::waitFor([&] { return WithinScreen::Frame(main) != before; }, 5000)) {
            found << legend + QStringLiteral(": the frame did not change");
            continue;
        }
        Still(main);
        // A dialog framed already on the screen tells the dialog its frame
        // before the window manager frames it, so that only the main
        // window's frame decides where it goes.
        QDialog other;
        other.setGeometry(QRect(area.topLeft() + QPoint(20, 40), QSize(120, 80)));
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        ASSERT_TRUE(TestEnv::waitFor([&] { return WithinScreen::Framed(other); }, 5000));
        TChooseDateForm form(&main);
        DialogShowings::Run(&form, [&] { form.exec(); }, [&] {
            if (!TestEnv::waitFor([&] { return WithinScreen::Framed(form); }, 5000)) {
                found << legend + QStringLiteral(": never framed");
                return;
            }
            Still(form);
            const QRect frame = WithinScreen::Frame(form);
            const QRect mainFrame = WithinScreen::Frame(main);
            const QPoint off = frame.center() - mainFrame.center();
            if (std::abs(off.x()) > 2 || std::abs(off.y()) > 2)
                found << QStringLiteral("%1: frame %2 not centred on the main window's %3")
                             .arg(legend, Text(frame), Text(mainFrame));
            form.close();
        });
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// ---------------------------------------------------------------- the screens

TEST(WwwFormFitsTheScreen, OnEachScreen)
{
    if (OnScreen::Size().isValid())
        GTEST_SKIP() << "runs the screens";
    QTemporaryDir dir;
    for (const QSize screen : {QSize(800, 600), QSize(1024, 768)}) {
        SCOPED_TRACE(QStringLiteral("screen %1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        const OnScreen::Result run =
            OnScreen::Run(screen, QStringLiteral("WwwFormOnScreen.*:LibDialogOnScreen.*"),
                          dir.filePath(QStringLiteral("handover.ini")));
        EXPECT_TRUE(run.Passed()) << run.output.toStdString();
    }
}

} // namespace
