// The map toolbar and the info strip under it: button sets, spring-back,
// the even layout, the read-out texts and the place name shown whole.
#include "mapui/VclMapControlBar.h"
#include "records/GeoCoord.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/MapStripCuts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

TEST(TMapControlBar, NewBarShowsTheFirstTwelveButtonsAndSpringsBackAllButFour)
{
    TMapControlBar bar;
    EXPECT_EQ(bar.width(), 425);
    EXPECT_EQ(bar.height(), 25);
    for (int n = 0; n < TMapControlBar::ButtonNum; ++n) {
        EXPECT_EQ(bar.GetVisibleButtons().Contains(n), n <= mcbUserObject) << n;
        const bool stays = n == mcbShowText || n == mcbFollowObject || n == mcbShowScale || n == mcbShowTrace;
        EXPECT_EQ(bar.GetReturnButtons().Contains(n), !stays) << n;
    }
    EXPECT_FALSE(TMapControlBarBtns::All().Contains(17));
    EXPECT_FALSE(TMapControlBarBtns::All().Contains(-1));
    EXPECT_EQ(bar.Hint(mcbFind), QStringLiteral("Szukaj"));
    EXPECT_EQ(bar.Button(mcbNavigation)->toolTip(), QString::fromUtf8("Wybór trasy"));
    EXPECT_FALSE(bar.Button(0)->icon().isNull());
}

TEST(TMapControlBar, HiddenButtonsAnswerNoButtonAndNotDown)
{
    TMapControlBar bar;
    bar.Button(mcbPhoto)->setChecked(true);
    EXPECT_EQ(bar[mcbPhoto], nullptr);
    EXPECT_FALSE(bar.Down(mcbPhoto));
    EXPECT_FALSE(bar.Enable(mcbPhoto));
    bar.Down(mcbFollowObject, true);
    EXPECT_TRUE(bar.Down(mcbFollowObject));
}

TEST(TMapControlBar, ClickSpringsBackOrStaysAndReportsTheButton)
{
    TMapControlBar bar;
    std::vector<int> clicked;
    bar.OnMapNavClick = [&](QObject *sender, TMapControlBarBtn b) {
        EXPECT_EQ(sender, &bar);
        clicked.push_back(b);
    };
    bar.Button(mcbZoomIn)->click();
    EXPECT_FALSE(bar.Down(mcbZoomIn));
    bar.Button(mcbShowTrace)->click();
    EXPECT_TRUE(bar.Down(mcbShowTrace));
    EXPECT_EQ(clicked, (std::vector<int>{0, 10}));
}

TEST(TMapControlBar, LayoutSpreadsTheRemainderAndStacksAVerticalBar)
{
    TMapControlBar bar;
    bar.SetAlign(TMapControlBar::alTop);
    int w = 301, h = 25;
    bar.SetSize(w, h);
    EXPECT_EQ(bar.ButtonExtent(), 25);
    EXPECT_EQ(w, 301);
    int wide = 0, right = 0;
    for (int n = 0; n <= mcbUserObject; ++n) {
        wide += bar.Button(n)->width() == 26;
        right = std::max(right, bar.Button(n)->geometry().right() + 1);
    }
    EXPECT_EQ(wide, 1);
    EXPECT_EQ(right, 301);
    EXPECT_GT(bar.Button(mcbPhoto)->x(), 301);

    bar.SetAlign(TMapControlBar::alNone);
    w = 301;
    bar.SetSize(w, h);
    EXPECT_EQ(w, 300);

    bar.SetAlign(TMapControlBar::alLeft);
    w = 30;
    h = 500;
    bar.SetSize(w, h);
    EXPECT_EQ(bar.Button(0)->y(), 0);
    EXPECT_EQ(bar.Button(1)->y(), 27);
    EXPECT_EQ(bar.Button(1)->height(), 25);
}

