// The map back-end interface, the page container and the back-end factory:
// defaults of the interface, the container's forwarding rules and tabs, and
// the factory's choice of back-ends from the registry.
#include "common/WinRegistry.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPageControlPanel.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFileDialog>
#include <QTabWidget>
#include <QTimer>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {

// A back-end that implements only what every back-end must, answers the
// place-name queries from fixed texts and logs the calls the tests look at.
class LoggingBackEnd : public TMapFramePanelBase
{
public:
    // The log pointer may be null, and then Log drops every line. initializeLater is what
    // Initialize returns; the tab-change test uses it to choose between one OnChange event (false)
    // and none (true).
    explicit LoggingBackEnd(QString name, QStringList *log = nullptr, bool initializeLater = false)
        : m_name(std::move(name)), m_log(log), m_initializeLater(initializeLater) {}

    QString GetMapPanelName() override { return m_name; }
    // Initialize ignores its widget and event arguments and only logs before answering with the
    // flag from the constructor.
    bool Initialize(QWidget *, TInitializeFramePanelEvent) override
    {
        Log(QStringLiteral("Initialize"));
        return m_initializeLater;
    }
    // The redraw flag is printed as 1 or 0, so a switch with redraw true logs lines such as
    // "SetCenterGps 19946110 52131942 1".
    void SetCenterGps(MapPoint p, bool redraw) override
    {
        Log(QStringLiteral("SetCenterGps %1 %2 %3").arg(p.x).arg(p.y).arg(redraw));
        // The point is kept so GetCenterGps hands it back; when the container changes tabs it
        // reads the centre from the back-end being left.
        center = p;
    }
    MapPoint GetCenterGps() override { return center; }
    void AddViolateObject(MapPoint p, const MapText &text, int id) override
    {
        // The id comes last, after the text, which is the order the expected log lines in the
        // marker-list test follow.
        Log(QStringLiteral("AddViolateObject %1 %2 %3 %4").arg(p.x).arg(p.y).arg(text.c_str()).arg(id));
    }
    void SetViolateObjectPicture(int id, const MapText &picture) override
    {
        Log(QStringLiteral("SetViolateObjectPicture %1 %2").arg(id).arg(picture.c_str()));
    }
    void ClearTrace() override { Log(QStringLiteral("ClearTrace")); }
    // The place-name queries ignore the point and return the public fields, so a test plants
    // answers by assigning region, city or street.
    QString GetPointRegion(MapPoint) override { return region; }
    QString GetPointCity(MapPoint) override { return city; }
    QString GetPointStreet(MapPoint) override { return street; }

    MapPoint center{0, 0};
    QString region, city, street;

private:
    // Each line is prefixed with the back-end name and a colon, e.g. "b:ClearTrace", so one shared
    // list shows which back-end was called and in what order.
    void Log(const QString &line)
    {
        if (m_log)
            m_log->append(m_name + QLatin1Char(':') + line);
    }
    QString m_name;
    QStringList *m_log;
    bool m_initializeLater;
};

// The bare interface: only the three abstract operations.
class BareBackEnd : public TMapFramePanelBase
{
public:
    // BareBackEnd overrides only these three operations; every other call reaches the base class
    // defaults, which the first test checks one by one.
    QString GetMapPanelName() override { return QStringLiteral("bare"); }
    bool Initialize(QWidget *, TInitializeFramePanelEvent) override { return false; }
    void SetCenterGps(MapPoint, bool) override {}
};

// A container that owns its test back-ends (the factory does in the client).
class TestPage : public VclMapPageControlPanel
{
public:
    // Runs before the container's own destructor, so every back-end made by Add, or appended by
    // hand to owned, is deleted before the base part is torn down.
    ~TestPage() override { qDeleteAll(owned); }
    // Creates the back-end, records it for deletion and hands it to AddPanel. The raw pointer is
    // returned so the test can plant a centre or place names.
    LoggingBackEnd *Add(const QString &name, QStringList *log = nullptr, bool initializeLater = false)
    {
        auto *p = new LoggingBackEnd(name, log, initializeLater);
        owned.append(p);
        AddPanel(p);
        return p;
    }
    // Public so a test can register a back-end of another type, such as Throwing, and still have
    // it deleted.
    QList<TMapFramePanelBase *> owned;
};

} // namespace

