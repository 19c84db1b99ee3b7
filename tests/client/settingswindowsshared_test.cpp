// The client's settings windows and the per-user hive they share with other
// programs (a second client, the settings program): a value another program
// stores while a window is open stays at the window's OK unless its user
// changed that value's box here; what the user changed is written.
#include "client/CSGroupColumnsDlg.h"
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "client/InputMapVisualizerDlg.h"
#include "common/WinRegistry.h"
#include "common/ui/ComPortConfigForm.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/TraceOptionsDlg.h"
#include "platform/RegistryHive.h"
#include "records/GeoCoord.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace settingswindowsshared_test {

using RegistryHive::Root;
using RegistryHive::Value;

const QString kMapKey = ClientRegistryKey + QStringLiteral("\\Map");

// A value in the per-user hive, as a text to compare and show.
QString stored(const QString &key, const QString &name)
{
    const std::optional<Value> v = RegistryHive::value(Root::CurrentUser, key, name);
    if (!v)
        return QStringLiteral("<missing>");
    return v->type == Value::Type::DWord ? QStringLiteral("dword %1").arg(v->dword) : QLatin1Char('"') + v->text + QLatin1Char('"');
}

QString shown(const Value &v)
{
    return v.type == Value::Type::DWord ? QStringLiteral("dword %1").arg(v.dword) : QLatin1Char('"') + v.text + QLatin1Char('"');
}

// Stores the value from a process of its own, as another program would.
// A process that has not stored it within 30 s (held up by a lock another
// thread held at the fork) is ended, and the store has failed.
bool storeInAnotherProcess(const QString &key, const QString &name, const Value &value)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(RegistryHive::setValue(Root::CurrentUser, key, name, value) ? 0 : 1);
    if (pid < 0)
        return false;
    int status = 0;
    for (int waited = 0;; waited += 10) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 || waited >= 30000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        ::usleep(10000);
    }
}

