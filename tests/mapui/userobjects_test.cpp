// User objects: the add/edit/delete command of one map over the real push-pin
// database, and the categories dialog with its .uam import from real files.
#include "common/Exception.h"
#include "common/ReportStylesheets.h"
#include "common/SXMLParcer.h"
#include "common/ui/DocumentRenderer.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/PushpinMapHost.h"
#include "mapui/SharedPushpinFile.h"
#include "mapui/UamFile.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "platform/CodePage.h"
#include "tests/support/CutTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace {

// One map over the global database: push-pin ids are record indices + 1,
// a screen pixel is 1000 micro-degrees, categories are visible unless hidden
// (and a pin of a hidden category is not found on the map).
class OneMap : public TPushpinMapHost
{
public:
    int32_t FindPushpinAtScreen(MapPoint s) override
    {
        for (int i = 0; i < db().GetRecordCount(); ++i)
            if (!hidden.count(db().GetRecord(i).category) && std::abs(db().GetRecord(i).lon / 1000 - s.x) <= 20 && std::abs(db().GetRecord(i).lat / 1000 - s.y) <= 20)
                return i + 1;
        return -1;
    }
    MapPoint ScreenToGps(MapPoint s) override { return MapPoint(s.x * 1000, s.y * 1000); }
    MapPushpinRecord *GetPushpinRecord(int32_t id) override { return &db().GetRecord(id - 1); }
    void DeletePushpinRecord(int index) override { db().Delete(index); }
    void UpdatePushpinRecord(int index) override { updated.push_back(index + 1); }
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

// An object saved with OK keeps what the user did not change as it came: a
// text or category name longer than its box takes when typed (an import,
// another program or an older one wrote it), a comment with no-break spaces
// and line separators; a comment changed keeps them too.
TEST_F(UserObjects, AnObjectSavedWithOkKeepsWhatTheUserDidNotChange)
{
    const QString longText = QStringLiteral("Magazyn centralny - rampa ").repeated(5);       // 130 characters
    const QString longCategory = QStringLiteral("Klienci strategiczni regionu ").repeated(3); // 87 characters
    const QString comment = QString::fromUtf8("ul.\u00a0Długa\u00a07\u2028piętro\u00a02\nbrama");
    const struct
    {
        const char *legend;
        std::function<void(TVclMapPushPinForm &)> change;
        QString comment;
    } cases[] = {
        {"nothing changed", [](TVclMapPushPinForm &) {}, comment},
        {"the comment changed",
         [](TVclMapPushPinForm &form) {
             form.RComment->moveCursor(QTextCursor::End);
             form.RComment->insertPlainText(QStringLiteral(" B"));
         },
         comment + QStringLiteral(" B")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        database.Clear();
        database.categories.push_back(MapText(""));
        const int other = database.GetCategoryIndex("Bank");
        MapPushpinRecord r;
        r.lon = 50000;
        r.lat = 60000;
        r.text = PushpinMapText(longText);
        r.comment = PushpinMapText(comment);
        r.category = database.GetCategoryIndex(PushpinMapText(longCategory));
        ASSERT_TRUE(database.Add(r));
        TVclMapPushPinForm form;
        OnNextModal([&](QWidget *) {
            c.change(form);
            form.OkButton->click();
        });
        RunPushPinCommand(form, map, database, MapPoint(55, 65));
        ASSERT_EQ(database.GetRecordCount(), 1);
        const MapPushpinRecord &back = database.GetRecord(0);
        EXPECT_EQ(Text(back.text), longText);
        EXPECT_EQ(Text(back.comment), c.comment);
        EXPECT_EQ(back.category, r.category);
        EXPECT_EQ(database.GetCategoryCount(), 3) << "no category was added";
        EXPECT_NE(back.category, other);
        EXPECT_EQ(prompt.count(), 0);

        // A new object after it: the boxes take as much as before.
        TVclMapPushPinForm again;
        OnNextModal([&](QWidget *) {
            EXPECT_EQ(again.EText->maxLength(), 80);
            EXPECT_EQ(again.CCategory->lineEdit()->maxLength(), 40);
            again.reject();
        });
        RunPushPinCommand(again, map, database, MapPoint(400, 400));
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

// A .uam file's texts are code page bytes, control characters among them.
// What the import keeps goes into the push-pin file, which the user-objects
// report reads through its stylesheet: the import keeps out what the
// dialog's own boxes keep out (control characters other than tab and line
// feed), so the report shows every object.
TEST_F(UserObjects, UamTextsWithControlCharactersReachTheReport)
{
    QTemporaryDir dir;
    struct Case { QByteArray comment; const char *kept; };
    const Case cases[] = {
        {"Apteka\x01 nr 1", "Apteka nr 1"},
        {"linia 1\x0blinia 2", "linia 1linia 2"},
        {"\x1f\x1e\x1dKoniec\x0c", "Koniec"},
        {"Zako\xf1" "czenie \xb9\x9c", "Zakończenie ąś"},
        {"tab\tna miejscu", "tab\tna miejscu"},
        {"wiersz\nnowy", "wiersz\nnowy"},
    };
    const QString file = dir.filePath(QStringLiteral("sterujace.uam"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8, 'H'));
        int32_t northing = 5800000;
        for (const Case &c : cases)
            f.write(UamRecordBytes(500000, northing += 1000, c.comment, 4));
    }
    TVclMapSetVisiblePushPinsForm form;
    form.MapManager = &map;
    ASSERT_TRUE(form.ImportUamFile(file));
    ASSERT_EQ(database.GetRecordCount(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Text(database.GetRecord(int(i)).comment), QString::fromUtf8(cases[i].kept)) << i;

    const QString pins = dir.filePath(QStringLiteral("obiekty.xml"));
    ASSERT_TRUE(database.Save(PushpinMapText(pins)));
    QFile saved(pins);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString reference = ReportStylesheets::Reference(
        ReportStylesheets::AbsoluteInstallDir(TestEnv::binaryDir() + QStringLiteral("/client")), QStringLiteral("pl"),
        QStringLiteral("pushpins.xsl"));
    const QString report = dir.filePath(QStringLiteral("raport.xml"));
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(TMapFramePanel::PushpinReportText(saved.readAll(), reference));
    out.close();
    const RenderedDocument page = DocumentRenderer::Render(report);
    ASSERT_TRUE(page.ok) << page.error.toStdString();
    for (const char *shown : {"Apteka nr 1", "linia 1linia 2", "Koniec", "Zakończenie ąś"})
        EXPECT_TRUE(page.html.contains(QString::fromUtf8(shown))) << shown;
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

// The comment box keeps what the push-pin file's reader takes back: its
// limit is in bytes of UTF-8 as read (a "<" or "&" written as a reference
// counts one, a carriage return the writer drops counts none). A paste that
// passes it is cut at the end of what it inserted and the user is told once;
// what the box kept is saved, and read back into a fresh database exactly.
TEST_F(UserObjects, ACommentComesBackFromTheFileAsTheBoxKeptIt)
{
    constexpr int cap = SXMLParcer::MaxTagText;
    const QString emoji = QString::fromUtf8("😀");
    const auto times = [](const QString &s, int n) { return s.repeated(n); };
    QString crlf = times(QStringLiteral("ab\r\n"), 3333) + QStringLiteral("a"); // 10,000 bytes without the CRs
    QString crlfKept = crlf;
    crlfKept.remove(QLatin1Char('\r'));
    const struct
    {
        const char *legend;
        QString before;   // in the box before the paste
        int caret;        // where the paste goes; -1: at the end
        QString pasted;   // empty: the key 'x' typed instead
        QString kept;
        bool told;
    } cases[] = {
        {"ASCII at the limit", QString(), -1, QString(cap, u'a'), QString(cap, u'a'), false},
        {"ASCII one past", QString(), -1, QString(cap + 1, u'a'), QString(cap, u'a'), true},
        {"Polish at the limit", QString(), -1, QString(cap / 2, u'ż'), QString(cap / 2, u'ż'), false},
        {"Polish one past", QString(), -1, QString(cap / 2 + 1, u'ż'), QString(cap / 2, u'ż'), true},
        {"emoji at the limit", QString(), -1, times(emoji, cap / 4), times(emoji, cap / 4), false},
        {"emoji one past, kept whole", QString(), -1, times(emoji, cap / 4) + QStringLiteral("a"),
         times(emoji, cap / 4), true},
        {"a Polish letter where one byte is left", QString(cap - 1, u'a'), -1, QStringLiteral("ą"),
         QString(cap - 1, u'a'), true},
        {"'<' and '&' count one byte each", QString(), -1, times(QStringLiteral("<&"), cap / 2),
         times(QStringLiteral("<&"), cap / 2), false},
        {"CR LF line ends, the CRs not counted", QString(), -1, crlf, crlfKept, false},
        {"a paste in the middle is cut at its own end", QStringLiteral("AAAAZZZZ"), 4, QString(cap, u'b'),
         QStringLiteral("AAAA") + QString(cap - 8, u'b') + QStringLiteral("ZZZZ"), true},
        {"a key typed in a full box", QString(cap, u'a'), -1, QString(), QString(cap, u'a'), true},
    };
    QTemporaryDir dir;
    const MapText file(dir.filePath(QStringLiteral("komentarze.xml")).toUtf8().constData());
    int point = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        database.Clear();
        database.categories.push_back(MapText(""));
        prompt.clear();
        TVclMapPushPinForm form;
        QString shown;
        int told = 0;
        OnNextModal([&](QWidget *) {
            form.EText->setText(QStringLiteral("Punkt"));
            form.RComment->setPlainText(c.before);
            QTextCursor cursor = form.RComment->textCursor();
            cursor.setPosition(c.caret < 0 ? int(c.before.size()) : c.caret);
            form.RComment->setTextCursor(cursor);
            prompt.clear();
            if (c.pasted.isEmpty()) {
                QTest::keyClick(form.RComment, Qt::Key_X);
            } else {
                QApplication::clipboard()->setText(c.pasted);
                form.RComment->paste();
            }
            told = prompt.count();
            shown = form.RComment->toPlainText();
            CutTexts::SaveShot(form, QStringLiteral("pins-comment-%1").arg(&c - cases));
            form.OkButton->click();
        });
        point += 100;
        RunPushPinCommand(form, map, database, MapPoint(point, point));
        EXPECT_EQ(told, c.told ? 1 : 0);
        EXPECT_EQ(shown.size(), c.kept.size());
        EXPECT_TRUE(shown == c.kept) << "the box shows what is kept";
        ASSERT_EQ(database.GetRecordCount(), 1);
        ASSERT_TRUE(database.Save(file));
        MapPushpinDatabase fresh;
        try {
            fresh.Load(file, false);
        } catch (const Exception &e) {
            ADD_FAILURE() << "the file is refused: " << e.Message().toStdString();
        }
        ASSERT_EQ(fresh.GetRecordCount(), 1);
        const QString back = Text(fresh.GetRecord(0).comment);
        EXPECT_EQ(back.size(), c.kept.size());
        EXPECT_TRUE(back == c.kept) << "the comment comes back as the box kept it";
    }
}

// Two push-pins at one position whose texts differ only in the case of a-z
// would both be saved and only the first read back: a rename to such a text,
// or a new push-pin with it (at a place where the other one is not shown,
// its category hidden), is refused with a message, and the dialog shows again
// with what the user entered, so that another name can be given.
TEST_F(UserObjects, ATextAnotherPinAtThePlaceHoldsIsRefusedAndTheEntriesStay)
{
    const QString told = QString::fromUtf8("W tym miejscu jest już obiekt o nazwie \"%1\" (wielkość liter nie ma "
                                           "znaczenia). Podaj inną nazwę.");
    const struct
    {
        const char *legend;
        bool existing;       // edit the shown pin (else a new pin where only a hidden one is)
        const char *typed;   // the text given first
        bool refused;
        const char *second;  // given at the second showing (nullptr: Cancel)
        QStringList texts;   // the texts of the records afterwards
    } cases[] = {
        {"a rename to another pin's text in other case", true, "DRUGI", true, "Trzeci",
         {"Trzeci", "drugi", "ukryty"}},
        {"a rename given up at the second showing", true, "Drugi", true, nullptr, {"pierwszy", "drugi", "ukryty"}},
        {"a rename of a pin's own text to other case", true, "PIERWSZY", false, nullptr,
         {"PIERWSZY", "drugi", "ukryty"}},
        {"a rename to a text held at another place", true, "ukryty", false, nullptr, {"ukryty", "drugi", "ukryty"}},
        {"a new pin with a text held there", false, "UKRYTY", true, "Ukryty bis",
         {"pierwszy", "drugi", "ukryty", "Ukryty bis"}},
        {"a new pin given up at the second showing", false, "ukryty", true, nullptr, {"pierwszy", "drugi", "ukryty"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        database.Clear();
        database.categories.push_back(MapText(""));
        const auto add = [&](int32_t at, const char *text, const char *category) {
            MapPushpinRecord r;
            r.lon = r.lat = at;
            r.text = text;
            r.category = database.GetCategoryIndex(category);
            ASSERT_TRUE(database.Add(r));
        };
        // The map shows the first; the others' category is hidden on it.
        add(50000, "pierwszy", "Bank");
        add(50000, "drugi", "Ukryta");
        add(400000, "ukryty", "Ukryta");
        map.hidden = {2};
        prompt.clear();
        TVclMapPushPinForm form;
        QStringList secondShowing;
        OnNextModal([&](QWidget *) {
            form.EText->setText(QString::fromUtf8(c.typed));
            form.CCategory->setEditText(QStringLiteral("Sklep"));
            form.RComment->setPlainText(QStringLiteral("wpisany komentarz"));
            if (c.refused) {
                OnNextModal([&](QWidget *) {
                    secondShowing << form.EText->text() << form.CCategory->currentText()
                                  << form.RComment->toPlainText();
                    if (c.second) {
                        form.EText->setText(QString::fromUtf8(c.second));
                        form.OkButton->click();
                    } else {
                        form.CancelButton->click();
                    }
                });
            }
            form.OkButton->click();
        });
        RunPushPinCommand(form, map, database, c.existing ? MapPoint(50, 50) : MapPoint(400, 400));
        if (c.refused) {
            ASSERT_GE(prompt.count(), 1);
            EXPECT_EQ(prompt.requests().first().text, told.arg(QString::fromUtf8(c.typed)));
            EXPECT_EQ(prompt.requests().first().caption, QString::fromUtf8("Błąd"));
            EXPECT_EQ(secondShowing,
                      QStringList({QString::fromUtf8(c.typed), QStringLiteral("Sklep"), QStringLiteral("wpisany komentarz")}))
                << "the user's entries stay";
        }
        QStringList texts;
        for (const MapPushpinRecord &r : database.GetRecords())
            texts << Text(r.text);
        EXPECT_EQ(texts, c.texts);
    }
}

// The push-pin file of the settings in a folder whose name code page 1250
// cannot write: read at start-up, and saved there when the main window
// closes; the categories dialog shows a picture's path from such a folder as
// it is and keeps it.
TEST_F(UserObjects, AFileAndAPictureInAnyFolderAreReadAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("muñoz/ikony")));
    const QString file = dir.filePath(QStringLiteral("muñoz/pushpins.xml"));
    const QString picture = dir.filePath(QStringLiteral("muñoz/ikony/auto.bmp"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n<pushpin>\r\n"
                " <lat_num>52000000</lat_num>\r\n <lon_num>21000000</lon_num>\r\n <text>Magazyn</text>\r\n"
                " <comment></comment>\r\n <category>Auta</category>\r\n</pushpin>\r\n</pushpins>\r\n");
    }
    database.Clear();
    database.categories.push_back(MapText(""));
    LoadSharedPushpinFile(file);
    EXPECT_EQ(prompt.count(), 0);
    ASSERT_EQ(database.GetRecordCount(), 1) << "the pin of the file in the folder";

    // The categories dialog: the picture's path as chosen, kept on OK.
    TVclMapSetVisiblePushPinsForm form;
    form.MapManager = &map;
    OnNextModal([&](QWidget *) {
        form.StringGrid->item(2, 1)->setText(picture);
        form.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    form.exec();
    EXPECT_EQ(PushpinText(database.GetCategoryBitmap(1).c_str()), picture);
    EXPECT_EQ(QByteArray(database.GetCategoryBitmap(1).c_str()), picture.toUtf8());
    form.FormActivate();
    EXPECT_EQ(form.StringGrid->item(2, 1)->text(), picture);

    // Closing the main window: saved to that file, the pin added included.
    MapPushpinRecord added;
    added.lon = added.lat = 1000;
    added.text = "Nowy";
    ASSERT_TRUE(database.Add(added));
    database.modified = true;
    prompt.enqueue(Prompt::Answer::Yes);
    database.SaveIfModified();
    EXPECT_FALSE(database.modified);
    // The question, and no error: what the save tells is that the older
    // client, which reads code page 1250, cannot read the picture's path.
    ASSERT_EQ(prompt.count(), 2) << "the question and the notice";
    EXPECT_EQ(prompt.last().icon, Prompt::Icon::Information);
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("muñoz"))) << prompt.last().text.toStdString();
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("Windows-1250"))) << prompt.last().text.toStdString();
    MapPushpinDatabase again;
    again.Load(PushpinMapText(file), false);
    ASSERT_EQ(again.GetRecordCount(), 2);
    EXPECT_EQ(PushpinText(again.GetCategoryBitmap(1).c_str()), picture);
}

// A picture's file name typed in the picture dialog, its completion list
// open, and Return: the dialog takes the file, the list goes with it, and
// the user's next click, on the categories dialog's OK, reaches OK. Key and
// click come through the window system, as the user's do (an open list
// takes them first).
TEST_F(UserObjects, APicturesNameTypedWithReturnLeavesNoListAndTheNextClickReachesOk)
{
    QTemporaryDir dir;
    for (const char *name : {"auto.bmp", "autobus.bmp", "autko.bmp"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString picture = dir.filePath(QStringLiteral("auto.bmp"));
    database.GetCategoryIndex("Auta");
    TVclMapSetVisiblePushPinsForm form;
    form.MapManager = &map;
    bool listOpen = false;
    QString left;
    OnNextModal([&](QWidget *) {
        auto *pictures = form.findChild<QFileDialog *>(QStringLiteral("OpenPictureDialog"));
        ASSERT_NE(pictures, nullptr);
        pictures->setDirectory(dir.path());
        auto *waiter = new QTimer(&scope);
        waiter->setInterval(10);
        QObject::connect(waiter, &QTimer::timeout, [&, waiter, pictures] {
            if (QApplication::activeModalWidget() != pictures || !pictures->isVisible())
                return;
            waiter->stop();
            auto *name = pictures->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            // Typed a letter at a time: the list of the folder's names
            // that begin so opens under the box.
            QTest::keyClicks(name, QStringLiteral("aut"));
            listOpen = TestEnv::waitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
            QTest::keyClicks(name, QStringLiteral("o.bmp"));
            QWindow *at = QApplication::activePopupWidget() ? QApplication::activePopupWidget()->windowHandle()
                                                            : pictures->windowHandle();
            QTest::keyClick(at, Qt::Key_Return);
        });
        waiter->start();
        form.StringGrid->setCurrentCell(2, 1);
        form.StringGridDblClick();
        EXPECT_EQ(form.StringGrid->item(2, 1)->text(), picture);
        QCoreApplication::processEvents();
        if (QWidget *list = QApplication::activePopupWidget())
            left = list->metaObject()->className();
        QPushButton *ok = form.findChild<QPushButton *>(QStringLiteral("OK"));
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&form, ok->rect().center()));
        QCoreApplication::processEvents();
        if (form.isVisible()) {
            if (QWidget *list = QApplication::activePopupWidget())
                list->close();
            form.reject();
        }
    });
    form.exec();
    EXPECT_TRUE(listOpen) << "the completion list did not open";
    EXPECT_EQ(left, QString()) << "left on the screen";
    EXPECT_EQ(form.result(), QDialog::Accepted) << "the click on OK was lost";
    EXPECT_EQ(PushpinText(database.GetCategoryBitmap(1).c_str()), picture);
}

// A push-pin of a file another program wrote, holding what this program
// does not show (an element of its own, attributes, a comment), edited
// through the dialog: the texts the user typed (XML specials, characters of
// the file's code page 1250 as its bytes, one it lacks as a reference) are
// saved and read back, and what the user could not see stays with the
// record, as it stood.
TEST_F(UserObjects, AnObjectEditedThroughTheDialogKeepsWhatTheFileHeldBeyondIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("obiekty.xml"));
    const QByteArray record = "<pushpin>\r\n"
                              " <bitmap></bitmap>\r\n"
                              " <lat_num>60000</lat_num>\r\n"
                              " <lon_num>50000</lon_num>\r\n"
                              " <!-- z systemu magazynowego -->\r\n"
                              " <text lang=\"pl\">Rampa</text>\r\n"
                              " <comment>stary</comment>\r\n"
                              " <category>Bank</category>\r\n"
                              " <wms id=\"17\"><dock>3</dock></wms>\r\n"
                              "</pushpin>";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n<pushpins>\r\n" + record + "\r\n</pushpins>\r\n");
    }
    database.Clear();
    database.categories.push_back(MapText(""));
    LoadSharedPushpinFile(file);
    ASSERT_EQ(database.GetRecordCount(), 1);

