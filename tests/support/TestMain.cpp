// Shared main of every test program: a QApplication on the offscreen platform
// (widgets and event loops work without a display), then GoogleTest, with
// the process-wide state of tests/support/KeptState.h put back after each
// test suite and each test.
#include "tests/support/KeptState.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class KeepStateListener : public ::testing::EmptyTestEventListener
{
    void OnTestSuiteStart(const ::testing::TestSuite &) override { TestEnv::SaveKeptState(); }
    void OnTestSuiteEnd(const ::testing::TestSuite &) override { TestEnv::RestoreKeptState(); }
    void OnTestStart(const ::testing::TestInfo &) override { TestEnv::SaveKeptState(); }
    void OnTestEnd(const ::testing::TestInfo &) override { TestEnv::RestoreKeptState(); }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepStateListener);
    return RUN_ALL_TESTS();
}