QByteArray hiveBytes()
{
    QFile file(RegistryHive::filePath(Root::CurrentUser));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action on the modal dialog the next exec opens.
void OnNextDialog(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

struct Stored
{
    QString key;
    QString name;
    Value value;
};

// A settings window: Use opens it (the window takes its values), runs
// meanwhile while it is open, then change (a box of the user's, or
// nothing) and its OK.
struct Window
{
    const char *what;
    Stored other; // what another program stores meanwhile, a value the window shows
    Stored mine;  // what the user's change writes
    std::function<void(const std::function<void()> &meanwhile, bool change)> use;
};

void UseTraceOptions(const std::function<void()> &meanwhile, bool change)
{
    int delay = 50;
    TTraceOptionsForm form(nullptr, &delay);
    meanwhile();
    if (change)
        form.AutoScale->setChecked(!form.AutoScale->isChecked());
    form.Button1->click();
}

void UseInputVisualiser(const std::function<void()> &meanwhile, bool change)
{
    const TestEnv::KeptValue<int> input1{::MapVisualizeInput1};
    const TestEnv::KeptValue<int> input2{::MapVisualizeInput2};
    const TestEnv::KeptValue<int> icons{::MapIconType};
    // The client's values in use: the dialog shows them.
    ::MapVisualizeInput1 = -1;
    ::MapIconType = 0;
    TInputMapVisualizerForm form;
    form.show();
    meanwhile();
    if (change)
        form.CheckBoxIconsType->click();
    form.OKButton->click();
}

void UseColumnChooser(const std::function<void()> &meanwhile, bool change)
{
    TCSGroupForm form;
    OnNextDialog([&](QWidget *w) {
        auto *d = static_cast<TCSGroupColumnsForm *>(w);
        meanwhile();
        if (change)
            d->CheckBox9->setChecked(!d->CheckBox9->isChecked()); // the driver's column
        d->OkButton->click();
    });
    form.SelectColumnsSBClick(form.SelectColumnsSB);
}

void UseGpsPort(const std::function<void()> &meanwhile, bool change)
{
    // The dialog has one box: only the untouched OK applies.
    ASSERT_FALSE(change);
    TCSGroupForm form;
    OnNextDialog([&](QWidget *w) {
        auto *d = dynamic_cast<TComPortConfigForm *>(w);
        ASSERT_NE(d, nullptr);
        meanwhile();
        d->OkButton->click();
    });
    form.ConfigureGsmEmulationMenuClick(&form);
}

// The map panel's settings dialog; the user's change is the grey scale
// (MapB&WColor) or a part of MapConf (the signed coordinates).
void UseMapSettings(const std::function<void()> &meanwhile, bool change, bool confPart)
{
    const TestEnv::KeptValue<int> style{CoordinateFormat::Global().style};
    const TestEnv::KeptValue<bool> signedForm{CoordinateFormat::Global().signedForm};
    TMapFramePanel panel;
    panel.RegistryKey = MapText(kMapKey.toLatin1().constData());
    panel.SetDisplaySettings("111111");
    TVclMapDisplaySettingsForm *form = panel.findChildren<TVclMapDisplaySettingsForm *>().value(0);
    ASSERT_NE(form, nullptr);
    QTimer::singleShot(0, form, [&] {
        meanwhile();
        if (change && confPart)
            form->DisplayPlusCheck->setChecked(!form->DisplayPlusCheck->isChecked());
        else if (change)
            form->ColorsTrackBar->setValue(37);
        form->Button1->click();
    });
    EXPECT_EQ(panel.DisplaySettings(), 1);
}

std::vector<Window> Windows()
{
    const QString &client = ClientRegistryKey;
    const QString columns = client + QStringLiteral("\\COLUMNS");
    const auto dword = [](quint32 d) { return Value::fromDWord(d); };
    const auto text = [](const QString &t) { return Value::fromString(t); };
    return {
        {"trace options", {client, QStringLiteral("TraceCaption"), dword(2)},
         {client, QStringLiteral("TraceAutoZoom"), dword(1)}, UseTraceOptions},
        {"input visualiser", {client, QStringLiteral("MapVisualizeInput1"), dword(2)},
         {client, QStringLiteral("MapIconType"), dword(1)}, UseInputVisualiser},
        {"column chooser", {client, QStringLiteral("DateFormatString"), text(QStringLiteral("dd.mm.yyyy"))},
         {columns, QStringLiteral("ObjColVisible") + QString::number(CSGroupColControl::Driver), dword(1)},
         UseColumnChooser},
        {"GPS emulation port", {client, QStringLiteral("EmulateGpsPort"), text(QStringLiteral("ttyUSB7"))}, {},
         UseGpsPort},
        {"map settings, a colour", {kMapKey, QStringLiteral("MapTraceColor"), dword(0x112233)},
         {kMapKey, QStringLiteral("MapB&WColor"), dword(37)},
         [](const auto &meanwhile, bool change) { UseMapSettings(meanwhile, change, false); }},
        // The six map settings are one value: the centre cross stored by
        // another map window, the signed coordinates by this one.
        {"map settings, a part of MapConf", {kMapKey, QStringLiteral("MapConf"), text(QStringLiteral("121111"))},
         {kMapKey, QStringLiteral("MapConf"), text(QStringLiteral("121211"))},
         [](const auto &meanwhile, bool change) { UseMapSettings(meanwhile, change, true); }},
    };
}

// The window of Windows() that name names; nothing when none does.
std::optional<Window> WindowNamed(const char *name)
{
    for (const Window &w : Windows())
        if (QLatin1String(w.what) == QLatin1String(name))
            return w;
    return std::nullopt;
}

class SharedClientSettings : public ::testing::Test
{
protected:
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
};

// A fresh installation: the window open, another program stores a value it
// shows, its user changes another box and confirms.
TEST_F(SharedClientSettings, AValueStoredMeanwhileStaysAndTheUsersChangeIsWritten)
{
    QStringList faults;
    for (const Window &w : Windows()) {
        if (w.mine.name.isEmpty())
            continue;
        SCOPED_TRACE(w.what);
        TestEnv::RegistrySandbox sandbox;
        bool otherStored = false;
        w.use([&] { otherStored = storeInAnotherProcess(w.other.key, w.other.name, w.other.value); }, true);
        ASSERT_TRUE(otherStored);
        const QString what = QLatin1String(w.what) + QStringLiteral(": ");
        // The map's MapConf: the other's part is in the value the user's
        // change writes.
        if (w.other.name != w.mine.name && stored(w.other.key, w.other.name) != shown(w.other.value))
            faults << what + w.other.name + QStringLiteral(" is ") + stored(w.other.key, w.other.name)
                          + QStringLiteral(", the other program stored ") + shown(w.other.value);
        if (stored(w.mine.key, w.mine.name) != shown(w.mine.value))
            faults << what + w.mine.name + QStringLiteral(" is ") + stored(w.mine.key, w.mine.name)
                          + QStringLiteral(", the user's change was ") + shown(w.mine.value);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " values wrong:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// Every value of the window stored by an earlier OK; the window open,
// another program stores one, the user confirms without a change: the
// window writes none of its values over it, nothing in the hive changes.
TEST_F(SharedClientSettings, AnUntouchedOkWritesNothingOverAValueStoredMeanwhile)
{
    QStringList faults;
    for (const Window &w : Windows()) {
        SCOPED_TRACE(w.what);
        TestEnv::RegistrySandbox sandbox;
        // A first OK stores what the window shows.
        w.use([] {}, false);
        ASSERT_NE(stored(w.other.key, w.other.name), QStringLiteral("<missing>")) << "the first OK stored nothing";
        ASSERT_NE(stored(w.other.key, w.other.name), shown(w.other.value));
        QByteArray afterOther;
        w.use(
            [&] {
                ASSERT_TRUE(storeInAnotherProcess(w.other.key, w.other.name, w.other.value));
                afterOther = hiveBytes();
            },
            false);
        if (stored(w.other.key, w.other.name) != shown(w.other.value))
            faults << QLatin1String(w.what) + QStringLiteral(": ") + w.other.name + QStringLiteral(" is ")
                          + stored(w.other.key, w.other.name) + QStringLiteral(", the other program stored ")
                          + shown(w.other.value);
        else if (hiveBytes() != afterOther)
            faults << QLatin1String(w.what) + QStringLiteral(": the untouched OK changed the hive");
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " windows wrote over another program's value:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

// Stored values a window cannot show as they are: of another type, past
// the box's range, unknown to a drop-down, of another length.
struct BadValues
{
    const char *what; // the window, as Windows() names it
    std::vector<std::vector<Stored>> sets;
    // Nothing but the window's values is written (the column chooser's OK
    // also stores the table's column widths and the dialog's place, as it
    // does at every OK: there the window's values alone are compared).
    bool wholeHive = true;
};

std::vector<BadValues> BadStoredValues()
{
    const QString &client = ClientRegistryKey;
    const QString columns = client + QStringLiteral("\\COLUMNS");
    const auto dword = [](quint32 d) { return Value::fromDWord(d); };
    const auto text = [](const char *t) { return Value::fromString(QString::fromUtf8(t)); };
    // The column chooser's values: the formats and every column's
    // visibility, these given, the others as the program writes them.
    const auto columnChoice = [&](std::vector<Stored> given) {
        for (int n = 0; n < CSGroupColControl::ColumnCount; ++n) {
            const QString name = QStringLiteral("ObjColVisible%1").arg(n);
            if (std::none_of(given.cbegin(), given.cend(), [&](const Stored &v) { return v.name == name; }))
                given.push_back({columns, name, dword(n == 0 ? 1 : 0)});
        }
        return given;
    };
    return {
        {"trace options",
         {{{client, QStringLiteral("TraceCaption"), text("2")},
           {client, QStringLiteral("TraceAutoZoom"), text("1")},
           {client, QStringLiteral("AnimationDelay"), dword(50)}},
          {{client, QStringLiteral("TraceCaption"), text("")},
           {client, QStringLiteral("TraceAutoZoom"), dword(5)},
           {client, QStringLiteral("AnimationDelay"), text("abc")}}}},
        {"input visualiser",
         {{{client, QStringLiteral("MapVisualizeInput1"), text("3")},
           {client, QStringLiteral("MapVisualizeInput2"), dword(99)},
           {client, QStringLiteral("MapIconType"), text("0")}},
          {{client, QStringLiteral("MapVisualizeInput1"), dword(0xfffffff0)},
           {client, QStringLiteral("MapVisualizeInput2"), text("")},
           {client, QStringLiteral("MapIconType"), text("7")}}}},
        {"column chooser",
         {columnChoice({{client, QStringLiteral("TimeFormatString"), dword(5)},
                        {client, QStringLiteral("DateFormatString"), dword(6)},
                        {client, QStringLiteral("ShortFormatString"), text("1")},
                        {columns, QStringLiteral("ObjColVisible0"), text("1")},
                        {columns, QStringLiteral("ObjColVisible3"), dword(2)},
                        {columns, QStringLiteral("ObjColVisible12"), text("1")}})},
         false},
        {"GPS emulation port",
         {{{client, QStringLiteral("EmulateGpsPort"), dword(3)}},
          {{client, QStringLiteral("EmulateGpsPort"), text("ttyNOPE9")}}}},
        {"map settings, a colour",
         {{{kMapKey, QStringLiteral("MapConf"), text("12345")},
           {kMapKey, QStringLiteral("MapTraceColor"), text("red")},
           {kMapKey, QStringLiteral("MapTraceBorderColor"), text("blue")},
           {kMapKey, QStringLiteral("MapB&WColor"), dword(150)}},
          {{kMapKey, QStringLiteral("MapConf"), dword(111111)},
           {kMapKey, QStringLiteral("MapTraceColor"), dword(0x8000)},
           {kMapKey, QStringLiteral("MapTraceBorderColor"), dword(0)},
           {kMapKey, QStringLiteral("MapB&WColor"), text("50")}}}},
        {"map settings, a part of MapConf",
         {{{kMapKey, QStringLiteral("MapConf"), text("1234567")},
           {kMapKey, QStringLiteral("MapTraceColor"), dword(0xff000000)},
           {kMapKey, QStringLiteral("MapTraceBorderColor"), dword(0xffffffff)},
           {kMapKey, QStringLiteral("MapB&WColor"), dword(0xffffffff)}}}},
    };
}

// Every window, its stored values ones it cannot show as they are: opened
// and confirmed untouched, it leaves the hive byte for byte as it was; with
// one box changed, only that box's value differs.
TEST_F(SharedClientSettings, AnUntouchedOkLeavesValuesItCannotShowAsStored)
{
    QStringList faults;
    int runs = 0;
    for (const BadValues &bad : BadStoredValues()) {
        const std::optional<Window> window = WindowNamed(bad.what);
        ASSERT_TRUE(window) << bad.what;
        for (const std::vector<Stored> &set : bad.sets) {
            for (const bool change : {false, true}) {
                if (change && window->mine.name.isEmpty())
                    continue;
                SCOPED_TRACE(std::string(bad.what) + (change ? ", one box changed" : ", untouched"));
                ++runs;
                TestEnv::RegistrySandbox sandbox;
                for (const Stored &v : set)
                    ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, v.key, v.name, v.value));
                const QByteArray before = hiveBytes();
                window->use([] {}, change);
                const QByteArray after = hiveBytes();
                // Changed: the hive as it was with the changed box's value,
                // whatever the box then held, and nothing else.
                QByteArray expected = before;
                if (change) {
                    const std::optional<Value> mine =
                        RegistryHive::value(Root::CurrentUser, window->mine.key, window->mine.name);
                    ASSERT_TRUE(mine) << "the changed box wrote nothing";
                    TestEnv::RegistrySandbox expectedHive;
                    for (const Stored &v : set)
                        ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, v.key, v.name, v.value));
                    ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, window->mine.key, window->mine.name, *mine));
                    expected = hiveBytes();
                }
                bool same = after == expected;
                if (!bad.wholeHive) {
                    same = true;
                    for (const Stored &v : set)
                        if (!(change && v.name == window->mine.name && v.key == window->mine.key))
                            same = same && stored(v.key, v.name) == shown(v.value);
                }
                if (same)
                    continue;

                QStringList values;
                for (const Stored &v : set)
                    values << v.name + QStringLiteral(" ") + shown(v.value) + QStringLiteral(" now ") + stored(v.key, v.name);
                faults << QLatin1String(bad.what) + (change ? QStringLiteral(", one box changed: ") : QStringLiteral(": "))
                              + values.join(QStringLiteral("; "));
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " of " << runs << " windows changed what they could not show:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

// A stored number the window reads as the choice it shows (a caption past
// the four, an icon kind other than 1, the street column, which starts
// hidden whatever is stored): an untouched OK writes it as shown, as the
// window's own reading has it; one another program stores meanwhile stays.
TEST_F(SharedClientSettings, AStoredNumberReadAsTheChoiceShownIsWrittenAsShown)
{
    const QString columns = ClientRegistryKey + QStringLiteral("\\COLUMNS");
    const struct
    {
        const char *window;
        Stored stored;
        quint32 written;
    } cases[] = {
        {"trace options", {ClientRegistryKey, QStringLiteral("TraceCaption"), Value::fromDWord(7)}, 3},
        {"input visualiser", {ClientRegistryKey, QStringLiteral("MapIconType"), Value::fromDWord(7)}, 0},
        {"column chooser", {columns, QStringLiteral("ObjColVisible12"), Value::fromDWord(1)}, 0},
    };
    for (const auto &c : cases) {
        const std::optional<Window> window = WindowNamed(c.window);
        ASSERT_TRUE(window) << c.window;
        for (const bool meanwhile : {false, true}) {
            SCOPED_TRACE(std::string(c.window) + (meanwhile ? ", another program stores it meanwhile" : ""));
            TestEnv::RegistrySandbox sandbox;
            ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, c.stored.key, c.stored.name, c.stored.value));
            const Value other = Value::fromDWord(c.stored.value.dword + 1);
            window->use(
                [&] {
                    if (meanwhile)
                        ASSERT_TRUE(storeInAnotherProcess(c.stored.key, c.stored.name, other));
                },
                false);
            EXPECT_EQ(stored(c.stored.key, c.stored.name), shown(meanwhile ? other : Value::fromDWord(c.written)));
        }
    }
}

// The windows that show a stored number as another choice, another program
// storing the value at each reading of the hive while the window opens,
// one reading after another, and the window confirmed untouched: the
// other's value, one the window would not write over had it read it (a
// caption the box shows, an icon kind of 1, a text for the street column),
// stays. What the window shows, what it reads as the choice shown and what
// it takes as stored when it opened are one reading. The hive's time is
// set ahead, so that every reading opens the file (a file changed within
// the last two seconds is read again, not taken from the cache) however
// slowly the window opens; each window reads at least once per value it
// shows.
TEST_F(SharedClientSettings, AValueStoredWhileTheWindowOpensStays)
{
    const QString columns = ClientRegistryKey + QStringLiteral("\\COLUMNS");
    const struct
    {
        const char *window;
        Stored first;
        Value other;
        int leastReadings;
    } cases[] = {
        {"trace options", {ClientRegistryKey, QStringLiteral("TraceCaption"), Value::fromDWord(7)}, Value::fromDWord(0),
         3},
        {"input visualiser", {ClientRegistryKey, QStringLiteral("MapIconType"), Value::fromDWord(7)},
         Value::fromDWord(1), 3},
        {"column chooser", {columns, QStringLiteral("ObjColVisible12"), Value::fromDWord(1)},
         Value::fromString(QStringLiteral("1")), 3 + CSGroupColControl::ColumnCount},
    };
    QStringList faults;
    for (const auto &c : cases) {
        const std::optional<Window> window = WindowNamed(c.window);
        ASSERT_TRUE(window) << c.window;
        int readings = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(c.window) + ", stored before reading " + std::to_string(nth));
            TestEnv::RegistrySandbox sandbox;
            ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, c.first.key, c.first.name, c.first.value));
            const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(RegistryHive::filePath(Root::CurrentUser)).constData(),
                                  times, 0),
                      0);
            bool reached = false;
            bool storedByOther = false;
            std::optional<FileCallFaults::BeforeCall> atReading;
            atReading.emplace("open", "/user.reg", nth, [&] {
                reached = true;
                storedByOther = storeInAnotherProcess(c.first.key, c.first.name, c.other);
            });
            // Open: the readings end.
            window->use([&] { atReading.reset(); }, false);
            if (!reached)
                break;
            ++readings;
            if (!storedByOther)
                faults << QStringLiteral("%1, reading %2: the other program could not store")
                              .arg(QLatin1String(c.window))
                              .arg(nth);
            else if (stored(c.first.key, c.first.name) != shown(c.other))
                faults << QStringLiteral("%1, stored before reading %2: %3")
                              .arg(QLatin1String(c.window))
                              .arg(nth)
                              .arg(stored(c.first.key, c.first.name));
        }
        EXPECT_GE(readings, c.leastReadings) << c.window << ": the window read the hive less often than it shows values";
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// The two programs of the next test: each opens the trace options, the
// map's display settings and the input visualiser again and again, sets its
// own box in each to the round's value and confirms; before each window it
// looks whether what it saved last is still stored. Its disk flushes
// slowly. Prints "lost <n> refused <n>" at its end.
TEST(SharedClientSettingsChild, Saves)
{
    const QByteArray who = qgetenv("ORVEL_TEST_SETTINGS_PROGRAM");
    if (who.isEmpty())
        GTEST_SKIP() << "started by the test of two programs saving at once only";
    const bool first = who == "A";
    const int rounds = qEnvironmentVariableIntValue("ORVEL_TEST_SETTINGS_ROUNDS");
    TestEnv::RegistrySandbox own;
    qputenv("ORVEL_REGISTRY_DIR", qgetenv("ORVEL_TEST_SHARED_HIVE"));
    FileCallFaults::SlowFlush(3);
    int refused = 0;
    const auto handler = WinRegistry::SetWriteFailureHandler([&](const RegistryHive::WriteError &) { ++refused; });
    const TestEnv::KeptValue<int> style{CoordinateFormat::Global().style};
    const TestEnv::KeptValue<bool> signedForm{CoordinateFormat::Global().signedForm};
    const TestEnv::KeptValue<int> input2{::MapVisualizeInput2};
    const TestEnv::KeptValue<int> icons{::MapIconType};
    TMapFramePanel panel;
    panel.RegistryKey = MapText(kMapKey.toLatin1().constData());
    panel.SetDisplaySettings("111111");
    TVclMapDisplaySettingsForm *mapForm = panel.findChildren<TVclMapDisplaySettingsForm *>().value(0);
    ASSERT_NE(mapForm, nullptr);
    // The value saved last in each window, as stored.
    std::optional<QString> traceLast, confLast, visualiserLast;
    int lost = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Trace options: A's the automatic zoom, B's the caption.
        const QString traceName = first ? QStringLiteral("TraceAutoZoom") : QStringLiteral("TraceCaption");
        if (traceLast && stored(ClientRegistryKey, traceName) != *traceLast)
            ++lost;
        {
            int delay = 50;
            TTraceOptionsForm form(nullptr, &delay);
            if (first) {
                form.AutoScale->setChecked(round % 2 != 0);
            } else {
                QRadioButton *captions[] = {form.NoCaption, form.DateCaption, form.TimeCaption, form.Number};
                captions[round % 4]->setChecked(true);
            }
            form.Button1->click();
        }
        traceLast = QStringLiteral("dword %1").arg(first ? round % 2 : round % 4);
        // The map's display settings: A's the signed coordinates (the
        // fourth character of MapConf), B's the centre cross (the second).
        const qsizetype at = first ? 3 : 1;
        const QString conf = stored(kMapKey, QStringLiteral("MapConf"));
        if (confLast && conf.mid(at + 1, 1) != *confLast)
            ++lost;
        QTimer::singleShot(0, mapForm, [&] {
            (first ? mapForm->DisplayPlusCheck : mapForm->CCross)->setChecked(round % 2 != 0);
            mapForm->Button1->click();
        });
        EXPECT_EQ(panel.DisplaySettings(), 1);
        confLast = QString(QLatin1Char(round % 2 != 0 ? '2' : '1'));
        // The input visualiser: A's the icons, B's the second input.
        const QString visualiserName = first ? QStringLiteral("MapIconType") : QStringLiteral("MapVisualizeInput2");
        if (visualiserLast && stored(ClientRegistryKey, visualiserName) != *visualiserLast)
            ++lost;
        {
            TInputMapVisualizerForm form;
            form.show();
            if (first)
                form.CheckBoxIconsType->setChecked(round % 2 != 0);
            else
                form.Input2ComboBox->setCurrentIndex(1 + round % 4);
            form.OKButton->click();
        }
        visualiserLast = QStringLiteral("dword %1").arg(first ? (round % 2 != 0 ? 0 : 1) : round % 4);
    }
    WinRegistry::SetWriteFailureHandler(handler);
    std::printf("lost %d refused %d\n", lost, refused);
    std::fflush(stdout);
}

