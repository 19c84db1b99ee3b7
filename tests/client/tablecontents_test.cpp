// The table contents commands against the fake monitoring server (a real
// process on loopback): which rows each command leaves in the table and the
// exact SUBSCRIBE / UNSUBSCRIBE bodies it sends, read back from the server's
// request log; the sign-in check and the communication error.
//
// The vehicle table belongs to the main window; TestTable stands in for it
// with the row rules the commands rely on (a new row is the last one, the
// first object takes the empty row 1, a subscribe answer gives rows to
// listed objects that have none).
#include "client/CSGroupColControl.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "client/TableContents.h"
#include "common/Translator.h"
#include "connection/CSConnection.h"
#include "connection/ClientDataConnection.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Distinct texts per key, so a test sees which key a message used. Loaded
// for each test: the test main gives every test the translator as the
// program had it.
void LoadMessageTexts()
{
    // The directory and its file are removed when this function returns, so LoadLanguageFile must
    // read the file before that.
    QTemporaryDir dir;
    // The lambda is called at once and returns false when the file cannot be opened. ASSERT_TRUE
    // stays outside it, because a fatal assertion only returns from the function it is written in.
    const bool loaded = [&dir] {
        const QString path = dir.filePath(QStringLiteral("pl.trs"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("OrvelClient*Connection*Error := Connection caption\n"
                "OrvelClient*Connection*NoServerConnection := Connection offline\n"
                "OrvelClient*Connection*ServerConnError := Connection no answer\n"
                "OrvelClient*CSGroupForm*Error := Form caption\n"
                "OrvelClient*CSGroupForm*ServerConnError := Form no answer\n");
        f.close();
        return LoadLanguageFile(path);
    }();
    // A failure here only returns from this helper. SetUp stops the test through
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(loaded);
}

// A fake fleet entry gives an object id, its name and its group id. Group 2 holds 103, 104 and
// 105, which the "add a group partly shown" case relies on.
struct FleetObject
{
    int id;
    const char *name;
    int group;
};

// The fake server's fleet.
const FleetObject kFleet[] = {
    {101, "Ciężarówka Łódź 1", 1}, {102, "Ciężarówka Łódź 2", 1}, {103, "Bus Gdańsk", 2},
    {104, "Dostawczak Kraków", 2}, {105, "Osobowa Warszawa", 2},  {106, "Koparka Żerań", 3},
    {107, "Ciągnik Poznań", 3},
};

// The OBJID directly under each ROW of an answer (records inside a row
// carry an OBJID of their own).
QList<int> ObjectIdsOf(const QString &xml)
{
    // Tracks depth as the count of open elements and rowDepth as the depth of the open outer ROW,
    // or -1 outside one. Example: <A><ROW><OBJID>5</OBJID><R><OBJID>9</OBJID></R></ROW></A>. ROW
    // opens at depth 2 and the first OBJID at depth 3 = rowDepth+1, so 5 is taken. The inner OBJID
    // opens at depth 4 and is skipped. </ROW> closes at depth 2 and resets rowDepth.
    QList<int> ids;
    QXmlStreamReader r(xml);
    int depth = 0;
    int rowDepth = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            // A ROW nested inside an open row does not start a new row.
            if (r.name() == QLatin1String("ROW") && rowDepth < 0) {
                rowDepth = depth;
            } else if (depth == rowDepth + 1 && r.name() == QLatin1String("OBJID")) {
                ids.append(r.readElementText().toInt());
                // readElementText consumes the end tag, so the end-element branch never sees this
                // one; the depth is lowered here instead.
                --depth;
            }
        } else if (r.isEndElement()) {
            if (depth == rowDepth)
                rowDepth = -1;
            --depth;
        }
    }
    return ids;
}

// Row 0 is the header. rows[0] and rows[1] start empty and rowCount 2 means the header plus one
// empty data row, which is why ShownIds starts at row 1.
class TestTable : public TableContents::Table
{
public:
    TestTable(CSObjectData &store, ViolateObjectManager &markers)
        : store(store)
        , markers(markers)
    {
        rows[0] = -1;
        rows[1] = -1;
    }

