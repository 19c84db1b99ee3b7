// User objects read from files, saved (taking in what another instance
// saved in the file meanwhile), cleared and given new category pictures
// through the map panel's commands while the drawing threads of several maps
// draw them. A push-pin whose text the user looked for is drawn by its map's
// drawing thread, which takes the picture name of the push-pin's category
// from the one database of the program: the window's thread must never
// change or free it under that thread. Run under ThreadSanitizer in CI.
#include "mapui/VclMapFramePanel.h"

#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestTown.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A map view that counts the highlighted push-pins its drawing thread drew
// (the window's own paints draw push-pins too; they are not counted).
class PinCountingView : public MapInterfaceWindowsNT
{
public:
    void DrawType11(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override
    {
        if (highlighted && !runtime && std::this_thread::get_id() != m_window)
            ++drawnByThread;
        MapInterfaceWindowsNT::DrawType11(cluster, obj, highlighted, runtime);
    }
    std::atomic<int> drawnByThread{0};

private:
    const std::thread::id m_window = std::this_thread::get_id();
};

// Runs `step` on the categories dialog once it shows modally.
void OnCategoriesDialogShown(QObject &scope, std::function<void(TVclMapSetVisiblePushPinsForm &)> step)
{
    auto *timer = new QTimer(&scope);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step]() {
        auto *form = qobject_cast<TVclMapSetVisiblePushPinsForm *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        timer->stop();
        step(*form);
        timer->deleteLater();
    });
    timer->start();
}

class UserObjectThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        town = WriteTestTown(dir);
        MapGlobalPushpinDatabase = &db;
        previous = Prompt::setHandler([](const Prompt::Request &r) { return r.defaultAnswer; });
        panel.resize(480, 360);
        panel.show();
        panel.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        panel.SetMainMap("miasto.map");
        SettleMapPanel(panel);
        // Two more maps, as history windows have, with a drawing thread each.
        for (size_t i = 0; i < others.size(); ++i) {
            views[i] = std::make_unique<PinCountingView>();
            views[i]->Init(MapRect{0, 0, 320, 240}, [] {});
            others[i] = std::make_unique<MapManager>();
            others[i]->SetMapInterface(views[i].get());
            ASSERT_TRUE(others[i]->OpenMap(MapText(dir.filePath("miasto.map").toLocal8Bit().constData())));
        }
        panel.AddMenuItems(&menu, -1);
    }
    void TearDown() override
    {
        for (auto &m : others)
            m.reset(); // takes its push-pins off and stops its drawing thread
        views = {};
        Prompt::setHandler(previous);
    }
    // The item of "Mapa" > "Obiekty użytkownika" with this caption.
    void Click(const char *caption)
    {
        for (QAction *a : menu.findChildren<QAction *>())
            if (a->text() == QString::fromUtf8(caption))
                return a->trigger();
        FAIL() << caption;
    }
    // A push-pin file: the push-pin looked for at the centre in "Parking",
    // others around it in three categories, each with a picture name long
    // enough to live on the heap.
    QString WritePins(const QString &name, const QByteArray &picturePrefix)
    {
        MapManager *own = panel.GetMapManager();
        const MapPoint centre = own->MapToGps(own->GetCenterMap());
        const char *categories[] = {"Parking", "Sklep", "Bank"};
        QByteArray xml = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n";
        for (int i = 0; i < 30; ++i) {
            const QByteArray category = categories[i % 3];
            xml += "<pushpin><bitmap>" + picturePrefix + "-" + category.toLower() + "-kategorii.bmp</bitmap>";
            xml += "<lat_num>" + QByteArray::number(centre.y + (i / 3) * 300) + "</lat_num>";
            xml += "<lon_num>" + QByteArray::number(centre.x + (i % 3) * 300) + "</lon_num>";
            xml += "<text>" + (i == 0 ? QByteArray("Pinezka") : "Obiekt " + QByteArray::number(i)) + "</text>";
            xml += "<category>" + category + "</category></pushpin>\r\n";
        }
        xml += "</pushpins>\r\n";
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    QTemporaryDir dir;
    MapGen::SceneResult town;
    // The global database is this test's own while it runs.
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    Prompt::Handler previous;
    TMapFramePanel panel;
    std::array<std::unique_ptr<PinCountingView>, 2> views;
    std::array<std::unique_ptr<MapManager>, 2> others;
    QMenuBar menu;
};

