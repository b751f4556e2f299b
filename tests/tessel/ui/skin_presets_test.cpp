// Skin presets: ring panels and glass faces.
#include <gtest/gtest.h>

#include "reference_image.h"
#include "tessel/ui/skin_glass_faces.h"
#include "tests/support/qt_app.h"

namespace tessel {
namespace {

std::vector<int> kinds(const CSkinDrawList& list)
{
    // Reducing the list to its kinds lets a test compare the whole order of primitives in one
    // assertion.
    std::vector<int> result;
    for (const SkinPrimitive& p : list.primitives())
        result.push_back(p.kind);
    return result;
}

TEST(SkinPanels, DarkRingPanelPrimitives)
{
    const CSkinDrawList panel = CSkinDrawList::DarkRingPanel(QRect(0, 0, 80, 40), 0xFF203040, 0xFF506070, 4);
    EXPECT_EQ(kinds(panel), (std::vector<int>{SkinSmoothingMode, SkinSolidFill, SkinRegion, SkinRegion,
                                              SkinCombineRegions, SkinSetClip, SkinSolidFill, SkinSolidFill,
                                              SkinClipToBounds, SkinTopBevel, SkinLeftBevel, SkinBottomBevel,
                                              SkinRightBevel, SkinAntiAlias}));
    // The second region is the inner box, 80 - 2 * 4 = 72 wide from x 4. Excluding it leaves the
    // ring, to which the clip confines the next two fills; SkinClipToBounds widens the clip again
    // before the bevels.
    const auto& p = panel.primitives();
    EXPECT_EQ(p[0].param, SkinSmoothingNone);
    EXPECT_EQ(p[3].x, 4);
    EXPECT_EQ(p[3].width, 72);  // inner box: the ring is 4 wide
    EXPECT_EQ(p[4].param, SkinCombineExclude);
    EXPECT_EQ(p[7].color1, 0x40000000u);
    EXPECT_EQ(p[9].color2, 0x78FFFFFFu);
    EXPECT_FLOAT_EQ(p[9].position2, 0.5f);
    EXPECT_EQ(p[11].color3, 0x64000000u);
}

TEST(SkinPanels, TintedPanelsShadeWithTheTint)
{
    const ARGB tint = 0xFF102030;
    const COLORREF t = ToColorRef(tint);
    const CSkinDrawList tinted = CSkinDrawList::TintedRingPanel(QRect(0, 0, 80, 40), 0xFF000000, tint, 6);
    const auto& p = tinted.primitives();
    // The size is asserted first because the indexes below would run past the end of a shorter
    // list.
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(p[6].kind, SkinTopBevel);
    EXPECT_EQ(p[6].color1, MakeArgb(40, t));
    EXPECT_EQ(p[6].color2, MakeArgb(200, t));
    EXPECT_FLOAT_EQ(p[6].position2, 0.55f);
    EXPECT_EQ(p[8].kind, SkinBottomBevel);
    EXPECT_EQ(p[8].color3, 0x3C000000u);

    const ARGB fill = 0xFF405060;
    const CSkinDrawList separated =
        CSkinDrawList::SeparatedPanel(QRect(0, 0, 80, 60), QRect(0, 20, 80, 40), fill, tint, 6);
    const auto& q = separated.primitives();
    ASSERT_EQ(q.size(), 17u);
    EXPECT_EQ(q[0].kind, SkinSmoothingMode);
    // h = 6 / 2 + 1 = 4: groove from (3, 14) to (77, 18), ridge one row lower and a pixel narrower.
    EXPECT_EQ(q[11].kind, SkinBottomBevel);
    // The groove starts 6 above the second rectangle's top, 20 - 6 = 14, and 6 / 2 = 3 in from
    // each side, so it is 80 - 6 = 74 wide. The ridge starts at 14 + 4 - 1 = 17, on the groove's
    // last row.
    EXPECT_EQ((SkinRect{q[11].x, q[11].y, q[11].width, q[11].height}), (SkinRect{3, 14, 74, 4}));
    EXPECT_EQ(q[13].kind, SkinTopBevel);
    EXPECT_EQ((SkinRect{q[13].x, q[13].y, q[13].width, q[13].height}), (SkinRect{4, 17, 72, 4}));
    EXPECT_EQ(q[15].height, 1);
    // The one-pixel line gets the tint at alpha 200 already laid over the fill, so its value
    // depends on both colours.
    EXPECT_EQ(q[15].color1, BlendOver(fill, MakeArgb(200, t)));
    EXPECT_EQ(q[16].kind, SkinAntiAlias);
}

TEST(SkinPanels, DarkRingPanelMatchesItsReference)
{
    zt::test::qtApp();
    CSkinImage picture;
    picture.AddLayer(CSkinDrawList::DarkRingPanel(QRect(0, 0, 80, 40), 0xFF203040, 0xFF6080A0, 6));
    QImage target(80, 40, QImage::Format_ARGB32);
    target.fill(0xFFFFFFFF);
    picture.Draw(target, 0, 0, 80, 40);
    // The target starts white, so this colour can only come from the panel's own drawing.
    EXPECT_EQ(target.pixel(40, 20), 0xFF203040u);  // inside the ring: the background
    zt::test::expectMatchesReference(target, "dark_ring_panel", 12);
}

TEST(SkinGlassFaces, VariantsShareTheirLayers)
{
    CSkinGlassFaces glass(QRect(0, 0, 100, 40), 0xFF3060A0, 0xFFA06030, 0xFF000000, "Glass", 12);
    // P (gradient), Q (fill), S (text, six regions and combines, clips and two shadows), T (sheen).
    ASSERT_EQ(glass.normal.GetLastLayerIndex(), 0);
    EXPECT_EQ(glass.normalLayer.primitives().size(), 1u + 1u + 11u + 1u);
    EXPECT_EQ(glass.alternate.layers()[0].primitives()[1].color1, 0xFFA06030u);
    EXPECT_EQ(glass.flat.layers()[0].primitives().size(), 13u);
    // k = 40 / 20 = 2: the inner box is (4, 4, 91, 31).
    const SkinPrimitive& fill = glass.normalLayer.primitives()[1];
    EXPECT_EQ((SkinRect{fill.x, fill.y, fill.width, fill.height}), (SkinRect{4, 4, 91, 31}));
    // The sheen: (25, 2 + 36 / 8, 50, 3 * 36 / 8 - (2 + 36 / 8)).
    const SkinPrimitive& sheen = glass.normalLayer.primitives().back();
    // 36 / 8 is 4 in whole numbers, so the top is 2 + 4 = 6. The height multiplies first: 108 / 8
    // = 13, less 6, is 7. Dividing first would give 12 and a height of 6.
    EXPECT_EQ((SkinRect{sheen.x, sheen.y, sheen.width, sheen.height}), (SkinRect{25, 6, 50, 7}));
}

TEST(SkinGlassFaces, ShadowsFallInsideTheTopLeftOfTheGlass)
{
    zt::test::qtApp();
    CSkinGlassFaces glass(QRect(0, 0, 100, 60), 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, "", 12);
    // White glass on a black target tells shadow from fill: above 250 is glass without shadow, but
    // below 235 could also mean that nothing was painted, so the last check is what proves that
    // the glass was drawn.
    QImage target(100, 60, QImage::Format_ARGB32);
    target.fill(0xFF000000);
    glass.flat.Draw(target, 0, 0, 100, 60);
    // Darkened along the inner box's left and top edges, (nearly) white away from them.
    EXPECT_LT(qRed(target.pixel(6, 40)), 235);
    EXPECT_LT(qRed(target.pixel(50, 6)), 235);
    EXPECT_GT(qRed(target.pixel(80, 50)), 250);
}

}  // namespace
}  // namespace tessel
