// The login step: the real login dialog driven from the test, the settings
// it reads and writes in a registry sandbox, the selector query against an
// HTTP server on loopback, and where the remembered password ends up.
#include "common/WinRegistry.h"
#include "connection/AppTerminate.h"
#include "connection/ui/OrvelCSGroupLogger.h"
#include "connection/ui/ConnProgressForm.h"
#include "connection/ui/OrvelLoginForm.h"
#include "common/PasswordStore.h"
#include "platform/RegistryHive.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>

namespace {

// Tests never talk to a desktop secret store (it could prompt and block).
[[maybe_unused]] const bool kNoKeychain = [] {
    // Set during static initialisation, before any test body runs, so every PasswordStore the
    // tests create sees it; the PasswordStore test checks that SecretStoreEnabled() then reports
    // false.
    qputenv("ORVEL_NO_KEYCHAIN", "1");
    return true;
}();

// The single key under which every login setting lives; Login, SaveLastServerSelector,
// PasswordStore and the direct registry reads in the tests are all given this same key.
const QString kKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// What the dialog showed when it opened.
struct Shown
{
    // Stays false when no visible login form was ever found, and then the other fields keep their
    // defaults.
    bool seen = false;
    QString company, user, password;
    bool savePassword = false;
};

// Runs Login with the dialog driven by action; returns what it showed.
struct LoginRun
{
    // The value OrvelCSGroupLogger::Login returned.
    bool result = false;
    Shown shown;
    // Counted through a temporary AppTerminate handler, so a request to terminate is only recorded
    // and the test process keeps running.
    int terminateRequests = 0;
};

// Login blocks until its dialog closes, so the dialog can only be driven from inside that wait: a
// 5 ms timer scans the top-level widgets, and on the first visible TOrvelLoginForm it records what
// the dialog shows and then runs action on it.
LoginRun runLogin(OrvelCSGroupLogger &logger, std::function<void(TOrvelLoginForm &)> action)
{
    LoginRun run;
    // The lambda is stored in the connection by value, so it and runLogin share this object to
    // pass back what was seen.
    auto shown = std::make_shared<Shown>();
    int terminates = 0;
    // The handler in place before is put back once Login returns, so nothing after this run counts
    // terminate requests here.
    const AppTerminate::Handler previous = AppTerminate::setHandler([&terminates] { ++terminates; });
    // A QPointer becomes null once deleteLater has destroyed the timer, which lets the delete
    // after Login tell both outcomes apart.
    QPointer<QTimer> poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, shown, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<TOrvelLoginForm *>(w);
            if (!form || !form->isVisible())
                continue;
            // Stopped before action runs, so a dialog that stays open after a refused OK is not
            // handed to action a second time.
            poll->stop();
            // deleteLater rather than delete, because the timer is still emitting the signal being
            // handled.
            poll->deleteLater();
            // Read before action edits the fields, so these are the values the dialog loaded from
            // the registry.
            shown->seen = true;
            shown->company = form->ECompany->text();
            shown->user = form->EUser->text();
            shown->password = form->EPasswd->text();
            shown->savePassword = form->CSavePasswd->isChecked();
            action(*form);
            return;
        }
    });
    poll->start();
    // Login's wait runs the poll timer; the call returns only after the dialog has closed and any
    // selector query has finished or failed.
    run.result = logger.Login(kKey);
    delete poll.data(); // still there only when no dialog ever showed
    AppTerminate::setHandler(previous);
    run.shown = *shown;
    run.terminateRequests = terminates;
    return run;
}

