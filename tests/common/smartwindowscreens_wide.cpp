// Windows built from XML descriptions (the object data window the server
// describes, the splash and the about box of config.bin) on the screens a
// user has: 800x600 and 1024x768 side by side on the offscreen platform
// (tests/client/rulesfilterscreens.json); a window without a parent opens on
// the screen of the mouse pointer. A window whose description fits the
// screen keeps the size the description gives it; a larger one is cut to
// the screen's available area, its frame inside it, and its controls, laid
// out at fixed positions, scroll so that every one of them can be reached.
// A description's absurd sizes (negative, as large as 32 bits hold) give a
// window within the screen too.
#include "common/ui/SmartWindow.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WithinScreen.h"

#include <QCursor>
#include <QDomDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A window of width x height, frame included, as its description lays it
// out: an edit at the top left, a memo at the bottom right, the two buttons
// centred under them.
QString Form(QSize size)
{
    // The window is max right + min left + 6 wide and max bottom + 80 high.
    const int right = size.width() - 16;
    const int bottom = size.height() - 80;
    return QStringLiteral("<CAPTION>Dane obiektu</CAPTION>"
                          "<EDIT><NAME>First</NAME><LEFT>10</LEFT><TOP>10</TOP><WIDTH>200</WIDTH><HEIGHT>21</HEIGHT>"
                          "</EDIT>"
                          "<MEMO><NAME>Last</NAME><LEFT>%1</LEFT><TOP>%2</TOP><WIDTH>200</WIDTH><HEIGHT>60</HEIGHT>"
                          "</MEMO>")
        .arg(right - 200)
        .arg(bottom - 60);
}

struct Window
{
    explicit Window(const QString &form)
    {
        const QString xml = QStringLiteral("<D><FORM>%1</FORM><ITEMS><First>a</First><Last>b</Last></ITEMS></D>")
                                .arg(form);
        EXPECT_TRUE(doc.setContent(xml)) << xml.toStdString();
        const QDomElement root = doc.documentElement();
        EXPECT_TRUE(window.Load(root.firstChildElement(QStringLiteral("FORM")),
                                root.firstChildElement(QStringLiteral("ITEMS"))));
    }
    QDomDocument doc;
    TSmartWindow window;
};

// Whether the widget, scrolled into view as a whole (not only its text
// cursor, as QScrollArea::ensureWidgetVisible would), lies whole in the
// scroll area's viewport.
bool Reachable(QScrollArea &area, QWidget *widget)
{
    const QRect r(widget->mapTo(area.widget(), QPoint(0, 0)), widget->size());
    area.ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
    const QRect shown(widget->mapTo(area.viewport(), QPoint(0, 0)), widget->size());
    return area.viewport()->rect().contains(shown);
}

} // namespace

