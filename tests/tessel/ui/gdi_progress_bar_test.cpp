// The skinned progress bar: range arithmetic, the default picture and what the bar shows.
#include "tessel/ui/gdi_progress_bar.h"

#include <memory>

#include <QTest>

#include <gtest/gtest.h>

#include "reference_image.h"
#include "tests/support/qt_app.h"

namespace tessel {
namespace {

// Tests the progress bar in two layers: first the arithmetic of range, position, step and bar
// width without any window, then the widget that draws it. The widget tests go through SetPos,
// which clamps the value, builds the picture on first use and sizes the bar from the model. They
// then read the bar width or pixels of the grabbed image. Colours therefore have to be set before
// the first SetPos.
TEST(GdiProgressModel, StartsAtHalfOfZeroToHundred)
{
    const GdiProgressModel m;
    EXPECT_EQ(m.position(), 50);
    EXPECT_EQ(m.step(), 5);
    EXPECT_EQ(m.lower(), 0);
    EXPECT_EQ(m.upper(), 100);
}

TEST(GdiProgressModel, PositionsTable)
{
    struct Case {
        int lower, upper, position, want;
    };
    const Case cases[] = {
        {0, 100, -3, 0}, {0, 100, 150, 100}, {0, 100, 42, 42}, {10, 20, 5, 10}, {10, 20, 25, 20},
    };
    for (const Case& c : cases) {
        GdiProgressModel m;
        ASSERT_TRUE(m.SetRange(c.lower, c.upper));
        // SetPos returns the position it took, clamped to the range, and not the previous one.
        EXPECT_EQ(m.SetPos(c.position), c.want) << c.position;
    }
}

TEST(GdiProgressModel, StepItWrapsFromTheTop)
{
    GdiProgressModel m;
    m.SetPos(100);
    // From the top, the next step starts again at the lower bound plus one step: 0 + 5.
    EXPECT_EQ(m.StepIt(), 5);
    EXPECT_EQ(m.StepIt(), 10);
    m.SetPos(98);
    // 98 + 5 would be 103. The bar stops at 100 first and wraps only on the step after that.
    EXPECT_EQ(m.StepIt(), 100);  // at most the upper bound

    // A range that does not start at 0 wraps into the range, not to the bare step value.
    GdiProgressModel shifted;
    shifted.SetRange(10, 20);
    shifted.SetPos(20);
    // The step is still the default 5, so the wrap gives 10 + 5.
    EXPECT_EQ(shifted.StepIt(), 15);
}

TEST(GdiProgressModel, RangeAndStepAreCheckedBeforeTheyAreTaken)
{
    GdiProgressModel m;
    // The lower bound must be strictly below the upper one; equal bounds would leave BarWidth
    // dividing by zero. A refused range keeps the old one.
    EXPECT_FALSE(m.SetRange(5, 5));
    EXPECT_FALSE(m.SetRange(7, 3));
    EXPECT_EQ(m.lower(), 0);
    EXPECT_EQ(m.upper(), 100);
    // SetStep returns the step in force afterwards, which is how a refusal shows.
    EXPECT_EQ(m.SetStep(101), 5);  // above the upper bound: kept
    EXPECT_EQ(m.SetStep(20), 20);
}

TEST(GdiProgressModel, BarWidthTable)
{
    struct Case {
        int lower, upper, position, full, width;
    };
    // The width is the full width times the covered share of the range, rounded down: 100 * 1 / 3
    // gives 33, and 97 * 33 / 100 = 32.01 gives 32. The lower bound is subtracted first, so 10 in
    // 10..20 gives no bar.
    const Case cases[] = {
        {10, 20, 10, 98, 0}, {10, 20, 20, 98, 98}, {0, 100, 50, 98, 49}, {0, 3, 1, 100, 33}, {0, 100, 33, 97, 32},
    };
    for (const Case& c : cases) {
        GdiProgressModel m;
        m.SetRange(c.lower, c.upper);
        m.SetPos(c.position);
        EXPECT_EQ(m.BarWidth(c.full), c.width) << c.lower << ".." << c.upper << " at " << c.position;
    }
}

class GdiProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before any widget is created.
        zt::test::qtApp();
        widget = std::make_unique<CGdiProgressBar>();
        widget->resize(100, 16);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    std::unique_ptr<CGdiProgressBar> widget;
};

TEST_F(GdiProgressBarTest, SetPosBuildsTheDefaultPictureAndSizesTheBar)
{
    EXPECT_EQ(widget->SetPos(150), 100);
    EXPECT_TRUE(widget->laidOut());
    EXPECT_EQ(widget->barWidth(), 98);  // the client area less one pixel each side
    EXPECT_EQ(widget->SetPos(-3), 0);
    EXPECT_EQ(widget->barWidth(), 0);
    EXPECT_EQ(widget->value(), 0);
}

TEST_F(GdiProgressBarTest, EmptyBarShowsOnlyTheBackground)
{
    // The default bar is green (COLORREF 0x28D300) on grey (0xC9C9C9).
    widget->SetPos(0);
    // Samples the middle of the 100 by 16 widget, which the bar covers when full and leaves bare
    // when empty.
    const QRgb empty = widget->grab().toImage().pixel(50, 8);
    widget->SetPos(100);
    const QRgb full = widget->grab().toImage().pixel(50, 8);
    // A COLORREF keeps blue in its high byte: the bar has blue 0x28 (40) and green 0xD3 (211), the
    // grey has 0xC9 (201) in each channel. The limits lie between these and leave room for
    // shading.
    EXPECT_GT(qBlue(empty), 180);
    EXPECT_LT(qBlue(full), 150);
    EXPECT_GT(qGreen(full), 180);
}

TEST(GdiProgressBar, ColoursTakeEffectWhenThePictureIsBuilt)
{
    zt::test::qtApp();
    CGdiProgressBar bar;
    bar.resize(100, 16);
    bar.SetBarColor(RGB(255, 0, 0));
    bar.SetPos(100);
    bar.SetBarColor(RGB(0, 0, 255));  // too late: the picture exists
    const QRgb full = bar.grab().toImage().pixel(50, 8);
    EXPECT_GT(qRed(full), 200);
    EXPECT_LT(qBlue(full), 150);
}

TEST_F(GdiProgressBarTest, StepItRedrawsTheBar)
{
    widget->SetPos(0);
    widget->SetStep(25);
    widget->StepIt();
    EXPECT_EQ(widget->barWidth(), 24);  // 98 * 25 / 100
    widget->SetRange(10, 20);
    EXPECT_EQ(widget->SetPos(15), 15);
    // (15 - 10) / (20 - 10) of the 98 pixels.
    EXPECT_EQ(widget->barWidth(), 49);
}

TEST_F(GdiProgressBarTest, HalfwayMatchesItsReference)
{
    widget->SetPos(50);
    zt::test::expectMatchesReference(widget->grab().toImage(), "progress_half", 12);
}

TEST(GdiProgressBar, CustomBarImageGivesTheFullWidth)
{
    zt::test::qtApp();
    CGdiProgressBar bar;
    bar.resize(60, 10);
    CSkinDrawList back;
    back.InitFilled(0, 0, 60, 10, 0xFF000000);
    CSkinDrawList layer;
    layer.InitBounds(0, 0, 60, 10);
    // Primitive 0 is 40 pixels wide and primitive 1 is 60, so the width tells which one sets the
    // measure.
    layer.AddFill(0, 0, 40, 10, 0xFF00FF00);
    layer.AddFill(0, 0, 60, 10, 0x8000FF00);
    bar.SetBackImage(back);
    bar.SetBarImage(layer);
    // With both images supplied, the layout is ready before any SetPos.
    EXPECT_TRUE(bar.laidOut());
    bar.SetBarPrimitive(1);  // the wider fill sets the full width
    bar.SetPos(50);
    // Half of 60; measured by the first fill it would be 20.
    EXPECT_EQ(bar.barWidth(), 30);
    bar.SetBarPrimitive(9);  // no such primitive: the width stays
    bar.SetPos(100);
    EXPECT_EQ(bar.barWidth(), 60);
}

}  // namespace
}  // namespace tessel
