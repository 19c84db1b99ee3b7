// Translation download against the stand-in download server
// (tools/translation_server) run as a real process on loopback.
#include "common/WinRegistry.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "config/SaveFile.h"
#include "config/TranslationDownload.h"
#include "connection/ui/ConnProgressForm.h"
#include "platform/ui/WindowCloseRequests.h"
#include "tests/config/DownloadUnderway.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/CutHttpAnswers.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TightFolders.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPair>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include <sys/stat.h>


namespace {

TranslationDownload::Settings settingsFor(const TranslationServer &server, const QString &installDir)
{
    TranslationDownload::Settings s;
    s.server = server.host();
    s.installDir = installDir;
    return s;
}

TranslationDownload::Outcome run(const TranslationDownload::Settings &s)
{
    return TranslationDownload::Run(s, TranslationDownload::HttpFetch(s.user, s.password));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(TranslationList, Parsing)
{
    const struct
    {
        const char *legend;
        const char *answer;
        QStringList names;
    } cases[] = {
        {"semicolon CR LF", "lang\\orvelclient_en.trs;\r\nlang\\orvelclient_de.trs;\r\n",
         {QStringLiteral("lang\\orvelclient_en.trs"), QStringLiteral("lang\\orvelclient_de.trs")}},
        {"no character after the semicolon loses the next first one", "a.trs;b.trs;c.trs;", {QStringLiteral("a.trs"),
                                                                                            QStringLiteral(".trs"),
                                                                                            QStringLiteral(".trs")}},
        {"one name without a semicolon", "lang\\orvelclient_en.trs", {}},
        {"text after the last semicolon", "a.trs;\nrest", {QStringLiteral("a.trs")}},
        {"blanks and an empty name", "  a.trs ;\n;\n", {QStringLiteral("a.trs"), QString()}},
        {"empty answer", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslationDownload::ParseList(QByteArray(c.answer)), c.names) << c.legend;
}

TEST(TranslationList, TargetPathsStayInsideTheInstallation)
{
    const struct
    {
        const char *name;
        const char *target;
    } cases[] = {
        {"lang\\orvelclient_en.trs", "/opt/orvel/lang/orvelclient_en.trs"},
        {"readme.txt", "/opt/orvel/readme.txt"},
        {"..\\evil.trs", ""},
        {"lang\\..\\..\\evil.trs", ""},
        {"\\etc\\passwd", ""},
        {"/etc/passwd", ""},
        {"C:\\Windows\\evil.dll", ""},
        {"c:evil", ""},
        {"lang\\a..b.trs", "/opt/orvel/lang/a..b.trs"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslationDownload::TargetPath(QStringLiteral("/opt/orvel"), QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.target))
            << c.name;
}

TEST(TranslationList, Addresses)
{
    EXPECT_EQ(TranslationDownload::ListAddress(QStringLiteral("h:1")),
              QStringLiteral("http://h:1/download/trs/orvelclient-5.09.061"));
    EXPECT_EQ(TranslationDownload::FileAddress(QStringLiteral("http://h/x"), QStringLiteral("lang\\a b.trs")),
              QStringLiteral("http://h/x/lang%5Ca%20b.trs"));
}

TEST(SaveBytes, CreatesFoldersAndReplacesFiles)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a/b/c.trs");
    EXPECT_TRUE(SysUtil::SaveBytes(path, QByteArray("one")));
    EXPECT_TRUE(SysUtil::SaveBytes(path, QByteArray("\xB3\xF3")));
    EXPECT_EQ(readFile(path), QByteArray("\xB3\xF3"));
    EXPECT_TRUE(SysUtil::SaveBytes(dir.path() + QStringLiteral("/empty"), QByteArray()));
    EXPECT_EQ(readFile(dir.path() + QStringLiteral("/empty")), QByteArray());
    // A folder in the way.
    EXPECT_FALSE(SysUtil::SaveBytes(dir.path() + QStringLiteral("/a/b"), QByteArray("x")));
}

TEST(SaveBytes, NeverWritesThroughALink)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.trs"));
    ASSERT_TRUE(SysUtil::SaveBytes(victim, QByteArray("victim")));
    const QString path = dir.filePath(QStringLiteral("x.trs"));
    for (const QString &leadsTo : {victim, outside.filePath(QStringLiteral("new.trs"))}) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(leadsTo, path));
        EXPECT_FALSE(SysUtil::SaveBytes(path, QByteArray("new")));
        EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
    EXPECT_EQ(readFile(victim), QByteArray("victim"));
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("new.trs"))));
    // Nothing of the attempts is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("x.trs")});
}

// The installed file stays whole until the new one is: a full disk or a
// read-only folder leave it as it was and nothing beside it. A replaced
// file keeps its read and write permissions and loses any execute one; a
// new one gets the umask's.
TEST(SaveBytes, TheInstalledFileStaysWholeAndKeepsItsPermissions)
{
    const auto modeOf = [](const QString &path) {
        struct stat st{};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    const mode_t mask = ::umask(022);
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("lang/orvelclient_de.trs"));
    EXPECT_TRUE(SysUtil::SaveBytes(fresh, "neu"));
    EXPECT_EQ(modeOf(fresh), mode_t(0644));
    for (const auto &[before, after] : {std::pair{0600u, 0600u}, {0640u, 0640u}, {0755u, 0644u}}) {
        ::chmod(QFile::encodeName(fresh).constData(), before);
        EXPECT_TRUE(SysUtil::SaveBytes(fresh, "neu"));
        EXPECT_EQ(modeOf(fresh), mode_t(after)) << before;
    }
    ::umask(mask);

    const QByteArray installed(3000, 'i');
    TightFolder full = TightFolder::Small(16 * 1024);
    TIGHT_FOLDER_OR_SKIP(full);
    const QString inFull = full.filePath(QStringLiteral("orvelclient_en.trs"));
    {
        QFile f(inFull);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(installed) == installed.size());
    }
    EXPECT_FALSE(SysUtil::SaveBytes(inFull, QByteArray(64 * 1024, 'n')));
    EXPECT_EQ(SysUtil::SaveBytesBelow(QFile::encodeName(full.path()), {"orvelclient_en.trs"}, QByteArray(64 * 1024, 'n')),
              SysUtil::SaveResult::Failed);
    EXPECT_EQ(readFile(inFull), installed);
    EXPECT_EQ(QDir(full.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("orvelclient_en.trs")});

    TightFolder locked = TightFolder::ReadOnly({{QStringLiteral("orvelclient_en.trs"), installed}});
    TIGHT_FOLDER_OR_SKIP(locked);
    EXPECT_FALSE(SysUtil::SaveBytes(locked.filePath(QStringLiteral("orvelclient_en.trs")), "new"));
    EXPECT_EQ(SysUtil::SaveBytesBelow(QFile::encodeName(locked.path()), {"lang", "orvelclient_pl.trs"}, "new"),
              SysUtil::SaveResult::Failed);
    EXPECT_EQ(readFile(locked.filePath(QStringLiteral("orvelclient_en.trs"))), installed);
}

// An installation folder with links in it: a file link and a folder link
// to a folder outside, a dangling link, and a folder link to a folder of the
// installation.
struct LinkedInstallation
{
    QTemporaryDir install;
    QTemporaryDir outside;