// Dialog actions.
std::function<void(TOrvelLoginForm &)> accept(const QString &company, const QString &user, const QString &password,
                                              bool save)
{
    // Captures by value, because the returned action runs long after accept has returned.
    return [=](TOrvelLoginForm &f) {
        f.ECompany->setText(company);
        f.EUser->setText(user);
        f.EPasswd->setText(password);
        f.CSavePasswd->setChecked(save);
        // Clicking OK runs the dialog's own checks; if they refuse the input, the dialog stays
        // open.
        f.OkButton->click();
    };
}
std::function<void(TOrvelLoginForm &)> acceptAsShown()
{
    // Leaves every field as the dialog loaded it from the registry.
    return [](TOrvelLoginForm &f) { f.OkButton->click(); };
}
// Typed key by key, each character (a surrogate pair as one) the text of
// its key, as an input method gives letters no key of the keyboard has.
void typeInto(QWidget *box, const QString &text)
{
    // For example, "a🚚" becomes two key events: "a", then the surrogate pair as one text.
    for (qsizetype i = 0; i < text.size();) {
        // The bound check on i + 1 sends a lone high surrogate at the end by itself instead of
        // reading past the string.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // Key_unknown with text attached makes the line edit insert the text as typed input, the
        // way an input method's letters arrive.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n;
    }
}
// The "<absent>" default tells a value never written apart from one written as an empty string,
// which the tests compare with QString().
QString readString(const QString &name, const QString &def = QStringLiteral("<absent>"))
{
    return WinRegistry::ReadString(kKey, name, def);
}

// Each test gets a fresh registry sandbox, plus m_prompt, whose count() and last() report the
// message boxes shown.
class Login : public ::testing::Test
{
protected:
    // Declared before m_prompt, so the sandbox is constructed first and destroyed last.
    TestEnv::RegistrySandbox m_registry;
    ScriptedPrompt m_prompt;
};

} // namespace

TEST_F(Login, WithNoSettingsShowsDefaultsAndConnectsToTheLocalServer)
{
    OrvelCSGroupLogger logger;
    const LoginRun run = runLogin(logger, acceptAsShown());
    ASSERT_TRUE(run.shown.seen);
    EXPECT_EQ(run.shown.company, QStringLiteral("dalvostrem"));
    EXPECT_EQ(run.shown.user, QStringLiteral("demo"));
    EXPECT_TRUE(run.shown.password.isEmpty());
    EXPECT_FALSE(run.shown.savePassword);

    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.terminateRequests, 0);
    EXPECT_EQ(logger.ServerAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(logger.ServerPort(), 9100);
    EXPECT_EQ(logger.Company(), QStringLiteral("dalvostrem"));
    EXPECT_EQ(logger.User(), QStringLiteral("demo"));
    EXPECT_EQ(readString(QStringLiteral("OrvelCompany")), QStringLiteral("dalvostrem"));
    EXPECT_EQ(readString(QStringLiteral("OrvelUser")), QStringLiteral("demo"));
    // Written as an empty string at login, not left absent.
    EXPECT_EQ(readString(QStringLiteral("OrvelLastServerSelector")), QString());
    EXPECT_EQ(readString(QStringLiteral("OrvelPassword")), QString());
    // Without a selector the address and port are only read.
    EXPECT_EQ(readString(QStringLiteral("OrvelServerAddress")), QStringLiteral("<absent>"));
    EXPECT_TRUE(m_prompt.requests().isEmpty());
}

// Cancel makes Login return false with exactly one terminate request; the last selector is
// cleared, and the company typed before cancelling is not saved.
TEST_F(Login, CancelClearsTheLastSelectorAndAsksToTerminate)
{
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelLastServerSelector"), QStringLiteral("firma/jan"));
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelCompany"), QStringLiteral("firma"));
    OrvelCSGroupLogger logger;
    const LoginRun run = runLogin(logger, [](TOrvelLoginForm &f) {
        f.ECompany->setText(QStringLiteral("inna"));
        f.CancelButton->click();
    });
    ASSERT_TRUE(run.shown.seen);
    EXPECT_EQ(run.shown.company, QStringLiteral("firma"));
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.terminateRequests, 1);
    EXPECT_EQ(readString(QStringLiteral("OrvelLastServerSelector")), QString());
    EXPECT_EQ(readString(QStringLiteral("OrvelCompany")), QStringLiteral("firma"));
}

