// Skin drawing lists: colour conversions, list settings, adders, moving, copying and appending.
#include "tessel/ui/skin_draw_list.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(SkinColor, ConversionsTable)
{
    struct Case {
        ARGB got;
        ARGB want;
    };
    // A COLORREF holds red in its low byte and an ARGB value holds it in bits 16 to 23, so
    // converting swaps red and blue; going back drops the alpha. The blended result takes the
    // source's alpha. A fully transparent source needs its own case: the shift would turn 0x10
    // into 255 * 16 >> 8 = 0x0F.
    const Case cases[] = {
        {MakeArgb(0x80, RGB(0x11, 0x22, 0x33)), 0x80112233},
        {MakeArgb(0x1FF, RGB(0x11, 0x22, 0x33)), 0xFF112233},  // only the low 8 bits of alpha count
        {MakeOpaqueArgb(RGB(1, 2, 3)), 0xFF010203},
        {ToColorRef(0x7F112233), 0x00332211},
        {BlendOver(0xFF102030, 0x00FFFFFF), 0xFF102030},  // transparent source: destination unchanged
        // a = 0x80: (128 * 255 + 127 * 0) >> 8 = 127 for each channel
        {BlendOver(0xFF000000, 0x80FFFFFF), 0x807F7F7F},
        // opaque source: 255 * s >> 8 (a shift, not a division by 255)
        {BlendOver(0xFF000000, 0xFFFFFFFF), 0xFFFEFEFE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << std::hex << c.got;
}

TEST(SkinColor, RectToBoundsTakesRightMinusLeft)
{
    // A QRect made from two points includes both, so 10 to 39 is 30 wide; the Windows form names
    // the first column outside, 40.
    const SkinRect b = RectToBounds(QRect(QPoint(10, 20), QPoint(39, 59)));  // Windows (10, 20, 40, 60)
    EXPECT_EQ(b, (SkinRect{10, 20, 30, 40}));
    EXPECT_EQ(MakeSkinPoint(3, 4), (SkinPoint{3, 4}));
}

TEST(SkinDrawList, FreshListIsAllZero)
{
    const CSkinDrawList list;
    EXPECT_EQ(list.bounds(), SkinRect{});
    EXPECT_EQ(list.outerFrame().shape, SkinShapeNone);
    EXPECT_EQ(list.innerFrame().width, 0);
    EXPECT_TRUE(list.primitives().empty());
    EXPECT_FALSE(list.isCached());
}

TEST(SkinDrawList, SetBoundsMakesFramesRectangularEvenAfterSetShape)
{
    CSkinDrawList list;
    // Lost again in the next call, which resets the three frames to rectangles. A shape has to be
    // set after the bounds.
    list.SetShape(SkinShapeRounded, 4);
    list.SetBounds(1, 2, 30, 40);
    EXPECT_EQ(list.bounds(), (SkinRect{1, 2, 30, 40}));
    for (const CSkinFrame* f : {&list.outerFrame(), &list.middleFrame(), &list.innerFrame()})
        EXPECT_EQ(f->shape, SkinShapeRectangle);
}

TEST(SkinDrawList, ShapeFourRoundsOnlyTheOuterFrameCorners)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 10, 10);
    // The outer frame takes the shape as given, while the middle and inner ones become plainly
    // rounded. The corner size reaches the inner frame too.
    list.SetShape(SkinShapeRoundedCorners, 3);
    EXPECT_EQ(list.outerFrame().shape, SkinShapeRoundedCorners);
    EXPECT_EQ(list.middleFrame().shape, SkinShapeRounded);
    EXPECT_EQ(list.innerFrame().shape, SkinShapeRounded);
    EXPECT_EQ(list.innerFrame().corner, 3);
}

TEST(SkinDrawList, FrameSettersTakeOneOrTwoColours)
{
    CSkinDrawList list;
    list.SetOuterFrame(2, 0xFF010101, 0xFF020202);
    // With one colour given, it is stored as both colours of the frame, so the second is not left
    // at zero.
    list.SetInnerFrame(1, 0xFF030303);
    EXPECT_EQ(list.outerFrame().width, 2);
    EXPECT_EQ(list.outerFrame().color2, 0xFF020202u);
    EXPECT_EQ(list.innerFrame().color1, 0xFF030303u);
    EXPECT_EQ(list.innerFrame().color2, 0xFF030303u);
}

