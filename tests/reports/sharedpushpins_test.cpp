// The one push-pin database behind every map: a change the user has not saved
// on the main window's map stays when another window that shows a map opens
// (the history window, the driver trip window, the alarm-rules editor's
// destination points), and every open map keeps one object per record, so
// that adding, editing and deleting through any map reach the record the
// user chose; on every map the mouse finds the push-pin and the hint under
// it at a close scale.
#include "common/SXMLParcer.h"
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinManager.h"
#include "mapui/SharedPushpinFile.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/ItineraryData.h"
#include "platform/Prompt.h"
#include "reports/DestinationsPointDlg.h"
#include "tests/support/map/HistoryTownMap.h"
#include "tests/support/map/MouseLookups.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// A window that shows a map, and its map panel.
struct OpenWindow
{
    std::unique_ptr<QWidget> window;
    TMapFramePanel *map = nullptr;
};

OpenWindow OpenHistoryWindow()
{
    auto window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1200, 900);
    window->show();
    window->Module()->SetWindow(window.get());
    window->SetupMapPanel();
    TMapFramePanel *map = window->MapPanel;
    return {std::move(window), map};
}

OpenWindow OpenDriverTripWindow()
{
    auto window = std::make_unique<TDriverTrackForm>();
    TMapFramePanel *map = window->MapPanel;
    return {std::move(window), map};
}

OpenWindow OpenDestinationPoints()
{
    auto window = std::make_unique<TDestinationForm>();
    window->LoadCompanyConfig(QByteArray(), MapPoint(19946110, 52131942), 2);
    auto *map = dynamic_cast<TMapFramePanel *>(window->MapPanel());
    return {std::move(window), map};
}

class SharedPushpins : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_previous = std::exchange(MapGlobalPushpinDatabase, &db);
        // The saved file holds A and B near the plan's centre; another file D.
        mainPanel.resize(800, 600);
        mainPanel.show();
        mainPanel.SetMapPath(MapText(QFile::encodeName(place.dir.path()).constData()));
        mainPanel.SetMainMap("miasto.map");
        SettleMapPanel(mainPanel);
        ASSERT_TRUE(Main().IsMapLoaded());
        centre = Main().MapToGps(Main().GetCenterMap());
        ASSERT_NO_FATAL_FAILURE(WriteFile(file, {"A", "B"}));
        ASSERT_NO_FATAL_FAILURE(WriteFile(other, {"D"}));
        WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("PushpinFile"), file);
        // The main window reads the file at start-up.
        LoadSharedPushpinFile(file);
        ASSERT_EQ(Texts(), QStringList({"A", "B"}));
    }
    void TearDown() override { MapGlobalPushpinDatabase = m_previous; }

    MapManager &Main() { return *mainPanel.GetMapManager(); }

    MapPushpinRecord Pin(const QString &text, int offset) const
    {
        MapPushpinRecord r;
        r.lon = centre.x + offset;
        r.lat = centre.y + offset / 2;
        r.text = MapText(text.toUtf8().constData());
        return r;
    }

    void WriteFile(const QString &path, const QStringList &texts) const
    {
        MapPushpinDatabase saved;
        int offset = 0;
        for (const QString &t : texts)
            saved.Add(Pin(t, offset += 300));
        ASSERT_TRUE(saved.Save(MapText(QFile::encodeName(path).constData())));
    }

    QStringList Texts()
    {
        QStringList out;
        for (const MapPushpinRecord &r : db.GetRecords())
            out << QString::fromUtf8(r.text.c_str());
        return out;
    }

    // Every open map shows one object per record, each standing for its own
    // record; the number of open maps.
    int MapsInStep(const std::string &legend)
    {
        int open = 0;
        for (MapManager *m : MapPushpinManager::Registered()) {
            if (!m->IsMapLoaded())
                continue;
            ++open;
            const std::vector<int32_t> &ids = m->GetPushpinManager()->ShownIds();
            EXPECT_EQ(int(ids.size()), db.GetRecordCount()) << legend;
            for (size_t i = 0; i < ids.size() && int(i) < db.GetRecordCount(); ++i) {
                EXPECT_NE(ids[i], -1) << legend << " #" << i;
                if (ids[i] != -1) {
                    EXPECT_EQ(m->GetPushpinRecord(ids[i]), &db.GetRecord(int(i))) << legend << " #" << i;
                }
            }
        }
        return open;
    }

    HistoryTownMap place;
    MapPushpinDatabase db;
    TMapFramePanel mainPanel;
    MapPoint centre;
    const QString file = place.dir.filePath(QStringLiteral("pinezki.xml"));
    const QString other = place.dir.filePath(QStringLiteral("inne.xml"));

