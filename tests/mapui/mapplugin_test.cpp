// The map plug-in back-end against the real demo plug-in program: start and
// attach, the exact records of every operation, the reported centre, the end
// of the program with its tab, the bounded wait for a plug-in that never
// attaches, and the refusal of processes the panel did not start.
#include "common/SysUtil.h"
#include "common/WinRegistry.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/MapPluginProtocol.h"
#include "mapui/VclMapAppFramePanel.h"
#include "platform/MessageWindow.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

namespace {

// The same client root the factory reads; the per-plug-in Enabled switches sit below it.
const QString kPluginClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
// Machine-wide plug-in descriptions; Describe appends the plug-in name as a subkey.
const QString kMachineKey = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\Map\\1\\");

QString DemoPath()
{
    // The demo program built beside the tests; SetUp fails when it is missing.
    return TestEnv::binaryDir() + QStringLiteral("/tools/map_plugin_demo/orvel_map_plugin_demo");
}

void Describe(const QString &name, const QString &caption, const QString &exe, const QString &property = QString())
{
    // Name is the caption the panel reports as GetMapPanelName and shows on its tab; ExeName is
    // the program it starts.
    ASSERT_TRUE(WinRegistry::WriteString(kMachineKey + name, QStringLiteral("Name"), caption));
    ASSERT_TRUE(WinRegistry::WriteString(kMachineKey + name, QStringLiteral("ExeName"), exe));
    ASSERT_TRUE(WinRegistry::WriteString(kMachineKey + name, QStringLiteral("Property"), property));
}

void Enable(const QString &name, bool on)
{
    // The per-user switch the factory checks before building a plug-in page.
    ASSERT_TRUE(WinRegistry::WriteBool(kPluginClientKey + QStringLiteral("\\Plugin\\Map\\1\\") + name, QStringLiteral("Enabled"), on));
}

// A demo plug-in environment: registry sandbox, the record log and the mode.
class MapPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The remaining steps are only worth doing when the demo exists.
        ASSERT_TRUE(QFile::exists(DemoPath())) << DemoPath().toStdString();
        m_log = m_dir.filePath(QStringLiteral("records.log"));
        // Set in this process's environment before any panel starts the demo, so the started demo
        // writes its records to this file.
        qputenv("ORVEL_MAP_PLUGIN_LOG", QFile::encodeName(m_log));
        // Cleared so every test starts with the demo's default behaviour unless it sets a mode
        // itself.
        qunsetenv("ORVEL_MAP_PLUGIN_MODE");
        ASSERT_NO_FATAL_FAILURE(Describe(QStringLiteral("Demo"), QStringLiteral("Demo map"), DemoPath()));
    }
    void TearDown() override
    {
        qunsetenv("ORVEL_MAP_PLUGIN_LOG");
        qunsetenv("ORVEL_MAP_PLUGIN_MODE");
        // Only demo plug-ins still running are ended (never a process that
        // got the number of one that ended).
        for (int64_t pid : m_toKill) {
            // A pid of 0, as left by a failed start, is skipped. The command line is read from
            // /proc, which ties this cleanup to Linux.
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (pid > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("orvel_map_plugin_demo"))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    // The lines the plug-in logged so far (waits for count of them).
    QStringList Records(int count)
    {
        QStringList lines;
        // Re-reads the whole file on every poll and drops empty lines. When 5 s pass, whatever was
        // read is returned, so a failed comparison shows which lines are missing.
        TestEnv::waitFor([&] {
            QFile f(m_log);
            lines.clear();
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= count;
        }, 5000);
        return lines;
    }

    static QString Line(uint32_t msg, uint32_t wParam, uint32_t code, const QByteArray &record = {})
    {
        // One record line: message, wParam, code, then the record as lowercase hex. An empty
        // record leaves a trailing space, e.g. Line(5, 0, 0) gives "5 0 0 ".
        return QStringLiteral("%1 %2 %3 %4").arg(msg).arg(wParam).arg(code).arg(QString::fromLatin1(record.toHex()));
    }

    std::unique_ptr<VclMapAppFramePanel> StartPanel(int *readyCalls)
    {
        // Created without a parent and passed to Initialize as its own widget.
        auto panel = std::make_unique<VclMapAppFramePanel>(nullptr, QStringLiteral("Demo"));
        EXPECT_TRUE(panel->Initialize(panel.get(), [readyCalls](QObject *, TMapFramePanelBase *) { ++*readyCalls; }));
        // The pid is recorded at once, before any attach, so TearDown ends the demo even if the
        // test fails later.
        m_toKill << panel->ProcessId();
        return panel;
    }

    TestEnv::RegistrySandbox m_sandbox;
    QTemporaryDir m_dir;
    QString m_log;
    QList<int64_t> m_toKill;
};

} // namespace