TEST(SkinDrawList, AddersReturnIndicesAndFillFields)
{
    CSkinDrawList list;
    list.InitFilled(0, 0, 20, 10, 0xFF112233);
    // Each adder returns the position of the new primitive; the fill made by InitFilled is number
    // 0. Later primitives name earlier ones by these numbers.
    EXPECT_EQ(list.AddLinearGradient(SkinGradientVertical, 1, 2, 0.25f), 1);
    EXPECT_EQ(list.AddOutline(5, 6, 7, 8, SkinBottomBevel, 3, 0xA, 0xB), 2);
    EXPECT_EQ(list.AddRegion(1, 1, 5, 5, SkinShapeEllipse), 3);
    // Refers to the region at 3 and the fill at 0; the shadow that follows refers to this result
    // at 4.
    EXPECT_EQ(list.AddCombineRegionsCopy(3, 0, SkinCombineExclude), 4);
    EXPECT_EQ(list.AddShadow(4, 0x40000000, 10), 5);

    const auto& p = list.primitives();
    EXPECT_EQ(p[0].kind, SkinSolidFill);
    EXPECT_EQ(p[0].color1, 0xFF112233u);
    EXPECT_EQ(p[0].width, 20);
    EXPECT_EQ(p[1].param, SkinGradientVertical);
    EXPECT_EQ(p[1].width, 0);  // in bounds: sized at the first rendering
    EXPECT_FLOAT_EQ(p[1].position1, 0.25f);
    EXPECT_EQ(p[2].color3, 0xBu);  // an outline's third colour is its second
    EXPECT_EQ(p[2].param, 3);
    EXPECT_EQ(p[3].shape, SkinShapeEllipse);
    EXPECT_EQ(p[4].reference1, 3);
    EXPECT_EQ(p[4].reference2, 0);
    EXPECT_EQ(p[4].param, SkinCombineExclude);
    EXPECT_EQ(p[5].reference1, 4);
    EXPECT_EQ(p[5].param, 10);
}