// Three logins in turn share one sandbox: save the password, uncheck saving, then show that
// nothing is remembered.
TEST_F(Login, RememberedPasswordRoundTripAndForgetting)
{
    {
        // Each logger lives in its own block, so it is destroyed before the registry is checked.
        OrvelCSGroupLogger logger;
        const LoginRun run = runLogin(logger, accept(QStringLiteral("firma"), QStringLiteral("jan"),
                                                     QStringLiteral("tajne#1"), true));
        ASSERT_TRUE(run.result);
        EXPECT_EQ(logger.Password(), QStringLiteral("tajne#1"));
    }
    // No secret store here: the value sits in the per-user hive, which only
    // its owner can read.
    EXPECT_EQ(readString(QStringLiteral("OrvelPassword")), QStringLiteral("tajne#1"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(RegistryHive::filePath(RegistryHive::Root::CurrentUser)).constData(), &st),
              0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        OrvelCSGroupLogger logger;
        const LoginRun run = runLogin(logger, [](TOrvelLoginForm &f) {
            // Only the checkbox changes; the remembered password is still in the field.
            f.CSavePasswd->setChecked(false);
            f.OkButton->click();
        });
        EXPECT_EQ(run.shown.password, QStringLiteral("tajne#1"));
        EXPECT_TRUE(run.shown.savePassword);
        ASSERT_TRUE(run.result);
        // Used for this login, but no longer kept.
        EXPECT_EQ(logger.Password(), QStringLiteral("tajne#1"));
    }
    // Unchecking saves an empty string in place of the password.
    EXPECT_EQ(readString(QStringLiteral("OrvelPassword")), QString());
    {
        OrvelCSGroupLogger logger;
        const LoginRun run = runLogin(logger, acceptAsShown());
        EXPECT_TRUE(run.shown.password.isEmpty());
        EXPECT_FALSE(run.shown.savePassword);
    }
}

TEST_F(Login, SelectorIsAskedUnlessTheSameUserLoggedInLastTime)
{
    // The last login is kept as one text, company "/" user: where either
    // holds a slash the text names more than one pair (company "Trans/Pol"
    // with user "jan", company "Trans" with user "Pol/jan"), so it is not
    // taken for the same login.
    const struct
    {
        const char *legend;
        const char *lastSelector;
        const char *typedCompany;
        bool queried;
        const char *address;
        int port;
        // Default member values, so only the two slash cases need to give their own user and
        // query.
        const char *user = "jan";
        const char *query = "GET /sel?company=%A3%F3d%9F%20Trans HTTP/1.1";
    } cases[] = {
        {"first login", "", "Łódź Trans", true, "10.1.2.3", 9200},
        {"another user last time", "Łódź Trans/kto", "Łódź Trans", true, "10.1.2.3", 9200},
        {"same company and user", "Łódź Trans/jan", "Łódź Trans", false, "192.168.0.9", 9300},
        {"a slash moved from the company to the user", "Trans/Pol/jan", "Trans", true, "10.1.2.3", 9200, "Pol/jan",
         "GET /sel?company=Trans HTTP/1.1"},
        {"a slash moved from the user to the company", "Trans/Pol/jan", "Trans/Pol", true, "10.1.2.3", 9200, "jan",
         "GET /sel?company=Trans%2FPol HTTP/1.1"},
    };
    // Every case builds its own sandbox and server, so no setting or request carries over into the
    // next case.
    for (const auto &c : cases) {
        TestEnv::RegistrySandbox registry;
        CannedHttpServer selector("10.1.2.3:9200");
        WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerSelector"), selector.url(QStringLiteral("/sel")));
        WinRegistry::WriteString(kKey, QStringLiteral("OrvelLastServerSelector"), QString::fromUtf8(c.lastSelector));
        // The stored address and port; they come back only when the selector is not asked, as in
        // the same-company-and-user case.
        WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerAddress"), QStringLiteral("192.168.0.9"));
        WinRegistry::WriteInteger(kKey, QStringLiteral("OrvelServerPort"), 9300);

        OrvelCSGroupLogger logger;
        const LoginRun run =
            runLogin(logger, accept(QString::fromUtf8(c.typedCompany), QString::fromUtf8(c.user), QString(), false));
        ASSERT_TRUE(run.result) << c.legend;
        // Exactly one request when queried and none otherwise.
        EXPECT_EQ(selector.requestLines().size(), c.queried ? 1 : 0) << c.legend;
        if (c.queried) {
            EXPECT_EQ(selector.requestLines().value(0), c.query) << c.legend;
        }
        EXPECT_EQ(logger.ServerAddress(), QLatin1String(c.address)) << c.legend;
        EXPECT_EQ(logger.ServerPort(), c.port) << c.legend;
        // The address and port the selector returns are also written back to the registry.
        EXPECT_EQ(readString(QStringLiteral("OrvelServerAddress")), QLatin1String(c.address)) << c.legend;
        EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("OrvelServerPort"), 0), c.port) << c.legend;
        // Set again only once the server accepts the login.
        EXPECT_EQ(readString(QStringLiteral("OrvelLastServerSelector")), QString()) << c.legend;

        // Writes company "/" user; for example "Trans/Pol" + "/" + "jan" gives "Trans/Pol/jan".
        logger.SaveLastServerSelector(kKey);
        EXPECT_EQ(readString(QStringLiteral("OrvelLastServerSelector")),
                  QString::fromUtf8(c.typedCompany) + QLatin1Char('/') + QString::fromUtf8(c.user));
    }
}