    bool SignedInOnce() const override { return signedInOnce; }
    int ShownObjectCount() const override { return shown; }
    void SetShownObjectCount(int count) override { shown = count; }
    void SetSelectedObjectId(int id) override { selected = id; }
    QMap<int, int> &RowObjectIds() override { return rows; }
    int RowCount() const override { return rowCount; }
    void SetRowCount(int n) override { rowCount = n; }
    int CurrentRow() const override { return current; }
    void SetCurrentRow(int row) override { current = row; }
    void SetCell(int column, int row, const QString &text) override { cells[{row, column}] = text; }
    void ShowObjectCount(int count) override { objNum = count; }

    // Negative ids, ids the store lacks and objects that already have a row are skipped. The row
    // count grows only when shown+1 exceeds it. So the first object takes the empty row 1 (shown
    // 1, rowCount stays 2) and the second gets row 2 (shown 2, rowCount 3). A new row is always
    // the last one.
    void AddObjectRow(int id, bool rebuild) override
    {
        if (id < 0 || !store.HasObject(id) || store.GetObject(id).Row != -1)
            return;
        ++shown;
        if (rowCount < shown + 1)
            ++rowCount;
        const int row = rowCount - 1;
        rows[row] = id;
        ObjectDesc &o = store.GetObject(id);
        SetCell(3, row, o.Name);
        o.Row = row;
        o.Id = id;
        o.Gprs = false;
        // Only callers that ask for it rebuild the markers, and the rebuild is given the current
        // row.
        if (rebuild)
            markers.Rebuild(current);
    }
    // Only objects that already have a row are filled. The name goes to column 3 and ExtName to
    // column 10, and the row is bound to the id again.
    void FillObjectRow(int id) override
    {
        if (!store.HasObject(id) || store.GetObject(id).Row == -1)
            return;
        const ObjectDesc &o = store.GetObject(id);
        SetCell(3, o.Row, o.Name);
        SetCell(10, o.Row, o.ExtName);
        rows[o.Row] = id;
    }
    void RefreshObject(int id) override
    {
        refreshed.append(id);
        FillObjectRow(id);
    }
    // The raw answer is kept so tests can compare against it. Listed objects without a row are
    // added in answer order and filled; ids the store does not know are ignored.
    void OnSubscribeAnswer(const QString &answer) override
    {
        answers.append(answer);
        for (int id : ObjectIdsOf(answer)) {
            if (store.HasObject(id) && store.GetObject(id).Row == -1) {
                AddObjectRow(id, false);
                FillObjectRow(id);
            }
        }
    }
    // Each OBJID starts an entry through operator[], which creates it. An OBJNAME names the id
    // seen last; a name that comes before any OBJID is dropped.
    void ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids, const QString &answer) override
    {
        QXmlStreamReader r(answer);
        int id = -1;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (r.name() == QLatin1String("OBJID")) {
                id = r.readElementText().toInt();
                objects[id].Id = id;
                ids.append(id);
            } else if (r.name() == QLatin1String("OBJNAME") && id >= 0) {
                objects[id].Name = r.readElementText();
            }
        }
    }
    // The current row at the moment of the click is logged, so tests can count the grid clicks.
    void ObjStringGridClick() override { clicks.append(current); }

    // Gives the object ids in row order from row 1 up to rowCount-1, leaving out rows that hold no
    // object.
    QList<int> ShownIds() const
    {
        QList<int> ids;
        for (int row = 1; row < rowCount; ++row)
            if (rows.value(row, -1) >= 0)
                ids.append(rows.value(row));
        return ids;
    }

    CSObjectData &store;
    ViolateObjectManager &markers;
    bool signedInOnce = true;
    int shown = 0;
    int selected = -1;
    QMap<int, int> rows;
    int rowCount = 2;
    int current = 1;
    int objNum = -1;
    QMap<QPair<int, int>, QString> cells;
    QList<int> refreshed;
    QStringList answers;
    QList<int> clicks;
};