private:
    MapPushpinDatabase *m_previous = nullptr;
};

} // namespace

TEST_F(SharedPushpins, UnsavedChangesStayAndEveryMapActsOnTheChosenRecord)
{
    struct Change
    {
        const char *legend;
        std::function<void(SharedPushpins &)> make;
        QStringList after;
    };
    const Change changes[] = {
        {"a push-pin added", [](SharedPushpins &t) { t.Main().AddPushpin(t.Pin(QStringLiteral("C"), 1200)); },
         {"A", "B", "C"}},
        {"a push-pin edited",
         [](SharedPushpins &t) {
             const int32_t id = t.Main().GetPushpinManager()->ShownIds()[1];
             t.Main().GetPushpinRecord(id)->text = "B zmieniony";
             t.Main().UpdatePushpin(id);
         },
         {"A", "B zmieniony"}},
        {"a push-pin deleted",
         [](SharedPushpins &t) { t.Main().DeletePushpin(t.Main().GetPushpinManager()->ShownIds()[1]); }, {"A"}},
        {"the push-pins cleared", [](SharedPushpins &t) { t.db.Clear(); }, {}},
        {"another file read",
         [](SharedPushpins &t) {
             t.mainPanel.ChoosePushpinFile = [&t](bool) { return t.other; };
             t.mainPanel.ReadPushPinsFromFile();
         },
         {"A", "B", "D"}},
    };
    struct Window
    {
        const char *name;
        OpenWindow (*open)();
    };
    const Window windows[] = {
        {"history window", &OpenHistoryWindow},
        {"driver trip window", &OpenDriverTripWindow},
        {"alarm-rules editor", &OpenDestinationPoints},
    };
    const QByteArray saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const Window &w : windows) {
        for (const Change &c : changes) {
            const std::string legend = std::string(c.legend) + ", then the " + w.name;
            // Back to the saved state the main window started with.
            db.Clear();
            db.GetCategoryIndex(MapText());
            db.Load(MapText(QFile::encodeName(file).constData()), true);
            ASSERT_EQ(Texts(), QStringList({"A", "B"})) << legend;
            c.make(*this);
            db.SetModified(true);
            ASSERT_EQ(Texts(), c.after) << legend;

            OpenWindow opened = w.open();
            ASSERT_NE(opened.map, nullptr) << legend;
            SettleMapPanel(*opened.map);
            ASSERT_TRUE(opened.map->GetMapManager()->IsMapLoaded()) << legend;

            // Nothing was read again: the change is there, still to be saved.
            EXPECT_EQ(Texts(), c.after) << legend;
            EXPECT_TRUE(db.IsModified()) << legend;
            EXPECT_STREQ(db.GetFileName(), QFile::encodeName(file).constData()) << legend;
            EXPECT_EQ(MapsInStep(legend), 2) << legend;

            // On each map a push-pin added through the main map is the one
            // its new object stands for, and editing and deleting it there
            // touch that record only.
            int n = 0;
            for (MapManager *m : {&Main(), opened.map->GetMapManager()}) {
                const QString text = QStringLiteral("nowy %1").arg(++n);
                ASSERT_TRUE(Main().AddPushpin(Pin(text, 2000 + 100 * n))) << legend;
                const int32_t id = m->GetPushpinManager()->ShownIds().back();
                MapPushpinRecord *record = m->GetPushpinRecord(id);
                ASSERT_EQ(QString::fromUtf8(record->text.c_str()), text) << legend;
                record->comment = "zmieniony";
                m->UpdatePushpin(id);
                EXPECT_STREQ(db.GetRecords().back().comment, "zmieniony") << legend;
                MapsInStep(legend);
                // Editing made new objects for the record.
                m->DeletePushpin(m->GetPushpinManager()->ShownIds().back());
                EXPECT_EQ(Texts(), c.after) << legend;
                MapsInStep(legend);
            }
            opened.window.reset();
            // The file itself is untouched until the user saves.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), saved) << legend;
        }
    }
    db.Clear();
}

