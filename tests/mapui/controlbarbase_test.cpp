// The toolbar base of the other back-ends: the buttons it is asked for with
// their glyphs, latching and spring-back clicks, the pressed state by value
// and the layout along the bar.
#include "mapui/VclMapFrameControlBarBase.h"

#include <QRect>
#include <QSize>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class RecordingBar : public TVclMapFrameControlBarBase
{
public:
    QList<int> pressed;

protected:
    void ButtonPressed(TMapControlBarBtn value) override { pressed << value; }
};

const QList<TMapControlBarBtn> kSix = {mcbZoomIn, mcbZoomOut, mcbMaxZoomOut, mcbMaxZoomIn, mcbFollowObject, mcbShowTrace};

} // namespace

TEST(ControlBarBase, BuildsTheRequestedButtonsAndReplacesThem)
{
    RecordingBar bar;
    bar.SetButtons(kSix);
    EXPECT_EQ(bar.ButtonNum(), 6);
    EXPECT_FALSE(bar.Button(0)->icon().isNull());
    bar.SetButtons({mcbShowText});
    EXPECT_EQ(bar.ButtonNum(), 1);
    EXPECT_EQ(bar.findChildren<QToolButton *>().size(), 1);
}

TEST(ControlBarBase, LatchingButtonsStayDownOthersSpringBack)
{
    RecordingBar bar;
    bar.SetButtons({mcbZoomIn, mcbZoomOut, mcbMaxZoomIn, mcbMaxZoomOut, mcbFollowObject, mcbShowTrace});
    bar.Button(1)->click(); // zoom out
    EXPECT_FALSE(bar.Down(mcbZoomOut));
    bar.Button(4)->click(); // follow
    EXPECT_TRUE(bar.Down(mcbFollowObject));
    bar.Button(4)->click();
    EXPECT_FALSE(bar.Down(mcbFollowObject));
    EXPECT_EQ(bar.pressed, QList<int>({mcbZoomOut, mcbFollowObject, mcbFollowObject}));
    // No button of that value: false, and setting it changes nothing.
    EXPECT_FALSE(bar.Down(mcbPhoto));
    bar.Down(mcbPhoto, true);
    EXPECT_FALSE(bar.Down(mcbPhoto));
}

TEST(ControlBarBase, ButtonsShareTheBarsLength)
{
    RecordingBar bar;
    bar.SetButtons(kSix);
    bar.show();
    bar.resize(150, 25);
    EXPECT_EQ(bar.ButtonExtent(), 25);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar.Button(i)->geometry(), QRect(25 * i, 0, 25, 25)) << i;
    // 152 pixels: two buttons get one pixel more.
    bar.resize(152, 25);
    int total = 0;
    for (int i = 0; i < 6; ++i)
        total += bar.Button(i)->width();
    EXPECT_EQ(total, 152);
    bar.Button(2)->hide();
    bar.resize(150, 25);
    EXPECT_EQ(bar.ButtonExtent(), 30);
    EXPECT_GT(bar.Button(2)->x(), 150);
}

TEST(ControlBarBase, EveryEdgeKeepsTheButtonsWholeAtTheBarsLeastSize)
{
    // Shown 1200 px wide first, as a bar along the top of a wide map is:
    // turned to a side, its buttons stack at their own size, not 200 px each.
    for (const int align : {int(TMapControlBar::alTop), int(TMapControlBar::alBottom), int(TMapControlBar::alLeft),
                            int(TMapControlBar::alRight), int(TMapControlBar::alTop)}) {
        RecordingBar bar;
        bar.SetButtons(kSix);
        bar.show();
        bar.resize(1200, 25);
        ASSERT_EQ(bar.ButtonExtent(), 200);
        bar.SetAlign(align);
        const QSize least = bar.minimumSizeHint();
        bar.resize(least);
        EXPECT_EQ(bar.size(), least) << align;
        for (int i = 0; i < 6; ++i) {
            const QRect button = bar.Button(i)->geometry();
            EXPECT_TRUE(bar.rect().contains(button)) << align << ' ' << i;
            EXPECT_EQ(button.size(), QSize(25, 25)) << align << ' ' << i;
            if (i > 0)
                EXPECT_FALSE(button.intersects(bar.Button(i - 1)->geometry())) << align << ' ' << i;
        }
    }
}