// A bar docked on either side, with every number of buttons it may show
// (1 to 17) and at every height from a button's to past its buttons stacked:
// every button shown lies whole inside the bar, over no other and at its own
// size; the bar is as wide as its columns, SideWidth each, and stands in one
// column wherever its height holds the buttons stacked. At its least size
// the buttons stand whole in two columns, and the bar is no wider there than
// its least width.
TEST(TMapControlBar, ASideBarWrapsItsButtonsIntoTheColumnsItsHeightNeeds)
{
    QStringList found;
    for (const auto &[align, side] : {std::pair{int(TMapControlBar::alLeft), "left"}, std::pair{int(TMapControlBar::alRight), "right"}}) {
        TMapControlBar bar;
        bar.SetAlign(align);
        for (int count = 1; count <= TMapControlBar::ButtonNum; ++count) {
            TMapControlBarBtns shown;
            for (int n = 0; n < count; ++n)
                shown << n;
            bar.SetVisibleButtons(shown);
            const int step = TMapControlBar::ButtonSize + 2;
            const int stacked = count * step - 2;
            const QSize least = bar.minimumSizeHint();
            for (int height = TMapControlBar::ButtonSize; height <= stacked + 40; ++height) {
                const bool atLeast = height == TMapControlBar::ButtonSize;
                int w = TMapControlBar::SideWidth, h = atLeast ? least.height() : height;
                bar.SetSize(w, h);
                const QString at = QStringLiteral("%1, %2 buttons, %3 px%4: ")
                                       .arg(QLatin1String(side)).arg(count).arg(h).arg(atLeast ? QStringLiteral(" (its least)") : QString());
                const QRect inside(0, 0, w, h);
                QList<QRect> placed;
                for (int n = 0; n < count; ++n) {
                    const QRect r = bar.Button(n)->geometry();
                    if (!inside.contains(r) || r.size() != QSize(TMapControlBar::SideWidth, TMapControlBar::ButtonSize))
                        found << at + QStringLiteral("button %1 at %2,%3 %4x%5 in a bar %6 wide")
                                          .arg(n).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(w);
                    for (const QRect &other : placed)
                        if (other.intersects(r))
                            found << at + QStringLiteral("button %1 over another").arg(n);
                    placed << r;
                }
                // As wide as its columns, and no more of them than it needs:
                // one fewer would run past its foot.
                const int columns = w / TMapControlBar::SideWidth;
                if (w % TMapControlBar::SideWidth != 0 || columns < 1
                    || (columns > 1 && ((count + columns - 2) / (columns - 1)) * step - 2 <= h))
                    found << at + QStringLiteral("%1 wide: more columns than it needs").arg(w);
                if (h >= stacked && w != TMapControlBar::SideWidth)
                    found << at + QStringLiteral("%1 wide where one column holds them").arg(w);
                if (atLeast && (w > least.width() || columns != std::min(count, 2)))
                    found << at + QStringLiteral("%1 wide, %2 columns at its least %3x%4")
                                      .arg(w).arg(columns).arg(least.width()).arg(least.height());
            }
        }
    }
    EXPECT_EQ(found.mid(0, 10).join(u'\n').toStdString(), "") << found.size() << " findings";
}

TEST(TMapBarCellWidths, RemainderPixelsGoToSingleButtonsSpreadAlongTheBar)
{
    struct Case { int cells, extent, remainder; std::vector<int> widths; };
    const Case cases[] = {
        {6, 25, 0, {25, 25, 25, 25, 25, 25}},
        {6, 25, 1, {25, 25, 25, 26, 25, 25}},
        {6, 25, 2, {25, 26, 25, 25, 26, 25}},
        {6, 25, 5, {26, 26, 25, 26, 26, 26}},
        {1, 30, 0, {30}},
    };
    for (const Case &c : cases) {
        TMapBarCellWidths widths(c.cells, c.extent, c.remainder);
        std::vector<int> got;
        for (int i = 0; i < c.cells; ++i)
            got.push_back(widths.Next());
        EXPECT_EQ(got, c.widths) << c.cells << " cells, remainder " << c.remainder;
    }
}