// One table with its store and map, as the main window holds them.
struct Window
{
    Window()
    {
        page.CreateDefaultPanel();
        markers.SetMapPage(&page);
        markers.SetMapPanel(page.GetDefaultPanel());
        QList<int> ids;
        for (const FleetObject &f : kFleet) {
            ObjectDesc &o = store.GetOrCreateObject(f.id);
            o.Name = QString::fromUtf8(f.name);
            o.GroupId = f.group;
            o.LiveTime = 1000;
            ids.append(f.id);
        }
        store.AddObjectIdsByName(ids);
    }
    // Rows are added in the given order, without rebuilding the markers.
    void Show(const QList<int> &ids)
    {
        for (int id : ids)
            table.AddObjectRow(id, false);
    }
    QStringList Calls() const { return MapCalls(page.GetDefaultPanel()); }

    CSObjectData store;
    MapPageControlPanelFactory page;
    // Members are initialized in declaration order. The store must come before the markers, and
    // both before the table, because each takes references to the ones above it.
    ViolateObjectManager markers{store};
    TestTable table{store, markers};
};

// A short tick and second keep the connection's timed steps brief in tests.
ClientDataConnection::Timing FastTiming()
{
    ClientDataConnection::Timing t;
    t.tickMs = 10;
    t.secondMs = 20;
    return t;
}

// Builds an expected request body. For example, Ids("SUBSCRIBE", {101, 103}) gives
// <SUBSCRIBE><OBJID>101</OBJID><OBJID>103</OBJID></SUBSCRIBE>.
QString Ids(const char *element, const QList<int> &ids)
{
    QString s = QStringLiteral("<%1>").arg(QLatin1String(element));
    for (int id : ids)
        s += QStringLiteral("<OBJID>%1</OBJID>").arg(id);
    return s + QStringLiteral("</%1>").arg(QLatin1String(element));
}

class TableContentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadMessageTexts());
        link.SetTiming(FastTiming());
        link.SetBeepHook([](int, int) {});
    }

    // Push interval 0 comes before any extra options. Returns false if the server does not start
    // or the link is not signed in within waitFor's time.
    bool StartAndSignIn(const QStringList &options = {})
    {
        if (!server.start(QStringList{QStringLiteral("--push-interval"), QStringLiteral("0")} + options))
            return false;
        link.SetServer(QStringLiteral("127.0.0.1"), server.port());
        link.Start();
        return TestEnv::waitFor([&] { return link.IsSignedIn(); });
    }

    // The connection's blocking wait; Stop (dropping the link) when the
    // answer takes longer than the test allows.
    TableContents::Wait Wait(int timeoutMs = 5000)
    {
        // Each poll reads what has arrived and stops once the link is no longer busy.
        return [this, timeoutMs] {
            const bool done = TestEnv::waitFor(
                [&] {
                    link.ProcessIncoming();
                    return !link.IsBusy();
                },
                timeoutMs);
            if (!done)
                link.Close();
        };
    }

    // The requests logged since `from`, as "NAME body".
    QStringList RequestsSince(int from) const
    {
        QStringList out;
        const QList<QJsonObject> lines = server.logLines();
        for (int i = from; i < lines.size(); ++i)
            out.append(lines[i].value("name").toString() + QLatin1Char(' ') + lines[i].value("body").toString());
        return out;
    }

    TestEnv::RegistrySandbox registry;
    FakeServer server;
    // The link is built with port 0; StartAndSignIn gives it the fake server's real port before
    // starting it.
    ClientDataConnection link{QStringLiteral("test"), QStringLiteral("127.0.0.1"), 0, QStringLiteral("demo"),
                              QStringLiteral("dispatcher"), QStringLiteral("demo"), QStringLiteral("pl")};
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(TableContentsTest, EachCommandSendsTheListTheTableFollows)
{
    ASSERT_TRUE(StartAndSignIn());
    QList<int> byName;
    // A temporary Window is used only to read the store's by-name order of the fleet.
    Window().store.GetObjectIds(byName);
    ASSERT_EQ(byName.size(), 7);
    // Add all: the row shown before stays first, the others follow by name.
    QList<int> allAfter{102};
    for (int id : byName)
        if (id != 102)
            allAfter.append(id);

    using Choice = TableContents::Choice;
    // Wraps a fixed Choice in the chooser callback that AddSpeedButtonClick asks.
    const auto choose = [](Choice c) { return [c] { return c; }; };
    struct Case
    {
        const char *legend;
        QList<int> shown;
        int currentRow;
        std::function<void(TableContents &)> command;
        QStringList requests;
        QList<int> shownAfter; // by row; empty with serverChooses
        bool serverChooses = false;
    };
    // Each case gives the rows shown before, the current row, the command, the exact requests and
    // the rows after it. Objects already shown keep their rows and new ones follow. For example,
    // in the group case 104 stays at row 1 and 103 and 105 are appended. A cancelled chooser
    // (empty Choice) sends nothing.
    const Case cases[] = {
        {"add one object", {101}, 1, [&](TableContents &t) { t.AddSpeedButtonClick(choose({Choice::Object, 103})); },
         {"SUBSCRIBE " + Ids("SUBSCRIBE", {101, 103})}, {101, 103}},
        {"add a group partly shown", {104}, 1,
         [&](TableContents &t) { t.AddSpeedButtonClick(choose({Choice::Group, 2})); },
         {"SUBSCRIBE " + Ids("SUBSCRIBE", {103, 104, 105})}, {104, 103, 105}},
        {"chooser cancelled", {104}, 1, [&](TableContents &t) { t.AddSpeedButtonClick(choose({})); }, {}, {104}},
        {"add all", {102}, 1, [](TableContents &t) { t.AddAllMenuClick(); },
         {"SUBSCRIBE " + Ids("SUBSCRIBE", byName)}, allAfter},
        {"add all while all are shown", byName, 1, [](TableContents &t) { t.AddAllMenuClick(); },
         {"SUBSCRIBE " + Ids("SUBSCRIBE", byName)}, byName},
        {"refresh the shown objects", {105, 101}, 1, [](TableContents &t) { t.ObjectListRefreshMenuClick(); },
         {"SUBSCRIBE " + Ids("SUBSCRIBE", {101, 105})}, {105, 101}},
        {"objects in alarm state", {}, 1, [](TableContents &t) { t.AddAlarmObjects(); },
         {"SUBSCRIBE_ALL <SUBSCRIBE></SUBSCRIBE>"}, {}, true},
        {"remove the current row", {101, 102, 103}, 2, [](TableContents &t) { t.DeleteSpeedButtonClick(); },
         {"UNSUBSCRIBE " + Ids("UNSUBSCRIBE", {102})}, {101, 103}},
        {"remove all", {101, 104}, 1, [](TableContents &t) { t.DeleteAllSpeedButtonClick(); },
         {"UNSUBSCRIBE " + Ids("UNSUBSCRIBE", {101, 104})}, {}},
        {"GPRS objects", {104}, 1, [](TableContents &t) { t.GetAllGPRSCarsClick(); },
         {"GET_GPRS_OBJECTS ", "SUBSCRIBE " + Ids("SUBSCRIBE", {101, 102, 103, 104, 106})},
         {104, 101, 102, 103, 106}},
    };
    for (const Case &c : cases) {
        // A fresh Window per case keeps rows from carrying over; only the link and the server are
        // shared.
        Window w;
        w.Show(c.shown);
        w.table.current = c.currentRow;
        TableContents contents(w.table, w.markers, &link, Wait());
        // The log position is taken before the command, so requests from earlier cases are left
        // out.
        const int from = int(server.logLines().size());
        c.command(contents);
        EXPECT_EQ(RequestsSince(from), c.requests) << c.legend;
        EXPECT_EQ(prompt.count(), 0) << c.legend;
        // For the alarm case the server picks the objects, so the rows must match the ids in its
        // answer, and that list must not be empty.
        if (c.serverChooses) {
            ASSERT_EQ(w.table.answers.size(), 1) << c.legend;
            EXPECT_FALSE(w.table.ShownIds().isEmpty()) << c.legend;
            EXPECT_EQ(w.table.ShownIds(), ObjectIdsOf(w.table.answers[0])) << c.legend;
        } else {
            EXPECT_EQ(w.table.ShownIds(), c.shownAfter) << c.legend;
        }
        // Store rows, the table's count and the count field agree.
        QList<int> displayed;
        w.store.GetDisplayedIds(displayed);
        EXPECT_EQ(displayed.size(), w.table.ShownIds().size()) << c.legend;
        EXPECT_EQ(w.table.shown, w.table.ShownIds().size()) << c.legend;
        if (w.table.objNum != -1) {
            EXPECT_EQ(w.table.objNum, w.table.shown) << c.legend;
        }
        // An answer the table has read is not left parked in the link (a
        // large fleet's subscription answer is tens of megabytes).
        if (!c.requests.isEmpty() && !c.requests.first().startsWith("UNSUBSCRIBE")) {
            QByteArray parked;
            link.GetAnswerData(parked);
            EXPECT_TRUE(parked.isEmpty()) << c.legend << ": " << parked.left(80).constData();
        }
        prompt.clear();
    }
}

