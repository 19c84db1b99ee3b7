// Client start-up: the installer switches (in process and through the real
// OrvelClient program), the version text and the allocation-failure handler.
#include "common/ClientStartup.h"
#include "common/Version.h"
#include "common/WinRegistry.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <new>

#include <sys/stat.h>

namespace {

// With no arguments the text is the program's own version; the minor number gets two digits and
// the build a leading zero, so 12 stays "12" and 7 becomes "07", while the builds 61 and 7 become
// "061" and "07".
TEST(Version, TextHasTwoDigitMinorAndZeroBeforeBuild)
{
    EXPECT_EQ(Version::Text(), QStringLiteral("5.09.061"));
    EXPECT_EQ(Version::Text(10, 12, 7), QStringLiteral("10.12.07"));
}

// The code is 0 only when the text before the first point is exactly "5", whatever follows the
// point; the comparison is of text, so "05" gives 1, as do a missing point, a point first and an
// empty text.
TEST(ClientStartup, CheckUpgradeLooksAtTheMajorNumberBeforeTheFirstPoint)
{
    struct Case { const char *version; int code; };
    const Case cases[] = {
        {"5.09.061", 0},
        {"5.", 0},
        {"5.anything", 0},
        {"5", 1},      // no point
        {".5", 1},     // point first
        {"10.09", 1},  // two-digit major
        {"05.09", 1},
        {"5x.09", 1},
        {"4.09.061", 1},
        {"", 1},
        {"123.5", 1},  // point after position 3
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClientStartup::CheckUpgradeExitCode(QString::fromLatin1(c.version)), c.code) << c.version;
}

TEST(ClientStartup, SwitchesInProcess)
{
    // RegistrySandbox gives the test hives of its own, so the switches read and write there.
    TestEnv::RegistrySandbox sandbox;
    const QString key = ClientStartup::InstalledVersionKey;

    // Nothing is installed yet, so the check finds no Version and gives 1.
    EXPECT_EQ(ClientStartup::HandleSwitches({"/CHECKUPGRADE"}), 1) << "missing Version";
    EXPECT_EQ(ClientStartup::HandleSwitches({"/install"}), 0);
    EXPECT_EQ(WinRegistry::ReadString(key, "Version", "d"), "5.09.061");
    // The switches are matched without regard to case.
    EXPECT_EQ(ClientStartup::HandleSwitches({"/CheckUpgrade"}), 0);

    // Each stored Version is judged as in CheckUpgradeExitCode; the last one, the empty text,
    // stays in place for the check below.
    const struct { const char *version; int code; } stored[] = {{"5.", 0}, {"10.", 1}, {"05.", 1}, {"5x.", 1}, {"", 1}};
    for (const auto &s : stored) {
        ASSERT_TRUE(WinRegistry::WriteString(key, "Version", QString::fromLatin1(s.version)));
        EXPECT_EQ(ClientStartup::HandleSwitches({"/checkupgrade"}), s.code) << s.version;
    }
    // A per-user Version does not count: the switch reads the machine hive.
    ASSERT_TRUE(WinRegistry::WriteString(ClientStartup::ClientKey, "Version", "5.09.061"));
    // The machine Version is still the empty text, so a current Version in ClientKey still gives
    // 1.
    EXPECT_EQ(ClientStartup::HandleSwitches({"/CHECKUPGRADE"}), 1);

    // nullopt means that no switch was handled and the program starts normally: no argument, a
    // switch given twice, a switch with an extra argument, an unknown switch, or a word without
    // the slash.
    const QStringList normal[] = {{}, {"/INSTALL", "/INSTALL"}, {"/CHECKUPGRADE", "x"}, {"/HELP"}, {"INSTALL"}};
    for (const QStringList &args : normal)
        EXPECT_EQ(ClientStartup::HandleSwitches(args), std::nullopt) << args.join(' ').toStdString();
}

TEST(ClientStartup, NewHandlerReportsAndThrowsInsteadOfRetrying)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer ends the program on an impossible allocation; no handler runs";
#endif
#endif
    // The previous handler is kept for the end of the test, and the handler under test is
    // installed alone.
    std::new_handler previous = std::set_new_handler(nullptr);
    ClientStartup::InstallNewHandler();
    testing::internal::CaptureStderr();
    // 2^62 bytes cannot be allocated; volatile keeps the size a value that is read at run time.
    volatile size_t huge = size_t(1) << 62;
    char *p = nullptr;
    // The handler reports on stderr and throws bad_alloc instead of letting new try again, so p
    // stays null and delete[] does nothing.
    EXPECT_THROW(p = new char[huge], std::bad_alloc);
    const std::string err = testing::internal::GetCapturedStderr();
    delete[] p;
    std::set_new_handler(previous);
    EXPECT_NE(err.find("out of memory"), std::string::npos) << err;
}