// The base answers: centre (0,0), scale 0, both zoom limits false, point visibility and its switch
// true, every point counted as on screen, -1 for both nearest lookups, and empty texts.
TEST(MapBackEndInterface, DefaultsOfAnOperationNotOverridden)
{
    BareBackEnd b;
    EXPECT_EQ(b.GetCenterGps(), MapPoint(0, 0));
    EXPECT_EQ(b.GetScale(), 0);
    EXPECT_FALSE(b.IsMaxZoom());
    EXPECT_FALSE(b.IsMinZoom());
    EXPECT_TRUE(b.GetIsVisiblePoint());
    EXPECT_TRUE(b.GetVisiblePointEnabled());
    EXPECT_TRUE(b.GetGpsInScreen({1, 2}, 0.1));
    EXPECT_EQ(b.GetNearestTracePoint({5, 5}), -1);
    EXPECT_EQ(b.GetNearestViolateObject({5, 5}), -1);
    EXPECT_STREQ(b.GetVisiblePointStyle(), "");
    EXPECT_EQ(b.GetPointCity({1, 1}), QString());
    EXPECT_EQ(b.GetPointStreet({1, 1}), QString());
    EXPECT_EQ(b.GetPointRegion({1, 1}), QString());
    EXPECT_EQ(b.GetPointDesc({1, 1}), QString());
    EXPECT_STREQ(b.GetMapName().c_str(), "");
}

// GetPointDesc joins region, city and street with commas and skips the empty ones. For example, a
// region and street without a city give "Mazowieckie,Marszałkowska", and three empty parts give an
// empty string.
TEST(MapBackEndInterface, PointDescriptionJoinsTheKnownParts)
{
    struct Case { const char *region, *city, *street, *expected; };
    const Case cases[] = {
        {"Mazowieckie", "Warszawa", "", "Mazowieckie,Warszawa"},
        {"", "Warszawa", "", "Warszawa"},
        {"", "", "Marszałkowska", "Marszałkowska"},
        {"", "", "", ""},
        {"Mazowieckie", "Warszawa", "Marszałkowska", "Mazowieckie,Warszawa,Marszałkowska"},
        {"Mazowieckie", "", "Marszałkowska", "Mazowieckie,Marszałkowska"},
    };
    for (const Case &c : cases) {
        LoggingBackEnd b(QStringLiteral("x"));
        // fromUtf8 because some literals hold non-ASCII letters.
        b.region = QString::fromUtf8(c.region);
        b.city = QString::fromUtf8(c.city);
        b.street = QString::fromUtf8(c.street);
        // The three inputs streamed after the check label a failing case.
        EXPECT_EQ(b.GetPointDesc({0, 0}), QString::fromUtf8(c.expected)) << c.region << "|" << c.city << "|" << c.street;
    }
}

// An empty list makes no call at all. Each entry becomes AddViolateObject followed by
// SetViolateObjectPicture, in list order, and Text2 is passed to neither.
TEST(MapBackEndInterface, MarkerListGoesThroughTheSingleMarkerOperations)
{
    QStringList log;
    LoggingBackEnd b(QStringLiteral("b"), &log);
    b.AddViolateObjectList({});
    EXPECT_TRUE(log.isEmpty());

    // Two default entries, then filled field by field.
    ViolateObjectList list(2);
    list[0].Id = 7; list[0].Point = {21000000, 52000000}; list[0].Text = "Bus"; list[0].Text2 = "unused"; list[0].Picture = "GREEN_CAR_3D";
    list[1].Id = 9; list[1].Point = {1, 2}; list[1].Text = "Van"; list[1].Picture = "RED_CAR";
    b.AddViolateObjectList(list);
    EXPECT_EQ(log, QStringList({"b:AddViolateObject 21000000 52000000 Bus 7", "b:SetViolateObjectPicture 7 GREEN_CAR_3D",
                                "b:AddViolateObject 1 2 Van 9", "b:SetViolateObjectPicture 9 RED_CAR"}));
}