TEST(SkinDrawList, TextAddersStoreRecords)
{
    CSkinDrawList list;
    // The text goes into a separate record list, and the primitive keeps only an index to it in
    // param.
    list.AddText("Run", SkinAlignCenter, 2, 3, 0xFFFFFFFF, 10, SkinFontBold, u"Tahoma");
    list.AddHaloText("Halo", 4, 5, 0.0f, 12, 0, u"Tahoma", 0xFF000000, 0xFFFFFFFF, 2.0f, 0xFF00FF00, 7.0f);
    ASSERT_EQ(list.textRecords().size(), 2u);
    const SkinTextRecord& run = list.textRecords()[0];
    EXPECT_EQ(run.text, u"Run");
    EXPECT_EQ(run.alignment, SkinAlignCenter);
    EXPECT_FLOAT_EQ(run.leftMargin, 2);
    EXPECT_FLOAT_EQ(run.topMargin, 3);
    EXPECT_EQ(run.fontStyle, SkinFontBold);
    const SkinPrimitive& halo = list.primitives()[1];
    EXPECT_EQ(halo.kind, SkinHaloText);
    // The second text record, counted from 0. It equals the primitive's own index only because the
    // list holds nothing but texts.
    EXPECT_EQ(halo.param, 1);
    EXPECT_EQ(halo.color3, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(halo.position2, 2.0f);
    EXPECT_FLOAT_EQ(halo.position3, 7.0f);
    // The halo adder takes no alignment, and its record is given the near one.
    EXPECT_EQ(list.textRecords()[1].alignment, SkinAlignNear);
}

TEST(SkinDrawList, FontNameIsCutToThirtyOneCharacters)
{
    CSkinDrawList list;
    list.AddText("x", 0, 0, 0, 10, 0, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // 26 letters and the digits 0 to 4 make 31 characters; the other five are dropped without an
    // error.
    EXPECT_EQ(list.textRecords()[0].fontName, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST(SkinDrawList, NonAsciiTextReachesTheRecordIntact)
{
    CSkinDrawList list;
    // The text is passed as a narrow string and stored as UTF-16, so the two characters outside
    // ASCII must be decoded, not widened byte by byte.
    list.AddText("Grün °C", 0, 0, 0, 10, 0, u"Tahoma");
    EXPECT_EQ(list.textRecords()[0].text, u"Grün °C");
}

TEST(SkinDrawList, ImageAddersStoreRecords)
{
    CSkinDrawList list;
    // The first two numbers are the destination and the next two the source, as the records below
    // confirm.
    list.AddImage(1, 2, 3, 4, 1006, "PNG", SkinFitNeverScale, SkinEffectGrey);
    ASSERT_EQ(list.imageRecords().size(), 1u);
    const SkinImageRecord& r = list.imageRecords()[0];
    EXPECT_EQ(r.destinationX, 1);
    EXPECT_EQ(r.sourceY, 4);
    EXPECT_EQ(r.resourceId, 1006);
    EXPECT_EQ(r.resourceType, "PNG");
    EXPECT_EQ(r.effect, SkinEffectGrey);
    // Image records are counted apart from text records, so the first image is number 0.
    EXPECT_EQ(list.primitives()[0].param, 0);
}

TEST(SkinDrawList, MoveToShiftsEveryPrimitiveEvenUnsizedOnes)
{
    CSkinDrawList list;
    list.InitBounds(10, 10, 50, 20);
    list.AddFill(12, 14, 5, 5, 0xFF000000);
    list.AddFillColor(0xFF000000);
    // The shift is new position minus old: 15 - 10 = 5 across and 5 - 10 = -5 down. The fill at
    // (12, 14) thus goes to (17, 9), and the one without a size from (0, 0) to (5, -5).
    list.MoveTo(15, 5);
    EXPECT_EQ(list.bounds(), (SkinRect{15, 5, 50, 20}));
    EXPECT_EQ(list.primitives()[0].x, 17);
    EXPECT_EQ(list.primitives()[0].y, 9);
    // Still without a size of its own: it takes the bounds at the next rendering.
    EXPECT_EQ(list.primitives()[1].x, 5);
    EXPECT_EQ(list.primitives()[1].y, -5);
    EXPECT_EQ(list.primitives()[1].width, 0);
}

TEST(SkinDrawList, InvalidateClearsSizesFromIndexOn)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 10, 10);
    for (int i = 0; i < 3; ++i)
        list.AddFill(0, 0, 5, 5, 0);
    // Primitives 1 and 2 lose their size and count as unsized again; those before the index keep
    // theirs.
    list.Invalidate(1);
    EXPECT_EQ(list.primitives()[0].width, 5);
    EXPECT_EQ(list.primitives()[1].width, 0);
    EXPECT_EQ(list.primitives()[2].height, 0);
    // A negative index clears nothing; it does not mean the whole list.
    list.Invalidate(-1);
    EXPECT_EQ(list.primitives()[0].width, 5);
    list.Invalidate(99);  // past the end: nothing to clear
    EXPECT_EQ(list.primitives()[0].width, 5);
}

TEST(SkinDrawList, AppendRebasesIndicesOfAppendedPrimitivesOnly)
{
    CSkinDrawList a;
    // This list ends up with 4 primitives, 2 text records and 1 image record. These are the three
    // offsets that Append must add to the matching indices of the other list.
    a.InitBounds(0, 0, 10, 10);
    a.AddText("one", 0, 0, 0, 10, 0, u"Tahoma");
    a.AddText("two", 0, 0, 0, 10, 0, u"Tahoma");
    a.AddImage(0, 0, 7, "PNG", 0, 0);
    a.AddRegion(0, 0, 5, 5, SkinShapeRectangle);

    CSkinDrawList b;
    b.InitBounds(5, 5, 20, 20);
    // Given a frame only so that the last check can show that Append does not take it over.
    b.SetOuterFrame(3, 0xFF000000);
    b.AddRegion(0, 0, 5, 5, SkinShapeRectangle);
    b.AddCombineRegions(0, 0, SkinCombineUnion);
    b.AddText("three", 0, 0, 0, 10, 0, u"Tahoma");
    b.AddImage(0, 0, 8, "PNG", 0, 0);

    a.Append(b);
    const auto& p = a.primitives();
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[1].param, 1);  // untouched
    // The combine step pointed at region 0 of its own list; that region is now at 0 + 4 = 4.
    EXPECT_EQ(p[5].reference1, 4);
    EXPECT_EQ(p[5].reference2, 4);
    EXPECT_EQ(p[6].param, 2);  // the third text record
    EXPECT_EQ(a.textRecords()[2].text, u"three");
    EXPECT_EQ(p[7].param, 1);  // the second image record
    EXPECT_EQ(a.imageRecords()[1].resourceId, 8);
    // Bounds and frames stay the list's own.
    EXPECT_EQ(a.bounds(), (SkinRect{0, 0, 10, 10}));
    EXPECT_EQ(a.outerFrame().width, 0);
}

TEST(SkinDrawList, AppendToItselfDoublesTheList)
{
    CSkinDrawList a;
    a.AddRegion(0, 0, 5, 5, SkinShapeRectangle);
    a.AddSetClip(0);
    // Source and target are the same object, so the list grows while it is the source. Just the
    // two primitives it had at the start may be copied, or the loop would not end.
    a.Append(a);
    ASSERT_EQ(a.primitives().size(), 4u);
    // The copied clip points at the copied region: 0 + 2 = 2, not at the original.
    EXPECT_EQ(a.primitives()[3].reference1, 2);
}

TEST(SkinDrawList, ConcatenateAndAssignCopyWithoutCache)
{
    CSkinDrawList a;
    a.InitFilled(0, 0, 4, 4, 0xFFFF0000);
    a.SetOuterFrame(1, 0xFF000000);
    CSkinDrawList b;
    b.AddText("t", 0, 0, 0, 10, 0, u"Tahoma");

    // The result takes its frame from the first list. The text keeps record number 0, since the
    // first list has no text records to count past.
    const CSkinDrawList c = CSkinDrawList::Concatenate(a, b);
    EXPECT_EQ(c.primitives().size(), 2u);
    EXPECT_EQ(c.outerFrame().width, 1);
    EXPECT_EQ(c.primitives()[1].param, 0);

    CSkinDrawList d;
    // Three fills beforehand tell replacing from appending: after Assign one primitive remains,
    // where appending would leave four.
    d.AddFillColor(0);
    d.AddFillColor(0);
    d.AddFillColor(0);
    d.Assign(b);
    EXPECT_EQ(d.primitives().size(), 1u);
    EXPECT_EQ(d.textRecords().size(), 1u);
    // The source's bounds were never set, and the target takes them over as zero.
    EXPECT_EQ(d.bounds(), SkinRect{});
}

TEST(SkinImage, LayersAreCopiesAndOutOfRangeLayersChangeNothing)
{
    CSkinDrawList list;
    list.InitBounds(0, 0, 10, 10);
    CSkinImage image;
    EXPECT_EQ(image.GetLastLayerIndex(), -1);
    EXPECT_EQ(image.AddLayer(list), 0);
    EXPECT_EQ(image.AddLayer(list), 1);
    // Changes the caller's list after it was added; the layer must not see it.
    list.AddFillColor(0);
    EXPECT_TRUE(image.GetLayer(0).primitives().empty());

    // An index out of range still gives a list that can be written to, but what is written reaches
    // no layer, and the image does not grow.
    image.GetLayer(2).AddFillColor(0xFF000000);
    image.GetLayer(-1).SetBounds(1, 1, 1, 1);
    EXPECT_EQ(image.GetLastLayerIndex(), 1);
    EXPECT_TRUE(image.GetLayer(1).primitives().empty());
    // Asked for after the writes above, so the fill added through layer 2 must not turn up in
    // another index out of range.
    EXPECT_TRUE(image.GetLayer(5).primitives().empty());

    image.SetPosition(3, 4);
    // Only the position changes; the layer keeps its size of 10 by 10.
    EXPECT_EQ(image.GetLayer(1).bounds(), (SkinRect{3, 4, 10, 10}));
}

}  // namespace
}  // namespace tessel
