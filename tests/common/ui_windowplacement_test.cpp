// Windows and splitters that come back at the size the user left them.
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QLabel>
#include <QRect>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <climits>
#include <memory>

namespace {

// A window with one splitter of two panes, laid out as a form would be.
struct Window
{
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QSplitter *splitter = nullptr;

    Window()
    {
        auto *layout = new QVBoxLayout(widget.get());
        splitter = new QSplitter(Qt::Vertical);
        splitter->setObjectName(QStringLiteral("Charts"));
        splitter->addWidget(new QLabel(QStringLiteral("top")));
        splitter->addWidget(new QLabel(QStringLiteral("bottom")));
        layout->addWidget(splitter);
        widget->resize(400, 300);
    }
};

// A geometry as QWidget::saveGeometry writes it in its version major (1 up
// to Qt 5.3, 2 up to 5.11, 3 since): normal is the window's own area.
QString SavedGeometry(quint16 major, const QRect &normal)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << quint32(0x1D9D0CB) << major << quint16(0) << normal << normal << qint32(0) << quint8(0) << quint8(0);
    if (major > 1)
        out << qint32(1920);
    if (major > 2)
        out << normal;
    return QString::fromLatin1(blob.toBase64());
}

TEST(WindowPlacement, SizeAndSplitterComeBackAfterClose)
{
    TestEnv::RegistrySandbox sandbox;
    {
        Window w;
        WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
        w.widget->show();
        w.widget->resize(640, 480);
        w.splitter->setSizes({300, 100});
        ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->size() == QSize(640, 480); }));
        const QList<int> before = w.splitter->sizes();
        w.widget->close();

        Window again;
        WindowPlacement::Track(again.widget.get(), QStringLiteral("Test"), {again.splitter});
        again.widget->show();
        ASSERT_TRUE(TestEnv::waitFor([&] { return again.widget->isVisible(); }));
        EXPECT_EQ(again.widget->size(), QSize(640, 480));
        EXPECT_EQ(again.splitter->sizes(), before);
    }
}

TEST(WindowPlacement, MissingOrDamagedValuesKeepTheDefaultSize)
{
    TestEnv::RegistrySandbox sandbox;
    const QString values[] = {
        QString(), QStringLiteral("not base64 at all!"), QStringLiteral("AAAA"),
        // The mark and version of a saved geometry, and nothing after them.
        QStringLiteral("AdnQywADAAA="),
        // An area spanning the whole of the 32-bit units, an empty one.
        SavedGeometry(3, QRect(QPoint(INT_MIN, 0), QPoint(INT_MAX, 100))),
        SavedGeometry(3, QRect(100, 100, 0, 0)),
    };
    for (const QString &stored : values) {
        SCOPED_TRACE(stored.toStdString());
        if (!stored.isEmpty()) {
            ASSERT_TRUE(
                WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Geometry"), stored));
        }
        Window w;
        EXPECT_FALSE(WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter}));
        EXPECT_EQ(w.widget->size(), QSize(400, 300));
    }
}

// A geometry saved by an older Qt (without the screen's width, or without
// the last geometry) gives its size as one of today's does; a size exactly
// the room the screen has, frame and all, stays whole.
TEST(WindowPlacement, OlderFormatsAndTheWholeRoom)
{
    TestEnv::RegistrySandbox sandbox;
    const QSize room = ScreenFit::Room(*Window().widget);
    const struct
    {
        const char *legend;
        quint16 major;
        QSize size;
    } cases[] = {
        {"version 1", 1, QSize(500, 250)},
        {"version 2", 2, QSize(500, 250)},
        {"version 3", 3, QSize(500, 250)},
        {"the whole room", 3, room},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Geometry"),
                                             SavedGeometry(c.major, QRect(QPoint(20, 40), c.size))));
        Window w;
        EXPECT_TRUE(WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter}));
        EXPECT_EQ(w.widget->size(), c.size);
    }
}

} // namespace