// The real program, started as the installer would start it.
class ClientProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program is looked for under the build directory; the test fails when it has not been
        // built.
        m_program = TestEnv::binaryDir() + "/client/OrvelClient";
        ASSERT_TRUE(QFileInfo(m_program).isExecutable()) << "build OrvelClient first: " << qPrintable(m_program);
    }

    // The defaults stay when the program does not start: exit code -1 and not finished.
    struct Result { int exitCode = -1; QByteArray err; bool finished = false; bool crashed = false; };

    // ORVEL_REGISTRY_DIR points the program at the sandbox, where the test's own WinRegistry calls
    // look afterwards; the offscreen platform needs no display. extraEnv entries replace system
    // ones of the same name. On timeout the program is killed and finished stays false, and its
    // exit code, crash status and stderr are read in each case.
    Result run(const QStringList &args, int timeoutMs = 20000, const QMap<QString, QString> &extraEnv = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVEL_REGISTRY_DIR", m_sandbox.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.start(m_program, args);
        Result r;
        if (!p.waitForStarted(TestEnv::StartUpMs))
            return r;
        r.finished = p.waitForFinished(timeoutMs);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.exitCode = p.exitCode();
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.err = p.readAllStandardError();
        return r;
    }

    QString m_program;
    TestEnv::RegistrySandbox m_sandbox;
};

TEST_F(ClientProgram, InstallThenCheckUpgrade)
{
    const Result install = run({"/INSTALL"});
    ASSERT_TRUE(install.finished);
    EXPECT_EQ(install.exitCode, 0) << install.err.constData();
    EXPECT_EQ(WinRegistry::ReadString(ClientStartup::InstalledVersionKey, "Version", "d"), "5.09.061");

    const Result check = run({"/checkupgrade"});
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exitCode, 0) << check.err.constData();
}

TEST_F(ClientProgram, InstallIntoReadOnlyMachineHiveFailsLoudly)
{
    // An older version stands installed, to show that a failed install keeps it.
    ASSERT_TRUE(WinRegistry::WriteString(ClientStartup::InstalledVersionKey, "Version", "4.00.001"));
    const QString machine = QDir(m_sandbox.path()).filePath("machine.reg");
    ASSERT_EQ(::chmod(QFile::encodeName(machine).constData(), 0444), 0);

    const Result install = run({"/INSTALL"});
    ::chmod(QFile::encodeName(machine).constData(), 0644);
    ASSERT_TRUE(install.finished);
    EXPECT_NE(install.exitCode, 0);
    // The error must name the hive that could not be written.
    EXPECT_TRUE(install.err.contains("machine.reg")) << install.err.constData();
    EXPECT_EQ(WinRegistry::ReadString(ClientStartup::InstalledVersionKey, "Version", "d"), "4.00.001");
}

TEST_F(ClientProgram, TwoArgumentsStartTheProgramNormally)
{
    // A switch ends the program within milliseconds; a normal start keeps
    // running its message loop until it is ended, and writes nothing.
    const Result r = run({"/INSTALL", "/INSTALL"}, 1500);
    // Not having finished within 1500 ms is the sign of a normal start; the kill in run ends it.
    EXPECT_FALSE(r.finished) << "exit code " << r.exitCode << ": " << r.err.constData();
    // A normal start writes no Version, so the default comes back.
    EXPECT_EQ(WinRegistry::ReadString(ClientStartup::InstalledVersionKey, "Version", "none"), "none");
}

// The program killed between the write of its machine hive and the rename
// that would put it in place (by a library loaded into it that kills it
// there), three times: the hive stays as it was, and the next run that
// writes it leaves nothing beside it.
TEST_F(ClientProgram, InstallKilledBeforeTheRenameLeavesNothingAtTheNextRun)
{
    const QString killer = TestEnv::binaryDir() + "/tests/support/liborvel_killatrename.so";
    ASSERT_TRUE(QFileInfo(killer).isFile()) << "build orvel_killatrename first: " << qPrintable(killer);
    ASSERT_TRUE(WinRegistry::WriteString(ClientStartup::InstalledVersionKey, "Version", "4.00.001"));
    // The files beside the hive are hidden ones named after it, which the kill before the rename
    // leaves behind.
    const auto besideTheHive = [this] {
        return QDir(m_sandbox.path()).entryList({".machine.reg.*"}, QDir::Files | QDir::Hidden | QDir::System);
    };
    for (int kill = 1; kill <= 3; ++kill) {
        // LD_PRELOAD loads the library that kills the program at the rename of the file named in
        // ORVEL_TEST_KILL_AT_RENAME.
        const Result killed = run({"/INSTALL"}, 20000,
                                  {{"LD_PRELOAD", killer},
                                   {"ORVEL_TEST_KILL_AT_RENAME", "machine.reg"},
                                   // The library is no sanitizer's: let one run beside it.
                                   {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
        ASSERT_TRUE(killed.finished);
        EXPECT_TRUE(killed.crashed) << "not killed: exit code " << killed.exitCode << " " << killed.err.constData();
        // Each kill adds one file, so after the third there are three.
        EXPECT_EQ(besideTheHive().size(), kill) << "the kill left no file";
    }
    EXPECT_EQ(WinRegistry::ReadString(ClientStartup::InstalledVersionKey, "Version", "d"), "4.00.001");

    // An install without the library puts the new Version in place and removes every file left
    // beside the hive.
    const Result install = run({"/INSTALL"});
    ASSERT_TRUE(install.finished);
    EXPECT_EQ(install.exitCode, 0) << install.err.constData();
    EXPECT_EQ(WinRegistry::ReadString(ClientStartup::InstalledVersionKey, "Version", "d"), "5.09.061");
    EXPECT_EQ(besideTheHive().join(' ').toStdString(), "") << "left for good";
}

} // namespace
