// The map page's forwarding rules, one row per operation: which of three
// back-ends (tab 1 active) each operation reaches, and in which order.
#include "mapui/VclMapPageControlPanel.h"

#include <QTabWidget>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Writes "<name>:<operation>" for every operation the page forwards.
class RecordingBackEnd : public TMapFramePanelBase
{
public:
    // Every back-end gets the same log, so one list holds the calls of all three in the order they
    // happened; the list is not owned and must outlive the back-end.
    RecordingBackEnd(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}

    QString GetMapPanelName() override { return m_name; }
    // Writes nothing to the log and reports failure.
    bool Initialize(QWidget *, TInitializeFramePanelEvent) override { return false; }
    void SetCenterGps(MapPoint, bool) override { Log("SetCenterGps"); }
    void SetScale(int) override { Log("SetScale"); }
    // Returns 5 so that the GetScale row can check that the page hands back the answer of the
    // back-end it reached.
    int GetScale() override { Log("GetScale"); return 5; }
    MapPoint GetCenterGps() override { Log("GetCenterGps"); return {}; }
    bool GetGpsInScreen(MapPoint, double) override { Log("GetGpsInScreen"); return false; }
    // The fixed answers 3, "RED_CAR" and 4 below let their rows check that the page returns what
    // the back-end returned.
    int GetNearestViolateObject(MapPoint) override { Log("GetNearestViolateObject"); return 3; }
    void MapRefresh() override { Log("MapRefresh"); }
    const char *GetVisiblePointStyle() override { Log("GetVisiblePointStyle"); return "RED_CAR"; }
    int GetNearestTracePoint(MapPoint) override { Log("GetNearestTracePoint"); return 4; }
    QString GetPointCity(MapPoint) override { Log("GetPointCity"); return QString(); }
    QString GetPointStreet(MapPoint) override { Log("GetPointStreet"); return QString(); }
    void ClearViolateObjects() override { Log("ClearViolateObjects"); }
    void AddViolateObject(MapPoint, const MapText &, int) override { Log("AddViolateObject"); }
    void AddViolateObjectList(const ViolateObjectList &) override { Log("AddViolateObjectList"); }
    void DelViolateObject(int) override { Log("DelViolateObject"); }
    void SetViolateObjectPoint(int, MapPoint) override { Log("SetViolateObjectPoint"); }
    void SetViolateObjectType(int) override { Log("SetViolateObjectType"); }
    void SetViolateObjectPicture(int, const MapText &) override { Log("SetViolateObjectPicture"); }
    void DisplayTrace(bool) override { Log("DisplayTrace"); }
    void LogTrace(bool) override { Log("LogTrace"); }
    void ClearTrace() override { Log("ClearTrace"); }
    void AddPointToTrace(MapPoint, const MapText &, int) override { Log("AddPointToTrace"); }
    void AddPointToTraceList(const ViolateObjectList &) override { Log("AddPointToTraceList"); }
    void SetVisiblePoint(MapPoint) override { Log("SetVisiblePoint"); }
    void SetIsVisiblePoint(bool) override { Log("SetIsVisiblePoint"); }
    void SetVisiblePointHint(const char *, bool) override { Log("SetVisiblePointHint"); }
    void SetVisiblePointText(const char *) override { Log("SetVisiblePointText"); }
    void SetVisiblePointStyle(const char *, bool) override { Log("SetVisiblePointStyle"); }
    void SetBestScale(MapPoint) override { Log("SetBestScale"); }
    void DisableDisplay() override { Log("DisableDisplay"); }
    void EnableDisplay() override { Log("EnableDisplay"); }

private:
    // Entries read as "b:SetScale", the back-end's name, a colon and the operation.
    void Log(const char *op) { m_log->append(m_name + QLatin1Char(':') + QLatin1String(op)); }
    QString m_name;
    QStringList *m_log;
};

// Expected targets with tabs a, b, c added in that order and tab 1 current: Active reaches b
// alone, First reaches a alone, Every reaches a, b, c in that order, and LastToFirst reaches c, b,
// a.
enum class Rule { Active, First, Every, LastToFirst };

} // namespace

