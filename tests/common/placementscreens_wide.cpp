// A dialog the program makes once and shows again, centred on the screen it
// opens on at every showing and keeping its placement (WindowPlacement), on
// the screens a user has side by side on the offscreen platform
// (tests/client/rulesfilterscreens.json: 800x600 on the left to 1920x1080 on
// the right); a dialog without a parent opens on the screen of the mouse
// pointer. Sized and its split dragged by the user on the large screen, it
// is shown on the small one, which cuts it, and what the user does there
// decides what is the user's: left alone (or maximised and restored) the
// size and split the user left on the large screen stay the user's, in the
// settings and at the next showing on the large screen; sized or with its
// split dragged there, that is the user's from then on.
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QSplitter>
#include <QSplitterHandle>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const QString kName = QStringLiteral("Kept");

// A dialog made once, as the program's are: centred at every showing, its
// size and split kept under kName.
struct KeptDialog
{
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    QSplitter *splitter = nullptr;

    KeptDialog()
    {
        auto *layout = new QHBoxLayout(dialog.get());
        splitter = new QSplitter(Qt::Horizontal);
        splitter->setObjectName(QStringLiteral("Split"));
        splitter->setChildrenCollapsible(false);
        for (const char *text : {"list", "details"}) {
            auto *pane = new QLabel(QLatin1String(text));
            pane->setMinimumWidth(60);
            splitter->addWidget(pane);
        }
        layout->addWidget(splitter);
        dialog->resize(500, 400);
        ScreenFit::CentreAtEveryShowing(dialog.get());
        WindowPlacement::Track(dialog.get(), kName, {splitter});
    }
};

// Drags the splitter's bar by pixels, as the user drags it.
void DragBar(QSplitter *splitter, int by)
{
    QSplitterHandle *bar = splitter->handle(1);
    const QPoint from = bar->rect().center();
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + QPoint(by / 2, 0));
    QTest::mouseMove(bar, from + QPoint(by, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(by, 0));
    QCoreApplication::processEvents();
}

void Resized(QWidget *window, QSize size)
{
    window->resize(size);
    ASSERT_TRUE(TestEnv::waitFor([&] { return window->size() == size; }));
    QCoreApplication::processEvents();
}

QSize StoredSize()
{
    return TestEnv::SavedNormalGeometry(
               WinRegistry::ReadString(WindowPlacement::RegistryKey(), kName + QStringLiteral(".Geometry"), QString()))
        .size();
}

QList<int> StoredSplit()
{
    return TestEnv::SplitterSizes(
        WinRegistry::ReadString(WindowPlacement::RegistryKey(), kName + QStringLiteral(".Split"), QString()));
}

// Whether two splits are the same but for a pixel of rounding per pane.
bool Alike(const QList<int> &a, const QList<int> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1)
            return false;
    return true;
}

} // namespace

TEST(KeptDialogOnScreens, WhatTheUserLeftOnALargerScreenStaysUntilTheUserChangesIt)
{
    // What the user does on the small screen, and whether the size and
    // split left on the large one stay the user's.
    const struct
    {
        const char *legend;
        std::function<void(KeptDialog &d)> act;
        bool sizeKept;
        bool splitKept;
    } cases[] = {
        {"left alone", [](KeptDialog &) {}, true, true},
        {"maximised and restored",
         [](KeptDialog &d) {
             const QSize shown = d.dialog->size();
             d.dialog->showMaximized();
             ASSERT_TRUE(TestEnv::waitFor([&] { return d.dialog->isMaximized(); }));
             QCoreApplication::processEvents();
             d.dialog->showNormal();
             ASSERT_TRUE(TestEnv::waitFor([&] { return d.dialog->size() == shown; }));
             QCoreApplication::processEvents();
         },
         true, true},
        {"its split dragged", [](KeptDialog &d) { DragBar(d.splitter, 80); }, true, false},
        {"sized by the user", [](KeptDialog &d) { Resized(d.dialog.get(), QSize(600, 420)); }, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox sandbox;
        KeptDialog d;
        // Sized and its split dragged on the large screen.
        ASSERT_TRUE(WithinScreen::ShownOn(*d.dialog, "S1920"));
        ASSERT_NO_FATAL_FAILURE(Resized(d.dialog.get(), QSize(1400, 900)));
        DragBar(d.splitter, -300);
        const QSize user = d.dialog->size();
        const QList<int> split = d.splitter->sizes();
        d.dialog->close();
        ASSERT_EQ(StoredSize(), user);
        ASSERT_EQ(StoredSplit(), split);

        // Shown on the small screen: cut.
        ASSERT_TRUE(WithinScreen::ShownOn(*d.dialog, "S800"));
        ASSERT_LT(d.dialog->width(), user.width());
        ASSERT_NO_FATAL_FAILURE(c.act(d));
        const QSize there = d.dialog->size();
        const QList<int> splitThere = d.splitter->sizes();
        d.dialog->close();
        EXPECT_EQ(StoredSize(), c.sizeKept ? user : there);
        if (c.splitKept)
            EXPECT_EQ(StoredSplit(), split);
        else
            EXPECT_EQ(StoredSplit(), splitThere);

        // On the large screen again: as the user left it last.
        ASSERT_TRUE(WithinScreen::ShownOn(*d.dialog, "S1920"));
        QCoreApplication::processEvents();
        EXPECT_EQ(d.dialog->size(), c.sizeKept ? user : there);
        if (c.splitKept)
            EXPECT_TRUE(Alike(d.splitter->sizes(), split)) << "left at " << ::testing::PrintToString(split)
                                                           << ", shown at "
                                                           << ::testing::PrintToString(d.splitter->sizes());
        EXPECT_TRUE(WithinScreen::FrameOutside(*d.dialog).isEmpty())
            << WithinScreen::FrameOutside(*d.dialog).toStdString();
        d.dialog->close();
        EXPECT_EQ(StoredSize(), c.sizeKept ? user : there);
    }
}