TEST(MapPluginProtocol, CommandLineAndRecordLayouts)
{
    // The handle follows " /plugin 0x" as eight uppercase hex digits; an empty path still leaves
    // the leading space.
    EXPECT_EQ(MapPlugin::CommandLine(QStringLiteral("/opt/map/demo"), 0xab), "/opt/map/demo /plugin 0x000000AB");
    EXPECT_EQ(MapPlugin::CommandLine(QString(), 0x12cdef0), " /plugin 0x012CDEF0");
    uint32_t h = 0;
    EXPECT_TRUE(MapPlugin::ParseHostHandle(QStringLiteral("0x012CDEF0"), &h));
    EXPECT_EQ(h, 0x12cdef0u);
    // Exactly eight digits are required after 0x, and all of them must be hex.
    EXPECT_FALSE(MapPlugin::ParseHostHandle(QStringLiteral("0x12CDEF0"), &h));
    EXPECT_FALSE(MapPlugin::ParseHostHandle(QStringLiteral("0x0000G000"), &h));

    // A 300-character text travels as its first 255 characters and a zero.
    const QByteArray longText(300, 'a');
    const QByteArray field = MapPlugin::Text(longText.constData());
    ASSERT_EQ(field.size(), 256);
    EXPECT_EQ(field.left(255), QByteArray(255, 'a'));
    EXPECT_EQ(field.at(255), '\0');

    ViolateObjectStruct e;
    e.Id = 7;
    e.Point = MapPoint(-1, 52000000);
    e.Text = "Tir";
    e.Text2 = "second";
    e.Picture = "R_CAR";
    const QByteArray list = MapPlugin::List({e, e});
    // Each entry is 780 bytes: three 4-byte ints (id, x, y), then three 256-byte text fields at
    // offsets 12, 268 and 524 (12+256, 268+256, 524+256=780).
    ASSERT_EQ(list.size(), 2 * 780);
    EXPECT_EQ(list.left(12), MapPlugin::Ints({7, -1, 52000000}));
    EXPECT_EQ(list.mid(12, 4), QByteArray("Tir\0", 4));
    EXPECT_EQ(list.mid(268, 7), QByteArray("second\0", 7));
    EXPECT_EQ(list.mid(524, 6), QByteArray("R_CAR\0", 6));
    ViolateObjectList back;
    ASSERT_TRUE(MapPlugin::ReadList(list, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].Point, e.Point);
    EXPECT_EQ(QByteArray(back[1].Text2.c_str()), "second");
    // 779 bytes, one short of a whole entry, are refused.
    EXPECT_FALSE(MapPlugin::ReadList(list.left(779), &back));
}