    LinkedInstallation()
    {
        QDir(install.path()).mkpath(QStringLiteral("lang"));
        QFile victim(outside.filePath(QStringLiteral("victim.trs")));
        if (victim.open(QIODevice::WriteOnly))
            victim.write("victim");
        victim.close();
        QFile::link(outside.filePath(QStringLiteral("victim.trs")), install.filePath(QStringLiteral("lang/x.trs")));
        QFile::link(outside.path(), install.filePath(QStringLiteral("linked")));
        QFile::link(outside.filePath(QStringLiteral("nothing.trs")), install.filePath(QStringLiteral("dangling.trs")));
        QFile::link(install.filePath(QStringLiteral("lang")), install.filePath(QStringLiteral("inner")));
    }
    QStringList outsideFiles() const
    {
        return QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
};

TEST(TranslationList, NamesThroughLinksOutOfTheInstallationAreRefused)
{
    LinkedInstallation links;
    using C = TranslationDownload::NameCheck;
    const struct
    {
        const char *name;
        C check;
    } cases[] = {
        {"lang\\x.trs", C::Link},
        {"linked\\y.trs", C::Link},
        {"linked\\deep\\z.trs", C::Link},
        {"dangling.trs", C::Link},
        {"inner\\x.trs", C::Link},  // the file link, reached through a folder of the installation
        {"inner\\new.trs", C::Link}, // a folder link is never written through, even one that stays inside
        {"lang\\new.trs", C::Accepted},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslationDownload::CheckName(links.install.path(), QString::fromLatin1(c.name)), c.check) << c.name;
}

class Download : public ::testing::Test
{
protected:
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    QTemporaryDir install;
};

TEST_F(Download, FilesAreFetchedWithAuthenticationAndSaved)
{
    TranslationServer server;
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "OrvelClient*X:=Y\r\n"));
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_de.trs"), "OrvelClient*X:=\xe4\r\n"));
    ASSERT_TRUE(server.start());

    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_TRUE(outcome.listFetched);
    EXPECT_EQ(outcome.listed, 2);
    EXPECT_EQ(outcome.saved, 2);
    EXPECT_FALSE(outcome.terminate);
    EXPECT_EQ(readFile(install.path() + QStringLiteral("/lang/orvelclient_de.trs")), QByteArray("OrvelClient*X:=\xe4\r\n"));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Liczba pobranych plików: 2"));
    EXPECT_EQ(prompt.last().caption, QStringLiteral("Uwaga"));
    // Every file downloaded: a success, told as one.
    EXPECT_EQ(prompt.last().icon, Prompt::Icon::Information);

    const QList<QJsonObject> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0][QStringLiteral("path")].toString(), QStringLiteral("/download/trs/orvelclient-5.09.061"));
    for (const QJsonObject &r : requests) {
        EXPECT_TRUE(r[QStringLiteral("auth")].toBool());
        EXPECT_EQ(r[QStringLiteral("status")].toInt(), 200);
    }
}

TEST_F(Download, WrongPasswordIsAConnectionError)
{
    TranslationServer server({QStringLiteral("--password"), QStringLiteral("other")});
    ASSERT_TRUE(server.start());
    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_FALSE(outcome.listFetched);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text,
              QStringLiteral("Błąd połączenia lub brak plików tłumaczeń dla tej wersji programu."));
}

TEST_F(Download, NoServerIsAConnectionError)
{
    TranslationDownload::Settings s;
    s.server = QStringLiteral("127.0.0.1:%1").arg(TestEnv::freeLoopbackPort());
    s.installDir = install.path();
    EXPECT_FALSE(run(s).listFetched);
    EXPECT_EQ(prompt.count(), 1);
}

TEST_F(Download, FailedAndRefusedNamesAreReportedAndOnlySavedFilesCounted)
{
    TranslationServer server({QStringLiteral("--list"),
                              QStringLiteral("lang\\orvelclient_en.trs;\nmissing.trs;\n..\\outside.trs;\n"),
                              QStringLiteral("--fail"), QStringLiteral("missing.trs")});
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "x"));
    ASSERT_TRUE(server.start());
    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_EQ(outcome.listed, 3);
    EXPECT_EQ(outcome.saved, 1);
    EXPECT_EQ(outcome.refused, 1);
    ASSERT_EQ(prompt.count(), 3);
    EXPECT_EQ(prompt.requests()[0].text, QStringLiteral("Błąd pobrania pliku tłumaczeń: missing.trs"));
    EXPECT_EQ(prompt.requests()[1].text,
              QStringLiteral("Pominięto pliki, których nie wolno pobrać (pobierane są tylko pliki tłumaczeń i pliki "
                             "danych):\n..\\outside.trs – poza katalogiem instalacji"));
    EXPECT_EQ(prompt.requests()[2].text, QStringLiteral("Liczba pobranych plików: 1"));
    EXPECT_FALSE(QFile::exists(QFileInfo(install.path()).path() + QStringLiteral("/outside.trs")));
    // The refused name was never requested.
    for (const QJsonObject &r : server.requests())
        EXPECT_FALSE(r[QStringLiteral("path")].toString().contains(QStringLiteral("outside")));
}

TEST_F(Download, EmptyListAndUnwritableTarget)
{
    {
        TranslationServer server({QStringLiteral("--list"), QStringLiteral("no separator here")});
        ASSERT_TRUE(server.start());
        run(settingsFor(server, install.path()));
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text, QStringLiteral("Brak plików do pobrania!"));
    }
    prompt.clear();
    {
        // A folder where not even the super-user may create anything.
        TranslationServer server;
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "x"));
        ASSERT_TRUE(server.start());
        const auto outcome = run(settingsFor(server, QStringLiteral("/proc")));
        EXPECT_TRUE(outcome.terminate);
        EXPECT_EQ(outcome.saved, 0);
        ASSERT_EQ(prompt.count(), 2);
        // The file and, on a line of its own, the system's reason.
        const QStringList lines = prompt.requests()[0].text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << prompt.requests()[0].text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Błąd w trakcie zapisu pliku: /proc/lang/orvelclient_en.trs"));
        EXPECT_FALSE(lines[1].trimmed().isEmpty());
    }
}

// Only a 2xx answer with a body is taken, for the list as for a file: an
// answer of any other status, or one without a body, takes the failure path
// of a request that failed (the connection error for the list, the download
// error for a file), and a file already there stays as it was.
TEST_F(Download, OnlyA2xxAnswerWithABodyIsTaken)
{
    const struct
    {
        const char *status; // "" : 200 with an empty body
        const char *name;   // of the file answered so
    } cases[] = {
        {"102", "lang\\orvelclient_a1.trs"}, {"", "lang\\orvelclient_a2.trs"},
        {"204", "lang\\orvelclient_a3.trs"}, {"206", "lang\\orvelclient_a4.trs"},
        {"300", "lang\\orvelclient_a5.trs"}, {"301", "lang\\orvelclient_a6.trs"},
        {"304", "lang\\orvelclient_a7.trs"}, {"404", "lang\\orvelclient_a8.trs"},
        {"500", "lang\\orvelclient_a9.trs"},
    };
    const auto legend = [](const char *status) {
        return *status ? std::string(status) : std::string("200 with an empty body");
    };
    // The list answered so: nothing is asked or saved after it.
    for (const auto &c : cases) {
        SCOPED_TRACE("the list answered " + legend(c.status));
        prompt.clear();
        QStringList options;
        if (*c.status)
            options << QStringLiteral("--status") << QLatin1String(c.status) << QString();
        else
            options << QStringLiteral("--list") << QString();
        TranslationServer server(options);
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "OrvelClient*X:=Y\r\n"));
        ASSERT_TRUE(server.start());
        QTemporaryDir installation;
        const auto outcome = run(settingsFor(server, installation.path()));
        EXPECT_FALSE(outcome.listFetched);
        EXPECT_EQ(server.requests().size(), 1);
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text,
                  QStringLiteral("Błąd połączenia lub brak plików tłumaczeń dla tej wersji programu."));
        EXPECT_FALSE(QFileInfo::exists(installation.filePath(QStringLiteral("lang"))));
    }

    // Each file answered so, beside one answered 200 with its body: only
    // that one is saved; the others keep what was there.
    prompt.clear();
    QStringList options;
    for (const auto &c : cases) {
        if (*c.status)
            options << QStringLiteral("--status") << QLatin1String(c.status) << QLatin1String(c.name);
    }
    TranslationServer server(options);
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "OrvelClient*X:=Y\r\n"));
    for (const auto &c : cases) {
        const QString file = QString::fromLatin1(c.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        ASSERT_TRUE(server.publish(file, *c.status ? QByteArray("published") : QByteArray()));
        ASSERT_TRUE(SysUtil::SaveBytes(install.filePath(file), "as it was"));
    }
    ASSERT_TRUE(server.start());
    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_EQ(outcome.listed, int(std::size(cases)) + 1);
    EXPECT_EQ(outcome.saved, 1);
    EXPECT_EQ(readFile(install.filePath(QStringLiteral("lang/orvelclient_en.trs"))),
              QByteArray("OrvelClient*X:=Y\r\n"));
    QStringList errors;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " answered " + legend(c.status));
        const QString file = QString::fromLatin1(c.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        EXPECT_EQ(readFile(install.filePath(file)), QByteArray("as it was"));
        errors << QStringLiteral("Błąd pobrania pliku tłumaczeń: ") + QLatin1String(c.name);
    }
    QStringList shown;
    for (const auto &r : prompt.requests())
        shown << r.text;
    EXPECT_EQ(shown, errors + QStringList{QStringLiteral("Liczba pobranych plików: 1")});
    // Files short of the list: the count is a warning, as the errors are.
    for (const auto &r : prompt.requests())
        EXPECT_EQ(r.icon, Prompt::Icon::Warning) << r.text.toStdString();
}