TEST_F(TableContentsTest, CommandsNeedingTheServerStopAtTheSignInCheck)
{
    // The link exists but has never connected.
    struct Case
    {
        const char *legend;
        std::function<void(TableContents &)> command;
    };
    bool chooserAsked = false;
    const Case cases[] = {
        {"add", [&](TableContents &t) { t.AddSpeedButtonClick([&] { chooserAsked = true; return TableContents::Choice(); }); }},
        {"add all", [](TableContents &t) { t.AddAllMenuClick(); }},
        {"alarm objects", [](TableContents &t) { t.AddAlarmObjects(); }},
        {"refresh", [](TableContents &t) { t.ObjectListRefreshMenuClick(); }},
        {"remove", [](TableContents &t) { t.DeleteSpeedButtonClick(); }},
        {"GPRS objects", [](TableContents &t) { t.GetAllGPRSCarsClick(); }},
    };
    // The cast gives the initializer list one element type, ClientDataConnection *.
    for (ClientDataConnection *connection : {&link, static_cast<ClientDataConnection *>(nullptr)}) {
        for (const Case &c : cases) {
            Window w;
            w.Show({101, 102});
            TableContents contents(w.table, w.markers, connection, Wait());
            c.command(contents);
            ASSERT_EQ(prompt.count(), 1) << c.legend;
            EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning) << c.legend;
            EXPECT_EQ(prompt.last().caption, "Connection caption") << c.legend;
            EXPECT_EQ(prompt.last().text, "Connection offline") << c.legend;
            EXPECT_EQ(w.table.ShownIds(), QList<int>({101, 102})) << c.legend;
            prompt.clear();
        }
    }
    // The sign-in check comes before the chooser, so the chooser is never asked.
    EXPECT_FALSE(chooserAsked);
}

TEST_F(TableContentsTest, RemoveAllEmptiesTheTableWhileOffline)
{
    Window w;
    w.Show({101, 102, 103});
    w.table.current = 2;
    TableContents contents(w.table, w.markers, &link, Wait());
    // Map calls made while building the window are cleared, so only the removal's calls are
    // compared.
    MapCalls(w.page.GetDefaultPanel()).clear();
    contents.DeleteAllSpeedButtonClick();
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_EQ(w.table.RowCount(), 2);
    // The table goes back to the header plus one empty data row.
    EXPECT_EQ(w.table.rows, (QMap<int, int>{{0, -1}, {1, -1}}));
    EXPECT_EQ(w.table.shown, 0);
    EXPECT_EQ(w.table.selected, -1);
    EXPECT_EQ(w.table.objNum, 0);
    for (const auto &[id, o] : w.store.GetObjects())
        EXPECT_EQ(o.Row, -1) << id;
    for (int column = 0; column < CSGroupColControl::ColumnCount; ++column)
        EXPECT_EQ(w.table.cells.value({1, column}), QString()) << column;
    EXPECT_EQ(w.Calls(), QStringList({"ClearViolateObjects()", "ClearTrace()", "SetIsVisiblePoint(0)"}));
}

