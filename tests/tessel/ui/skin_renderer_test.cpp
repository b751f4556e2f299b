// The skin renderer: what layers put into pixels, their caches, and references that lead nowhere.
#include <gtest/gtest.h>

#include <QPainter>

#include "tessel/ui/skin_draw_list.h"
#include "tessel/ui/skin_mem_dc.h"
#include "tests/support/qt_app.h"

namespace tessel {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// The tests share no picture: each builds its own list, renders it into an image in memory and
// reads single pixels back. No window is needed, only the application object that Qt wants for
// fonts.
class SkinRendererTest : public ::testing::Test {
protected:
    void SetUp() override { zt::test::qtApp(); }

    // Draws the picture into a white w x h target.
    static QImage draw(CSkinImage& picture, int w, int h)
    {
        QImage target(w, h, QImage::Format_ARGB32);
        target.fill(kWhite);
        picture.Draw(target, 0, 0, w, h);
        return target;
    }

    // Builds a new picture on each call, so no cache survives from an earlier call and a list
    // edited in between is rendered afresh.
    static QImage drawLayer(const CSkinDrawList& list, int w, int h)
    {
        CSkinImage picture;
        picture.AddLayer(list);
        return draw(picture, w, h);
    }
};

TEST_F(SkinRendererTest, EmptyPictureDrawsNothing)
{
    CSkinImage picture;
    QImage target(8, 8, QImage::Format_ARGB32);
    // A colour other than white or black, so that clearing the target would show up as well as
    // painting on it.
    target.fill(0xFF123456);
    const QImage before = target;
    picture.Draw(target, 0, 0, 8, 8);
    EXPECT_EQ(target, before);
}

TEST_F(SkinRendererTest, SolidFillAndBevelFrame)
{
    CSkinDrawList list;
    list.InitFilled(0, 0, 20, 10, 0xFF0000FF);
    // Width 1 puts the frame on columns 0 and 19 and rows 0 and 9, inside the 20 x 10 bounds. The
    // probes sit along the sides, away from the corners where the two colours meet.
    list.SetOuterFrame(1, 0xFFFF0000, 0xFF00FF00);
    const QImage out = drawLayer(list, 24, 14);
    EXPECT_EQ(out.pixel(10, 5), 0xFF0000FFu);
    EXPECT_EQ(out.pixel(0, 5), 0xFFFF0000u);   // left line in colour 1
    EXPECT_EQ(out.pixel(10, 0), 0xFFFF0000u);  // top line in colour 1
    EXPECT_EQ(out.pixel(19, 5), 0xFF00FF00u);  // right line in colour 2
    EXPECT_EQ(out.pixel(10, 9), 0xFF00FF00u);  // bottom line in colour 2
    EXPECT_EQ(out.pixel(22, 12), kWhite);
}

TEST_F(SkinRendererTest, ListWithoutShapeFillsNothingButStillDrawsGradientsAndStrips)
{
    CSkinDrawList list;  // bounds never set: shape 0
    list.AddFill(0, 0, 20, 20, 0xFF0000FF);
    // Both gradient colours are the same, so the probe reads pure red wherever it falls in the
    // blend.
    list.AddRadialGradient(0, 0, 20, 20, 0xFFFF0000, 0xFFFF0000);
    // A strip 4 high at the bottom of a 20 high area covers rows 16 to 19. It is added last and so
    // hides the gradient at row 18 but not at row 8.
    list.AddOutline(0, 0, 20, 20, SkinBottomStrip, 4, 0xFF00FF00, 0xFF00FF00);
    const QImage out = drawLayer(list, 20, 20);
    EXPECT_EQ(out.pixel(10, 8), 0xFFFF0000u);  // the gradient, not the fill
    EXPECT_EQ(out.pixel(10, 18), 0xFF00FF00u);
}

TEST_F(SkinRendererTest, UnsizedPrimitiveKeepsTheBoundsOfItsFirstRendering)
{
    CSkinImage picture;
    CSkinDrawList list;
    list.InitBounds(0, 0, 10, 10);
    // Has no size of its own. The first draw writes the layer's bounds into the primitive, and
    // later draws use the stored numbers.
    list.AddFillColor(0xFF0000FF);
    picture.AddLayer(list);
    draw(picture, 30, 30);
    EXPECT_EQ(picture.GetLayer(0).primitives()[0].width, 10);

    picture.GetLayer(0).SetBounds(0, 0, 30, 30);
    // With -1 the size resolved by the first draw stays in the primitive, so changing the bounds
    // alone does not enlarge the fill.
    picture.GetLayer(0).Invalidate(-1);
    QImage out = draw(picture, 30, 30);
    EXPECT_EQ(out.pixel(20, 20), kWhite);  // still the old 10 x 10

    // Naming the primitive's index makes it unsized again, and the next draw resolves it to the
    // new 30 x 30.
    picture.GetLayer(0).Invalidate(0);
    out = draw(picture, 30, 30);
    EXPECT_EQ(out.pixel(20, 20), 0xFF0000FFu);
}

TEST_F(SkinRendererTest, CachedLayerIsCopiedUntilInvalidated)
{
    CSkinImage picture;
    CSkinDrawList list;
    list.InitFilled(0, 0, 10, 10, 0xFF0000FF);
    picture.AddLayer(list);
    draw(picture, 10, 10);
    ASSERT_TRUE(picture.GetLayer(0).isCached());

    // Writing through primitives() does not tell the layer that anything changed. Whoever edits a
    // primitive after a draw has to invalidate, or the old pixels are copied again.
    picture.GetLayer(0).primitives()[0].color1 = 0xFFFF0000;
    EXPECT_EQ(draw(picture, 10, 10).pixel(5, 5), 0xFF0000FFu);
    picture.InvalidateAll();
    EXPECT_EQ(draw(picture, 10, 10).pixel(5, 5), 0xFFFF0000u);
}

TEST_F(SkinRendererTest, CopiedListIsNotCached)
{
    CSkinImage picture;
    CSkinDrawList list;
    list.InitFilled(0, 0, 10, 10, 0xFF0000FF);
    picture.AddLayer(list);
    draw(picture, 10, 10);
    // The copy takes the primitives but neither the cached flag nor the pixels, so it can be
    // edited and drawn without an invalidation first.
    const CSkinDrawList copy = picture.GetLayer(0);
    EXPECT_FALSE(copy.isCached());
    EXPECT_TRUE(copy.cachedPixels().isNull());
}

TEST_F(SkinRendererTest, NegativeBlendPointIsColourTwoFromThreeQuartersOn)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 100, 4);
    // Blend point -0.25 means colour 2 is reached at 1 - 0.25 = 0.75 of the width, here x 75.
    // Probes 80 and 99 are therefore pure white, while x 40 is 40/75 of the way, a red value of
    // about 136, between the limits 100 and 160.
    list.AddLinearGradient(SkinGradientHorizontal, 0xFF000000, 0xFFFFFFFF, -0.25f);
    const QImage out = drawLayer(list, 100, 4);
    EXPECT_EQ(out.pixel(80, 2), 0xFFFFFFFFu);
    EXPECT_EQ(out.pixel(99, 2), 0xFFFFFFFFu);
    EXPECT_LT(qRed(out.pixel(40, 2)), 160);
    EXPECT_GT(qRed(out.pixel(40, 2)), 100);
}