namespace {

// The download server as a scripted peer on loopback: its answers, in the
// order of the requests, are the scripts.
TranslationDownload::Settings settingsForPeer(const HostileHttpPeer &peer, const QString &installDir)
{
    TranslationDownload::Settings s;
    s.server = QStringLiteral("127.0.0.1:%1").arg(peer.port());
    s.installDir = installDir;
    return s;
}

QStringList promptTexts(const ScriptedPrompt &prompt)
{
    QStringList texts;
    for (const auto &r : prompt.requests())
        texts << r.text;
    return texts;
}

} // namespace

// A translation file whose answer ends short (a close or a reset before its
// declared length, a chunked body without its last chunk) or cannot be read
// whole (a header line without a colon, a bad status line or chunk size,
// lengths that conflict) is a failed download of that file: the installed
// file keeps its bytes, the download error names it, and no file is counted
// as downloaded. Every time: each answer that may race the client's read is
// tried many times over.
TEST_F(Download, AFileAnswerCutShortOrMisframedKeepsTheInstalledFile)
{
    constexpr int Many = 20;
    const QString installed = install.filePath(QStringLiteral("lang/orvelclient_en.trs"));
    const QByteArray before = QByteArray("OrvelClient*Installed:=Tak\r\n").repeated(140);
    ASSERT_TRUE(SysUtil::SaveBytes(installed, before));
    const QByteArray published = CutHttpAnswers::sampleBody(4000);
    const QStringList expected = {QStringLiteral("Błąd pobrania pliku tłumaczeń: lang\\orvelclient_en.trs"),
                                  QStringLiteral("Liczba pobranych plików: 0")};
    for (const ScriptedHttpAnswer &answer : CutHttpAnswers::shortAnswers(published, 1000)) {
        SCOPED_TRACE(answer.legend);
        const int runs = CutHttpAnswers::runsOf(answer, Many);
        int replaced = 0;
        int counted = 0;
        for (int attempt = 0; attempt < runs; ++attempt) {
            HostileHttpPeer server(HostileHttpPeer::Behaviour::Scripted);
            server.setScripts({{{{0, CutHttpAnswers::whole("lang\\orvelclient_en.trs;\r\n")}}}, {answer.pieces, answer.ending}});
            prompt.clear();
            const auto outcome = TranslationDownload::Run(settingsForPeer(server, install.path()),
                                                          TranslationDownload::HttpFetch(QStringLiteral("orvel"),
                                                                                         QStringLiteral("lusta")));
            EXPECT_EQ(server.requests(), 2);
            EXPECT_TRUE(server.lastHead().contains("\r\nAuthorization: Basic b3J2ZWw6bHVzdGE=\r\n"));
            counted += outcome.saved;
            if (readFile(installed) != before) {
                ++replaced;
                ASSERT_TRUE(SysUtil::SaveBytes(installed, before));
            }
            EXPECT_EQ(promptTexts(prompt), expected);
        }
        EXPECT_EQ(replaced, 0) << "the installed file replaced in " << replaced << " of " << runs << " runs";
        EXPECT_EQ(counted, 0) << "a file counted as downloaded in " << counted << " of " << runs << " runs";
    }
}

// The list answered so is a connection error: no name of a list cut short
// is asked for or saved.
TEST_F(Download, AListAnswerCutShortOrMisframedIsAConnectionError)
{
    constexpr int Many = 20;
    const QByteArray list = "lang\\orvelclient_en.trs;\r\nlang\\orvelclient_de.trs;\r\n";
    for (const ScriptedHttpAnswer &answer : CutHttpAnswers::shortAnswers(list, 30)) {
        SCOPED_TRACE(answer.legend);
        const int runs = CutHttpAnswers::runsOf(answer, Many);
        int taken = 0;
        for (int attempt = 0; attempt < runs; ++attempt) {
            HostileHttpPeer server(HostileHttpPeer::Behaviour::Scripted);
            server.setScript(answer.pieces, answer.ending);
            prompt.clear();
            QTemporaryDir installation;
            const auto outcome = run(settingsForPeer(server, installation.path()));
            taken += outcome.listFetched ? 1 : 0;
            EXPECT_EQ(server.requests(), 1);
            EXPECT_EQ(promptTexts(prompt),
                      QStringList{QStringLiteral("Błąd połączenia lub brak plików tłumaczeń dla tej wersji programu.")});
            EXPECT_FALSE(QFileInfo::exists(installation.filePath(QStringLiteral("lang"))));
        }
        EXPECT_EQ(taken, 0) << "the list taken in " << taken << " of " << runs << " runs";
    }
}

// The download's user and password go to the download server only: a
// redirect of a file to another host, or to another port of the same host,
// is followed without them (what that server sent is checked); one within
// the download server keeps them; one to a local file is refused, and the
// installed file stays.
TEST_F(Download, CredentialsGoOnlyToTheDownloadServer)
{
    CutHttpAnswers::RedirectTargets elsewhere("from elsewhere");
    const struct
    {
        const char *legend;
        QString location;
        HostileHttpPeer *target; // the server redirected to, when not the download server
        QByteArray saved;        // empty: the installed file stays
    } cases[] = {
        {"another host", elsewhere.otherHost.url(QStringLiteral("/elsewhere.trs")), &elsewhere.otherHost,
         "from elsewhere"},
        {"another port of the same host", elsewhere.otherPort.url(QStringLiteral("/elsewhere.trs")),
         &elsewhere.otherPort, "from elsewhere"},
        {"the download server itself", QStringLiteral("lang%5Corvelclient_de.trs"), nullptr, "published de"},
        {"a local file", QStringLiteral("file:///etc/hostname"), nullptr, ""},
    };
    const QString installed = install.filePath(QStringLiteral("lang/orvelclient_en.trs"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(SysUtil::SaveBytes(installed, "installed"));
        prompt.clear();
        const int before = c.target ? c.target->requests() : 0;
        TranslationServer server({QStringLiteral("--list"), QStringLiteral("lang\\orvelclient_en.trs;\r\n"),
                                  QStringLiteral("--redirect"), QStringLiteral("lang\\orvelclient_en.trs"), c.location});
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "published en"));
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_de.trs"), "published de"));
        ASSERT_TRUE(server.start());
        const auto outcome = run(settingsFor(server, install.path()));
        for (const QJsonObject &r : server.requests())
            EXPECT_TRUE(r[QStringLiteral("auth")].toBool()) << r[QStringLiteral("path")].toString().toStdString();
        if (c.target) {
            ASSERT_EQ(c.target->requests(), before + 1);
            EXPECT_TRUE(c.target->lastHead().startsWith("GET /elsewhere.trs HTTP/1.1\r\n"));
            EXPECT_FALSE(c.target->lastHead().toLower().contains("authorization"))
                << c.target->lastHead().toStdString();
        }
        EXPECT_EQ(readFile(installed), c.saved.isEmpty() ? QByteArray("installed") : c.saved);
        EXPECT_EQ(outcome.saved, c.saved.isEmpty() ? 0 : 1);
        if (c.saved.isEmpty()) {
            EXPECT_EQ(promptTexts(prompt).value(0), QStringLiteral("Błąd pobrania pliku tłumaczeń: lang\\orvelclient_en.trs"));
        }
    }
}