// With signedInOnce false, add, remove and show all each do nothing at all: no request, no prompt,
// no map call, and no row change.
TEST_F(TableContentsTest, NothingBeforeTheFirstSignIn)
{
    ASSERT_TRUE(StartAndSignIn());
    Window w;
    w.Show({101});
    w.table.signedInOnce = false;
    TableContents contents(w.table, w.markers, &link, Wait());
    const int from = int(server.logLines().size());
    MapCalls(w.page.GetDefaultPanel()).clear();
    contents.AddSpeedButtonClick([] { return TableContents::Choice{TableContents::Choice::Object, 102}; });
    contents.DeleteSpeedButtonClick();
    contents.ShowAllObjectsSpeedButtonClick();
    EXPECT_TRUE(RequestsSince(from).isEmpty());
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_TRUE(w.Calls().isEmpty());
    EXPECT_EQ(w.table.ShownIds(), QList<int>({101}));
}

TEST_F(TableContentsTest, RemovingRowsMovesTheOnesBelowUpAndTheLastLeavesAnEmptyRow)
{
    ASSERT_TRUE(StartAndSignIn());
    Window w;
    w.Show({101, 102, 103});
    // ExtName fills column 10 of 103's row, so the final check shows that the last removal clears
    // that text too.
    w.store.GetObject(103).ExtName = QStringLiteral("GD 1203B");
    w.table.FillObjectRow(103);
    TableContents contents(w.table, w.markers, &link, Wait());

    // Removing row 1 moves 102 up to row 1 and 103 to row 2. The row count drops from 4 to 3, the
    // count field shows 2, the selection is cleared, and one grid click follows.
    w.table.current = 1;
    contents.DeleteSpeedButtonClick();
    EXPECT_EQ(w.store.GetObject(102).Row, 1);
    EXPECT_EQ(w.store.GetObject(103).Row, 2);
    EXPECT_EQ(w.table.cells.value({1, 3}), QStringLiteral("Ciężarówka Łódź 2"));
    EXPECT_EQ(w.table.cells.value({2, 3}), QStringLiteral("Bus Gdańsk"));
    EXPECT_EQ(w.table.RowCount(), 3);
    EXPECT_EQ(w.table.objNum, 2);
    EXPECT_EQ(w.table.selected, -1);
    EXPECT_EQ(w.table.clicks.size(), 1);

    w.table.current = 1;
    contents.DeleteSpeedButtonClick();
    w.table.current = 1;
    // Only the last removal's map calls are kept for the checks below.
    MapCalls(w.page.GetDefaultPanel()).clear();
    contents.DeleteSpeedButtonClick();
    // Reading from index 0 counts every request in the log: one UNSUBSCRIBE per removal.
    EXPECT_EQ(RequestsSince(0).filter("UNSUBSCRIBE").size(), 3);
    // One empty data row stays, without any text of the removed object.
    EXPECT_EQ(w.table.RowCount(), 2);
    EXPECT_EQ(w.table.shown, 0);
    EXPECT_EQ(w.table.objNum, 0);
    for (int column = 0; column < CSGroupColControl::ColumnCount; ++column)
        EXPECT_EQ(w.table.cells.value({1, column}), QString()) << column;
    EXPECT_TRUE(w.Calls().contains("DelViolateObject(103)"));
    EXPECT_TRUE(w.Calls().contains("SetIsVisiblePoint(0)"));

    // With nothing shown, remove does nothing.
    const int from = int(server.logLines().size());
    contents.DeleteSpeedButtonClick();
    EXPECT_TRUE(RequestsSince(from).isEmpty());
    EXPECT_EQ(prompt.count(), 0);
}