TEST_F(SkinRendererTest, HaloTextWithStyleValueDrawsNothing)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 60, 20);
    list.AddHaloText("Halo", 2, 2, 1.0f, 14, 0, u"Tahoma", 0xFF000000, 0xFFFF0000, 2.0f, 0, 0);
    QImage expected(60, 20, QImage::Format_ARGB32);
    expected.fill(kWhite);
    EXPECT_EQ(drawLayer(list, 60, 20), expected);

    // The list is changed before drawLayer builds its next picture, so no invalidation is needed.
    // The check only asks that something was drawn, since the exact pixels depend on the installed
    // fonts.
    list.primitives()[0].position1 = 0;  // style 0: halo and text
    const QImage out = drawLayer(list, 60, 20);
    EXPECT_NE(out, expected);
}

TEST_F(SkinRendererTest, TextIsDrawnInItsColour)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 60, 24);
    list.AddText("MM", SkinAlignCenter, 0, 0, 0xFFFF0000, 16, SkinFontBold, u"Tahoma");
    const QImage out = drawLayer(list, 60, 24);
    // Counts only fully covered pixels, as the smoothed edges of the letters mix red with white.
    // The limit of 10 is low enough to leave room for a substitute font.
    int red = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x)
            red += out.pixel(x, y) == 0xFFFF0000u;
    EXPECT_GT(red, 10);
    EXPECT_EQ(out.pixel(1, 1), kWhite);  // centred, away from the corner
}

TEST_F(SkinRendererTest, RegionClipLimitsLaterFills)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 40, 20);
    const int a = list.AddRegion(0, 0, 40, 20, SkinShapeRectangle);
    const int b = list.AddRegion(20, 0, 20, 20, SkinShapeRectangle);
    // Leaves a without b, x 0 to 19, under an index of its own, which is what the clip has to
    // name.
    const int c = list.AddCombineRegionsCopy(a, b, SkinCombineExclude);
    list.AddSetClip(c);
    list.AddFillColor(0xFF0000FF);
    // Without this the green fill at x 30 to 39 would be cut away completely, since the clip set
    // above ends at x 20. Probe 25 stays white: the blue was clipped there and the green does not
    // reach it.
    list.AddClipToBounds();
    list.AddFill(30, 0, 10, 20, 0xFF00FF00);
    const QImage out = drawLayer(list, 40, 20);
    EXPECT_EQ(out.pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(out.pixel(25, 10), kWhite);
    EXPECT_EQ(out.pixel(35, 10), 0xFF00FF00u);
}