// The cookies the download server sets (on the list, on a redirect) go
// back to it on the download's next requests, the redirect's next hop
// included; the next download starts without them.
TEST_F(Download, CookiesTheServerSetsGoBackWithinOneDownload)
{
    TranslationServer server(
        {QStringLiteral("--list"), QStringLiteral("lang\\orvelclient_en.trs;\r\nlang\\orvelclient_pl.trs;\r\n"),
         QStringLiteral("--redirect"), QStringLiteral("lang\\orvelclient_en.trs"), QStringLiteral("lang%5Corvelclient_de.trs"),
         QStringLiteral("--set-cookie"), QString(), QStringLiteral("list=1; Path=/"),
         QStringLiteral("--set-cookie"), QStringLiteral("lang\\orvelclient_en.trs"), QStringLiteral("hop=2; Path=/")});
    for (const char *code : {"de", "pl"})
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_%1.trs").arg(QLatin1String(code)), "published"));
    ASSERT_TRUE(server.start());
    for (int download = 0; download < 2; ++download) {
        const auto outcome = run(settingsFor(server, install.path()));
        EXPECT_EQ(outcome.saved, 2);
    }
    QStringList sent;
    for (const QJsonObject &r : server.requests())
        sent << QUrl::fromPercentEncoding(r[QStringLiteral("path")].toString().section(QLatin1Char('/'), -1).toLatin1())
                    + QStringLiteral(": ") + r[QStringLiteral("cookie")].toString();
    const QStringList once = {
        QStringLiteral("orvelclient-5.09.061: "),
        QStringLiteral("lang\\orvelclient_en.trs: list=1"),
        QStringLiteral("lang\\orvelclient_de.trs: list=1; hop=2"),
        QStringLiteral("lang\\orvelclient_pl.trs: list=1; hop=2"),
    };
    EXPECT_EQ(sent, once + once);
}

TEST_F(Download, TheFormListsTheNewLanguageAndKeepsTheStoredOneUntilChosen)
{
    TranslationServer server;
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_cs.trs"), "x"));
    ASSERT_TRUE(server.start());
    WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("InstallDir"), install.path());
    WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("TranslationServer"), server.host());
    WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("LanguageName"), QStringLiteral("PL"));

    TAlarmConfigForm form;
    EXPECT_TRUE(form.LanguageCodes().isEmpty());
    form.DownloadTranslationsButtonClick();
    EXPECT_EQ(form.LanguageCodes(), QStringList{QStringLiteral("CS")});
    EXPECT_EQ(form.LanguageComboBox->currentIndex(), -1);
    form.SaveButtonClick();
    EXPECT_EQ(WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("LanguageName"), QString()),
              QStringLiteral("PL"));
}

namespace {

// An installation folder as the client's installer leaves it: its programs,
// branding, plug-in programs, report stylesheets and one language.
void fillInstallation(const QString &root)
{
    const struct
    {
        const char *path;
        const char *bytes;
        bool executable;
    } files[] = {
        {"OrvelClient", "\x7f" "ELF client", true},
        {"OrvelConfig", "\x7f" "ELF config", true},
        {"config.bin", "branding", false},
        {"plugins/map_plugin_demo", "\x7f" "ELF plug-in", true},
        {"Reports/pl/texts.xsl", "<xsl:stylesheet/>", false},
        {"lang/orvelclient_en.trs", "old", false},
        {"tools/check.txt", "#!/bin/sh\n", true},
    };
    for (const auto &f : files) {
        const QString path = root + QLatin1Char('/') + QLatin1String(f.path);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.bytes);
        file.close();
        if (f.executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    QDir().mkpath(root + QStringLiteral("/folder.trs"));
}

// Path below root -> bytes and whether it may run, for every file.
QMap<QString, QPair<QByteArray, bool>> snapshot(const QString &root)
{
    QMap<QString, QPair<QByteArray, bool>> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), {readFile(path), QFileInfo(path).isExecutable()});
    }
    return out;
}

} // namespace

TEST(TranslationList, OnlyTranslationAndDataFilesAreTaken)
{
    QTemporaryDir install;
    ASSERT_NO_FATAL_FAILURE(fillInstallation(install.path()));
    using C = TranslationDownload::NameCheck;
    const struct
    {
        const char *name;
        C check;
    } cases[] = {
        {"lang\\orvelclient_de.trs", C::Accepted},
        {"LANG\\ORVELCLIENT_CS.TRS", C::Accepted},
        {"lang\\orvelclient_en.trs", C::Accepted},
        {"readme.txt", C::Accepted},
        {"Reports\\common\\arrow.gif", C::Accepted},
        {"sounds\\alarm.wav", C::Accepted},
        // Programs, libraries, code and branding.
        {"OrvelClient", C::NotData},
        {"OrvelConfig", C::NotData},
        {"config.bin", C::NotData},
        {"plugins\\map_plugin_demo", C::NotData},
        {"plugins\\new_plugin", C::NotData},
        {"lib\\libQt6Core.so.6", C::NotData},
        {"Reports\\pl\\texts.xsl", C::NotData},
        {"install.sh", C::NotData},
        {"lang\\.trs", C::NotData},
        {"lang\\orvelclient_en.trs.exe", C::NotData},
        // A data name over a program, or where a folder or a file is.
        {"tools\\check.txt", C::Executable},
        {"folder.trs", C::NotAFile},
        {"OrvelClient\\x.trs", C::NotAFile},
        // Names of the folder itself.
        {"", C::NoFileName},
        {".", C::NoFileName},
        {"lang\\", C::NoFileName},
        {"lang\\.", C::NoFileName},
        // Outside.
        {"..\\x.trs", C::Outside},
        {"lang\\..\\..\\x.trs", C::Outside},
        {"\\etc\\x.trs", C::Outside},
        {"C:\\x.trs", C::Outside},
    };
    for (const auto &c : cases) {
        TranslationDownload::Target target;
        EXPECT_EQ(TranslationDownload::CheckName(install.path(), QString::fromLatin1(c.name), &target), c.check)
            << c.name;
        EXPECT_EQ(target.isEmpty(), c.check != C::Accepted) << c.name;
    }
}