// The server leaves SUBSCRIBE and SUBSCRIBE_ALL unanswered. The caption and text of the one prompt
// depend on the command. Rows a command added before sending stay: add puts in 105, add all puts
// in the whole fleet, and GPRS adds the objects from its answered GET_GPRS_OBJECTS before its
// SUBSCRIBE goes unanswered.
TEST_F(TableContentsTest, MissingAnswerIsReportedAndTheAddedRowsStay)
{
    ASSERT_TRUE(StartAndSignIn({QStringLiteral("--silent"), QStringLiteral("SUBSCRIBE"), QStringLiteral("--silent"),
                                QStringLiteral("SUBSCRIBE_ALL")}));
    struct Case
    {
        const char *legend;
        std::function<void(TableContents &)> command;
        const char *caption, *text;
        QList<int> shownAfter;
    };
    const Case cases[] = {
        {"add object",
         [](TableContents &t) { t.AddSpeedButtonClick([] { return TableContents::Choice{TableContents::Choice::Object, 105}; }); },
         "Connection caption", "Connection no answer", {101, 105}},
        {"add all", [](TableContents &t) { t.AddAllMenuClick(); }, "Form caption", "Form no answer", {}},
        {"alarm objects", [](TableContents &t) { t.AddAlarmObjects(); }, "Form caption", "Form no answer", {101}},
        {"refresh", [](TableContents &t) { t.ObjectListRefreshMenuClick(); }, "Connection caption", "Connection no answer", {101}},
        {"GPRS objects", [](TableContents &t) { t.GetAllGPRSCarsClick(); }, "Connection caption", "Connection no answer",
         {101, 102, 103, 106}},
    };
    for (const Case &c : cases) {
        // The previous case's timeout closed the link, so each case first waits up to 10 s for it
        // to be signed in again.
        ASSERT_TRUE(TestEnv::waitFor([&] { return link.IsSignedIn(); }, 10000)) << c.legend;
        Window w;
        w.Show({101});
        // A 300 ms wait lets the silent request time out quickly, after which the link is closed.
        TableContents contents(w.table, w.markers, &link, Wait(300)); // then Stop
        c.command(contents);
        ASSERT_EQ(prompt.count(), 1) << c.legend;
        EXPECT_EQ(prompt.last().caption, QLatin1String(c.caption)) << c.legend;
        EXPECT_EQ(prompt.last().text, QLatin1String(c.text)) << c.legend;
        EXPECT_TRUE(w.table.answers.isEmpty()) << c.legend;
        if (!c.shownAfter.isEmpty())
            EXPECT_EQ(w.table.ShownIds(), c.shownAfter) << c.legend;
        else
            EXPECT_EQ(w.table.ShownIds().size(), 7) << c.legend; // add all: every row was added first
        prompt.clear();
    }
}

TEST_F(TableContentsTest, ARequestTheBusyLinkRefusesIsNotAnsweredByAnotherOne)
{
    // Each answer is delayed 0.3 s, so the drivers request below is still open when refresh is
    // clicked.
    ASSERT_TRUE(StartAndSignIn({QStringLiteral("--answer-delay"), QStringLiteral("0.3")}));
    Window w;
    w.Show({101});
    TableContents contents(w.table, w.markers, &link, Wait());
    // Another window's request is still on its way.
    ASSERT_TRUE(link.RequestDrivers());
    // The busy link refuses the SUBSCRIBE. The table must not be handed the drivers answer in its
    // place.
    contents.ObjectListRefreshMenuClick();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, "Connection no answer");
    EXPECT_TRUE(w.table.answers.isEmpty());
    // The link goes on: the next refresh is answered.
    ASSERT_TRUE(TestEnv::waitFor([&] {
        link.ProcessIncoming();
        return !link.IsBusy();
    }));
    contents.ObjectListRefreshMenuClick();
    EXPECT_EQ(w.table.answers.size(), 1);
    EXPECT_EQ(ObjectIdsOf(w.table.answers.value(0)), QList<int>({101}));
}