// The selector reads the company in code page 1250 only. A company the code
// page cannot hold is refused in the dialog, which stays open with the
// reason told, and is never sent (with '?' in place of its letters it would
// be asked for as another company, or none); once put right it is sent. A
// company the selector is not asked for (no selector, or the same company
// and user as the last login) is taken as typed.
TEST_F(Login, ACompanyTheSelectorCannotReadIsRefusedWhereItIsTyped)
{
    // A non-null told means the company is refused in the dialog; a non-null query is the
    // percent-encoded company the selector should receive.
    const struct
    {
        const char *typed;
        const char *lastSelector; // before the login
        bool selector;
        const char *told;         // the characters named; nullptr: taken
        const char *query;        // what the selector is asked; nullptr: not asked
    } cases[] = {
        {"Київ Авто", "", true, "К и ї в А т о", nullptr},
        {"Muñoz", "", true, "ñ", nullptr},
        {"北京 仓库", "", true, "北 京 仓 库", nullptr},
        {"Firma 🚚 Trans", "", true, "🚚", nullptr},
        {"Kyiv\u3000Auto", "", true, "U+3000", nullptr},
        {"Łódź Trans", "", true, nullptr, "%A3%F3d%9F%20Trans"},
        {"Café €uro", "", true, nullptr, "Caf%E9%20%80uro"},
        {"a\u00A0b", "", true, nullptr, "a%A0b"},
        {"Київ Авто", "Київ Авто/jan", true, nullptr, nullptr},
        {"Київ Авто", "", false, nullptr, nullptr},
    };
    // The text the refusal box must show, with %1 replaced by the told characters separated by
    // spaces; characters that show as blanks are named by code point, as in "U+3000".
    const QString refusal = QStringLiteral("Nazwa firmy zawiera znaki spoza strony kodowej Windows-1250, których "
                                           "serwer użytkowników nie przyjmuje: %1. Proszę wpisać nazwę firmy bez "
                                           "tych znaków.");
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(testing::Message() << c.typed << (c.selector ? "" : ", no selector") << " after \""
                                        << c.lastSelector << '"');
        TestEnv::RegistrySandbox registry;
        ScriptedPrompt prompt;
        CannedHttpServer selector("10.1.2.3:9200");
        // Without a selector setting there is no query at all, so even a company the code page
        // cannot hold is taken.
        if (c.selector)
            WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerSelector"), selector.url(QStringLiteral("/sel")));
        WinRegistry::WriteString(kKey, QStringLiteral("OrvelLastServerSelector"), QString::fromUtf8(c.lastSelector));
        // A snapshot taken inside the action right after the first OK, before the fix-up below
        // changes the dialog.
        struct
        {
            bool open = false;
            int told = 0;
            qsizetype asked = 0;
            QString companyKept;
        } afterOk;
        OrvelCSGroupLogger logger;
        const LoginRun run = runLogin(logger, [&](TOrvelLoginForm &f) {
            f.ECompany->clear();
            typeInto(f.ECompany, typed);
            f.EUser->setText(QStringLiteral("jan"));
            f.OkButton->click();
            // companyKept shows that the refused text is left in the box for the user to correct.
            afterOk = {f.isVisible(), prompt.count(), selector.requestLines().size(), f.ECompany->text()};
            // Only refused companies leave the dialog open.
            if (f.isVisible()) {
                // Put right.
                f.ECompany->setText(QStringLiteral("Kijow Auto"));
                f.OkButton->click();
            }
        });
        ASSERT_TRUE(run.shown.seen);
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.terminateRequests, 0);
        if (c.told) {
            EXPECT_TRUE(afterOk.open);
            EXPECT_EQ(afterOk.asked, 0);
            EXPECT_EQ(afterOk.companyKept, typed);
            EXPECT_EQ(afterOk.told, 1);
            // Guarded so that a missing box fails only the count check above and last() is never
            // read from an empty record.
            if (prompt.count() > 0) {
                EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error);
                EXPECT_EQ(prompt.last().caption, QStringLiteral("Błąd"));
                EXPECT_EQ(prompt.last().text, refusal.arg(QString::fromUtf8(c.told)));
            }
            // Put right, the company is asked for and stored.
            EXPECT_EQ(selector.requestLines(), QList<QByteArray>{"GET /sel?company=Kijow%20Auto HTTP/1.1"});
            EXPECT_EQ(readString(QStringLiteral("OrvelCompany")), QStringLiteral("Kijow Auto"));
            continue;
        }
        EXPECT_FALSE(afterOk.open);
        EXPECT_EQ(prompt.count(), 0);
        // Accepted companies are stored as typed, whether or not the selector was asked.
        EXPECT_EQ(readString(QStringLiteral("OrvelCompany")), typed);
        if (c.query) {
            ASSERT_EQ(selector.requestLines().size(), 1);
            EXPECT_EQ(selector.requestLines().first(), "GET /sel?company=" + QByteArray(c.query) + " HTTP/1.1");
            EXPECT_EQ(logger.ServerAddress(), QStringLiteral("10.1.2.3"));
        } else {
            EXPECT_EQ(selector.requestLines().size(), 0);
        }
    }
}

