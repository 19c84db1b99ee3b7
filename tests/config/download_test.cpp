// Translation download against the stand-in download server
// (tools/translation_server) run as a real process on loopback.
#include "common/WinRegistry.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "config/SaveFile.h"
#include "config/TranslationDownload.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

// The download server over a folder of published files.
class TranslationServer : public PythonPeer
{
public:
    explicit TranslationServer(QStringList options = {})
        : PythonPeer(QStringLiteral("tools/translation_server/translation_server.py"))
        , m_options(std::move(options))
    {
        QDir().mkpath(root());
    }
    QString root() const { return scratch() + QStringLiteral("/published"); }
    void publish(const QString &relative, const QByteArray &bytes)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool start() { return PythonPeer::start(QStringList{QStringLiteral("--root"), root()} + m_options); }

private:
    QStringList m_options;
};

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
    server.publish(QStringLiteral("lang/orvelclient_en.trs"), "OrvelClient*X:=Y\r\n");
    server.publish(QStringLiteral("lang/orvelclient_de.trs"), "OrvelClient*X:=\xe4\r\n");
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
    server.publish(QStringLiteral("lang/orvelclient_en.trs"), "x");
    ASSERT_TRUE(server.start());
    const auto outcome = run(settingsFor(server, install.path()));
    EXPECT_EQ(outcome.listed, 3);
    EXPECT_EQ(outcome.saved, 1);
    ASSERT_EQ(prompt.count(), 3);
    EXPECT_EQ(prompt.requests()[0].text, QStringLiteral("Błąd pobrania pliku tłumaczeń: missing.trs"));
    EXPECT_EQ(prompt.requests()[1].text, QStringLiteral("Błąd pobrania pliku tłumaczeń: ..\\outside.trs"));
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
        TranslationServer server;
        server.publish(QStringLiteral("lang/orvelclient_en.trs"), "x");
        ASSERT_TRUE(server.start());
        // A file where the lang folder should be.
        QFile blocker(install.path() + QStringLiteral("/lang"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto outcome = run(settingsFor(server, install.path()));
        EXPECT_TRUE(outcome.terminate);
        EXPECT_EQ(outcome.saved, 0);
        ASSERT_EQ(prompt.count(), 2);
        EXPECT_TRUE(prompt.requests()[0].text.startsWith(QStringLiteral("Błąd w trakcie zapisu pliku: ")));
    }
}

TEST_F(Download, TheFormListsTheNewLanguageAndKeepsTheStoredOneUntilChosen)
{
    TranslationServer server;
    server.publish(QStringLiteral("lang/orvelclient_cs.trs"), "x");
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
