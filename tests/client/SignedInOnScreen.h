#pragma once
// The main window signed in to the fake monitoring server on the generated
// plan, on a screen of its own framed by a real window manager: for the
// cases that a test program runs on a virtual X server of a given size
// (OnScreen::Run, or of monitors of given sizes: RunOnMonitors); elsewhere
// they skip. The window's history windows of
// daytime hours two days ago, when every vehicle drove with its places.
#include "client/CSGroupDlg.h"
#include "common/TextUtil.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "records/CSObjectData.h"
#include "tests/client/MainWindowOnAPlan.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/FramingWindowManager.h"
#include "tests/support/OnScreen.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

class SignedInOnScreen : public SignedInWindow
{
protected:
    void SetUp() override
    {
        SignedInWindow::SetUp();
        if (!OnScreen::Size().isValid())
            GTEST_SKIP() << "runs on a screen of its own (OnScreen::Run)";
        m_manager = std::make_unique<FramingWindowManager>();
        ASSERT_TRUE(m_manager->ok()) << "no window manager (openbox) on the screen";
        if (OnScreen::Monitors().isEmpty())
            ASSERT_EQ(QGuiApplication::primaryScreen()->size(), OnScreen::Size());
        else
            ASSERT_EQ(QGuiApplication::screens().size(), OnScreen::Monitors().size());
    }

    void TearDown() override
    {
        m_form.reset();
        SignedInWindow::TearDown();
        m_manager.reset();
    }

    // Daytime hours two days ago: trips of every vehicle, with their places.
    static double TwoDaysAgo(int hour)
    {
        return TextUtil::FromQDateTime(QDateTime(QDate::currentDate().addDays(-2), QTime(hour, 0)));
    }

    // The fake server started and the settings that sign in to it and open
    // the plan written, at the first call.
    void ServerAndSettings()
    {
        if (m_started)
            return;
        EXPECT_TRUE(StartServerAndSettings());
        m_plan.WriteMapSettings();
        m_started = true;
    }

    // The main window signed in, its fleet and map shown, maximised as it
    // opens.
    TCSGroupForm &SignedInMainWindow()
    {
        ServerAndSettings();
        // A window before this one left its rows in the store.
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
        m_form = std::make_unique<TCSGroupForm>();
        EXPECT_TRUE(ShowSignedIn(*m_form));
        ShowFleet(*m_form);
        SettleMapPanel(*m_form->MapPanel);
        SettledWindow::Settled(*m_form, true);
        return *m_form;
    }

    // The object's history window of the period, shown and settled.
    TCSOfflineForm *OpenHistory(int objectId)
    {
        m_form->ShowHistory(objectId, TwoDaysAgo(9), TwoDaysAgo(13));
        TCSOfflineForm *window = m_form->FindHistoryWindow(objectId);
        if (window)
            SettledWindow::Settled(*window, window->isMaximized());
        return window;
    }

    void Close(TCSOfflineForm *window)
    {
        const int objectId = window->Module()->GetObjectId();
        window->close();
        TestEnv::waitFor([&] { return !m_form->FindHistoryWindow(objectId); });
        QTest::qWait(50);
    }

    std::unique_ptr<FramingWindowManager> m_manager;
    MainWindowPlan m_plan;
    std::unique_ptr<TCSGroupForm> m_form;
    bool m_started = false;
};