// Two client programs change their own boxes in the same settings windows
// at once, each hundreds of times, on a slow disk: nothing either saved is
// lost (each finds what it saved last still stored), and no save is
// refused.
TEST_F(SharedClientSettings, TwoProgramsSavingAtOnceInALoopLoseNothing)
{
    TestEnv::RegistrySandbox shared;
    constexpr int kRounds = 120;
    QProcess programs[2];
    const char *names[2] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEL_TEST_SETTINGS_PROGRAM"), QLatin1String(names[k]));
        env.insert(QStringLiteral("ORVEL_TEST_SETTINGS_ROUNDS"), QString::number(kRounds));
        env.insert(QStringLiteral("ORVEL_TEST_SHARED_HIVE"), shared.path());
        programs[k].setProcessEnvironment(env);
        programs[k].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programs[k].start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SharedClientSettingsChild.Saves")});
    }
    QStringList told;
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(programs[k].waitForFinished(240000)) << names[k];
        EXPECT_EQ(programs[k].exitCode(), 0) << names[k];
        const QString out = QString::fromLocal8Bit(programs[k].readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("lost (\\d+) refused (\\d+)")).match(out);
        ASSERT_TRUE(m.hasMatch()) << names[k] << ": " << out.toStdString();
        told << QLatin1String(names[k]) + QStringLiteral(": ") + m.captured(0);
        EXPECT_EQ(m.captured(1).toInt(), 0) << names[k] << " found its own saves lost";
        EXPECT_EQ(m.captured(2).toInt(), 0) << names[k] << " had saves refused";
    }
    std::printf("%s\n", qPrintable(told.join(QStringLiteral(", "))));
}

} // namespace settingswindowsshared_test