TEST_F(UserObjectThreads, FilesReadSavedClearedAndCategoriesEditedWhileMapsDraw)
{
    const QString files[2] = {WritePins(QStringLiteral("a.xml"), "obrazki/pierwszy-zestaw"),
                              WritePins(QStringLiteral("b.xml"), "obrazki/drugi-zestaw")};
    QString chosen = files[0];
    panel.ChoosePushpinFile = [&](bool) { return chosen; };
    ASSERT_NO_FATAL_FAILURE(Click("Odczytaj obiekty użytkownika z pliku"));
    ASSERT_EQ(db.GetRecordCount(), 30);

    MapManager *maps[] = {panel.GetMapManager(), others[0].get(), others[1].get()};
    const MapPoint centre = panel.GetMapManager()->MapToGps(panel.GetMapManager()->GetCenterMap());
    // Looking for the push-pin makes every map draw it on its drawing
    // thread, which reads its category's picture name; some builds reach
    // the push-pin before the change that follows, some after.
    const auto drawEveryMap = [&maps](int round) {
        for (MapManager *m : maps)
            EXPECT_TRUE(m->SelectText(MapText("Pinezka"))) << "round " << round;
        QThread::msleep(unsigned(round % 4) * 3);
    };
    for (int round = 0; round < 24; ++round) {
        switch (round % 3) {
        case 0: {
            // Saving reads every category's picture name too.
            drawEveryMap(round);
            chosen = dir.filePath(QStringLiteral("zapisane.xml"));
            ASSERT_NO_FATAL_FAILURE(Click("Zapisz obiekty użytkownika do pliku"));
            // Another instance on the same file adds a push-pin and gives a
            // category another picture; the next save takes both in (the
            // list changes, the picture name is replaced) while the maps
            // draw.
            const QString picture = QStringLiteral("obrazki/z-innego-programu-%1.bmp").arg(round);
            {
                MapPushpinDatabase other;
                other.Load(MapText(chosen.toUtf8().constData()), true);
                MapPushpinRecord pin;
                pin.lon = centre.x + 150;
                pin.lat = centre.y + 150;
                pin.text = MapText(QStringLiteral("Obcy %1").arg(round).toUtf8().constData());
                pin.category = other.GetCategoryIndex("Bank");
                ASSERT_TRUE(other.Add(pin));
                other.SetCategoryBitmap(pin.category, MapText(picture.toUtf8().constData()));
                ASSERT_TRUE(other.Save(other.GetFileName()));
            }
            drawEveryMap(round);
            ASSERT_NO_FATAL_FAILURE(Click("Zapisz obiekty użytkownika do pliku"));
            EXPECT_EQ(db.GetRecordCount(), 31) << "round " << round;
            EXPECT_EQ(QString::fromUtf8(db.GetCategoryBitmap(db.GetCategoryIndex("Bank")).c_str()), picture);
            drawEveryMap(round);
            chosen = files[(round / 3) % 2];
            ASSERT_NO_FATAL_FAILURE(Click("Odczytaj obiekty użytkownika z pliku"));
            break;
        }
        case 1:
            // The maps start drawing once the dialog is up (and the window
            // painted), so the dialog's OK is what meets them.
            OnCategoriesDialogShown(panel, [&drawEveryMap, round](TVclMapSetVisiblePushPinsForm &form) {
                drawEveryMap(round);
                for (int row = 1; row < form.StringGrid->rowCount(); ++row)
                    form.StringGrid->item(row, 1)->setText(
                        QStringLiteral("obrazki/z-okna-kategorii-%1-%2.bmp").arg(round).arg(row));
                form.OK->click();
            });
            ASSERT_NO_FATAL_FAILURE(Click("Kategorie obiektów użytkownika"));
            {
                const int parking = db.GetCategoryIndex("Parking");
                EXPECT_EQ(QString::fromLatin1(db.GetCategoryBitmap(parking).c_str()),
                          QStringLiteral("obrazki/z-okna-kategorii-%1-%2.bmp").arg(round).arg(parking + 1))
                    << "round " << round;
            }
            break;
        default:
            drawEveryMap(round);
            ASSERT_NO_FATAL_FAILURE(Click("Czyść obiekty użytkownika"));
            EXPECT_EQ(db.GetRecordCount(), 0);
            chosen = files[1];
            ASSERT_NO_FATAL_FAILURE(Click("Odczytaj obiekty użytkownika z pliku"));
            break;
        }
        // The other instance's push-pin stays until the list is cleared.
        ASSERT_EQ(db.GetRecordCount(), round % 3 == 2 ? 30 : 31) << "round " << round;
    }
    SettleMapPanel(panel);
    for (auto &v : views)
        v->StopDrawThread();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("zapisane.xml"))));

    int drawn = 0;
    for (auto &v : views)
        drawn += v->drawnByThread.load();
    EXPECT_GT(drawn, 0) << "the drawing threads drew the push-pin looked for";
    // The last change was a file read: its pictures are those of the file.
    const int parking = db.GetCategoryIndex("Parking");
    EXPECT_STREQ(db.GetCategoryBitmap(parking).c_str(), "obrazki/drugi-zestaw-parking-kategorii.bmp");
}

} // namespace
