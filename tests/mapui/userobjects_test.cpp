// User objects: the add/edit/delete command of one map over the real push-pin
// database, and the categories dialog with its .uam import from real files.
#include "libwin/MapPushpinDatabase.h"
#include "mapui/PushpinMapHost.h"
#include "mapui/UamFile.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "platform/CodePage.h"
#include "tests/support/CutTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

// One map over the global database: push-pin ids are record indices + 1,
// a screen pixel is 1000 micro-degrees, categories are visible unless hidden.
class OneMap : public TPushpinMapHost
{
public:
    int32_t FindPushpinAtScreen(MapPoint s) override
    {
        for (int i = 0; i < db().GetRecordCount(); ++i)
            if (std::abs(db().GetRecord(i).lon / 1000 - s.x) <= 20 && std::abs(db().GetRecord(i).lat / 1000 - s.y) <= 20)
                return i + 1;
        return -1;
    }
    MapPoint ScreenToGps(MapPoint s) override { return MapPoint(s.x * 1000, s.y * 1000); }
    MapPushpinRecord *GetPushpinRecord(int32_t id) override { return &db().GetRecord(id - 1); }
    void DeletePushpin(int32_t id) override { db().Delete(id - 1); }
    void UpdatePushpin(int32_t id) override { updated.push_back(id); }
    bool AddPushpin(const MapPushpinRecord &r) override { return db().Add(r); }
    bool IsPushpinCategoryVisible(int c) override { return !hidden.count(c); }
    void SetPushpinCategoryVisible(int c, bool v) override { v ? void(hidden.erase(c)) : void(hidden.insert(c)); }
    void HidePushpins() override { calls += "Hide;"; }
    void ShowPushpins() override { calls += "Show;"; }
    bool GetShowPushpins() override { return show; }
    void SetShowPushpins(bool on) override { show = on; }
    void Refresh() override { calls += "Refresh;"; }

    static MapPushpinDatabase &db() { return *MapGlobalPushpinDatabase; }
    std::set<int> hidden;
    std::vector<int32_t> updated;
    bool show = true;
    std::string calls;
};

class UserObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = MapGlobalPushpinDatabase;
        MapGlobalPushpinDatabase = &database;
    }
    void TearDown() override { MapGlobalPushpinDatabase = m_previous; }

    MapPushpinDatabase database;
    OneMap map;
    ScriptedPrompt prompt;
    QObject scope;

    // Runs `step` once the next modal dialog shows.
    void OnNextModal(std::function<void(QWidget *)> step)
    {
        auto *timer = new QTimer(&scope);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, step]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            timer->stop();
            step(modal);
        });
        timer->start();
    }

private:
    MapPushpinDatabase *m_previous = nullptr;
};

QString Text(const MapText &t)
{
    return QString::fromUtf8(t.c_str());
}

QByteArray UamRecordBytes(int32_t e, int32_t n, const QByteArray &comment, uint8_t category)
{
    QByteArray r(UamRecord::Size, '\0');
    std::memcpy(r.data(), &e, 4);
    std::memcpy(r.data() + 4, &n, 4);
    std::memcpy(r.data() + 73, comment.constData(), size_t(comment.size()));
    r[329] = char(category);
    return r;
}

} // namespace