// In every window that shows a map, at close scales (a map unit covers 32
// pixels, more than the push-pin's 20 and the hint's 15 either side, and at
// the deepest more still): the popup's "Obiekt użytkownika" opens the dialog for the
// push-pin under the right click, whose "Usuń" deletes it, and the mouse
// resting on a point of the plan shows its name.
TEST_F(SharedPushpins, EveryMapFindsThePushpinAndTheHintUnderTheMouseAtACloseScale)
{
    db.Clear();
    db.GetCategoryIndex(MapText());
    struct Window
    {
        const char *name;
        OpenWindow (*open)();
    };
    const Window windows[] = {
        {"main window's map", nullptr},
        {"history window", &OpenHistoryWindow},
        {"driver trip window", &OpenDriverTripWindow},
        {"alarm-rules editor", &OpenDestinationPoints},
    };
    for (const Window &w : windows) {
        OpenWindow opened;
        TMapFramePanel *map = &mainPanel;
        if (w.open) {
            opened = w.open();
            ASSERT_NE(opened.map, nullptr) << w.name;
            opened.window->show();
            map = opened.map;
        }
        SettleMapPanel(*map);
        ASSERT_TRUE(map->GetMapManager()->IsMapLoaded()) << w.name;
        MapInterface *view = map->GetMapManager()->GetMapInterface();
        const int close = view->screen_info.fit_shift + 5;
        ASSERT_LE(close, view->GetMaxZoom()) << w.name;
        for (const int zoom : {close, view->GetMaxZoom()}) {
            SCOPED_TRACE(std::string(w.name) + ", zoom " + std::to_string(zoom));
            MouseLookups::CheckAtZoom(*map, zoom);
        }
    }
    EXPECT_EQ(db.GetRecordCount(), 0);
}

// The first window that opens a map reads the file when none was read
// before (the main window's map could not be set up); a malformed file is
// reported and what was read before the fault is shown.
TEST_F(SharedPushpins, TheFirstWindowReadsTheFileWhenNoneWasRead)
{
    db.Clear();
    db.GetCategoryIndex(MapText());
    db.file_name = MapText();
    ASSERT_EQ(MapsInStep("cleared"), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("<pushpin><" + QByteArray(300, 'x') + "></pushpin>");
    f.close();

    OpenWindow opened = OpenHistoryWindow();
    SettleMapPanel(*opened.map);
    EXPECT_EQ(Texts(), QStringList({"A", "B"}));
    EXPECT_STREQ(db.GetFileName(), QFile::encodeName(file).constData());
    EXPECT_EQ(place.prompts.count(), 1);
    EXPECT_EQ(MapsInStep("read by the history window"), 2);
    opened.window.reset();
    db.Clear();
}

// "Zapisz obiekty użytkownika" of the main window's map after a second
// client saved the same file since this one read it, whole or damaged: the
// second client's pin is taken in (every map shows it), the user is told
// so, the file holds both clients' push-pins, the second client's file is
// kept as ".old", and the copy of a damaged read stays. Then each saves
// once more, the second client first: nothing either saved is lost.
TEST_F(SharedPushpins, TheMapsSaveKeepsWhatASecondClientSavedMeanwhile)
{
    const auto readAll = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto writeAll = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    QMenuBar menu;
    mainPanel.AddMenuItems(&menu, -1);
    QAction *save = nullptr;
    for (QAction *a : menu.findChildren<QAction *>())
        if (a->text() == QStringLiteral("Zapisz obiekty użytkownika"))
            save = a;
    ASSERT_NE(save, nullptr);
    const QByteArray good = readAll(file);
    const QByteArray backup = readAll(other);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "read damaged" : "read whole");
        const QByteArray read = damaged ? good.left(good.lastIndexOf("</pushpin>") - 30) : good;
        ASSERT_TRUE(writeAll(file, read));
        ASSERT_TRUE(writeAll(file + ".old", backup));
        QFile::remove(file + ".damaged");
        db.Clear();
        db.GetCategoryIndex(MapText());
        try {
            db.Load(MapText(QFile::encodeName(file).constData()), true);
        } catch (const XMLParcerError &) {
        }
        ASSERT_EQ(QFile::exists(file + ".damaged"), damaged);

        // A second client adds a pin to the same file and saves it.
        MapPushpinDatabase second;
        try {
            second.Load(MapText(QFile::encodeName(file).constData()), true);
        } catch (const XMLParcerError &) {
        }
        ASSERT_TRUE(second.Add(Pin(QStringLiteral("drugiego klienta"), 5000)));
        ASSERT_TRUE(second.Save(second.GetFileName()));
        const QByteArray secondsFile = readAll(file);

        // This client's user adds a pin on the map and saves from its menu.
        ASSERT_TRUE(Main().AddPushpin(Pin(QStringLiteral("C"), 1200)));
        db.SetModified(true);
        place.prompts.clear();
        place.prompts.enqueue(Prompt::Answer::Yes);
        save->trigger();
        EXPECT_FALSE(db.IsModified());
        EXPECT_TRUE(Texts().contains(QStringLiteral("drugiego klienta")));
        EXPECT_EQ(MapsInStep("taken in"), 1);
        ASSERT_EQ(place.prompts.count(), 2);
        EXPECT_EQ(place.prompts.last().icon, Prompt::Icon::Information);
        EXPECT_TRUE(place.prompts.last().text.contains(file)) << place.prompts.last().text.toStdString();
        EXPECT_EQ(readAll(file + ".old"), secondsFile);
        const auto onDisk = [&] {
            MapPushpinDatabase read;
            read.Load(MapText(QFile::encodeName(file).constData()), false);
            QStringList texts;
            for (const MapPushpinRecord &r : read.GetRecords())
                texts << QString::fromUtf8(r.text.c_str());
            return texts;
        };
        EXPECT_EQ(onDisk(), Texts());
        if (damaged)
            EXPECT_EQ(readAll(file + ".damaged"), read);

        // The second saves of both.
        ASSERT_TRUE(second.Add(Pin(QStringLiteral("drugiego klienta, drugi"), 5100)));
        ASSERT_TRUE(second.Save(second.GetFileName()));
        ASSERT_TRUE(Main().AddPushpin(Pin(QStringLiteral("D2"), 1300)));
        db.SetModified(true);
        place.prompts.enqueue(Prompt::Answer::Yes);
        save->trigger();
        const QStringList final = onDisk();
        EXPECT_EQ(final, Texts());
        for (const char *text : {"C", "D2", "drugiego klienta", "drugiego klienta, drugi"})
            EXPECT_EQ(final.count(QString::fromUtf8(text)), 1) << text;
    }
    db.Clear();
}