TEST(TMapInfoPanel, DistanceScaleAndCentreTexts)
{
    TMapInfoPanel info;
    // The program's decimal point, whatever the system's.
    const QString sep = QStringLiteral(".");
    struct Case { int metres; QString distance; QString scale; };
    const Case cases[] = {
        {0, QString(), QStringLiteral("0 m.")},
        {999, QStringLiteral("999 m."), QStringLiteral("999 m.")},
        {1500, QStringLiteral("1") + sep + QStringLiteral("5 km."), QStringLiteral("1") + sep + QStringLiteral("5 km.")},
        {2000, QStringLiteral("2 km."), QStringLiteral("2 km.")},
        // No digit grouping, whose separator reads as the decimal one in
        // other languages.
        {1234500, QStringLiteral("1234") + sep + QStringLiteral("5 km."),
         QStringLiteral("1234") + sep + QStringLiteral("5 km.")},
    };
    for (const Case &c : cases) {
        info.SetDistance(c.metres);
        EXPECT_EQ(info.DistanceEdit()->text(), c.distance) << c.metres;
        info.SetScaleInfo(c.metres, 37);
        EXPECT_EQ(info.ScaleLabel()->text(), c.scale) << c.metres;
        EXPECT_EQ(info.ScaleBar()->width(), 37);
    }
    // The deepest zooms' bars, shorter than a metre; what the strip asks of
    // its window stays as it was for the longest.
    info.SetScaleInfo(1000000, TMapInfoPanel::LongestScaleBar);
    EXPECT_EQ(info.ScaleLabel()->text(), QStringLiteral("1000 km."));
    const int least = info.minimumSizeHint().width();
    struct Fraction { double metres; QString scale; };
    const Fraction fractions[] = {
        {0.5, QStringLiteral("0") + sep + QStringLiteral("5 m.")},
        {0.25, QStringLiteral("0") + sep + QStringLiteral("25 m.")},
        {0.1, QStringLiteral("0") + sep + QStringLiteral("1 m.")},
        {0.025, QStringLiteral("0") + sep + QStringLiteral("025 m.")},
        {0.01, QStringLiteral("0") + sep + QStringLiteral("01 m.")},
        {25.0, QStringLiteral("25 m.")},
    };
    for (const Fraction &f : fractions) {
        info.SetScaleInfo(f.metres, 124);
        EXPECT_EQ(info.ScaleLabel()->text(), f.scale) << f.metres;
        EXPECT_EQ(info.ScaleBar()->width(), 124);
        EXPECT_EQ(info.minimumSizeHint().width(), least) << f.metres;
    }
    info.SetCenter(MapPoint{21000000, 52250000});
    EXPECT_TRUE(info.CenterEdit()->text().contains(QStringLiteral("; "))) << info.CenterEdit()->text().toStdString();
    EXPECT_TRUE(info.CenterEdit()->text().startsWith(QStringLiteral("52"))) << info.CenterEdit()->text().toStdString();
}

// The strip's figures take the point, as every figure of the program does,
// under a system locale whose decimal separator is a comma (the system's is
// read once per process: the test runs itself again under each) and under
// a program language that has one, which is put back after.
TEST(TMapInfoPanel, FiguresTakeThePointWhateverTheLocale)
{
    const QByteArray underTest = qgetenv("ORVEL_TEST_SYSTEM_LOCALE");
    if (underTest.isEmpty()) {
        for (const char *system : {"pl_PL.UTF-8", "de_DE.UTF-8"}) {
            SCOPED_TRACE(system);
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(system));
            env.insert(QStringLiteral("LANG"), QString::fromLatin1(system));
            env.insert(QStringLiteral("ORVEL_TEST_SYSTEM_LOCALE"), QString::fromLatin1(system));
            run.setProcessEnvironment(env);
            run.setProcessChannelMode(QProcess::MergedChannels);
            run.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=TMapInfoPanel.FiguresTakeThePointWhateverTheLocale")});
            ASSERT_TRUE(run.waitForFinished(120000));
            const QString output = QString::fromUtf8(run.readAll());
            EXPECT_TRUE(output.contains(QStringLiteral("the system's decimal separator: ,"))) << output.toStdString();
            EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        }
    }
    // Here, under the system locale of the run, and under each program
    // language.
    std::printf("the system's decimal separator: %s\n", qPrintable(QLocale::system().decimalPoint()));
    const TestEnv::KeptDefaultLocale kept;
    for (const QLocale &language : {QLocale(), QLocale(QLocale::Polish, QLocale::Poland), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(language.name().toStdString());
        QLocale::setDefault(language);
        TMapInfoPanel info;
        const struct
        {
            double metres;
            const char *distance, *scale;
        } figures[] = {
            {2500, "2.5 km.", "2.5 km."},
            {1443, "1.443 km.", "1.443 km."},
            {1234500, "1234.5 km.", "1234.5 km."},
            {0.25, nullptr, "0.25 m."},
        };
        for (const auto &f : figures) {
            if (f.distance) {
                info.SetDistance(int(f.metres));
                EXPECT_EQ(info.DistanceEdit()->text(), QString::fromLatin1(f.distance));
            }
            info.SetScaleInfo(f.metres, 100);
            EXPECT_EQ(info.ScaleLabel()->text(), QString::fromLatin1(f.scale));
        }
    }
}