TEST(SmartWindowScreens, ALargerWindowIsCutToTheScreenAndScrolls)
{
    const struct
    {
        const char *legend;
        QSize size;         // as the description lays it out, frame included
        bool resizable;     // MakeResizable, as the object data window
        const char *screen;
        bool whole;         // the screen has room for it
    } cases[] = {
        {"1100x800", {1100, 800}, false, "S800", false},
        {"1100x800", {1100, 800}, false, "S1024", false},
        {"1100x800 resizable", {1100, 800}, true, "S800", false},
        {"1100x800 resizable", {1100, 800}, true, "S1024", false},
        {"900x500", {900, 500}, false, "S800", false},
        {"900x500", {900, 500}, false, "S1024", true},
        {"600x700", {600, 700}, false, "S800", false},
        {"600x700", {600, 700}, false, "S1024", true},
        {"600x400", {600, 400}, false, "S800", true},
        {"600x400 resizable", {600, 400}, true, "S800", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.legend) + " on " + c.screen);
        // The window is centred on the screen of the pointer as it is built.
        const QScreen *screen = WithinScreen::ScreenNamed(QLatin1String(c.screen));
        ASSERT_NE(screen, nullptr);
        QCursor::setPos(screen->geometry().center());
        Window w(Form(c.size));
        TSmartWindow &window = w.window;
        ASSERT_EQ(window.WindowSize(), c.size);
        if (c.resizable)
            window.MakeResizable();
        ASSERT_TRUE(WithinScreen::ShownOn(window, c.screen));
        EXPECT_EQ(WithinScreen::FrameOutside(window), QString());
        EXPECT_EQ(WithinScreen::LeastOutside(window, false), QString());
        auto *area = window.findChild<QScrollArea *>();
        const QSize laidOut = c.size - QSize(TSmartWindow::kFrameWidth, TSmartWindow::kFrameHeight);
        if (c.whole) {
            EXPECT_EQ(window.size(), laidOut);
            EXPECT_EQ(area, nullptr) << "a window that fits scrolls nothing";
            EXPECT_EQ(window.OkButton()->parentWidget(), &window);
            window.hide();
            continue;
        }
        const QSize room = window.screen()->availableGeometry().size();
        EXPECT_LE(WithinScreen::Frame(window).width(), room.width());
        EXPECT_LE(WithinScreen::Frame(window).height(), room.height());
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->geometry(), window.rect());
        // What the window lacks its contents scroll, every control within
        // them and each one reachable.
        QWidget *contents = area->widget();
        ASSERT_NE(contents, nullptr);
        EXPECT_GE(contents->width(), laidOut.width());
        EXPECT_GE(contents->height(), laidOut.height());
        if (window.width() < laidOut.width()) {
            EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
        }
        if (window.height() < laidOut.height()) {
            EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        }
        for (const TSmartWindow::Control &control : window.Controls()) {
            EXPECT_TRUE(contents->isAncestorOf(control.widget)) << control.widget->objectName().toStdString();
            EXPECT_TRUE(control.widget->isVisibleTo(&window)) << control.widget->objectName().toStdString();
        }
        auto *last = window.findChild<QPlainTextEdit *>(QStringLiteral("Last"));
        ASSERT_NE(last, nullptr);
        for (QWidget *widget : {static_cast<QWidget *>(window.OkButton()), static_cast<QWidget *>(window.CancelButton()),
                                static_cast<QWidget *>(last),
                                static_cast<QWidget *>(window.findChild<QLineEdit *>(QStringLiteral("First")))})
            EXPECT_TRUE(Reachable(*area, widget))
                << widget->objectName().toStdString() << " at " << widget->x() << "," << widget->y() << " in "
                << contents->width() << "x" << contents->height() << ", shown from "
                << area->horizontalScrollBar()->value() << "," << area->verticalScrollBar()->value() << " in "
                << area->viewport()->width() << "x" << area->viewport()->height();
        // The buttons still answer, writing every value back.
        last->setPlainText(QStringLiteral("changed"));
        window.OkButton()->click();
        EXPECT_EQ(window.result(), 1);
        EXPECT_EQ(window.Values().firstChildElement(QStringLiteral("Last")).text(), QStringLiteral("changed"));
        window.hide();
    }
}

// Sizes from a description that no window can have: the window opens within
// the screen all the same (its picture as large as the screen at most).
TEST(SmartWindowScreens, AbsurdSizesStayWithinTheScreen)
{
    const struct
    {
        const char *legend;
        const char *form;
    } cases[] = {
        {"the largest user size",
         "<AUTOSIZE>user</AUTOSIZE><WIDTH>2147483647</WIDTH><HEIGHT>2147483647</HEIGHT>"},
        {"negative user size", "<AUTOSIZE>user</AUTOSIZE><WIDTH>-5</WIDTH><HEIGHT>-2147483648</HEIGHT>"},
        {"a control far right and far down",
         "<EDIT><NAME>E</NAME><LEFT>2147483647</LEFT><TOP>2147483647</TOP><WIDTH>2147483647</WIDTH>"
         "<HEIGHT>2147483647</HEIGHT></EDIT>"},
        {"a control far left",
         "<EDIT><NAME>E</NAME><LEFT>-2147483648</LEFT><TOP>-2147483648</TOP><WIDTH>10</WIDTH><HEIGHT>10</HEIGHT>"
         "</EDIT>"},
        {"fitted to a huge control without a frame",
         "<AUTOSIZE>true</AUTOSIZE><BORDERSTYLE>bsNone</BORDERSTYLE><BUTTONS>0</BUTTONS>"
         "<MEMO><NAME>M</NAME><LEFT>0</LEFT><TOP>0</TOP><WIDTH>2147483647</WIDTH><HEIGHT>2147483647</HEIGHT></MEMO>"},
    };
    for (const auto &c : cases) {
        for (const bool resizable : {false, true}) {
            SCOPED_TRACE(std::string(c.legend) + (resizable ? ", resizable" : ""));
            Window w(QString::fromLatin1(c.form));
            if (resizable)
                w.window.MakeResizable();
            ASSERT_TRUE(WithinScreen::ShownOn(w.window, "S800"));
            EXPECT_EQ(WithinScreen::FrameOutside(w.window), QString());
            EXPECT_EQ(WithinScreen::LeastOutside(w.window, false), QString());
            const QSize room = w.window.screen()->availableGeometry().size();
            EXPECT_LE(w.window.width(), room.width());
            EXPECT_LE(w.window.height(), room.height());
            w.window.hide();
        }
    }
}
