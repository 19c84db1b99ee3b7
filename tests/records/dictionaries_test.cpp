// Driver and group dictionaries loaded from server answers, their fallbacks,
// ordering and error boxes.
#include "records/DriverDatabase.h"
#include "tests/support/QtPrinters.h"

#include "platform/Prompt.h"

#include <gtest/gtest.h>

namespace {

// Records every message box instead of showing it.
class Boxes
{
public:
    // The handler records each request and answers with the request's own default answer, so a
    // load that raises an error box neither blocks nor needs a person; the handler it replaces is
    // kept for the destructor.
    Boxes()
    {
        m_previous = Prompt::setHandler([this](const Prompt::Request &r) {
            requests.push_back(r);
            return r.defaultAnswer;
        });
    }
    // Puts back the handler this object replaced, so each Boxes undoes only its own install,
    // including the one made on each pass of the loop in ErrorsAreShownAndKeepWhatWasRead.
    ~Boxes() { Prompt::setHandler(m_previous); }
    // Requests in the order they were raised; the tests check its size to count error boxes.
    std::vector<Prompt::Request> requests;

private:
    Prompt::Handler m_previous;
};

// Builds one upper-case ROW element, with the id and name inserted as given.
QByteArray driverRow(const char *id, const char *name)
{
    return QByteArray("<ROW><DRIVERID>") + id + "</DRIVERID><DRIVERNAME>" + name + "</DRIVERNAME></ROW>";
}

// Five upper-case rows, a lower-case row and a COUNT element between them: id 5 has an empty name,
// id 3 sits in the lower-case row, and id 12's name is UTF-8 bytes.
const QByteArray Drivers =
    "<DRIVER>" + driverRow("17", "Jan Kowalski") + driverRow("5", "") + driverRow("9", "Anna")
    + "<row><DRIVERID>3</DRIVERID><DRIVERNAME>lower-case row</DRIVERNAME></row>"
    + "<COUNT>3</COUNT>" + driverRow("12", "\xc5\xbb" "aneta") + "</DRIVER>";

TEST(DriverDatabase, NamesAndFallbacks)
{
    // Installed so the empty check below proves that a well-formed answer raises no box.
    Boxes boxes;
    DriverDatabase db;
    EXPECT_EQ(db.GetNameById(0), QStringLiteral("ID-0")); // before any load
    db.LoadXml(Drivers);
    EXPECT_TRUE(boxes.requests.empty());

    // Before the load id 0 gave "ID-0", afterwards it gives "?", so loading puts that entry in
    // place; the fallback is "ID-" followed by the number, hence "ID--4" for -4.
    struct Case { int id; const char *name; } cases[] = {
        {0, "?"}, {17, "Jan Kowalski"}, {9, "Anna"}, {12, "Żaneta"},
        {5, "ID-5"},   // empty name
        {3, "ID-3"},   // its row was written in lower case
        {-4, "ID--4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.GetNameById(c.id), QString::fromUtf8(c.name)) << c.id;
}

// GetNameById on an unknown id also inserts that id with an empty name, so the sorted list grows
// by one empty string.
TEST(DriverDatabase, LookupOfAnUnknownIdAddsAnEmptyName)
{
    DriverDatabase db;
    db.LoadXml(Drivers);
    QStringList before;
    db.GetSortedNames(before);
    EXPECT_EQ(db.GetNameById(42), QStringLiteral("ID-42"));
    QStringList after;
    db.GetSortedNames(after);
    ASSERT_EQ(after.size(), before.size() + 1);
    // The change in the count is compared because id 5's empty name already puts one empty string
    // in the list before the lookup.
    EXPECT_EQ(after.count(QString()), before.count(QString()) + 1);
}

TEST(DriverDatabase, SortedNamesFollowTheEightBitBytes)
{
    DriverDatabase db;
    db.LoadXml("<DRIVER>" + driverRow("1", "\xc5\x81ukasz") + driverRow("2", "Zenon")
               + driverRow("3", "\xc5\x9awider") + driverRow("4", "Anna") + driverRow("5", "Ann")
               + driverRow("6", "adam") + "</DRIVER>");
    QStringList names;
    // The expected order is by code page 1250 bytes, so every upper-case ASCII name comes before
    // "adam" and both Polish names come last.
    db.GetSortedNames(names);
    // Code page 1250: 'Ś' is 0x8C and 'Ł' 0xA3, so "Świder" comes before
    // "Łukasz" (in UTF-16 it would be the other way round); identifier 0
    // ("?") is left out; a prefix comes first.
    EXPECT_EQ(names, QStringList({"Ann", "Anna", "Zenon", "adam", QString::fromUtf8("Świder"),
                                  QString::fromUtf8("Łukasz")}));
}

// Two rows named "Nowak" answer 8, which is both the later row and the smaller id, so this case
// alone doesn't tell which rule picks it; the lookup is case-sensitive, and a miss gives -1.
TEST(DriverDatabase, IdByName)
{
    DriverDatabase db;
    db.LoadXml("<DRIVER>" + driverRow("30", "Nowak") + driverRow("8", "Nowak") + driverRow("2", "Kos")
               + "</DRIVER>");
    EXPECT_EQ(db.GetIdByName(QStringLiteral("Nowak")), 8);
    EXPECT_EQ(db.GetIdByName(QStringLiteral("?")), 0);
    EXPECT_EQ(db.GetIdByName(QStringLiteral("nowak")), -1);
    EXPECT_EQ(db.GetIdByName(QStringLiteral("Brak")), -1);
}

// A second driver load merges: it renames 17, adds 88 and leaves 9, which it doesn't mention, in
// place.
TEST(DriverDatabase, SecondLoadKeepsDriversMissingFromIt)
{
    DriverDatabase db;
    db.LoadXml(Drivers);
    db.LoadXml("<DRIVER>" + driverRow("17", "Jan Nowy") + driverRow("88", "Nowy") + "</DRIVER>");
    EXPECT_EQ(db.GetNameById(17), QStringLiteral("Jan Nowy"));
    EXPECT_EQ(db.GetNameById(9), QStringLiteral("Anna"));
    EXPECT_EQ(db.GetNameById(88), QStringLiteral("Nowy"));
}

// An XML declaration in front of the root is accepted without a box.
TEST(DriverDatabase, AnswerWithItsOwnDeclarationLoads)
{
    Boxes boxes;
    DriverDatabase db;
    db.LoadXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Drivers);
    EXPECT_TRUE(boxes.requests.empty());
    EXPECT_EQ(db.GetNameById(17), QStringLiteral("Jan Kowalski"));
}

// Every case first loads the good fixture, then a bad answer, and expects exactly one "Błąd" box
// with only an Ok button; the names show what the bad answer left or added. For example, the row
// without an id keeps 21 from before it, and 22 after it is never read.
TEST(DriverDatabase, ErrorsAreShownAndKeepWhatWasRead)
{
    struct Case
    {
        const char *legend;
        QByteArray answer;
        const char *message; // empty: any text
        std::vector<std::pair<int, const char *>> names;
    } cases[] = {
        {"root is not DRIVER", "<GROUP>" + driverRow("7", "Nowy") + "</GROUP>", "",
         {{0, "?"}, {17, "Jan Kowalski"}, {7, "ID-7"}}},
        {"not XML", "<DRIVER><ROW>", "", {{0, "?"}, {17, "Jan Kowalski"}}},
        {"row without an id stops the load",
         "<DRIVER>" + driverRow("21", "Przed") + "<ROW><DRIVERNAME>x</DRIVERNAME></ROW>"
             + driverRow("22", "Po") + "</DRIVER>",
         "TextUtil::ToInt", {{21, "Przed"}, {22, "ID-22"}}},
        {"id that does not convert",
         "<DRIVER>" + driverRow("2x", "Zly") + "</DRIVER>", "TextUtil::ToInt", {{17, "Jan Kowalski"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // A fresh recorder and database for each case keep box counts and names from carrying over
        // between cases.
        Boxes boxes;
        DriverDatabase db;
        db.LoadXml(Drivers);
        db.LoadXml(c.answer);
        ASSERT_EQ(boxes.requests.size(), 1u);
        EXPECT_EQ(boxes.requests[0].caption, QStringLiteral("Błąd"));
        EXPECT_EQ(boxes.requests[0].buttons, Prompt::Buttons::Ok);
        // An empty expected message only requires some text in the box.
        if (*c.message)
            EXPECT_EQ(boxes.requests[0].text, QString::fromLatin1(c.message));
        else
            EXPECT_FALSE(boxes.requests[0].text.isEmpty());
        for (const auto &[id, name] : c.names)
            EXPECT_EQ(db.GetNameById(id), QString::fromUtf8(name)) << id;
    }
}

QByteArray groupRow(const char *id, const char *name)
{
    return QByteArray("<ROW><GROUPID>") + id + "</GROUPID><GROUPNAME>" + name + "</GROUPNAME></ROW>";
}

// The id list follows the answer's order and keeps the duplicate 3, while the map keeps the later
// name for it; the lower-case row is skipped. Indexing a missing id inserts an entry with an empty
// name, with no "ID-" fallback.
TEST(GroupDatabase, KeepsTheServersOrder)
{
    Boxes boxes;
    GroupDatabase db;
    db.LoadXml("<GROUP>" + groupRow("3", "Ciężarowe") + groupRow("1", "Osobowe")
               + "<row><GROUPID>4</GROUPID><GROUPNAME>x</GROUPNAME></row>" + groupRow("3", "Dostawcze")
               + "</GROUP>");
    EXPECT_TRUE(boxes.requests.empty());
    EXPECT_EQ(db.GetIdList(), QList<int32_t>({3, 1, 3}));
    EXPECT_EQ(db[3].name, QStringLiteral("Dostawcze"));
    EXPECT_EQ(db[1].name, QStringLiteral("Osobowe"));
    EXPECT_EQ(db.GetMap().count(4), 0u);
    EXPECT_EQ(db[4].name, QString()); // added, with no fallback text
    EXPECT_EQ(db.GetMap().count(4), 1u);
}

// Unlike DriverDatabase, a second group load replaces everything, so group 3 is gone.
TEST(GroupDatabase, SecondLoadDropsGroupsMissingFromIt)
{
    GroupDatabase db;
    db.LoadXml("<GROUP>" + groupRow("3", "A") + groupRow("1", "B") + "</GROUP>");
    db.LoadXml("<GROUP>" + groupRow("1", "C") + "</GROUP>");
    EXPECT_EQ(db.GetIdList(), QList<int32_t>({1}));
    EXPECT_EQ(db.GetMap().size(), 1u);
    EXPECT_EQ(db[1].name, QStringLiteral("C"));
}

// A wrong root empties the groups without a box, where DriverDatabase shows one and keeps its
// entries.
TEST(GroupDatabase, AnswerWithoutGroupRootLeavesItEmptySilently)
{
    Boxes boxes;
    GroupDatabase db;
    db.LoadXml("<GROUP>" + groupRow("3", "A") + "</GROUP>");
    db.LoadXml("<DRIVER>" + groupRow("5", "B") + "</DRIVER>");
    EXPECT_TRUE(boxes.requests.empty());
    EXPECT_TRUE(db.GetIdList().isEmpty());
    EXPECT_TRUE(db.GetMap().empty());
}

// An empty id stops the load with the "TextUtil::ToInt" box, keeping 3 and dropping 4; an answer
// that isn't XML then shows a second box and empties the list.
TEST(GroupDatabase, BadIdIsShownAndRowsBeforeItStay)
{
    Boxes boxes;
    GroupDatabase db;
    db.LoadXml("<GROUP>" + groupRow("3", "A") + groupRow("", "B") + groupRow("4", "C") + "</GROUP>");
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].caption, QStringLiteral("Błąd"));
    EXPECT_EQ(boxes.requests[0].text, QStringLiteral("TextUtil::ToInt"));
    EXPECT_EQ(db.GetIdList(), QList<int32_t>({3}));

    db.LoadXml(QByteArray("not xml"));
    EXPECT_EQ(boxes.requests.size(), 2u);
    EXPECT_TRUE(db.GetIdList().isEmpty());
}

// Holds only while nothing in this program loads the global instances; every test above uses a
// local database.
TEST(Dictionaries, GlobalsStartEmpty)
{
    EXPECT_TRUE(GroupDictionary.GetIdList().isEmpty());
    EXPECT_TRUE(DriverDictionary.GetMap().empty());
}

} // namespace
