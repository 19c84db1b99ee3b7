// Shared main of every test program: user folders of its own (TestEnv::
// UserFolders), a QApplication on the offscreen platform (widgets and event
// loops work without a display), then GoogleTest, with the process-wide
// state of tests/support/KeptState.h put back after each test suite and each
// test. A test that wrote into the program's registry or data folder, which
// only a test without a RegistrySandbox of its own reaches (or its window
// that outlives the sandbox), fails the program.
#include "tests/support/KeptState.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Reports what was written outside any sandbox since the last look, as
// the work of what; true when nothing was.
bool NothingWritten(TestEnv::UserFolders &folders, const QString &what)
{
    const QStringList written = folders.Written();
    if (written.isEmpty())
        return true;
    std::fprintf(stderr,
                 "%s wrote into the test program's registry or data folder, outside any "
                 "TestEnv::RegistrySandbox (a test without one, or a window that outlives it):\n  %s\n",
                 qPrintable(what), qPrintable(written.join(QStringLiteral("\n  "))));
    return false;
}

class KeepStateListener : public ::testing::EmptyTestEventListener
{
public:
    explicit KeepStateListener(TestEnv::UserFolders &folders) : m_folders(folders) {}
    bool Clean() const { return m_clean; }

private:
    void OnTestSuiteStart(const ::testing::TestSuite &) override { TestEnv::SaveKeptState(); }
    void OnTestSuiteEnd(const ::testing::TestSuite &suite) override
    {
        TestEnv::RestoreKeptState();
        Look(QStringLiteral("The test suite %1").arg(QString::fromUtf8(suite.name())));
    }
    void OnTestStart(const ::testing::TestInfo &) override { TestEnv::SaveKeptState(); }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        TestEnv::RestoreKeptState();
        Look(QStringLiteral("%1.%2").arg(QString::fromUtf8(test.test_suite_name()), QString::fromUtf8(test.name())));
    }
    void Look(const QString &what) { m_clean = NothingWritten(m_folders, what) && m_clean; }

    TestEnv::UserFolders &m_folders;
    bool m_clean = true;
};

} // namespace

int main(int argc, char **argv)
{
    // Outlives the application object: the windows still open at its end
    // save their placements as they go.
    TestEnv::UserFolders folders;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    bool clean = true;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        auto *listener = new KeepStateListener(folders);
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        result = RUN_ALL_TESTS();
        clean = listener->Clean();
    }
    clean = NothingWritten(folders, QStringLiteral("The end of the program (windows closed as it ends)")) && clean;
    return clean ? result : 1;
}