TEST_F(Login, FailedSelectorQueryShowsItsBoxAndWritesNothing)
{
    // A free loopback port with nothing listening, so the selector query fails to connect.
    const quint16 closed = TestEnv::freeLoopbackPort();
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerSelector"),
                             QStringLiteral("http://127.0.0.1:%1/sel").arg(closed));
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelLastServerSelector"), QStringLiteral("stara/ala"));
    OrvelCSGroupLogger logger;
    const LoginRun run =
        runLogin(logger, accept(QStringLiteral("nowa"), QStringLiteral("jan"), QStringLiteral("x"), true));
    // A failed query makes Login return false without asking to terminate.
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.terminateRequests, 0);
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
    EXPECT_EQ(m_prompt.last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Brak połączenia z serwerem użytkowników - proszę sprawdzić "
                                                   "połączenie i wersję programu !"));
    // Nothing is written: the old last selector stays, and the company and password stay absent
    // even though saving was checked.
    EXPECT_EQ(readString(QStringLiteral("OrvelLastServerSelector")), QStringLiteral("stara/ala"));
    EXPECT_EQ(readString(QStringLiteral("OrvelCompany")), QStringLiteral("<absent>"));
    EXPECT_EQ(readString(QStringLiteral("OrvelPassword")), QStringLiteral("<absent>"));
}

TEST_F(Login, AStoredPortNoTcpPortHasIsRefusedUnlessTheSelectorReplacesIt)
{
    const struct
    {
        int stored;
        bool selector; // a query answers 10.1.2.3:9200
        bool taken;
    } cases[] = {
        {0, false, false},     {-1, false, false},     {65536, false, false}, {75636, false, false},
        {INT_MAX, false, false}, {INT_MIN, false, false}, {1, false, true},    {65535, false, true},
        {75636, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << (c.selector ? " with the selector" : ""));
        TestEnv::RegistrySandbox registry;
        ScriptedPrompt prompt;
        CannedHttpServer selector("10.1.2.3:9200");
        if (c.selector)
            WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerSelector"), selector.url(QStringLiteral("/s")));
        WinRegistry::WriteInteger(kKey, QStringLiteral("OrvelServerPort"), c.stored);
        OrvelCSGroupLogger logger;
        const LoginRun run =
            runLogin(logger, accept(QStringLiteral("firma"), QStringLiteral("jan"), QStringLiteral("x"), true));
        EXPECT_EQ(run.result, c.taken);
        EXPECT_EQ(run.terminateRequests, 0);
        if (c.taken) {
            // The selector's port when one was asked, otherwise the stored one unchanged.
            EXPECT_EQ(logger.ServerPort(), c.selector ? 9200 : c.stored);
            EXPECT_EQ(prompt.count(), 0);
            continue;
        }
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error);
        EXPECT_EQ(prompt.last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(prompt.last().text, QStringLiteral("Port serwera musi być liczbą od 1 do 65535."));
        // As a failed selector query: the settings as they were.
        EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("OrvelServerPort"), 0), c.stored);
        EXPECT_EQ(readString(QStringLiteral("OrvelCompany")), QStringLiteral("<absent>"));
        EXPECT_EQ(readString(QStringLiteral("OrvelPassword")), QStringLiteral("<absent>"));
    }
}