TEST(TranslationList, InstallDirMustBeAnAbsolutePath)
{
    const struct
    {
        const char *dir;
        bool usable;
    } cases[] = {
        {"", false},
        {"  ", false},
        {"C:\\Program files\\Dalvostrem\\OrvelClient", false},
        {"Program files/OrvelClient", false},
        {".", false},
        {"/opt/orvel", true},
        {"\\opt\\orvel", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslationDownload::UsableInstallDir(QString::fromLatin1(c.dir)), c.usable) << c.dir;
}

TEST_F(Download, HostileNamesAreRefusedInOneMessageAndTouchNothing)
{
    ASSERT_NO_FATAL_FAILURE(fillInstallation(install.path()));
    const QStringList hostile = {
        QStringLiteral("OrvelClient"),       QStringLiteral("config.bin"),
        QStringLiteral("plugins\\map_plugin_demo"), QStringLiteral("lib\\libevil.so"),
        QStringLiteral("Reports\\pl\\texts.xsl"),   QStringLiteral("tools\\check.txt"),
        QStringLiteral("folder.trs"),        QStringLiteral("OrvelClient\\x.trs"),
        QString(),                           QStringLiteral("."),
        QStringLiteral("lang\\"),            QStringLiteral("..\\outside.trs"),
    };
    TranslationServer server({QStringLiteral("--list"),
                              QStringLiteral("lang\\orvelclient_en.trs;\r\n") + hostile.join(QStringLiteral(";\r\n")) +
                                  QStringLiteral(";\r\nlang\\orvelclient_de.trs;\r\n")});
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "new en"));
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_de.trs"), "new de"));
    // Published as the server would serve them, were they asked for.
    ASSERT_TRUE(server.publish(QStringLiteral("OrvelClient"), "hostile"));
    ASSERT_TRUE(server.publish(QStringLiteral("config.bin"), "hostile"));
    ASSERT_TRUE(server.publish(QStringLiteral("tools/check.txt"), "hostile"));
    ASSERT_TRUE(server.start());
    auto before = snapshot(install.path());

    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_EQ(outcome.listed, hostile.size() + 2);
    EXPECT_EQ(outcome.refused, hostile.size());
    EXPECT_EQ(outcome.saved, 2);
    EXPECT_FALSE(outcome.terminate);

    // Only the two translations changed, and neither can run.
    auto after = snapshot(install.path());
    EXPECT_EQ(after.take(QStringLiteral("lang/orvelclient_en.trs")), qMakePair(QByteArray("new en"), false));
    EXPECT_EQ(after.take(QStringLiteral("lang/orvelclient_de.trs")), qMakePair(QByteArray("new de"), false));
    before.remove(QStringLiteral("lang/orvelclient_en.trs"));
    EXPECT_EQ(after, before);

    // One message for all refused names, then the count.
    ASSERT_EQ(prompt.count(), 2);
    const QStringList lines = prompt.requests()[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), hostile.size() + 1);
    EXPECT_EQ(lines[1], QStringLiteral("OrvelClient – nie jest plikiem tłumaczeń ani plikiem danych"));
    EXPECT_EQ(lines[6], QStringLiteral("tools\\check.txt – zastąpiłby plik wykonywalny"));
    EXPECT_EQ(lines[8], QStringLiteral("OrvelClient\\x.trs – koliduje z istniejącym katalogiem lub plikiem"));
    EXPECT_EQ(lines[9], QStringLiteral("(pusta nazwa) – nazwa nie wskazuje pliku"));
    EXPECT_EQ(lines[10], QStringLiteral(". – nazwa nie wskazuje pliku"));
    EXPECT_EQ(prompt.requests()[1].text, QStringLiteral("Liczba pobranych plików: 2"));

    // Refused names are never asked for.
    const QList<QJsonObject> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[1][QStringLiteral("path")].toString().endsWith(QStringLiteral("orvelclient_en.trs")));
    EXPECT_TRUE(requests[2][QStringLiteral("path")].toString().endsWith(QStringLiteral("orvelclient_de.trs")));
}

// A list names at most as many files as a translation set can hold; a longer
// one is no list of this server's, nothing of it is taken, and the message
// says so.
TEST_F(Download, ThousandsOfRefusedNamesGiveOneShortMessage)
{
    const struct
    {
        int names;
        bool taken;
    } cases[] = {{1000, true}, {1001, false}};
    for (const auto &c : cases) {
        prompt.clear();
        const QString listFile = install.path() + QStringLiteral("/../list-") + QFileInfo(install.path()).fileName();
        {
            QFile f(listFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < c.names; ++i)
                f.write(QStringLiteral("bin\\p%1.exe;\r\n").arg(i).toLatin1());
        }
        TranslationServer server({QStringLiteral("--list-file"), listFile});
        ASSERT_TRUE(server.start());
        const auto outcome = run(settingsFor(server, install.path()));
        QFile::remove(listFile);
        EXPECT_EQ(server.requests().size(), 1) << c.names;
        if (!c.taken) {
            // Told as what it is: the connection worked.
            EXPECT_FALSE(outcome.listFetched) << c.names;
            EXPECT_EQ(outcome.refused, 0) << c.names;
            ASSERT_EQ(prompt.count(), 1) << c.names;
            EXPECT_EQ(prompt.last().text, QStringLiteral("Lista plików tłumaczeń zawiera za dużo plików (więcej niż "
                                                         "1000). Pliki tłumaczeń nie zostały pobrane."));
            EXPECT_EQ(prompt.last().caption, QStringLiteral("Błąd"));
            continue;
        }
        EXPECT_EQ(outcome.refused, c.names);
        ASSERT_EQ(prompt.count(), 2);
        const QStringList lines = prompt.requests()[0].text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 1 + 20 + 1);
        EXPECT_EQ(lines.last(), QStringLiteral("…oraz %1 innych").arg(c.names - 20));
        EXPECT_EQ(prompt.requests()[1].text, QStringLiteral("Liczba pobranych plików: 0"));
    }
}

// A name the system cannot take as a file name is refused with its reason
// before it is asked for, and the other files are fetched: a folder's name
// up to 255 bytes, the file's up to 227 (the writer's temporary name is 28
// bytes longer), counted in the bytes of the file system's encoding.
TEST_F(Download, NamesTooLongForAFileAreRefusedAndTheRestFetched)
{
    const QString ae = QString::fromUtf8("\xc3\xa4"); // two bytes in UTF-8
    const struct
    {
        const char *legend;
        QString name;
        bool taken;
    } cases[] = {
        {"file name of 227 bytes", QString(223, QLatin1Char('a')) + QStringLiteral(".trs"), true},
        {"file name of 228 bytes", QString(224, QLatin1Char('b')) + QStringLiteral(".trs"), false},
        {"file name of 240 bytes", QString(236, QLatin1Char('h')) + QStringLiteral(".trs"), false},
        {"file name of 255 bytes", QString(251, QLatin1Char('c')) + QStringLiteral(".trs"), false},
        {"file name of 300 bytes", QString(296, QLatin1Char('d')) + QStringLiteral(".trs"), false},
        {"file name of 226 bytes in 115 characters", ae.repeated(111) + QStringLiteral(".trs"), true},
        {"file name of 228 bytes in 116 characters", ae.repeated(112) + QStringLiteral(".trs"), false},
        {"folder name of 255 bytes", QString(255, QLatin1Char('e')) + QStringLiteral("\\x.trs"), true},
        {"folder name of 256 bytes", QString(256, QLatin1Char('f')) + QStringLiteral("\\x.trs"), false},
        {"a short file in a long folder", QStringLiteral("lang\\") + QString(256, QLatin1Char('g')) +
                                               QStringLiteral("\\x.trs"), false},
    };
    QString list;
    for (const auto &c : cases)
        list += c.name + QStringLiteral(";\r\n");
    list += QStringLiteral("lang\\orvelclient_en.trs;\r\n");
    // The list as the server sends it: one byte a character.
    TranslationServer server({QStringLiteral("--list"), list});
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "en"));
    // Every name the server's file system takes is published, the refused
    // ones too: were they asked for, they would be served.
    for (const auto &c : cases) {
        QString relative = c.name;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QStringList steps = relative.split(QLatin1Char('/'));
        const bool fits = std::all_of(steps.cbegin(), steps.cend(),
                                      [](const QString &step) { return QFile::encodeName(step).size() <= 255; });
        if (fits) {
            ASSERT_TRUE(server.publish(relative, c.name.toUtf8()));
        }
    }
    ASSERT_TRUE(server.start());

    const auto outcome = run(settingsFor(server, install.path()));
    const int taken = int(std::count_if(std::begin(cases), std::end(cases), [](const auto &c) { return c.taken; }));
    EXPECT_EQ(outcome.listed, int(std::size(cases)) + 1);
    EXPECT_EQ(outcome.saved, taken + 1);
    EXPECT_EQ(outcome.refused, int(std::size(cases)) - taken);
    EXPECT_FALSE(outcome.terminate);

    // The refusals in one message, each with its reason, then the count.
    ASSERT_EQ(prompt.count(), 2);
    const QStringList lines = prompt.requests()[0].text.split(QLatin1Char('\n'));
    int line = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QString relative = c.name;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (c.taken) {
            EXPECT_EQ(readFile(install.filePath(relative)), c.name.toUtf8());
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(install.filePath(relative)));
        EXPECT_EQ(lines.value(line++), c.name + QStringLiteral(" – nazwa pliku lub katalogu jest za długa"));
    }
    EXPECT_EQ(lines.size(), line);
    EXPECT_EQ(prompt.requests()[1].text, QStringLiteral("Liczba pobranych plików: %1").arg(taken + 1));
    EXPECT_EQ(readFile(install.filePath(QStringLiteral("lang/orvelclient_en.trs"))), QByteArray("en"));
    // Only the list and the files taken were asked for; no temporary file is left.
    EXPECT_EQ(server.requests().size(), 1 + taken + 1);
    QDirIterator it(install.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        it.next();
        ++files;
    }
    EXPECT_EQ(files, taken + 1);
}

