// Windows and splitters that come back at the size the user left them.
#include "common/WinRegistry.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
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
    for (const QString &stored : {QString(), QStringLiteral("not base64 at all!"), QStringLiteral("AAAA")}) {
        if (!stored.isEmpty()) {
            ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Geometry"), stored));
        }
        Window w;
        WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
        EXPECT_EQ(w.widget->size(), QSize(400, 300)) << stored.toStdString();
    }
}

} // namespace