    const QString typed = QStringLiteral("rampa <3> & brama – „tylna” 😀\nwjazd od ul. Żelaznej");
    TVclMapPushPinForm form;
    OnNextModal([&](QWidget *) {
        EXPECT_EQ(form.EText->text(), QStringLiteral("Rampa"));
        form.RComment->setPlainText(typed);
        form.OkButton->click();
    });
    RunPushPinCommand(form, map, database, MapPoint(50, 60));
    ASSERT_EQ(Text(database.GetRecord(0).comment), typed);
    prompt.enqueue(Prompt::Answer::Yes);
    database.SaveIfModified();
    // The question, and the notice that the older client reads the emoji,
    // which code page 1250 lacks, as another character.
    ASSERT_EQ(prompt.count(), 2) << "the question and the notice";
    EXPECT_EQ(prompt.last().icon, Prompt::Icon::Information);
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("😀"))) << prompt.last().text.toStdString();

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The record as it stood, but for its comment.
    const qsizetype from = saved.indexOf("<pushpin>"), to = saved.indexOf("</pushpin>") + 10;
    ASSERT_GE(from, 0);
    const QByteArray expected = QByteArray(record).replace(
        "<comment>stary</comment>",
        "<comment>rampa &#60;3> &#38; brama \x96 \x84tylna\x94 &#128512;\nwjazd od ul. \xAF" "elaznej</comment>");
    EXPECT_EQ(saved.mid(from, to - from), expected);
    MapPushpinDatabase back;
    back.Load(PushpinMapText(file), false);
    ASSERT_EQ(back.GetRecordCount(), 1);
    EXPECT_EQ(Text(back.GetRecord(0).comment), typed);
    EXPECT_EQ(Text(back.GetRecord(0).text), QStringLiteral("Rampa"));
}
