#pragma once
// The screens users have, 800x600 to 2560x1440, each a case of its own that
// runs cases of the program on a screen of that size (OnScreen::Run): a
// parameterised case of a fixture derived from OnEachScreen, instantiated
// with EveryScreen() and named by ScreenName ("1280x720").
#include "tests/support/OnScreen.h"

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

class OnEachScreen : public ::testing::TestWithParam<QSize>
{
protected:
    // Run on a screen of its own, the program runs only the cases there.
    void SetUp() override
    {
        if (OnScreen::Size().isValid())
            GTEST_SKIP() << "runs the screens";
    }

    // Runs the program's cases that filter names on this case's screen
    // (OnScreen::Run, its handover file in m_dir) and prints the run's
    // output.
    OnScreen::Result RunOnThisScreen(const QString &filter, int timeoutMs = 180000)
    {
        const OnScreen::Result run =
            OnScreen::Run(GetParam(), filter, m_dir.filePath(QStringLiteral("handover.ini")), timeoutMs);
        std::cout << run.output.toStdString() << std::endl;
        return run;
    }

    // The folder of the runs' handover file.
    QTemporaryDir m_dir;
};

inline auto EveryScreen()
{
    return ::testing::Values(QSize(800, 600), QSize(1024, 768), QSize(1280, 720), QSize(1366, 768),
                             QSize(1920, 1080), QSize(2560, 1440));
}

inline std::string ScreenName(const ::testing::TestParamInfo<QSize> &info)
{
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}
