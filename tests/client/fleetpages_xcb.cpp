// The fleet-management pages opened through the real platform services (on
// a virtual X server: the offscreen platform opens no documents), with a
// stand-in xdg-open first on the PATH that records its arguments: the
// dispatcher's password is on no program's command line; the browser gets
// a page of the user's own that forwards to the address.
#include "client/CSGroupDlg.h"
#include "tests/client/SignedInWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

#include <sys/stat.h>

namespace {

class StandInXdgOpen
{
public:
    StandInXdgOpen()
    {
        QFile f(m_dir.filePath(QStringLiteral("xdg-open")));
        m_ok = f.open(QIODevice::WriteOnly)
               && f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.log\"\n") > 0;
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        // Nothing names a browser of its own, no desktop has its own opener.
        for (const char *name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"})
            qunsetenv(name);
    }
    ~StandInXdgOpen() { qputenv("PATH", m_path); }
    bool ok() const { return m_ok && m_dir.isValid(); }
    QStringList arguments() const
    {
        QFile f(m_dir.filePath(QStringLiteral("xdg-open.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QByteArray m_path;
};

// The address a hand-over page forwards to (its link).
QUrl pageTarget(const QString &page)
{
    QFile f(page);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\"")).match(
        QString::fromUtf8(f.readAll()));
    QString href = m.captured(1);
    href.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&lt;"), QLatin1String("<"));
    href.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    return QUrl::fromEncoded(href.toLatin1());
}

class FleetPagesOnTheDesktop : public SignedInWindow
{
};

class FleetPagesExitChild : public SignedInWindow
{
};

} // namespace

TEST_F(FleetPagesOnTheDesktop, ThePasswordIsOnNoCommandLine)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X server";
    StandInXdgOpen xdgOpen;
    ASSERT_TRUE(xdgOpen.ok());
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form)); // signed in with the password "demo"
    ShowFleet(form);
    form.SetCurrentRow(1);
    const int id = form.GetRowObjectId(1);
    ASSERT_GT(id, 0);

    form.FleetManagmentMenuClick(form.FleetManagmentMenu);
    form.VehcileFleetManagmentClick(form.VehicleFleetManagmentMenu);
    ASSERT_TRUE(TestEnv::waitFor([&] { return xdgOpen.arguments().size() >= 2; }, 10000));
    const QStringList args = xdgOpen.arguments();
    ASSERT_EQ(args.size(), 2);
    QList<QUrl> targets;
    for (const QString &arg : args) {
        EXPECT_FALSE(arg.contains(QStringLiteral("passwd"))) << arg.toStdString();
        EXPECT_FALSE(arg.contains(QStringLiteral("demo"))) << arg.toStdString();
        const QUrl url(arg);
        const QString page = url.isLocalFile() ? url.toLocalFile() : arg;
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &st), 0) << page.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        targets << pageTarget(page);
    }
    // The pages forward to the addresses, credentials and all.
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0].path(), QStringLiteral("/s2/Fleet/FleetLogin.aspx"));
    EXPECT_EQ(QUrlQuery(targets[0]).queryItemValue(QStringLiteral("passwd")), QStringLiteral("demo"));
    EXPECT_FALSE(QUrlQuery(targets[0]).hasQueryItem(QStringLiteral("objid")));
    EXPECT_EQ(QUrlQuery(targets[1]).queryItemValue(QStringLiteral("passwd")), QStringLiteral("demo"));
    EXPECT_EQ(QUrlQuery(targets[1]).queryItemValue(QStringLiteral("objid")), QString::number(id));
}

// The child of the next test: opens the company page, tells the parent where
// its hand-over page lies, then ends as the program ends after a refused
// login (EndProcess, _Exit: no destructor runs).
TEST_F(FleetPagesExitChild, Run)
{
    if (qEnvironmentVariableIsEmpty("ORVEL_TEST_FLEET_EXIT"))
        GTEST_SKIP() << "started by FleetPagesAtExit.ThePasswordPageGoesWithTheProgram only";
    StandInXdgOpen xdgOpen;
    ASSERT_TRUE(xdgOpen.ok());
    ASSERT_TRUE(StartServerAndSettings());
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    form.FleetManagmentMenuClick(form.FleetManagmentMenu);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !xdgOpen.arguments().isEmpty(); }, 10000));
    const QUrl url(xdgOpen.arguments().first());
    const QString page = url.isLocalFile() ? url.toLocalFile() : url.toString();
    ASSERT_TRUE(QFileInfo(page).isFile());
    std::printf("page %s\n", qPrintable(page));
    std::fflush(stdout);
    // No destructor will run: the server goes now; the scratch folders lie
    // in the parent's, which removes them.
    m_server.stop();
    // A login refused at a reconnection ends the program (EndProcess).
    TCSGroupForm::ExitProcess = m_previousExit;
    form.LoginAnswer(2, QStringLiteral("komunikat"), QString(), QStringLiteral("2.1"), QStringLiteral("FF01"));
    ADD_FAILURE() << "the program went on after EndProcess";
}

// The page that carries the password is gone once the program has ended
// through _Exit, long before its minute is up; so is the private folder.
TEST(FleetPagesAtExit, ThePasswordPageGoesWithTheProgram)
{
    QTemporaryDir base;
    QTemporaryDir scratch;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.path());
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    env.insert(QStringLiteral("ORVEL_TEST_FLEET_EXIT"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FleetPagesExitChild.Run")});
    ASSERT_TRUE(child.waitForStarted(TestEnv::StartUpMs));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("page ")) << out.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1) << out.toStdString();
    const QString page = QString::fromLocal8Bit(out.mid(out.indexOf("page ") + 5)).section(QLatin1Char('\n'), 0, 0);
    // The page lay in the child's private folder, under the runtime folder.
    EXPECT_TRUE(page.startsWith(QFileInfo(base.path()).absoluteFilePath() + QStringLiteral("/orvel-")))
        << page.toStdString();
    EXPECT_FALSE(QFileInfo::exists(page));
    EXPECT_TRUE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
