#pragma once
// Small fixtures shared by the tests.
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

namespace TestEnv {

// Root of the source tree and of the build tree, as configured by CMake.
QString sourceDir();
QString binaryDir();

// A free TCP port on 127.0.0.1 at the time of the call.
quint16 freeLoopbackPort();

// How long a helper program may take to start and be ready: the fake
// server, a Python peer, a stand-in SSH client, a child process of a test.
// On a machine loaded with other builds and test runs, starting Python alone
// takes seconds; a program that cannot start fails at once, well before this.
constexpr int StartUpMs = 60000;

// The Python interpreter the test peers run on (the fake monitoring server,
// the Python peers): python3 as the PATH finds it, or where that is a
// launcher script (a version manager's shim, which runs a chain of shell
// scripts at every start: ten seconds and more on a loaded machine) the
// interpreter it starts, asked of it once. A test program started by this
// one is handed it (ORVEL_TEST_PYTHON) and asks no more. Empty when there
// is none.
QString Python();

// Runs the event loop until pred() is true or timeoutMs passes; returns pred().
template <typename Pred>
bool waitFor(Pred pred, int timeoutMs = 5000);

// The user's folders of a whole test program: its configuration, data and
// cache folders (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME) and, outside
// any RegistrySandbox, its registry (ORVEL_REGISTRY_DIR), in a temporary
// folder of its own, removed when the object goes. So what a test writes
// after its sandbox has ended (a window saving its placement as it closes at
// exit), Qt's own settings (the file dialogs' folders and columns in
// QtProject.conf) and what its child processes write never reach the user's
// files; the secret store is left alone as well (ORVEL_NO_KEYCHAIN). Made by
// the test main before the application object, since Qt reads some of these
// only once. A test program started by another (a death test, OnScreen::Run)
// makes its folder inside its parent's, which takes it along.
//
// Written() tells what was written into that registry and data folder since
// its last call: a test that writes there wrote outside its sandbox (with
// none, or with a window that outlives it), and leaves its values to the
// tests after it.
class UserFolders
{
public:
    UserFolders();
    ~UserFolders();
    QString path() const { return m_dir.path(); }
    // The files and folders made, changed or removed there, relative to
    // path().
    QStringList Written();

private:
    QTemporaryDir m_dir;
    QMap<QString, QPair<qint64, qint64>> m_seen; // path: size, modification time (ms)
};

// Points the registry layer at a fresh temporary folder for the lifetime of
// the object, so tests never touch the user's or the machine's hives; the
// user's data folder (XDG_DATA_HOME, where the default push-pin file lives)
// moves into it as well.
class RegistrySandbox
{
public:
    RegistrySandbox();
    ~RegistrySandbox();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
    QByteArray m_previousData;
    bool m_hadPreviousData = false;
    QByteArray m_previousSandbox;
    bool m_hadPreviousSandbox = false;
};

// Keeps a process-wide variable's value for the lifetime of the object and
// puts it back at the end, so that a fixture that installs its own (a
// database, a handler) leaves the variable as it found it. Declare it before
// the members that the installed value points to, so it is put back after
// they are gone.
template <typename T>
class KeptValue
{
public:
    explicit KeptValue(T &variable) : m_variable(variable), m_saved(variable) {}
    ~KeptValue() { m_variable = std::move(m_saved); }
    KeptValue(const KeptValue &) = delete;
    KeptValue &operator=(const KeptValue &) = delete;
    const T &saved() const { return m_saved; }

private:
    T &m_variable;
    T m_saved;
};

// Ends the test program with a message naming what it guards when the
// object is not gone within seconds: a case that runs without end (a layout
// that never settles) fails under its own name, at once, instead of
// holding the run until CTest's time-out.
class HangGuard
{
public:
    HangGuard(QString what, int seconds);
    ~HangGuard();
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    struct Watch;
    Watch *m_watch;
};

// Keeps the default locale (the program language's) for the lifetime of the
// object: a test that sets another puts the one it found back at its end.
class KeptDefaultLocale
{
public:
    KeptDefaultLocale() = default;
    ~KeptDefaultLocale() { QLocale::setDefault(m_saved); }
    KeptDefaultLocale(const KeptDefaultLocale &) = delete;
    KeptDefaultLocale &operator=(const KeptDefaultLocale &) = delete;
    const QLocale &saved() const { return m_saved; }

private:
    QLocale m_saved;
};

} // namespace TestEnv

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Pred>
bool TestEnv::waitFor(Pred pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