// The strip measures its rows again when its font changes after it is made
// (its window's, given to a strip made without a parent): at twice the
// size, in one row and in two, every read-out is as high as its text and
// none lies over another, and the strip is as high as its rows.
TEST(TMapInfoPanel, ALargerFontGivenLaterGetsRowsThatHoldTheReadOuts)
{
    TMapInfoPanel info;
    info.show();
    info.SetPlace(QString::fromUtf8("Warszawa,Śródmieście"));
    info.SetDistance(12345);
    info.SetCenter(MapPoint{21012200, 52229700});
    info.SetScaleInfo(1000, 100);
    const int rowBefore = info.height() / info.RowCount();
    QFont larger = info.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    info.setFont(larger);
    for (const int width : {3000, 1000}) {
        info.resize(width, info.height());
        info.SetScaleInfo(1000, std::min(100, info.ScaleBarRoom()));
        SCOPED_TRACE(info.RowCount());
        EXPECT_EQ(MapStripCuts(info, false).join(u'\n').toStdString(), "");
        EXPECT_GE(info.height(), info.RowCount() * QFontMetrics(larger).height());
        EXPECT_GT(info.height() / info.RowCount(), rowBefore);
        EXPECT_EQ(info.minimumSizeHint().height(), 2 * info.height() / info.RowCount());
    }
}