TEST_F(UserObjects, NewObjectIsStoredOnlyThroughOk)
{
    struct Case { const char *legend; const char *button; const char *category; int records; bool warned; };
    const Case cases[] = {
        {"closed by the title-bar box: nothing added", nullptr, "Sklep", 0, false},
        {"Delete on a new object adds nothing", "DeleteButton", "Sklep", 0, false},
        {"OK with a new category", "OkButton", "Sklep", 1, false},
        {"OK in a hidden category warns", "OkButton", "Ukryta", 1, true},
    };
    int point = 100;
    for (const Case &c : cases) {
        database.Clear();
        database.categories.push_back(MapText(""));
        database.modified = false;
        map.hidden = {2};  // "Ukryta" will be category 2
        prompt.clear();
        TVclMapPushPinForm form;
        point += 100;
        OnNextModal([&](QWidget *) {
            EXPECT_EQ(form.ELat->text().isEmpty(), false) << c.legend;
            form.EText->setText(QStringLiteral("Nowy"));
            form.CCategory->setEditText(QLatin1String(c.category));
            form.RComment->setPlainText(QStringLiteral("linia 1\nlinia 2"));
            if (c.button)
                form.findChild<QPushButton *>(QLatin1String(c.button))->click();
            else
                form.reject();
        });
        if (QLatin1String(c.category) == QLatin1String("Ukryta"))
            database.GetCategoryIndex("Sklep");
        RunPushPinCommand(form, map, database, MapPoint(point, point));
        ASSERT_EQ(database.GetRecordCount(), c.records) << c.legend;
        EXPECT_EQ(database.modified, c.records > 0) << c.legend;
        EXPECT_EQ(prompt.count(), c.warned ? 1 : 0) << c.legend;
        if (c.records) {
            const MapPushpinRecord &r = database.GetRecord(0);
            EXPECT_EQ(r.lon, point * 1000);
            EXPECT_EQ(r.lat, point * 1000);
            EXPECT_EQ(Text(r.text), QStringLiteral("Nowy"));
            EXPECT_EQ(Text(r.comment), QStringLiteral("linia 1\nlinia 2"));
            EXPECT_EQ(QString::fromLatin1(database.GetCategoryName(r.category)), QLatin1String(c.category));
        }
    }
}

// The dialog is small: the frame's title bar (the title, " — " and the
// program's name, the icon and the buttons) must still show "Obiekt
// użytkownika" whole, and nothing inside is cut.
TEST_F(UserObjects, DialogIsAsWideAsItsTitle)
{
    database.Clear();
    database.categories.push_back(MapText(""));
    TVclMapPushPinForm form;
    QString cutTitle = QStringLiteral("not shown");
    QStringList cut;
    OnNextModal([&](QWidget *) {
        cutTitle = CutTexts::CutTitle(form);
        cut = CutTexts::Find(form);
        CutTexts::SaveShot(form, QStringLiteral("user-object"));
        form.CancelButton->click();
    });
    RunPushPinCommand(form, map, database, MapPoint(300, 300));
    EXPECT_EQ(cutTitle, QString());
    EXPECT_EQ(cut, QStringList());
}

TEST_F(UserObjects, ExistingObjectIsEditedDeletedOrLeftAlone)
{
    struct Case { const char *legend; const char *button; int records; const char *text; const char *category; };
    const Case cases[] = {
        {"title-bar box keeps everything", nullptr, 1, "Stary", "Bank"},
        {"Cancel keeps everything", "CancelButton", 1, "Stary", "Bank"},
        {"OK changes text and category, case of a known name ignored", "OkButton", 1, "Nowy", "Bank"},
        {"Delete removes it at once", "DeleteButton", 0, "", ""},
    };
    for (const Case &c : cases) {
        database.Clear();
        database.categories.push_back(MapText(""));
        MapPushpinRecord r;
        r.lon = 50000;
        r.lat = 60000;
        r.text = "Stary";
        r.comment = "komentarz";
        r.category = database.GetCategoryIndex("Bank");
        ASSERT_TRUE(database.Add(r));
        TVclMapPushPinForm form;
        OnNextModal([&](QWidget *) {
            EXPECT_EQ(form.EText->text(), QStringLiteral("Stary"));
            EXPECT_EQ(form.CCategory->currentText(), QStringLiteral("Bank"));
            EXPECT_EQ(form.RComment->toPlainText(), QStringLiteral("komentarz"));
            EXPECT_EQ(form.CCategory->count(), 1) << "category 0 is not listed";
            form.EText->setText(QStringLiteral("Nowy"));
            form.CCategory->setEditText(QStringLiteral("BANK"));
            if (c.button)
                form.findChild<QPushButton *>(QLatin1String(c.button))->click();
            else
                form.reject();
        });
        RunPushPinCommand(form, map, database, MapPoint(55, 65));
        ASSERT_EQ(database.GetRecordCount(), c.records) << c.legend;
        if (c.records) {
            EXPECT_EQ(Text(database.GetRecord(0).text), QLatin1String(c.text)) << c.legend;
            EXPECT_EQ(QString::fromLatin1(database.GetCategoryName(database.GetRecord(0).category)),
                      QLatin1String(c.category))
                << c.legend;
            EXPECT_EQ(database.GetCategoryCount(), 2) << c.legend;
        }
    }
}

