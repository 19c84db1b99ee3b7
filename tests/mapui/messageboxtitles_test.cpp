// The message boxes of the destination search ("Szukaj"), of the route
// planning ("Nawigacja") and of the map panel's own text search, shown as
// the programs show them (MessageBoxPrompt, each box centred on the window
// it speaks for) and raised as the user raises them, against the stand-in
// navigation server: each is as wide as its title bar needs for its title
// whole, " — " and the program's name beside the frame's icon and buttons
// (CutTexts::CutTitle). A short text under a short title ("Nie znaleziono"
// under "Błąd") made a box of some 130 px whose frame showed "B…".
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "tests/support/CutTexts.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestTown.h"
#include "tests/support/map/PanelOnAPlan.h"
#include "tests/support/map/QuietRouteMap.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The first message box that comes up while it lives: its text and what
// its frame cuts of its title, once it is shown; then it is closed with OK.
class FirstBox
{
public:
    FirstBox()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_seen)
                return;
            m_seen = true;
            (void)QTest::qWaitForWindowExposed(box, 2000);
            text = box->text();
            cut = CutTexts::CutTitle(*box);
            CutTexts::SaveShot(*box, QStringLiteral("box-") + text.left(20));
            box->button(QMessageBox::Ok)->click();
        });
        m_poll.start(10);
    }

    bool Seen() const { return m_seen; }

    QString text;
    QString cut;

private:
    QTimer m_poll;
    bool m_seen = false;
};

TEST(MessageBoxTitles, EveryBoxOfTheSearchTheRouteAndTheMapShowsItsTitleWhole)
{
    const ProgramMessageBoxes boxes;
    PythonPeer navigation(QStringLiteral("tools/nav_server/nav_server.py"));
    ASSERT_TRUE(navigation.start());
    PythonPeer refusing(QStringLiteral("tools/nav_server/nav_server.py"));
    ASSERT_TRUE(refusing.start({QStringLiteral("--status-zero")}));
    QTemporaryDir town;
    WriteTestTown(town);

    const struct
    {
        const char *legend;
        const char *text; // the box's text begins so
        std::function<void()> raise;
    } cases[] = {
        {"\"Szukaj\", nothing found", "Nie znaleziono",
         [&] {
             TVclMapSearchDestForm search;
             search.AddServer(QStringLiteral("127.0.0.1"), navigation.port());
             search.show();
             search.City->setText(QStringLiteral("Kraków"));
             search.SearchButton->click();
         }},
        {"\"Szukaj\", a position that does not read", "Błędnie wprowadzona",
         [] {
             TVclMapSearchDestForm search;
             search.show();
             search.PageControl->setCurrentWidget(search.TabPosition);
             search.ELat->setText(QStringLiteral("północ"));
             search.ELon->setText(QStringLiteral("21"));
             search.OkButton->click();
         }},
        {"\"Szukaj\", no navigation server answering", "Blad komunikacji",
         [] {
             TVclMapSearchDestForm search;
             search.AddServer(QStringLiteral("127.0.0.1"), TestEnv::freeLoopbackPort());
             search.show();
             search.City->setText(QStringLiteral("Warszawa"));
             search.SearchButton->click();
         }},
        {"\"Nawigacja\", the route refused", "Nie można wyznaczyć trasy",
         [&] {
             QuietRouteMap map;
             TVclMapNavigationForm route(nullptr, &map);
             route.AddServer(QStringLiteral("127.0.0.1"), refusing.port());
             route.show();
             for (const MapPoint p : {MapPoint{21011000, 52229000}, MapPoint{20811000, 52170000}}) {
                 ClientNavAddress a;
                 a.city = QStringLiteral("Warszawa");
                 a.point = p;
                 route.AddAddress(a);
             }
             route.SearchButton->click();
             TestEnv::waitFor([&] { return !route.IsBusy(); }, 10000);
         }},
        {"the map's text search, nothing found", "Nie znaleziono obiektu!",
         [&] {
             PanelOnAPlan shown;
             if (shown.Open(town, 640))
                 shown.panel.SearchMapText(MapText("Zzyzx"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        FirstBox box;
        c.raise();
        TestEnv::waitFor([&] { return box.Seen(); }, 10000);
        ASSERT_TRUE(box.Seen()) << "no message box";
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.text))) << box.text.toStdString();
        EXPECT_EQ(box.cut.toStdString(), "");
    }
}

} // namespace