// In the main window the commands wait through the connection's own wait,
// and the wait's event loop returns only after the event that brought the
// answer: another window may ask the server something there and then
// (other windows take input meanwhile). Each command still reads the
// answer to its own request, never the one the link received last.
TEST_F(TableContentsTest, ACommandReadsTheAnswerToItsOwnRequestWhateverCameAfter)
{
    // This test uses a CSConnection and its own WaitForAnswer as the wait, not the polling wait of
    // the fixture.
    ASSERT_TRUE(server.start({QStringLiteral("--push-interval"), QStringLiteral("0")}));
    CSConnection conn(QStringLiteral("test"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("demo"),
                      QStringLiteral("dispatcher"), QStringLiteral("demo"), QStringLiteral("pl"));
    conn.SetTiming(FastTiming());
    conn.SetBeepHook([](int, int) {});
    conn.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return conn.IsSignedIn(); }));
    Window w;
    w.Show({101});
    TableContents contents(w.table, w.markers, &conn, [&conn] { conn.WaitForAnswer(); });
    // As soon as the SUBSCRIBE answer is in, another window's request goes
    // out and is answered.
    bool asked = false, otherAnswered = false;
    QString other;
    QObject scope;
    // Fires on the switch from waiting to signed in, that is, when an answer has arrived. It asks
    // the groups once, nested inside the command's wait. The scope object disconnects the slot
    // when the test ends.
    QObject::connect(&conn, &ClientDataConnection::StateChanged, &scope, [&](int from, int to) {
        if (from != stWaiting4Answer || to != stSignedIn || asked)
            return;
        asked = true;
        otherAnswered = conn.AskText([&] { return conn.RequestGroups(); }, other);
    });
    contents.ObjectListRefreshMenuClick();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(otherAnswered);
    EXPECT_TRUE(other.contains(QLatin1String("<GROUP"))) << other.left(80).toStdString();
    EXPECT_EQ(prompt.count(), 0);
    ASSERT_EQ(w.table.answers.size(), 1);
    // The table got the SUBSCRIBE answer, not the groups answer that the link received after it.
    EXPECT_TRUE(w.table.answers[0].contains(QLatin1String("<SUBSCRIBE"))) << w.table.answers[0].left(80).toStdString();
    EXPECT_EQ(ObjectIdsOf(w.table.answers[0]), QList<int>({101}));
}

// For 101 and 102, each shown object with a position is checked on the map in row order. ViewArea
// then spans the least and greatest longitude and latitude: 20900000..21000000 and
// 52100000..52300000. 103 is never placed, and 104 is placed but not shown, so neither widens the
// area.
TEST_F(TableContentsTest, ShowAllFitsTheMapToTheShownObjectsWithAPosition)
{
    struct Case
    {
        const char *legend;
        QList<int> shown;
        QStringList calls;
    };
    const Case cases[] = {
        {"three shown, one without position",
         {101, 102, 103},
         {"DisableDisplay()", "CheckInMapGps(21000000,52300000)", "CheckInMapGps(20900000,52100000)",
          "ViewArea(20900000,52100000,21000000,52300000)", "EnableDisplay()"}},
        {"none with a position", {103}, {"DisableDisplay()", "EnableDisplay()"}},
        {"none shown", {}, {"DisableDisplay()", "EnableDisplay()"}},
    };
    for (const Case &c : cases) {
        Window w;
        auto place = [&](int id, int lon, int lat) {
            w.store.GetObject(id).Rec.GPSLONGITUDE = lon;
            w.store.GetObject(id).Rec.GPSLATITUDE = lat;
        };
        place(101, 21000000, 52300000);
        place(102, 20900000, 52100000);
        place(104, 19000000, 50000000); // not shown
        w.Show(c.shown);
        // Show all needs no server, so no connection is given.
        TableContents contents(w.table, w.markers, nullptr, Wait());
        MapCalls(w.page.GetDefaultPanel()).clear();
        contents.ShowAllObjectsSpeedButtonClick();
        EXPECT_EQ(w.Calls(), c.calls) << c.legend;
    }
}