TEST_F(Download, EndlessAnswersAreCutOff)
{
    {
        // The list: a connection error, soon.
        TranslationServer server({QStringLiteral("--endless"), QString()});
        ASSERT_TRUE(server.start());
        QElapsedTimer clock;
        clock.start();
        const auto outcome = run(settingsFor(server, install.path()));
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_FALSE(outcome.listFetched);
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text,
                  QStringLiteral("Błąd połączenia lub brak plików tłumaczeń dla tej wersji programu."));
    }
    prompt.clear();
    {
        // One file: a download error for it; the others are saved.
        TranslationServer server({QStringLiteral("--endless"), QStringLiteral("lang\\orvelclient_xx.trs")});
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "en"));
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_xx.trs"), "placeholder"));
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_zz.trs"), "zz"));
        ASSERT_TRUE(server.start());
        QElapsedTimer clock;
        clock.start();
        const auto outcome = run(settingsFor(server, install.path()));
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(outcome.saved, 2);
        EXPECT_FALSE(QFile::exists(install.path() + QStringLiteral("/lang/orvelclient_xx.trs")));
        EXPECT_EQ(readFile(install.path() + QStringLiteral("/lang/orvelclient_zz.trs")), QByteArray("zz"));
        ASSERT_EQ(prompt.count(), 2);
        EXPECT_EQ(prompt.requests()[0].text,
                  QStringLiteral("Błąd pobrania pliku tłumaczeń: lang\\orvelclient_xx.trs"));
    }
}

TEST_F(Download, AFileUpToTheLimitIsTaken)
{
    TranslationServer server;
    ASSERT_TRUE(
        server.publish(QStringLiteral("lang/orvelclient_en.trs"), QByteArray(TranslationDownload::MaxFileBytes, 'a')));
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_de.trs"),
                               QByteArray(TranslationDownload::MaxFileBytes + 1, 'a')));
    ASSERT_TRUE(server.start());
    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_EQ(outcome.saved, 1);
    EXPECT_EQ(QFileInfo(install.path() + QStringLiteral("/lang/orvelclient_en.trs")).size(),
              TranslationDownload::MaxFileBytes);
    EXPECT_FALSE(QFile::exists(install.path() + QStringLiteral("/lang/orvelclient_de.trs")));
}