// The argument-less SaveTraceToFile and ReadTraceFromFile open a QFileDialog. They call the
// overload taking a name only when a file is chosen, so a cancelled dialog leads to no call.
TEST(MapBackEndInterface, TraceFileDialogsPassTheChosenName)
{
    struct FileBackEnd : BareBackEnd
    {
        void SaveTraceToFile(const MapText &name) override { calls << QStringLiteral("save ") + name.c_str(); }
        void ReadTraceFromFile(const MapText &name) override { calls << QStringLiteral("read ") + name.c_str(); }
        using BareBackEnd::ReadTraceFromFile;
        using BareBackEnd::SaveTraceToFile;
        QStringList calls;
    };
    // Answers the dialog that the call opens: a file name, or cancel.
    const auto answer = [](const QString &file) {
        // Queued with a zero delay so it runs inside the modal dialog's own event loop once the
        // dialog is shown. answer must therefore be called before the operation that opens the
        // dialog, because that call blocks until the dialog closes.
        QTimer::singleShot(0, [file] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // A failed ASSERT here returns only from the lambda, and the dialog is then left open.
            ASSERT_NE(dialog, nullptr);
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept();
            }
        });
    };
    QTemporaryDir dir;
    // The name is only compared, so the file is never created.
    const QString file = dir.filePath(QStringLiteral("trasa.gps"));
    FileBackEnd b;
    answer(QString());
    b.SaveTraceToFile();
    answer(QString());
    b.ReadTraceFromFile();
    // Both cancelled dialogs led to no override call.
    EXPECT_TRUE(b.calls.isEmpty());
    answer(file);
    b.SaveTraceToFile();
    answer(file);
    b.ReadTraceFromFile();
    EXPECT_EQ(b.calls, QStringList({"save " + file, "read " + file}));
}

// With no back-end the container has no active panel and answers with its own constants: scale 1
// (the bare back-end gives 0), centre (0,0), on screen true, -1 for the lookups, empty texts.
// Calls that would be forwarded must simply return.
TEST(MapPageContainer, EmptyContainerGivesTheFixedAnswers)
{
    TestPage page;
    EXPECT_EQ(page.GetActivePanel(), nullptr);
    EXPECT_EQ(page.GetScale(), 1);
    EXPECT_EQ(page.GetCenterGps(), MapPoint(0, 0));
    EXPECT_TRUE(page.GetGpsInScreen({1, 1}, 1.0));
    EXPECT_EQ(page.GetNearestViolateObject({1, 1}), -1);
    EXPECT_EQ(page.GetNearestTracePoint({1, 1}), -1);
    EXPECT_EQ(page.GetVisiblePointStyle(), QString());
    EXPECT_EQ(page.GetPointCity({1, 1}), QString());
    EXPECT_EQ(page.GetPointStreet({1, 1}), QString());
    page.ClearTrace(); // nothing to forward to
    page.MapRefresh();
}

// With a single back-end no tab widget is made; the back-end becomes a direct child of the page
// and the active panel.
TEST(MapPageContainer, OneBackEndFillsTheContainerWithoutTabs)
{
    TestPage page;
    LoggingBackEnd *b = page.Add(QStringLiteral("Ostrel"));
    EXPECT_EQ(page.PageControl(), nullptr);
    EXPECT_EQ(page.GetActivePanel(), b);
    EXPECT_EQ(b->parentWidget(), &page);
}

// Adding a second back-end creates the tab widget and moves the first back-end onto tab 0. The
// captions come from GetMapPanelName in order of addition, and the first back-end stays active.
TEST(MapPageContainer, SecondBackEndMovesTheFirstOntoTabZero)
{
    TestPage page;
    LoggingBackEnd *first = page.Add(QStringLiteral("Ostrel"));
    LoggingBackEnd *second = page.Add(QStringLiteral("Plugin A"));
    page.Add(QStringLiteral("Plugin B"));
    QTabWidget *tabs = page.PageControl();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Ostrel");
    EXPECT_EQ(tabs->tabText(1), "Plugin A");
    EXPECT_EQ(tabs->tabText(2), "Plugin B");
    // isAncestorOf rather than equality, so the check holds whether the back-end is the tab page
    // itself or sits inside one.
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(first));
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(second));
    EXPECT_EQ(page.GetActivePanel(), first);
}