TEST_F(SkinRendererTest, CombineModesTable)
{
    // Left region x 0..20, right region x 10..30, on a 40 wide layer; probes at 5, 15, 25, 35.
    struct Case {
        int mode;
        std::array<bool, 4> filled;
    };
    // Probes 5 and 15 lie in the left region, 15 and 25 in the right one, and 35 in neither.
    // Exclude is left without right, so only 5 remains; Complement is right without left, so only
    // 25 remains.
    const Case cases[] = {
        {SkinCombineIntersect, {false, true, false, false}},
        {SkinCombineUnion, {true, true, true, false}},
        {SkinCombineXor, {true, false, true, false}},
        {SkinCombineExclude, {true, false, false, false}},
        {SkinCombineComplement, {false, false, true, false}},
        {9, {true, true, false, false}},  // unknown mode: the region stays as it was
    };
    for (const Case& c : cases) {
        CSkinDrawList list;
        list.InitBounds(0, 0, 40, 10);
        const int left = list.AddRegion(0, 0, 20, 10, SkinShapeRectangle);
        const int right = list.AddRegion(10, 0, 20, 10, SkinShapeRectangle);
        // Combines in place: the result replaces the left region, so the clip below names left and
        // not a new index.
        list.AddCombineRegions(left, right, c.mode);
        list.AddSetClip(left);
        list.AddFillColor(0xFF000000);
        const QImage out = drawLayer(list, 40, 10);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out.pixel(5 + 10 * i, 5) == 0xFF000000u, c.filled[static_cast<std::size_t>(i)])
                << "mode " << c.mode << " probe " << i;
    }
}