// The map's "read push-pins from file" on the database's own file after a
// second client saved it: what the second client deleted is gone, what it
// added is there, this client's unsaved push-pin stays, every map shows the
// list, and the user is told what was taken in; the map's save then writes
// exactly that, nothing deleted coming back.
TEST_F(SharedPushpins, TheMapsReadCommandOnItsOwnFileStartsFromWhatItHoldsNow)
{
    QMenuBar menu;
    mainPanel.AddMenuItems(&menu, -1);
    QAction *save = nullptr;
    for (QAction *a : menu.findChildren<QAction *>())
        if (a->text() == QStringLiteral("Zapisz obiekty użytkownika"))
            save = a;
    ASSERT_NE(save, nullptr);

    MapPushpinDatabase second;
    second.Load(MapText(QFile::encodeName(file).constData()), true);
    ASSERT_EQ(second.GetRecordCount(), 2);
    second.Delete(1); // B
    ASSERT_TRUE(second.Add(Pin(QStringLiteral("E"), 1500)));
    ASSERT_TRUE(second.Save(second.GetFileName()));

    ASSERT_TRUE(Main().AddPushpin(Pin(QStringLiteral("C"), 1200)));
    db.SetModified(true);
    place.prompts.clear();
    mainPanel.ChoosePushpinFile = [this](bool) { return file; };
    mainPanel.ReadPushPinsFromFile();
    EXPECT_EQ(Texts(), QStringList({"A", "C", "E"}));
    EXPECT_EQ(MapsInStep("read again"), 1);
    ASSERT_EQ(place.prompts.count(), 1);
    EXPECT_EQ(place.prompts.last().icon, Prompt::Icon::Information);
    EXPECT_TRUE(place.prompts.last().text.contains(QStringLiteral("dodane: 1, usunięte: 1")))
        << place.prompts.last().text.toStdString();
    EXPECT_TRUE(db.IsModified());

    place.prompts.enqueue(Prompt::Answer::Yes);
    save->trigger();
    EXPECT_FALSE(db.IsModified());
    MapPushpinDatabase read;
    read.Load(MapText(QFile::encodeName(file).constData()), false);
    QStringList onDisk;
    for (const MapPushpinRecord &r : read.GetRecords())
        onDisk << QString::fromUtf8(r.text.c_str());
    EXPECT_EQ(onDisk, QStringList({"A", "C", "E"}));
    db.Clear();
}