TEST_F(UserObjects, UamImportAddsObjectsToTheFilesCategoryOnlyAfterAGoodRead)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("POI.uam"));
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8, 'H'));
        f.write(UamRecordBytes(500000, 5800000, "Apteka nr 1", 4));
        f.write(UamRecordBytes(500000, 5800000, "duplikat", 4));  // same place, same name
        f.write(UamRecordBytes(600000, 5900000, "", 61));
    }
    TVclMapSetVisiblePushPinsForm form;
    form.MapManager = &map;
    form.FormActivate();
    EXPECT_EQ(form.StringGrid->rowCount(), 2);
    EXPECT_EQ(form.StringGrid->item(1, 0)->text(), QString::fromUtf8("Kategoria domyślna."));

    // A missing file: the message, and no category.
    EXPECT_FALSE(form.ImportUamFile(dir.filePath(QStringLiteral("missing.uam"))));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Plik nie istnieje."));
    EXPECT_EQ(database.GetCategoryCount(), 1);
    EXPECT_FALSE(database.modified);

    ASSERT_TRUE(form.ImportUamFile(good));
    ASSERT_EQ(database.GetRecordCount(), 2);
    EXPECT_EQ(QString::fromLatin1(database.GetCategoryName(1)), QStringLiteral("POI.uam"));
    const MapPushpinRecord &first = database.GetRecord(0);
    EXPECT_EQ(first.lon, 19000000) << "longitude first in the push-pin";
    EXPECT_GT(first.lat, 52000000);
    EXPECT_EQ(first.category, 1);
    EXPECT_EQ(Text(first.text), QStringLiteral("Apteka"));
    EXPECT_EQ(Text(first.comment), QStringLiteral("Apteka nr 1"));
    EXPECT_EQ(Text(database.GetRecord(1).text), QStringLiteral("Prom"));
    EXPECT_TRUE(database.modified);
    EXPECT_EQ(form.Label2->text(), QStringLiteral("2"));
    EXPECT_EQ(form.StringGrid->rowCount(), 3);

    // Again, and from a folder where the name differs only in case.
    database.modified = false;
    QDir().mkpath(dir.filePath(QStringLiteral("b")));
    QFile::copy(good, dir.filePath(QStringLiteral("b/poi.uam")));
    ASSERT_TRUE(form.ImportUamFile(dir.filePath(QStringLiteral("b/poi.uam"))));
    EXPECT_EQ(database.GetRecordCount(), 2);
    EXPECT_EQ(database.GetCategoryCount(), 2);
    EXPECT_TRUE(database.modified);
}

TEST_F(UserObjects, CategoriesDialogAppliesVisibilityAndBitmapsOnOkOnly)
{
    database.GetCategoryIndex("Sklep");
    database.GetCategoryIndex("Bank");
    TVclMapSetVisiblePushPinsForm form;
    form.MapManager = &map;
    for (const char *button : {"CancelButton", "OK"}) {
        map.calls.clear();
        OnNextModal([&](QWidget *) {
            EXPECT_TRUE(form.CDisplayAll->isChecked());
            EXPECT_EQ(form.StringGrid->item(2, 2)->text(), QStringLiteral("1"));
            form.StringGrid->setCurrentCell(2, 2);
            form.StringGridDblClick();
            EXPECT_EQ(form.StringGrid->item(2, 2)->text(), QStringLiteral("0"));
            form.StringGrid->item(3, 1)->setText(QStringLiteral("/tmp/bank.bmp"));
            form.CDisplayAll->setChecked(false);
            form.findChild<QPushButton *>(QLatin1String(button))->click();
        });
        form.exec();
        EXPECT_TRUE(database.modified) << "a double-click marks the database at once";
        const bool ok = std::strcmp(button, "OK") == 0;
        EXPECT_EQ(map.hidden.count(1), ok ? 1u : 0u) << button;
        EXPECT_EQ(map.show, !ok) << button;
        EXPECT_EQ(QString::fromLatin1(database.GetCategoryBitmap(2).c_str()),
                  ok ? QStringLiteral("/tmp/bank.bmp") : QString())
            << button;
        EXPECT_EQ(map.calls, ok ? "Hide;Show;Refresh;" : "") << button;
    }
}