TEST_F(Download, WithoutAnInstallationFolderNothingIsAskedOrWritten)
{
    TranslationServer server;
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_cs.trs"), "x"));
    ASSERT_TRUE(server.start());
    WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("TranslationServer"), server.host());
    // Started in a folder of its own, which must stay empty.
    QTemporaryDir workingDir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingDir.path()));

    const struct
    {
        const char *legend;
        const char *installDir; // nullptr: not set
        const char *message;
    } cases[] = {
        {"not set", nullptr,
         "Nie ustawiono katalogu instalacji programu (InstallDir). Pliki tłumaczeń nie zostały pobrane."},
        {"empty", "", "Nie ustawiono katalogu instalacji programu (InstallDir). Pliki tłumaczeń nie zostały pobrane."},
        {"the old default", "C:\\Program files\\Dalvostrem\\OrvelClient",
         "Katalog instalacji programu (InstallDir) nie jest pełną ścieżką; pliki tłumaczeń nie zostały pobrane: "
         "C:\\Program files\\Dalvostrem\\OrvelClient"},
    };
    for (const auto &c : cases) {
        prompt.clear();
        if (c.installDir)
            WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("InstallDir"), QString::fromUtf8(c.installDir));
        TAlarmConfigForm form;
        form.DownloadTranslationsButtonClick();
        ASSERT_EQ(prompt.count(), 1) << c.legend;
        EXPECT_EQ(prompt.last().text, QString::fromUtf8(c.message)) << c.legend;
        EXPECT_EQ(prompt.last().caption, QStringLiteral("Błąd")) << c.legend;
    }
    EXPECT_TRUE(QDir(workingDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(server.requests().isEmpty());
    QDir::setCurrent(previous);
}

// Links planted in the installation folder lead no download outside: the
// names through them are refused with the others, by name and reason, and
// the other files are saved.
TEST_F(Download, LinksInTheInstallationLeadNothingOutside)
{
    LinkedInstallation links;
    TranslationServer server({QStringLiteral("--list"),
                              QStringLiteral("lang\\x.trs;\r\nlinked\\y.trs;\r\nlang\\ok.trs;\r\n")});
    for (const char *name : {"lang/x.trs", "linked/y.trs", "lang/ok.trs"})
        ASSERT_TRUE(server.publish(QString::fromLatin1(name), "hostile"));
    ASSERT_TRUE(server.start());

    const auto outcome = run(settingsFor(server, links.install.path()));
    EXPECT_EQ(outcome.refused, 2);
    EXPECT_EQ(outcome.saved, 1);
    EXPECT_FALSE(outcome.terminate);
    EXPECT_EQ(readFile(links.outside.filePath(QStringLiteral("victim.trs"))), QByteArray("victim"));
    EXPECT_EQ(links.outsideFiles(), QStringList{QStringLiteral("victim.trs")});
    EXPECT_TRUE(QFileInfo(links.install.filePath(QStringLiteral("lang/x.trs"))).isSymLink());
    EXPECT_EQ(readFile(links.install.filePath(QStringLiteral("lang/ok.trs"))), QByteArray("hostile"));

    ASSERT_EQ(prompt.count(), 2);
    const QStringList lines = prompt.requests()[0].text.split(QLatin1Char('\n'));
    const QString reason = QStringLiteral(" – jest dowiązaniem symbolicznym lub prowadzi przez nie poza katalog instalacji");
    EXPECT_EQ(lines.value(1), QStringLiteral("lang\\x.trs") + reason);
    EXPECT_EQ(lines.value(2), QStringLiteral("linked\\y.trs") + reason);
    EXPECT_EQ(prompt.requests()[1].text, QStringLiteral("Liczba pobranych plików: 1"));
}

namespace {

// The settings pointing at an in-process server (its url's host and port).
TranslationDownload::Settings settingsFor(const CannedHttpServer &server, const QString &installDir)
{
    TranslationDownload::Settings s;
    s.server = QUrl(server.url(QString())).authority();
    s.installDir = installDir;
    return s;
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

// A name holding a NUL or another control character is refused, whatever
// follows it: the system's file calls would stop at a NUL and write the
// program "orvelclient" or a report stylesheet in place of a ".trs" file.
TEST_F(Download, NamesWithControlCharactersAreRefusedAndTouchNothing)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(install.filePath(QStringLiteral("orvelclient")), "\x7f" "ELF client", true));
    ASSERT_NO_FATAL_FAILURE(
        writeFile(install.filePath(QStringLiteral("Reports/pl/report01.xsl")), "<xsl:stylesheet/>"));
    ASSERT_NO_FATAL_FAILURE(writeFile(install.filePath(QStringLiteral("readme.txt")), "readme"));
    const struct
    {
        const char *legend;
        QByteArray name;
        const char *shown;
    } cases[] = {
        {"NUL before a data ending", QByteArray("orvelclient\0.trs", 16), "orvelclient?.trs"},
        {"NUL in a folder's file", QByteArray("Reports\\pl\\report01.xsl\0.trs", 28), "Reports\\pl\\report01.xsl?.trs"},
        {"NUL at a folder's end", QByteArray("lang\0\\x.trs", 11), "lang?\\x.trs"},
        {"escape", "readme\x1b.txt", "readme?.txt"},
        {"line feed inside", "read\nme.txt", "read?me.txt"},
        {"tab inside", "read\tme.txt", "read?me.txt"},
        {"DEL", "lang\\x\x7f.trs", "lang\\x?.trs"},
        {"C1 control (NEL)", "lang\\x\x85.trs", "lang\\x?.trs"},
    };
    QByteArray list;
    for (const auto &c : cases)
        list += c.name + ";\r\n";
    list += "lang\\orvelclient_de.trs;\r\n";
    CannedHttpServer server(list);
    const auto before = snapshot(install.path());

    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_EQ(outcome.listed, int(std::size(cases)) + 1);
    EXPECT_EQ(outcome.refused, int(std::size(cases)));
    EXPECT_EQ(outcome.saved, 1);

    auto after = snapshot(install.path());
    EXPECT_EQ(after.take(QStringLiteral("lang/orvelclient_de.trs")).first, list);
    EXPECT_EQ(after, before);
    // Only the list and the one good name were asked for.
    ASSERT_EQ(server.requestLines().size(), 2);
    EXPECT_TRUE(server.requestLines()[1].contains("orvelclient_de.trs"));

    ASSERT_EQ(prompt.count(), 2);
    const QStringList lines = prompt.requests()[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[int(i) + 1], QString::fromLatin1(cases[i].shown) + QStringLiteral(" – nazwa zawiera znak sterujący"))
            << cases[i].legend;
}

// The folders of a name are checked before its request, which may take two
// minutes; a folder swapped for a link meanwhile still leads nothing outside.
TEST_F(Download, AFolderSwappedForALinkDuringTheFetchTakesNothingOutside)
{
    const struct
    {
        const char *legend;
        bool folderThere; // "lang" is a folder when the name is checked
    } cases[] = {{"folder swapped", true}, {"missing folder planted", false}};
    for (const auto &c : cases) {
        prompt.clear();
        QTemporaryDir installation;
        QTemporaryDir outside;
        const QString lang = installation.filePath(QStringLiteral("lang"));
        if (c.folderThere) {
            ASSERT_NO_FATAL_FAILURE(writeFile(lang + QStringLiteral("/orvelclient_en.trs"), "old"));
        }
        CannedHttpServer server("lang\\orvelclient_en.trs;\r\n");
        server.onRequest([&](const QByteArray &line) {
            if (!line.contains("orvelclient_en.trs"))
                return;
            QDir(lang).removeRecursively();
            QFile::link(outside.path(), lang);
        });

        const auto outcome = run(settingsFor(server, installation.path()));
        EXPECT_EQ(server.requestLines().size(), 2) << c.legend;
        EXPECT_EQ(outcome.saved, 0) << c.legend;
        EXPECT_EQ(outcome.refused, 1) << c.legend;
        EXPECT_FALSE(outcome.terminate) << c.legend;
        EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            << c.legend;
        EXPECT_TRUE(QFileInfo(lang).isSymLink()) << c.legend;
        ASSERT_EQ(prompt.count(), 2) << c.legend;
        EXPECT_EQ(prompt.requests()[0].text.section(QLatin1Char('\n'), 1),
                  QStringLiteral("lang\\orvelclient_en.trs – jest dowiązaniem symbolicznym lub prowadzi przez nie "
                                 "poza katalog instalacji"))
            << c.legend;
        EXPECT_EQ(prompt.requests()[1].text, QStringLiteral("Liczba pobranych plików: 0")) << c.legend;
    }
}

// Stop in the progress window ends the download: the files saved stay whole,
// the one under way is not saved and none after it is asked for. The
// settings form takes no input while the download runs; the progress window
// (not a child of the form, which would disable it too) does.
TEST_F(Download, StopInTheProgressWindowEndsTheDownloadBetweenFiles)
{
    const QByteArray list = "lang\\orvelclient_en.trs;\r\nlang\\orvelclient_de.trs;\r\nlang\\orvelclient_cs.trs;\r\n";
    CannedHttpServer server(list);
    WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("InstallDir"), install.path());
    WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("TranslationServer"),
                             QUrl(server.url(QString())).authority());
    TAlarmConfigForm form;
    bool stopped = false;
    bool formEnabled = true;
    server.onRequest([&](const QByteArray &line) {
        if (!line.contains("orvelclient_de.trs"))
            return;
        formEnabled = form.isEnabled();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<TConnProgressForm *>(window);
            if (progress && progress->isVisible()) {
                progress->StopB->click();
                stopped = true;
            }
        }
    });

    form.DownloadTranslationsButtonClick();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(formEnabled);
    EXPECT_TRUE(form.isEnabled());
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TConnProgressForm *>(window) && window->isVisible());
    EXPECT_EQ(server.requestLines().size(), 3);
    EXPECT_EQ(readFile(install.filePath(QStringLiteral("lang/orvelclient_en.trs"))), list);
    EXPECT_FALSE(QFileInfo::exists(install.filePath(QStringLiteral("lang/orvelclient_de.trs"))));
    EXPECT_FALSE(QFileInfo::exists(install.filePath(QStringLiteral("lang/orvelclient_cs.trs"))));
    EXPECT_EQ(QDir(install.filePath(QStringLiteral("lang"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("orvelclient_en.trs")});
    // No download error for the stopped file: only the count.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Liczba pobranych plików: 1"));
    EXPECT_EQ(form.LanguageCodes(), QStringList{QStringLiteral("EN")});
}

// The progress window while a file comes slowly: its received bytes and
// speed grow from the first piece on, the expected bytes are the length the
// server declared (none when it declared none), and the bar counts the
// files done and the part of the current one, or runs without a figure
// while there is nothing to count.
TEST_F(Download, TheProgressWindowShowsTheBytesAsTheyCome)
{
    const QString slowName = QStringLiteral("lang\\orvelclient_xx.trs");
    const QByteArray slowBody(1 << 20, 'x');
    enum class Bar { Busy, Half, Growing };
    const struct
    {
        const char *legend;
        QStringList options;
        bool firstFileToo;   // "lang\orvelclient_en.trs" comes at once before it
        QString expected;    // the expected bytes shown
        Bar bar;
    } cases[] = {
        {"a lone file without a length", {QStringLiteral("--endless"), slowName}, false, QString(), Bar::Busy},
        {"a second file without a length", {QStringLiteral("--endless"), slowName}, true, QString(), Bar::Half},
        {"a lone file of a declared length",
         {QStringLiteral("--slow"), slowName, QStringLiteral("--piece"), QStringLiteral("2048")}, false,
         QStringLiteral("1048.6kB"), Bar::Growing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        prompt.clear();
        QTemporaryDir installation;
        TranslationServer server(c.options);
        if (c.firstFileToo) {
            ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_en.trs"), "en"));
        }
        ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_xx.trs"), slowBody));
        ASSERT_TRUE(server.start());
        server.SetForTheForm(installation.path());
        TAlarmConfigForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        // Samples of the window taken every 150 ms from 300 ms after the slow
        // file was asked for, while its bytes come; then Stop for an answer
        // without end.
        struct Sample
        {
            QString speed, received, expected;
            int value = 0, maximum = 0;
        };
        QList<Sample> samples;
        ProgressSampler sampler(server, QStringLiteral("orvelclient_xx.trs"), 150,
                                [&](TConnProgressForm &window, qint64 ms) {
                                    if (samples.size() >= 5 || ms < 300)
                                        return;
                                    samples << Sample{window.SpeedLabel->text(), window.ReceivedLabel->text(),
                                                      window.ExpectedLabel->text(), window.ProgressBar->value(),
                                                      window.ProgressBar->maximum()};
                                    if (samples.size() == 5 && c.bar != Bar::Growing)
                                        window.StopB->click();
                                });
        sampler.Start();
        form.DownloadTranslationsButtonClick();
        sampler.Stop();

        ASSERT_EQ(samples.size(), 5);
        const auto kB = [](const QString &text, const char *unit) {
            return text.endsWith(QLatin1String(unit)) ? text.chopped(qsizetype(qstrlen(unit))).toDouble() : -1.0;
        };
        for (const Sample &s : samples) {
            SCOPED_TRACE((s.speed + u' ' + s.received + u' ' + s.expected + u' ' + QString::number(s.value) + u'/'
                          + QString::number(s.maximum))
                             .toStdString());
            EXPECT_GT(kB(s.received, "kB"), 0);
            EXPECT_GT(kB(s.speed, "kB/sec"), 0);
            EXPECT_EQ(s.expected.toStdString(), c.expected.toStdString());
            switch (c.bar) {
            case Bar::Busy: EXPECT_EQ(s.maximum, 0); break;
            case Bar::Half:
                EXPECT_EQ(s.maximum, 100);
                EXPECT_EQ(s.value, 50);
                break;
            case Bar::Growing:
                EXPECT_EQ(s.maximum, 100);
                EXPECT_GT(s.value, 0);
                EXPECT_LT(s.value, 100);
                break;
            }
        }
        EXPECT_GT(kB(samples.last().received, "kB"), kB(samples.first().received, "kB"));
        if (c.bar == Bar::Growing) {
            EXPECT_GT(samples.last().value, samples.first().value);
            EXPECT_EQ(readFile(installation.filePath(QStringLiteral("lang/orvelclient_xx.trs"))), slowBody);
        } else {
            EXPECT_FALSE(QFileInfo::exists(installation.filePath(QStringLiteral("lang/orvelclient_xx.trs"))));
        }
        ASSERT_GE(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text,
                  QStringLiteral("Liczba pobranych plików: %1").arg(c.bar == Bar::Growing || c.firstFileToo ? 1 : 0));
    }
}

// A file whose bytes stop coming for a while: the window shows every byte
// that came before the stall, and its speed falls to nothing while no byte
// comes (the figures are not left as the last piece shown had them).
TEST_F(Download, TheProgressWindowShowsTheLastPieceAndNoSpeedThroughAStall)
{
    // Four pieces of 50 kB a few milliseconds apart, then 2.5 s of nothing,
    // then the rest.
    const QByteArray slowBody(400000, 'x');
    TranslationServer server({QStringLiteral("--slow"), QStringLiteral("lang\\orvelclient_xx.trs"),
                              QStringLiteral("--piece"), QStringLiteral("50000"), QStringLiteral("--pause"),
                              QStringLiteral("0.01"), QStringLiteral("--stall"), QStringLiteral("200000"),
                              QStringLiteral("2.5")});
    ASSERT_TRUE(server.publish(QStringLiteral("lang/orvelclient_xx.trs"), slowBody));
    ASSERT_TRUE(server.start());
    QTemporaryDir installation;
    server.SetForTheForm(installation.path());
    TAlarmConfigForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    struct Sample
    {
        qint64 ms; // since the file was asked for
        QString received, speed;
    };
    QList<Sample> samples;
    ProgressSampler sampler(server, QStringLiteral("orvelclient_xx.trs"), 40,
                            [&](TConnProgressForm &window, qint64 ms) {
                                samples << Sample{ms, window.ReceivedLabel->text(), window.SpeedLabel->text()};
                            });
    sampler.Start();
    form.DownloadTranslationsButtonClick();
    sampler.Stop();
    EXPECT_EQ(readFile(installation.filePath(QStringLiteral("lang/orvelclient_xx.trs"))), slowBody);

    QStringList shown;
    for (const Sample &s : samples)
        shown << QStringLiteral("%1 ms: %2, %3").arg(s.ms).arg(s.received, s.speed);
    SCOPED_TRACE(shown.join(QLatin1Char('\n')).toStdString());
    // Through the stall: the 200 kB that came, and from a second after the
    // last of them came no speed.
    qint64 stallSeen = -1;
    int stillAfterASecond = 0;
    for (const Sample &s : samples) {
        if (s.received != QLatin1String("200.0kB"))
            continue;
        if (stallSeen < 0)
            stallSeen = s.ms;
        if (s.ms - stallSeen >= 1200) {
            ++stillAfterASecond;
            EXPECT_EQ(s.speed.toStdString(), "0.0kB/sec") << s.ms << " ms";
        }
    }
    EXPECT_GE(stallSeen, 0) << "the 200 kB before the stall were never shown";
    EXPECT_GT(stillAfterASecond, 0);
}

// A close of the settings window asked while its download waits, by the
// window manager's close button (which the progress window blocks) or by the
// program, is kept until the click's handler has returned and then carried
// out once: the window closes as by Cancel, writing nothing, and the
// download runs as it does without a close.
TEST_F(Download, ACloseAskedDuringTheDownloadClosesTheFormOnceTheHandlerHasReturned)
{
    enum class How { WindowManager, Program };
    const struct
    {
        const char *legend;
        How how;
        bool stop; // Stop pressed once the slow file is under way
    } cases[] = {
        {"by the window manager, the download ending by itself", How::WindowManager, false},
        {"by the program, the download ending by itself", How::Program, false},
        {"by the window manager, then Stop", How::WindowManager, true},
        {"by the program, then Stop", How::Program, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        prompt.clear();
        SlowDownloadForm slow;
        ASSERT_TRUE(slow.Open());
        TAlarmConfigForm &form = *slow.form;
        const TranslationServer &server = slow.server;
        bool shownAfterAsking = false;
        QTimer stopOnceSlow;
        stopOnceSlow.setInterval(20);
        QObject::connect(&stopOnceSlow, &QTimer::timeout, &form, [&] {
            if (server.requests().size() < 3)
                return;
            stopOnceSlow.stop();
            if (TConnProgressForm *progress = ShownProgressWindow())
                progress->StopB->click();
        });
        const DownloadClick click = ClickDownload(form, [&] {
            if (c.how == How::WindowManager)
                WindowCloseRequests::Request(form.windowHandle());
            else
                form.close();
            shownAfterAsking = form.isVisible();
            if (c.stop)
                stopOnceSlow.start();
        });
        ASSERT_TRUE(click.handlerReturned);
        EXPECT_TRUE(click.calledDuringWait);
        EXPECT_TRUE(shownAfterAsking) << "closed under the download";
        EXPECT_TRUE(click.visibleAfterHandler) << "closed under the handler";
        EXPECT_TRUE(TestEnv::waitFor([&] { return !form.isVisible(); }, 3000)) << "the close was lost";
        QTest::qWait(100);
        EXPECT_EQ(slow.closings, 1);
        EXPECT_EQ(ShownProgressWindow(), nullptr);
        // Closed as by Cancel.
        EXPECT_EQ(WinRegistry::ReadString(ConfigKeys::ClientKey, QStringLiteral("OrvelServerAddress"),
                                          QStringLiteral("<missing>")),
                  QStringLiteral("<missing>"));
        // The download as without the close.
        EXPECT_EQ(readFile(slow.installation.filePath(QStringLiteral("lang/orvelclient_en.trs"))), QByteArray("en"));
        EXPECT_FALSE(QFileInfo::exists(slow.installation.filePath(QStringLiteral("lang/orvelclient_xx.trs"))));
        EXPECT_EQ(form.LanguageCodes(), QStringList{QStringLiteral("EN")});
        ASSERT_EQ(prompt.count(), c.stop ? 1 : 2);
        EXPECT_EQ(prompt.last().text, QStringLiteral("Liczba pobranych plików: 1"));
    }
}