// Switching to tab 1 first gives the new back-end the old one's centre with redraw true, then
// calls its Initialize. OnChange fires once only when Initialize returns false: Case{false, 1}
// versus Case{true, 0}.
TEST(MapPageContainer, TabChangeCarriesTheCentreAndFiresOneEvent)
{
    struct Case { bool initializeLater; int changeEvents; };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        QStringList log;
        TestPage page;
        LoggingBackEnd *own = page.Add(QStringLiteral("own"), &log);
        page.Add(QStringLiteral("plugin"), &log, c.initializeLater);
        own->center = {19946110, 52131942};
        int changes = 0;
        // The handler also checks that the page, not the tab widget, is the sender.
        page.OnChange = [&](QObject *sender) { ++changes; EXPECT_EQ(sender, &page); };
        // Cleared so that only the calls made by the switch are compared.
        log.clear();

        page.PageControl()->setCurrentIndex(1);
        EXPECT_EQ(log, QStringList({"plugin:SetCenterGps 19946110 52131942 1", "plugin:Initialize"}));
        EXPECT_EQ(changes, c.changeEvents);
        EXPECT_EQ(page.GetActivePanel(), page.Panel(1));
        // The window must be enabled once the switch returns.
        EXPECT_TRUE(page.window()->isEnabled());
    }
}

// A back-end whose Initialize throws: the switch completes without an OnChange event, the window
// stays enabled, and the failed back-end still counts as the previous page. Its centre (5,6) is
// therefore carried to "own" on the next switch.
TEST(MapPageContainer, FailingBackEndDoesNotBreakTheTabChange)
{
    struct Throwing : LoggingBackEnd
    {
        using LoggingBackEnd::LoggingBackEnd;
        bool Initialize(QWidget *, TInitializeFramePanelEvent) override { throw std::runtime_error("plug-in gone"); }
    };
    QStringList log;
    TestPage page;
    page.Add(QStringLiteral("own"), &log);
    // Added by hand because Add only makes LoggingBackEnd; appending to owned lets ~TestPage
    // delete it.
    auto *bad = new Throwing(QStringLiteral("bad"), &log);
    page.owned.append(bad);
    page.AddPanel(bad);
    int changes = 0;
    page.OnChange = [&](QObject *) { ++changes; };

    page.PageControl()->setCurrentIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(page.window()->isEnabled());
    // The failed page still counts as the previous one.
    bad->center = {5, 6};
    log.clear();
    page.PageControl()->setCurrentIndex(0);
    // "own" returns false from Initialize, so this switch fires the single OnChange event.
    EXPECT_EQ(log, QStringList({"own:SetCenterGps 5 6 1", "own:Initialize"}));
    EXPECT_EQ(changes, 1);
}

// A broadcast operation such as ClearTrace reaches every back-end, in the order they were added.
TEST(MapPageContainer, ForwardsToEveryBackEndInOrderOfAddition)
{
    QStringList log;
    TestPage page;
    page.Add(QStringLiteral("a"), &log);
    page.Add(QStringLiteral("b"), &log);
    page.Add(QStringLiteral("c"), &log);
    page.ClearTrace();
    EXPECT_EQ(log, QStringList({"a:ClearTrace", "b:ClearTrace", "c:ClearTrace"}));
}