TEST(MapPageForwarding, EveryOperationGoesByItsRule)
{
    using Page = VclMapPageControlPanel;
    // The point goes to every operation that takes one; the recording back-end ignores its value,
    // so any point would do.
    const MapPoint p(1, 2);
    struct Row
    {
        const char *op;
        Rule rule;
        std::function<void(Page &)> call;
    };
    // One row for each operation the recording back-end logs, which is all of its overrides except
    // GetMapPanelName and Initialize; a new operation needs both a row here and a logging
    // override.
    const Row rows[] = {
        {"SetScale", Rule::Active, [](Page &g) { g.SetScale(3); }},
        {"GetScale", Rule::Active, [](Page &g) { EXPECT_EQ(g.GetScale(), 5); }},
        {"SetCenterGps", Rule::Active, [&](Page &g) { g.SetCenterGps(p, true); }},
        {"GetCenterGps", Rule::Active, [](Page &g) { g.GetCenterGps(); }},
        {"GetGpsInScreen", Rule::Active, [&](Page &g) { EXPECT_FALSE(g.GetGpsInScreen(p, 0.5)); }},
        {"GetNearestViolateObject", Rule::Active, [&](Page &g) { EXPECT_EQ(g.GetNearestViolateObject(p), 3); }},
        {"MapRefresh", Rule::Active, [](Page &g) { g.MapRefresh(); }},
        {"GetVisiblePointStyle", Rule::First, [](Page &g) { EXPECT_EQ(g.GetVisiblePointStyle(), "RED_CAR"); }},
        {"GetNearestTracePoint", Rule::First, [&](Page &g) { EXPECT_EQ(g.GetNearestTracePoint(p), 4); }},
        {"GetPointCity", Rule::LastToFirst, [&](Page &g) { g.GetPointCity(p); }},
        {"GetPointStreet", Rule::LastToFirst, [&](Page &g) { g.GetPointStreet(p); }},
        {"ClearViolateObjects", Rule::Every, [](Page &g) { g.ClearViolateObjects(); }},
        {"AddViolateObject", Rule::Every, [&](Page &g) { g.AddViolateObject(p, "x", 1); }},
        {"AddViolateObjectList", Rule::Every, [](Page &g) { g.AddViolateObjectList({}); }},
        {"DelViolateObject", Rule::Every, [](Page &g) { g.DelViolateObject(1); }},
        {"SetViolateObjectPoint", Rule::Every, [&](Page &g) { g.SetViolateObjectPoint(1, p); }},
        {"SetViolateObjectType", Rule::Every, [](Page &g) { g.SetViolateObjectType(3); }},
        {"SetViolateObjectPicture", Rule::Every, [](Page &g) { g.SetViolateObjectPicture(1, "R_CAR"); }},
        {"DisplayTrace", Rule::Every, [](Page &g) { g.DisplayTrace(true); }},
        {"LogTrace", Rule::Every, [](Page &g) { g.LogTrace(true); }},
        {"ClearTrace", Rule::Every, [](Page &g) { g.ClearTrace(); }},
        {"AddPointToTrace", Rule::Every, [&](Page &g) { g.AddPointToTrace(p, "t", 1); }},
        {"AddPointToTraceList", Rule::Every, [](Page &g) { g.AddPointToTraceList({}); }},
        {"SetVisiblePoint", Rule::Every, [&](Page &g) { g.SetVisiblePoint(p); }},
        {"SetIsVisiblePoint", Rule::Every, [](Page &g) { g.SetIsVisiblePoint(true); }},
        {"SetVisiblePointHint", Rule::Every, [](Page &g) { g.SetVisiblePointHint("h", true); }},
        {"SetVisiblePointText", Rule::Every, [](Page &g) { g.SetVisiblePointText("t"); }},
        {"SetVisiblePointStyle", Rule::Every, [](Page &g) { g.SetVisiblePointStyle("RED_CAR", false); }},
        {"SetBestScale", Rule::Every, [&](Page &g) { g.SetBestScale(p); }},
        {"DisableDisplay", Rule::Every, [](Page &g) { g.DisableDisplay(); }},
        {"EnableDisplay", Rule::Every, [](Page &g) { g.EnableDisplay(); }},
    };

    // Declared outside the page's block, like the back-ends, so the log is still alive while the
    // page is torn down.
    QStringList log;
    // Created before the page, so the page is destroyed while they still exist.
    RecordingBackEnd a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log), c(QStringLiteral("c"), &log);
    {
        VclMapPageControlPanel page;
        // The order of AddPanel calls sets a, b, c as tabs 0, 1, 2; the First, Every and
        // LastToFirst expectations depend on this order.
        page.AddPanel(&a);
        page.AddPanel(&b);
        page.AddPanel(&c);
        // Making the middle tab current separates Active (b) from First (a); with tab 0 current,
        // the two rules would expect the same entry and could not be told apart.
        page.PageControl()->setCurrentIndex(1);
        for (const Row &row : rows) {
            SCOPED_TRACE(row.op);
            // Cleared before each row, so the comparison sees only the calls that one operation
            // made.
            log.clear();
            row.call(page);
            QStringList expected;
            const QString op = QString::fromLatin1(row.op);
            // Builds the exact list for the row's rule; with op "DelViolateObject" and Rule::Every
            // it is a:DelViolateObject, b:DelViolateObject, c:DelViolateObject.
            switch (row.rule) {
            case Rule::Active: expected = {"b:" + op}; break;
            case Rule::First: expected = {"a:" + op}; break;
            case Rule::Every: expected = {"a:" + op, "b:" + op, "c:" + op}; break;
            case Rule::LastToFirst: expected = {"c:" + op, "b:" + op, "a:" + op}; break;
            }
            // Comparing whole lists checks which back-ends were reached, the order they were
            // reached in, and that none was called twice or reached through another operation.
            EXPECT_EQ(log, expected);
        }
        // The back-ends belong to the test: they leave before the page.
        for (RecordingBackEnd *r : {&a, &b, &c})
            r->setParent(nullptr);
    }
}