TEST_F(Login, DialogLimitsAndHidesThePassword)
{
    // Built directly, without Login, to inspect its fixed properties.
    TOrvelLoginForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Logowanie"));
    EXPECT_EQ(form.ECompany->maxLength(), 50);
    EXPECT_EQ(form.EUser->maxLength(), 20);
    EXPECT_EQ(form.EPasswd->maxLength(), 20);
    EXPECT_EQ(form.EPasswd->echoMode(), QLineEdit::Password);
    // The character shown for each password letter is '#'.
    EXPECT_EQ(form.EPasswd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.EPasswd), '#');
    EXPECT_TRUE(form.OkButton->isDefault());
    // No close button in the title bar.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

// A plain test, not the fixture, so it sets up its own sandbox.
TEST(PasswordStoreFallback, PlainValueOnlyInAnOwnerOnlyHive)
{
    TestEnv::RegistrySandbox registry;
    // A hive written before by anything else, readable by all.
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelUser"), QStringLiteral("jan"));
    const QByteArray hive = QFile::encodeName(RegistryHive::filePath(RegistryHive::Root::CurrentUser));
    ::chmod(hive.constData(), 0644);

    const PasswordStore store(kKey);
    EXPECT_FALSE(PasswordStore::SecretStoreEnabled());
    // A non-ASCII value must come back unchanged.
    ASSERT_TRUE(store.Write(QStringLiteral("ąę sekret")));
    EXPECT_EQ(store.Read(), QStringLiteral("ąę sekret"));
    struct stat st{};
    ASSERT_EQ(::stat(hive.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Writing an empty string clears the stored value, and Read then returns empty.
    ASSERT_TRUE(store.Write(QString()));
    EXPECT_EQ(store.Read(), QString());
}

TEST_F(Login, SelectorWaitShowsInTheProgressWindowAndStopEndsIt)
{
    // A Silent peer accepts the request and never answers, so Login keeps waiting until Stop is
    // pressed.
    HostileHttpPeer selector(HostileHttpPeer::Behaviour::Silent);
    WinRegistry::WriteString(kKey, QStringLiteral("OrvelServerSelector"), selector.url(QStringLiteral("/sel")));
    QWidget mainWindow;
    mainWindow.show();
    TConnProgressForm progress;
    // Linked so that the progress window can disable the main window while the query waits.
    progress.SetMainWindow(&mainWindow);

    bool mainEnabled = true, progressVisible = false;
    QString operation;
    QTimer stopper;
    stopper.setInterval(20);
    // Every 20 ms, until the peer has received a request, then takes a snapshot of both windows
    // and presses Stop.
    QObject::connect(&stopper, &QTimer::timeout, &progress, [&] {
        // Waiting for the request makes sure the snapshot is taken while the query is still
        // pending.
        if (selector.requests() == 0)
            return;
        stopper.stop();
        mainEnabled = mainWindow.isEnabled();
        progressVisible = progress.isVisible();
        operation = progress.OperationLabel->text();
        progress.StopB->click();
    });
    stopper.start();
    QElapsedTimer clock;
    clock.start();
    OrvelCSGroupLogger logger;
    const LoginRun run = runLogin(logger, accept(QStringLiteral("firma"), QStringLiteral("jan"), QString(), false));
    // Stop must end the wait well within 10 seconds.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.terminateRequests, 0);
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(progressVisible);
    EXPECT_EQ(operation, QStringLiteral("Oczekiwanie na połączenie"));
    // After the stop, the main window is enabled again and the progress window is hidden.
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(progress.isVisible());
    // A stopped query is a failed one: its box, and nothing written.
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Brak połączenia z serwerem użytkowników - proszę sprawdzić "
                                                   "połączenie i wersję programu !"));
    EXPECT_EQ(readString(QStringLiteral("OrvelCompany")), QStringLiteral("<absent>"));
}