TEST(MessageWindowFrames, MalformedFramesAreRefused)
{
    using namespace WindowMessages;
    Frame f;
    f.kind = FrameKind::Sent;
    f.message = Message{5, WM_COPYDATA, 1, 0, 16, QByteArray("abc")};
    // Two frames with the last byte cut off: DecodeFrames takes out the one complete frame and
    // leaves the partial one in the buffer.
    QByteArray buffer = EncodeFrame(f) + EncodeFrame(f);
    buffer.chop(1);
    std::vector<Frame> out;
    ASSERT_TRUE(DecodeFrames(buffer, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message.data, "abc");
    EXPECT_EQ(out[0].message.code, 16u);
    EXPECT_EQ(buffer.size(), EncodeFrame(f).size() - 1); // the partial frame waits

    QByteArray bad = EncodeFrame(f);
    bad[0] = 9; // unknown kind
    out.clear();
    // An unknown kind or an oversized length makes the whole decode fail.
    EXPECT_FALSE(DecodeFrames(bad, out));
    QByteArray huge = EncodeFrame(f);
    huge[27] = char(0x7f); // size far above the limit
    EXPECT_FALSE(DecodeFrames(huge, out));
}

// Full round trip. After attach, ready fires exactly once. Each operation then becomes one record
// in call order, either a plug-in command message or WM_COPYDATA carrying the panel handle and a
// code. The visible point style is answered locally from the last value set.
TEST_F(MapPluginTest, AttachesReceivesExactRecordsAndReportsItsCentre)
{
    int ready = 0;
    auto panel = StartPanel(&ready);
    ASSERT_TRUE(TestEnv::waitFor([&] { return panel->PluginWindow() != 0; }, TestEnv::StartUpMs));
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(panel->GetMapPanelName(), "Demo map");
    // A second activation starts nothing.
    EXPECT_FALSE(panel->Initialize(panel.get(), {}));

    // The panel handle, which the demo sees as wParam of every WM_COPYDATA.
    const uint32_t h = panel->Handle();
    ViolateObjectStruct a;
    a.Id = 3;
    a.Point = MapPoint(21010000, 52230000);
    a.Text = "WX 1234";
    a.Text2 = "driver";
    a.Picture = "G_CAR_NE";

    panel->ClearViolateObjects();
    panel->AddViolateObject(MapPoint(21000000, 52200000), "Bus 7", 7);
    panel->AddViolateObjectList({a});
    panel->AddViolateObjectList({}); // nothing is sent
    panel->SetViolateObjectPoint(7, MapPoint(21000500, 52200500));
    panel->SetViolateObjectPicture(7, "Y_CAR");
    panel->SetViolateObjectText(7, "Bus 7a");
    panel->DelViolateObject(3);
    panel->ClearTrace();
    panel->LogTrace(true);
    panel->DisplayTrace(false);
    panel->AddPointToTrace(MapPoint(20000000, 50000000), "p1", 11);
    panel->AddPointToTraceList({a});
    panel->AddPointToTraceList({}); // code 29 with an empty record
    panel->SetVisiblePoint(MapPoint(1, 2));
    panel->SetVisiblePointEnabled(true);
    panel->SetIsVisiblePoint(false);
    panel->SetVisiblePointText("Tir");
    panel->SetVisiblePointStyle("GREEN_CAR_NE", true);
    panel->ZoomIn();
    panel->ZoomOut();
    panel->ZoomMax();
    panel->ZoomMin();
    panel->SetCenterGps(MapPoint(19946110, 52131942), true);

    const uint32_t CD = WindowMessages::WM_COPYDATA, CMD = MapPlugin::WM_MAPPLUGIN_COMMAND;
    // One line per call in call order; the empty AddViolateObjectList is the only call without a
    // line.
    const QStringList expected = {
        Line(CMD, 15, 0),
        Line(CD, h, 16, MapPlugin::TextAndInts("Bus 7", {21000000, 52200000, 7})),
        Line(CD, h, 24, MapPlugin::List({a})),
        Line(CD, h, 20, MapPlugin::Ints({21000500, 52200500, 7})),
        Line(CD, h, 22, MapPlugin::TextAndInts("Y_CAR", {7})),
        Line(CD, h, 19, MapPlugin::TextAndInts("Bus 7a", {7})),
        Line(CD, h, 17, MapPlugin::Ints({3})),
        Line(CMD, 27, 0),
        Line(CD, h, 25, MapPlugin::Ints({1})),
        Line(CD, h, 26, MapPlugin::Ints({0})),
        Line(CD, h, 28, MapPlugin::TextAndInts("p1", {20000000, 50000000, 11})),
        Line(CD, h, 29, MapPlugin::List({a})),
        Line(CD, h, 29),
        Line(CD, h, 7, MapPlugin::Ints({1, 2})),
        Line(CD, h, 8, MapPlugin::Ints({1})),
        Line(CD, h, 10, MapPlugin::Ints({0})),
        Line(CD, h, 12, MapPlugin::Text("Tir")),
        Line(CD, h, 13, MapPlugin::TextAndInts("GREEN_CAR_NE", {1})),
        Line(CMD, 1, 0),
        Line(CMD, 2, 0),
        Line(CMD, 3, 0),
        Line(CMD, 4, 0),
        Line(CD, h, 5, MapPlugin::Ints({19946110, 52131942})),
    };
    // Records waits for this many lines; an extra or a missing line makes the lists differ.
    EXPECT_EQ(Records(expected.size()), expected);
    EXPECT_EQ(QByteArray(panel->GetVisiblePointStyle()), "GREEN_CAR_NE");
    // The plug-in answers the new centre with a code 6 record.
    EXPECT_TRUE(TestEnv::waitFor([&] { return panel->GetCenterGps() == MapPoint(19946110, 52131942); }));
}

// With SkipTrace set, AddPointToTrace and AddPointToTraceList send nothing, while ClearTrace,
// LogTrace and DisplayTrace still go out, so exactly three records arrive.
TEST_F(MapPluginTest, SkipTraceSendsNoTracePointsButTheTraceSwitches)
{
    int ready = 0;
    auto panel = StartPanel(&ready);
    panel->SetSkipTrace(true);
    ASSERT_TRUE(TestEnv::waitFor([&] { return panel->PluginWindow() != 0; }, TestEnv::StartUpMs));
    panel->AddPointToTrace(MapPoint(1, 1), "x", 1);
    panel->AddPointToTraceList({ViolateObjectStruct{}});
    panel->ClearTrace();
    panel->LogTrace(false);
    panel->DisplayTrace(true);
    const uint32_t h = panel->Handle();
    EXPECT_EQ(Records(3), QStringList({Line(MapPlugin::WM_MAPPLUGIN_COMMAND, 27, 0),
                                       Line(WindowMessages::WM_COPYDATA, h, 25, MapPlugin::Ints({0})),
                                       Line(WindowMessages::WM_COPYDATA, h, 26, MapPlugin::Ints({1}))}));
}

TEST_F(MapPluginTest, PluginEndsWhenItsPanelGoes)
{
    int ready = 0;
    auto panel = StartPanel(&ready);
    ASSERT_TRUE(TestEnv::waitFor([&] { return panel->PluginWindow() != 0; }, TestEnv::StartUpMs));
    const int64_t pid = panel->ProcessId();
    QElapsedTimer t;
    t.start();
    // reset runs the destructor synchronously, so the timer measures the detach and the end of the
    // demo.
    panel.reset();
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(SysUtil::IsProcessAlive(pid));
}

// In ignoredetach mode the demo never ends on detach. The destructor waits DetachWaitMs (default
// 20000, lowered to 600) and then returns anyway; the bounds leave room for timer and scheduling
// slack.
TEST_F(MapPluginTest, PluginThatIgnoresDetachIsWaitedForOnlyUpToTheLimit)
{
    qputenv("ORVEL_MAP_PLUGIN_MODE", "ignoredetach");
    int ready = 0;
    auto panel = StartPanel(&ready);
    ASSERT_TRUE(TestEnv::waitFor([&] { return panel->PluginWindow() != 0; }, TestEnv::StartUpMs));
    EXPECT_EQ(panel->DetachWaitMs, 20000);
    panel->DetachWaitMs = 600;
    const int64_t pid = panel->ProcessId();
    QElapsedTimer t;
    t.start();
    panel.reset();
    EXPECT_GE(t.elapsed(), 550);
    EXPECT_LT(t.elapsed(), 3000);
    // The host never ends the program itself.
    EXPECT_TRUE(SysUtil::IsProcessAlive(pid));
    // The detach message reached it.
    EXPECT_TRUE(Records(1).contains(Line(MapPlugin::WM_MAPPLUGIN_DETACH, 0, 0)));
}

TEST_F(MapPluginTest, PanelWithoutPluginWindowPostsNothingAndDoesNotWait)
{
    ASSERT_NO_FATAL_FAILURE(
        Describe(QStringLiteral("Demo"), QStringLiteral("Demo map"), QStringLiteral("/nonexistent/plugin")));
    // No process can start from this path, so there is nothing to attach to.
    VclMapAppFramePanel *panel = new VclMapAppFramePanel(nullptr, QStringLiteral("Demo"));
    // A failed start: false, and the next activation tries again.
    EXPECT_FALSE(panel->Initialize(panel, {}));
    EXPECT_EQ(panel->ProcessId(), 0);
    panel->AddViolateObject(MapPoint(1, 1), "lost", 1); // lost without a report
    QElapsedTimer t;
    t.start();
    delete panel;
    EXPECT_LT(t.elapsed(), 500);
}

// In noattach mode Initialize still returns true because the program started, but it blocks for
// AttachWaitMs (default 15000, lowered to 700). It then shows one warning naming the caption and
// never calls ready.
TEST_F(MapPluginTest, PluginThatNeverAttachesIsReportedAfterTheBoundedWait)
{
    qputenv("ORVEL_MAP_PLUGIN_MODE", "noattach");
    ScriptedPrompt prompt;
    auto panel = std::make_unique<VclMapAppFramePanel>(nullptr, QStringLiteral("Demo"));
    EXPECT_EQ(panel->AttachWaitMs, 15000);
    panel->AttachWaitMs = 700;
    int ready = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(panel->Initialize(panel.get(), [&](QObject *, TMapFramePanelBase *) { ++ready; }));
    m_toKill << panel->ProcessId();
    EXPECT_GE(t.elapsed(), 650);
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(panel->PluginWindow(), 0u);
    EXPECT_EQ(ready, 0);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("Demo map")));
    EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
}