TEST(TMapInfoPanel, PlaceNameShowsWholeOrCutAtItsEnd)
{
    const QString name = QString::fromUtf8("Warszawa,Praga-Północ");
    struct Case
    {
        const char *legend;
        int stripWidth;
        bool whole;
    } cases[] = {
        {"a strip with room", 900, true},
        // 0: the narrowest strip that takes one row.
        {"a strip too narrow for the whole name", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        TMapInfoPanel info;
        info.resize(c.stripWidth > 0 ? c.stripWidth : 300, 30);
        info.show();
        info.SetCenter(MapPoint{21000000, 52250000});
        info.SetScaleInfo(10000, 120);
        info.SetPlace(name);
        while (c.stripWidth == 0 && info.RowCount() > 1 && info.width() < 2000)
            info.resize(info.width() + 1, 30);
        ASSERT_EQ(info.RowCount(), 1) << info.width();
        const QLineEdit *place = info.PlaceEdit();
        const int textWidth = QFontMetrics(place->font()).horizontalAdvance(place->text());
        // The text starts at the read-out's left and fits in it (2 pixels
        // of margin each side in a frameless edit).
        EXPECT_EQ(place->cursorPosition(), 0);
        EXPECT_LE(textWidth + 4, place->width()) << place->text().toStdString();
        EXPECT_EQ(info.Place(), name);
        if (c.whole) {
            EXPECT_EQ(place->text(), name);
        } else {
            EXPECT_TRUE(place->text().startsWith(QStringLiteral("Warszawa"))) << place->text().toStdString();
            EXPECT_TRUE(place->text().endsWith(QChar(0x2026))) << place->text().toStdString();
            EXPECT_EQ(place->toolTip(), name);
        }
        // The fields after it follow its right edge.
        EXPECT_GT(info.DistanceEdit()->x(), place->geometry().right());
        EXPECT_GT(info.CenterEdit()->x(), info.DistanceEdit()->geometry().right());
    }
}

// Whatever order the map panel sets the read-outs in, the strip is laid out
// for all of them: the scale bar lies whole inside the strip with the width
// its text goes with, the scale text, the distance and the centre read whole,
// and only the place name gives up room (cut at its end, whole in its tip).
TEST(TMapInfoPanel, EveryReadOutChangeLaysTheStripOutAgain)
{
    const QString longName = QString::fromUtf8("Warszawa,Praga-Północ Żerań Fabryka Samochodów Osobowych");
    const QString shortName = QString::fromUtf8("Łódź");
    struct Step
    {
        enum { Place, Scale, Distance } what;
        QString place;
        int metres;
        int pixels;
    };
    const auto place = [](const QString &name) { return Step{Step::Place, name, 0, 0}; };
    const auto scale = [](int metres, int pixels) { return Step{Step::Scale, QString(), metres, pixels}; };
    const auto distance = [](int metres) { return Step{Step::Distance, QString(), metres, 0}; };
    // Strip width 0: the least width the strip asks of its window.
    struct Case
    {
        const char *legend;
        int stripWidth;
        std::vector<Step> steps;
        bool nameWhole;
    };
    const Case cases[] = {
        {"a long name, then a zoom that lengthens the bar", 800,
         {place(longName), scale(1000, 100), scale(2000, 215)}, false},
        {"the scale before the long name", 800, {scale(2000, 215), place(longName)}, false},
        {"a long name, then a short one", 800, {scale(2000, 215), place(longName), place(shortName)}, true},
        {"a long name, then a zoom that shortens the bar", 800,
         {place(longName), scale(2000, 215), scale(500, 54)}, false},
        {"a long distance measured beside a long name", 800,
         {place(longName), scale(2000, 215), distance(123456789)}, false},
        {"a strip wide enough for the long name", 1300, {place(longName), scale(1000, 100), scale(2000, 215)}, true},
        {"a strip at its least width", 0, {place(longName), scale(1000, 100), scale(2000, 215)}, false},
        // The room kept for the longest distance is the name's while none
        // is measured.
        {"a strip at its least width, the short name", 0, {scale(2000, 215), place(shortName)}, true},
        {"a strip at its least width, the short name beside the longest distance", 0,
         {scale(2000, 215), place(shortName), distance(std::numeric_limits<int>::max())}, false},
        {"a strip at its least width, the longest distance, then the short name", 0,
         {distance(std::numeric_limits<int>::max()), scale(2000, 215), place(shortName)}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        TMapInfoPanel info;
        info.resize(c.stripWidth > 0 ? c.stripWidth : info.minimumSizeHint().width(), 30);
        info.show();
        info.SetCenter(MapPoint{21012200, 52229700});
        QString name;
        int pixels = 0;
        for (const Step &s : c.steps) {
            if (s.what == Step::Place) {
                info.SetPlace(s.place);
                name = s.place;
            } else if (s.what == Step::Scale) {
                info.SetScaleInfo(s.metres, s.pixels);
                pixels = s.pixels;
            } else {
                info.SetDistance(s.metres);
            }
        }
        const QRect strip = info.rect();
        const QFrame *bar = info.ScaleBar();
        EXPECT_EQ(bar->width(), pixels);
        EXPECT_TRUE(strip.contains(bar->geometry())) << "bar " << bar->x() << "+" << bar->width() << " on "
                                                     << strip.width();
        const QLabel *scaleText = info.ScaleLabel();
        EXPECT_TRUE(strip.contains(scaleText->geometry())) << scaleText->text().toStdString();
        EXPECT_LE(scaleText->fontMetrics().horizontalAdvance(scaleText->text()), scaleText->width());
        for (const QLineEdit *edit : {info.CenterEdit(), info.DistanceEdit()}) {
            EXPECT_TRUE(strip.contains(edit->geometry())) << edit->text().toStdString() << " ends at "
                                                          << edit->geometry().right() + 1 << " of " << strip.width();
            EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(edit->text()) + 4, edit->width())
                << edit->text().toStdString();
        }
        const QLineEdit *placeEdit = info.PlaceEdit();
        EXPECT_LT(placeEdit->geometry().right(), info.DistanceEdit()->x());
        EXPECT_LE(QFontMetrics(placeEdit->font()).horizontalAdvance(placeEdit->text()) + 4, placeEdit->width());
        if (c.nameWhole) {
            EXPECT_EQ(placeEdit->text(), name);
            EXPECT_EQ(placeEdit->toolTip(), QString());
        } else {
            EXPECT_TRUE(placeEdit->text().endsWith(QChar(0x2026))) << placeEdit->text().toStdString();
            EXPECT_TRUE(name.startsWith(placeEdit->text().chopped(1))) << placeEdit->text().toStdString();
            EXPECT_EQ(placeEdit->toolTip(), name);
        }
        // What the strip asks for is what it shows whole at that width.
        if (c.stripWidth > 0 && c.stripWidth >= info.WholeWidth()) {
            EXPECT_TRUE(c.nameWhole);
        }
    }
}

// The widths the windows give the map's strip, from the main window's map
// side beside its table on an 800x600 screen (about 300 pixels) and the
// rules editor's least share of its width (307) up: at every one, in Polish
// and with longer translations, the scale bar as long as the strip has room
// for and the widest scale text, every read-out shows whole (the place name
// may give way, cut at its end with "…", whole in its tip) inside the strip,
// which takes at most two rows' height. Where a window gives the strip more
// than its two rows need, as the main window maximised on a 1024x768 screen
// does, the place name shows whole.
TEST(TMapInfoPanel, EveryReadOutWholeAtEveryWidthAWindowGives)
{
    const struct
    {
        const char *legend;
        const char16_t *texts; // null: the Polish defaults
        bool windowsWidths;    // the windows' widths below are for these texts
    } languages[] = {
        {"Polish", nullptr, true},
        {"longer texts",
         u"Libmap*Info*Distance := Distance:\n"
         u"Libmap*Info*Center := Centre of the map:\n",
         false},
    };
    const struct
    {
        const char *legend;
        int width;
    } wholeNames[] = {
        {"the history window's map on an 800x600 screen", 495},
        {"the main window's map maximised on a 1024x768 screen", 529},
        {"the driver's trips' map on an 800x600 screen", 610},
    };
    const QString place = QString::fromUtf8("Warszawa,Śródmieście");
    for (const auto &language : languages) {
        SCOPED_TRACE(language.legend);
        std::optional<LanguageFile> file;
        if (language.texts) {
            file.emplace(QString::fromUtf16(language.texts));
            ASSERT_TRUE(file->loaded());
        }
        TMapInfoPanel info;
        info.show();
        info.SetCenter(MapPoint{21012200, 52229700});
        info.SetPlace(place);
        info.SetDistance(12345);
        const auto setWidth = [&](int width) {
            info.resize(width, info.height());
            // As the map panel sets the scale: the bar as long as the strip
            // has room for.
            info.SetScaleInfo(1000000, 0);
            info.SetScaleInfo(1000000, info.ScaleBarRoom());
        };
        setWidth(1300);
        const int oneRow = info.height();
        QStringList cut;
        int tallest = 0;
        for (int width = 300; width <= 1300; ++width) {
            setWidth(width);
            for (const QString &finding : MapStripCuts(info, false))
                cut << QStringLiteral("%1 px: %2").arg(width).arg(finding);
            if (info.ScaleBar()->width() <= 0)
                cut << QStringLiteral("%1 px: no scale bar").arg(width);
            tallest = std::max(tallest, info.height());
        }
        EXPECT_EQ(cut.mid(0, 8).join(u'\n').toStdString(), "") << cut.size() << " findings";
        EXPECT_LE(tallest, 2 * oneRow);
        for (const auto &w : wholeNames) {
            if (!language.windowsWidths)
                break;
            setWidth(w.width);
            EXPECT_EQ(info.PlaceEdit()->text(), place) << w.legend;
        }
    }
}

// At every width from 300 to 2000 px (in steps of 3) and in every
// coordinate format, whatever the read-outs read (a measured distance from
// a few metres to the most the read-out shows, a centre anywhere on the
// globe or beyond it, the scale from its longest step to a fraction of a
// metre), the strip keeps its rows, its height and its least width, and
// shows every read-out whole (the place name may give way, a centre beyond
// the globe is cut with its whole text in its tip): a distance measured on
// the map never adds a row and takes height from the map under the user's
// mouse.
TEST(TMapInfoPanel, RowsHeightAndLeastWidthDoNotFollowWhatTheReadOutsRead)
{
    TestEnv::KeptValue<CoordinateFormat> keptFormat{CoordinateFormat::Global()};
    struct ReadOut
    {
        const char *legend;
        int distance;  // -1: as it was
        MapPoint centre;
        double scale;  // 0: as it was
    };
    const MapPoint warsaw{21012200, 52229700};
    const ReadOut readOuts[] = {
        {"3 m measured", 3, warsaw, 0},
        {"999 m measured", 999, warsaw, 0},
        {"12.345 km measured", 12345, warsaw, 0},
        {"123.456 km measured", 123456, warsaw, 0},
        {"1234.567 km measured", 1234567, warsaw, 0},
        {"the most metres measured", std::numeric_limits<int>::max(), warsaw, 0},
        {"the centre far south-west", -1, MapPoint{-179999999, -89999999}, 0},
        {"the centre far north-east", -1, MapPoint{179999999, 89999999}, 0},
        {"a centre beyond the globe (a damaged map's area)", -1,
         MapPoint{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}, 0},
        {"a centre beyond the globe, east and south", -1,
         MapPoint{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}, 0},
        {"the scale's longest step", -1, warsaw, 1000000},
        {"a fraction of a metre", -1, warsaw, 0.00025},
        {"the measurement ended", 0, warsaw, 50},
    };
    QStringList findings;
    for (const int style : {CoordinateFormat::DecimalDegrees, CoordinateFormat::DegreesMinutes,
                            CoordinateFormat::DegreesMinutesSeconds}) {
        for (const bool signedForm : {false, true}) {
            CoordinateFormat::Global().style = style;
            CoordinateFormat::Global().signedForm = signedForm;
            TMapInfoPanel info;
            info.show();
            info.SetPlace(QString::fromUtf8("Warszawa,Śródmieście"));
            info.SetCenter(warsaw);
            info.SetScaleInfo(1000, 100);
            const int least = info.minimumSizeHint().width();
            for (int width = 300; width <= 2000; width += 3) {
                info.resize(width, info.height());
                info.SetDistance(0);
                info.SetCenter(warsaw);
                info.SetScaleInfo(1000, std::min(100, info.ScaleBarRoom()));
                const int rows = info.RowCount();
                const int height = info.height();
                for (const ReadOut &r : readOuts) {
                    if (r.distance >= 0)
                        info.SetDistance(r.distance);
                    info.SetCenter(r.centre);
                    if (r.scale > 0)
                        info.SetScaleInfo(r.scale, info.ScaleBarRoom());
                    const QString where = QStringLiteral("format %1%2, %3 px, %4: ")
                                              .arg(style)
                                              .arg(signedForm ? QStringLiteral(" signed") : QString())
                                              .arg(width)
                                              .arg(QLatin1String(r.legend));
                    if (info.RowCount() != rows || info.height() != height)
                        findings << where + QStringLiteral("%1 rows %2 px high, before %3 rows %4 px")
                                                .arg(info.RowCount()).arg(info.height()).arg(rows).arg(height);
                    if (info.minimumSizeHint().width() != least)
                        findings << where + QStringLiteral("least width %1, before %2")
                                                .arg(info.minimumSizeHint().width()).arg(least);
                    // A centre beyond the globe may be cut in its field, with
                    // the whole text in its tip.
                    const bool beyond = std::abs(qint64(r.centre.x)) > 180000000
                                        || std::abs(qint64(r.centre.y)) > 90000000;
                    const QLineEdit *centre = info.CenterEdit();
                    for (const QString &cut : MapStripCuts(info, false))
                        if (!(beyond && cut.startsWith(QStringLiteral("centre \"")) && cut.contains(QStringLiteral(": needs"))
                              && centre->toolTip() == centre->text()))
                            findings << where + cut;
                }
            }
        }
    }
    EXPECT_EQ(findings.mid(0, 12).join(u'\n').toStdString(), "") << findings.size() << " findings";
}