TEST_F(SkinRendererTest, ReferencesOutsideTheListDrawNothing)
{
    CSkinDrawList list;
    list.InitFilled(0, 0, 20, 20, 0xFF0000FF);
    // Each call down to the unknown primitive type names something the list does not hold. Drawing
    // has to skip it and carry on, because one bad entry must not stop the entries after it.
    list.AddSetClip(99);
    list.AddSetClip(-1);
    list.AddShadow(42, 0xFF000000, 3);
    list.AddCombineRegions(7, -3, SkinCombineUnion);
    list.AddCombineRegionsCopy(0, 1000, SkinCombineUnion);
    // The index is valid here, but entry 0 is the fill made by InitFilled, so there is no region
    // to clip to.
    list.AddSetClip(0);  // a primitive without a region
    list.AddPrimitiveInBounds(SkinTextPrimitive, 5, 0xFFFF0000, 0, 0, 0, 0, 0);
    list.AddPrimitiveInBounds(SkinHaloText, -2, 0xFFFF0000, 0, 0, 0, 0, 0);
    list.AddPrimitiveInBounds(SkinImagePrimitive, 3, 0, 0, 0, 0, 0, 0);
    list.AddPrimitiveInBounds(77, 0, 0xFFFF0000, 0, 0, 0, 0, 0);
    list.AddFillColor(0xFF00FF00);  // clip untouched: fills everything
    const QImage out = drawLayer(list, 20, 20);
    // Two opposite corners are probed, so a clip left behind by any of the bad references would
    // show as blue in at least one of them if it cut that corner off.
    EXPECT_EQ(out.pixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(out.pixel(17, 17), 0xFF00FF00u);
}

TEST_F(SkinRendererTest, ShadowIsABlurredCopyOfItsRegion)
{
    CSkinDrawList list;
    list.InitBounds(10, 10, 40, 40);
    // Region coordinates are those of the picture, not relative to the layer's corner at (10, 10).
    // The region covers 20 to 39 both ways, so x 19 is the first column outside it.
    const int region = list.AddRegion(20, 20, 20, 20, SkinShapeRectangle);
    list.AddShadow(region, 0xFF000000, 6);
    const QImage out = drawLayer(list, 60, 60);
    EXPECT_LT(qRed(out.pixel(30, 30)), 30);         // inside: dark
    const int edge = qRed(out.pixel(19, 30));       // just outside: a soft edge
    EXPECT_GT(edge, 30);
    EXPECT_LT(edge, 255);
    // 8 pixels from the region in both directions, beyond the blur of 6, though still inside the
    // layer. The last probe is past the layer's end at 50.
    EXPECT_EQ(out.pixel(12, 12), kWhite);           // far away: untouched
    EXPECT_EQ(out.pixel(55, 55), kWhite);           // outside the layer
}

TEST_F(SkinRendererTest, ColourEffectGreysWhatWasDrawn)
{
    CSkinDrawList list;
    list.InitFilled(0, 0, 10, 10, 0xFFFF0000);
    // The effect works on what the layer holds at that point, so it must come after the fill. Red
    // weighs 0.30: 255 * 0.30 = 76.5, rounded to 77.
    list.AddColorEffect(SkinEffectGrey);
    EXPECT_EQ(drawLayer(list, 10, 10).pixel(5, 5), qRgb(77, 77, 77));

    CSkinDrawList other;
    other.InitFilled(0, 0, 10, 10, 0xFFFF0000);
    other.AddColorEffect(7);  // unknown effect: nothing
    EXPECT_EQ(drawLayer(other, 10, 10).pixel(5, 5), 0xFFFF0000u);
}

TEST_F(SkinRendererTest, ImageFromResourceCroppedAndGreyed)
{
    CSkinDrawList list;
    // The layer is 6 wide on a target 10 wide, so the image is cut at x 6 by the layer and not by
    // the edge of the target.
    list.InitBounds(0, 0, 6, 4);
    list.AddImage(0, 0, 9001, "PNG", SkinFitNeverScale, SkinEffectNone);
    QImage out = drawLayer(list, 10, 4);
    EXPECT_EQ(out.pixel(1, 1), qRgb(200, 0, 0));
    EXPECT_EQ(out.pixel(5, 1), qRgb(0, 0, 200));
    EXPECT_EQ(out.pixel(7, 1), kWhite);  // cropped at the bounds

    CSkinDrawList grey;
    grey.InitBounds(0, 0, 8, 4);
    // With these offsets x 0 stays empty and x 3 already shows the blue part, which the first list
    // had at x 5.
    grey.AddImage(2, 0, 4, 0, 9001, "PNG", SkinFitNeverScale, SkinEffectGrey);
    out = drawLayer(grey, 10, 4);
    EXPECT_EQ(out.pixel(0, 1), kWhite);
    EXPECT_EQ(out.pixel(3, 1), qRgb(22, 22, 22));  // blue 200 * 0.11

    CSkinDrawList missing;
    missing.InitBounds(0, 0, 8, 4);
    // An unknown resource number leaves the layer empty instead of failing the draw.
    missing.AddImage(0, 0, 12345, "PNG", 0, 0);
    out = drawLayer(missing, 8, 4);
    EXPECT_EQ(out.pixel(3, 1), kWhite);
}

TEST_F(SkinRendererTest, RoundedFillWithZeroWidthDrawsNothing)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 20, 20);
    list.SetShape(SkinShapeRounded, 3);
    list.AddFill(5, 5, 0, 10, 0xFF000000);  // height alone does not make it unsized
    // One zero side makes an empty fill, not an unsized one. Neither of these may spread to the
    // layer's bounds as AddFillColor does.
    list.AddFill(5, 5, 10, 0, 0xFF000000);
    QImage expected(20, 20, QImage::Format_ARGB32);
    expected.fill(kWhite);
    EXPECT_EQ(drawLayer(list, 20, 20), expected);
}

TEST_F(SkinRendererTest, MemDCCopiesTheTargetUnderItAndBack)
{
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(0xFF00FF00);
    {
        // The four numbers are left, top, right and bottom, not a size: 2 to 6 gives a buffer of 4
        // x 4, whose pixel (0, 0) is the target's (2, 2).
        CSkinMemDC dc(target, 2, 2, 6, 6, true);
        ASSERT_EQ(dc.pixels().size(), QSize(4, 4));
        EXPECT_EQ(dc.pixels().pixel(0, 0), 0xFF00FF00u);
        // Declared after dc, so it is destroyed first and has finished painting when dc copies its
        // pixels back to the target at the end of the scope.
        QPainter painter(&dc.pixels());
        painter.fillRect(0, 0, 1, 1, Qt::red);
    }
    EXPECT_EQ(target.pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(3, 3), 0xFF00FF00u);
    EXPECT_EQ(target.pixel(1, 1), 0xFF00FF00u);
}

TEST_F(SkinRendererTest, SeeThroughPartsShowTheTarget)
{
    CSkinDrawList list;
    // Alpha 0 over the whole layer. The layer is blended onto the target, so the target's colour
    // stays; a plain copy would leave transparent black.
    list.InitFilled(0, 0, 10, 10, 0x00000000);
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(0xFF336699);
    CSkinImage picture;
    picture.AddLayer(list);
    picture.Draw(target, 0, 0, 10, 10);
    EXPECT_EQ(target.pixel(5, 5), 0xFF336699u);
}

}  // namespace
}  // namespace tessel