// The answer of the last back-end with a non-blank city wins, trimmed: "  Warszawa " with an empty
// plug-in answer gives "Warszawa". An answer of only spaces counts as blank, so "   " leaves the
// earlier answer in place.
TEST(MapPageContainer, PlaceNamesComeFromTheLastBackEndThatKnowsThem)
{
    struct Case { const char *own, *plugin, *expected; };
    const Case cases[] = {
        {"  Warszawa ", "", "Warszawa"},
        {"Warszawa", "Kraków", "Kraków"},
        {"Warszawa", "   ", "Warszawa"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        TestPage page;
        page.Add(QStringLiteral("own"))->city = QString::fromUtf8(c.own);
        page.Add(QStringLiteral("plugin"))->city = QString::fromUtf8(c.plugin);
        EXPECT_EQ(page.GetPointCity({1, 1}), QString::fromUtf8(c.expected)) << c.own << "|" << c.plugin;
    }
}

namespace {

// Writes one map plug-in: the per-user switch and the machine-wide property.
void InstallPlugin(const QString &name, const char *enabled, const QString &property)
{
    // The per-user key lives under the same client root as kMapPageClientKey, one subkey per
    // plug-in name.
    const QString user = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient\\Plugin\\Map\\1\\") + name;
    // A null enabled writes an unrelated value, so the key exists without an Enabled value. "1"
    // writes true and any other text writes false.
    if (enabled)
        ASSERT_TRUE(WinRegistry::WriteBool(user, QStringLiteral("Enabled"), QByteArray(enabled) == "1"));
    else
        ASSERT_TRUE(WinRegistry::WriteString(user, QStringLiteral("Other"), QStringLiteral("x")));
    // The machine-wide Property is a comma-separated list of words that ChoosePlugins matches
    // against the skip lists.
    ASSERT_TRUE(WinRegistry::WriteString(QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\Map\\1\\") + name,
                                         QStringLiteral("Property"), property));
}

// The client root handed to the factory; PyxoMapEnabled and the plug-in switches are read below
// it.
const QString kMapPageClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

} // namespace

// A new factory has no default page. CreateDefaultPanel adds the "Ostrel" page, which becomes the
// active one.
TEST(MapBackEndFactory, DefaultPanelIsTheFirstPage)
{
    MapPageControlPanelFactory page;
    EXPECT_EQ(page.GetDefaultPanel(), nullptr);
    page.CreateDefaultPanel();
    ASSERT_NE(page.GetDefaultPanel(), nullptr);
    EXPECT_EQ(page.GetActivePanel(), page.GetDefaultPanel());
    EXPECT_EQ(page.GetDefaultPanel()->GetMapPanelName(), "Ostrel");
}

// While PyxoMapEnabled is unset, CreatePyxoPanel neither probes nor creates. Once it is true, it
// probes once, creates a page next to the default one and passes an empty file and directory to
// the creator.
TEST(MapBackEndFactory, MapControlIsProbedOnlyWhenSwitchedOn)
{
    TestEnv::RegistrySandbox sandbox;
    int probes = 0;
    QString givenFile = QStringLiteral("unset"), givenDir = QStringLiteral("unset");
    // The creator is a pair: a probe that decides whether the map control can be used, then the
    // function that builds the back-end.
    MapPageControlPanelFactory::SetPyxoPanelCreator(
        {[&](QWidget *) { ++probes; return true; },
         [&](const QString &file, const QString &dir) -> TMapFramePanelBase * {
             givenFile = file;
             givenDir = dir;
             return new LoggingBackEnd(QStringLiteral("Pyxo"));
         }});
    {
        MapPageControlPanelFactory page;
        page.CreatePyxoPanel(kMapPageClientKey);
        EXPECT_EQ(probes, 0);
        EXPECT_EQ(page.GetPyxoPanel(), nullptr);
    }
    ASSERT_TRUE(WinRegistry::WriteBool(kMapPageClientKey, QStringLiteral("PyxoMapEnabled"), true));
    {
        MapPageControlPanelFactory page;
        page.CreateDefaultPanel();
        page.CreatePyxoPanel(kMapPageClientKey);
        EXPECT_EQ(probes, 1);
        ASSERT_NE(page.GetPyxoPanel(), nullptr);
        EXPECT_EQ(page.PanelCount(), 2);
        EXPECT_EQ(givenFile, QString());
        EXPECT_EQ(givenDir, QString());
    }
    // The hook is static, and its lambdas capture locals by reference, so it is cleared before
    // they go out of scope.
    MapPageControlPanelFactory::SetPyxoPanelCreator({});
}

// Only plug-ins whose Enabled value is true are chosen, so Gamma (no value) and Delta (false)
// never appear. A word from the first list drops a plug-in whose Property contains it; a word from
// the second list marks it SkipTrace. An empty word matches nothing, and "slowtrace" does not
// match "SlowTrace".
TEST(MapBackEndFactory, PluginsFollowTheirSwitchAndTheSkipLists)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(InstallPlugin(QStringLiteral("Alpha"), "1", QStringLiteral("Fast")));
    ASSERT_NO_FATAL_FAILURE(InstallPlugin(QStringLiteral("Beta"), "1", QStringLiteral("Other,SlowTrace")));
    ASSERT_NO_FATAL_FAILURE(InstallPlugin(QStringLiteral("Gamma"), nullptr, QString()));   // no Enabled value
    ASSERT_NO_FATAL_FAILURE(InstallPlugin(QStringLiteral("Delta"), "0", QString()));

    using Choice = MapPageControlPanelFactory::PluginChoice;
    // Shows each choice as its name, with "/notrace" appended when SkipTrace is set.
    const auto names = [](const QList<Choice> &list) {
        QStringList out;
        for (const Choice &c : list)
            out << c.Name + (c.SkipTrace ? QStringLiteral("/notrace") : QString());
        return out;
    };
    const QString slow = QStringLiteral("SlowTrace");
    EXPECT_EQ(names(MapPageControlPanelFactory::ChoosePlugins(kMapPageClientKey, {}, {})), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(names(MapPageControlPanelFactory::ChoosePlugins(kMapPageClientKey, {}, {slow})), QStringList({"Alpha", "Beta/notrace"}));
    EXPECT_EQ(names(MapPageControlPanelFactory::ChoosePlugins(kMapPageClientKey, {slow}, {})), QStringList({"Alpha"}));
    EXPECT_EQ(names(MapPageControlPanelFactory::ChoosePlugins(kMapPageClientKey, {QString()}, {QString()})), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(names(MapPageControlPanelFactory::ChoosePlugins(kMapPageClientKey, {QStringLiteral("slowtrace")}, {})),
              QStringList({"Alpha", "Beta"}));
}

// The skip-plugin word added after CreatePluginPanels does not remove the page already built: Beta
// was created once, with skipTrace, and is still tab 1.
TEST(MapBackEndFactory, SkipTextAddedLaterLeavesExistingPages)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(InstallPlugin(QStringLiteral("Beta"), "1", QStringLiteral("SlowTrace")));
    QStringList created;
    // The hook records each requested page with its skip flag instead of starting a real plug-in.
    MapPageControlPanelFactory::SetPluginPanelCreator([&](const QString &name, bool skipTrace) -> TMapFramePanelBase * {
        created << name + (skipTrace ? QStringLiteral("/notrace") : QString());
        return new LoggingBackEnd(name);
    });
    {
        MapPageControlPanelFactory page;
        page.CreateDefaultPanel();
        page.AddSkipTraceProperty(QStringLiteral("SlowTrace"));
        page.CreatePluginPanels(kMapPageClientKey);
        page.AddSkipPluginProperty(QStringLiteral("SlowTrace"));
        EXPECT_EQ(created, QStringList({"Beta/notrace"}));
        EXPECT_EQ(page.GetPluginPanels().size(), 1);
        EXPECT_EQ(page.PanelCount(), 2);
        EXPECT_EQ(page.PageControl()->tabText(1), "Beta");
    }
    MapPageControlPanelFactory::SetPluginPanelCreator({});
}

// CreateDefaultPanel's own-engine page keeps a record of its calls, read by MapCalls. The factory
// forwards the setters to it and reads style, centre and scale back from it.
TEST(MapBackEndFactory, OwnEnginePageRecordsWhatItIsAsked)
{
    MapPageControlPanelFactory page;
    page.CreateDefaultPanel();
    page.SetVisiblePointStyle("RED_CAR", false);
    page.SetCenterGps({19946110, 52131942}, true);
    page.SetScale(2);
    TMapFramePanel *own = page.GetDefaultPanel();
    EXPECT_EQ(MapCalls(own), QStringList({"SetVisiblePointStyle(RED_CAR,0)", "SetCenterGps(19946110,52131942,1)", "SetScale(2)"}));
    EXPECT_EQ(page.GetVisiblePointStyle(), "RED_CAR");
    EXPECT_EQ(page.GetCenterGps(), MapPoint(19946110, 52131942));
    EXPECT_EQ(page.GetScale(), 2);
}