// Each mode sends an attach the panel refuses. The wait ends at once instead of running to
// AttachWaitMs, the demo is left running, no ready call is made, and one warning with a fixed
// caption and text is shown.
TEST_F(MapPluginTest, AMalformedOrRefusedAttachEndsTheWaitAtOnce)
{
    const char *const modes[] = {"attachzero", "attachother", "badframe"};
    for (const char *mode : modes) {
        SCOPED_TRACE(mode);
        qputenv("ORVEL_MAP_PLUGIN_MODE", mode);
        ScriptedPrompt prompt;
        auto panel = std::make_unique<VclMapAppFramePanel>(nullptr, QStringLiteral("Demo"));
        // Far longer than the plug-in needs to start, even on a loaded
        // machine: only an answer ends the wait well before it.
        panel->AttachWaitMs = TestEnv::StartUpMs;
        int ready = 0;
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(panel->Initialize(panel.get(), [&](QObject *, TMapFramePanelBase *) { ++ready; }));
        m_toKill << panel->ProcessId();
        EXPECT_LT(t.elapsed(), TestEnv::StartUpMs / 2);
        EXPECT_TRUE(SysUtil::IsProcessAlive(panel->ProcessId()));
        EXPECT_EQ(panel->PluginWindow(), 0u);
        EXPECT_EQ(ready, 0);
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
        EXPECT_EQ(prompt.last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(prompt.last().text, QStringLiteral("Program mapy \"Demo map\" nie zgłosił się poprawnie."));
    }
}

// The demo is started directly with the panel's handle, the way the panel itself would start it; a
// refused demo exits with code 2. RefusedPeers counts each refusal, before and after the panel's
// own demo has attached.
TEST_F(MapPluginTest, ProcessesThePanelDidNotStartAreRefused)
{
    // Not started yet: nobody may attach, not even the right program.
    auto panel = std::make_unique<VclMapAppFramePanel>(nullptr, QStringLiteral("Demo"));
    const auto runIntruder = [&] {
        QProcess intruder;
        intruder.start(DemoPath(), {QStringLiteral("/plugin"), QStringLiteral("0x%1").arg(panel->Handle(), 8, 16, QLatin1Char('0'))});
        EXPECT_TRUE(intruder.waitForStarted(TestEnv::StartUpMs));
        // The result of the wait is not checked; exitCode is read once the wait ends.
        TestEnv::waitFor([&] { return intruder.state() == QProcess::NotRunning; }, TestEnv::StartUpMs);
        return intruder.exitCode();
    };
    EXPECT_EQ(runIntruder(), 2);
    EXPECT_EQ(panel->RefusedPeers(), 1);
    EXPECT_EQ(panel->PluginWindow(), 0u);

    // Started and attached: a second program still gets nothing.
    int ready = 0;
    EXPECT_TRUE(panel->Initialize(panel.get(), [&](QObject *, TMapFramePanelBase *) { ++ready; }));
    m_toKill << panel->ProcessId();
    ASSERT_TRUE(TestEnv::waitFor([&] { return panel->PluginWindow() != 0; }, TestEnv::StartUpMs));
    const uint32_t own = panel->PluginWindow();
    EXPECT_EQ(runIntruder(), 2);
    EXPECT_EQ(panel->RefusedPeers(), 2);
    // The intruder leaves the attached window and the single ready call untouched.
    EXPECT_EQ(panel->PluginWindow(), own);
    EXPECT_EQ(ready, 1);
}

// Table of registry set-ups against the factory. Without PyxoMapEnabled, CreatePyxoPanel adds
// nothing. With only the default page there is no tab widget, so tabs stays empty. Skip-plugin
// words must be added before CreatePluginPanels to take effect.
TEST_F(MapPluginTest, FactoryBuildsThePagesOfTheRegistryTables)
{
    struct Case
    {
        const char *name;
        QList<std::tuple<QString, bool, QString>> plugins; // key name, enabled, property
        bool history;                                       // skip "SlowTrace" plug-ins altogether
        QStringList tabs;                                   // expected tab captions
        QList<bool> skipTrace;                              // per plug-in page
    };
    const QList<Case> cases = {
        {"no plug-ins", {}, false, {}, {}},
        {"one enabled", {{"A", true, ""}}, false, {"Ostrel", "A map"}, {false}},
        {"disabled", {{"A", false, ""}}, false, {}, {}},
        {"main window", {{"A", true, "x"}, {"B", true, "Other,SlowTrace"}}, false, {"Ostrel", "A map", "B map"}, {false, true}},
        {"history", {{"A", true, "x"}, {"B", true, "Other,SlowTrace"}}, true, {"Ostrel", "A map"}, {false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv::RegistrySandbox sandbox;
        for (const auto &[name, enabled, property] : c.plugins) {
            // The caption is the key name plus " map", matching the expected tab texts.
            ASSERT_NO_FATAL_FAILURE(Describe(name, name + QStringLiteral(" map"), DemoPath(), property));
            ASSERT_NO_FATAL_FAILURE(Enable(name, enabled));
        }
        MapPageControlPanelFactory page;
        if (c.history)
            page.AddSkipPluginProperty(QStringLiteral("SlowTrace"));
        page.CreateDefaultPanel();
        page.AddSkipTraceProperty(QStringLiteral("SlowTrace"));
        page.CreatePyxoPanel(kPluginClientKey);
        page.CreatePluginPanels(kPluginClientKey);
        QStringList tabs;
        if (QTabWidget *t = page.PageControl())
            for (int i = 0; i < t->count(); ++i)
                tabs << t->tabText(i);
        EXPECT_EQ(tabs, c.tabs);
        QList<bool> skip;
        for (TMapFramePanelBase *p : page.GetPluginPanels())
            skip << static_cast<VclMapAppFramePanel *>(p)->SkipTrace();
        EXPECT_EQ(skip, c.skipTrace);
    }
}
