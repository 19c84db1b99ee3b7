// The settings window's close button during the translation download, on a
// real X server: another X client (as the window manager does) sends
// WM_DELETE_WINDOW to the settings window, which the progress window blocks.
// Qt alone drops that request; the program keeps it and closes the window,
// as by Cancel, once the download's handler has returned.
#include "tests/config/DownloadUnderway.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/WindowManagerStandIn.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(ConfigCloseRequestsOnX11, TheSettingsWindowsCloseButtonDuringTheDownloadClosesItOnceTheDownloadEnds)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X server";
    WindowManagerStandIn wm;
    ASSERT_TRUE(wm.ok());
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    SlowDownloadForm slow;
    ASSERT_TRUE(slow.Open());
    TAlarmConfigForm &form = *slow.form;
    bool shownAfterAsking = false, askedInTheDownload = false;
    const DownloadClick click = ClickDownload(form, [&] {
        wm.AskToClose(&form);
        // Looked at once the request has come, still in the download (the
        // slow file takes seconds).
        QTimer::singleShot(300, &form, [&] {
            shownAfterAsking = form.isVisible();
            askedInTheDownload = WaitNest::Depth() > 0;
        });
    });
    ASSERT_TRUE(click.handlerReturned);
    EXPECT_TRUE(click.calledDuringWait);
    EXPECT_TRUE(askedInTheDownload);
    EXPECT_TRUE(shownAfterAsking) << "closed under the download";
    EXPECT_TRUE(click.visibleAfterHandler) << "closed under the handler";
    EXPECT_TRUE(TestEnv::waitFor([&] { return !form.isVisible(); }, 3000)) << "the close was lost";
    QTest::qWait(100);
    EXPECT_EQ(slow.closings, 1);
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_EQ(WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("OrvelServerAddress"),
                                      QStringLiteral("<missing>")),
              QStringLiteral("<missing>"));
    EXPECT_EQ(form.LanguageCodes(), QStringList{QStringLiteral("EN")});
    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Liczba pobranych plików: 1"));
}
