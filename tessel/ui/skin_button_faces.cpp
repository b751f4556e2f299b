// Stock glossy button faces.
#include "tessel/ui/skin_button_faces.h"

namespace tessel {

namespace {

CSkinDrawList boundsLayer(const QRect& rect)
{
    // The list starts without primitives and with rectangular frames; the callers add shape and
    // colours.
    CSkinDrawList list;
    list.InitBounds(rect.x(), rect.y(), rect.width(), rect.height());
    return list;
}

}  // namespace

CSkinButtonFaces::CSkinButtonFaces(const QRect& rect)
{
    const int l = rect.x();
    const int t = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    // Rounds down. For a 100 x 24 rectangle at (0, 0) it is 12, and the glow becomes (-90, 2) with
    // size 280 x 44, whose centre (50, 24) lies on the bottom edge.
    const int half = h / 2;
    // Centred on the middle of the bottom edge.
    const QRect glow(l - 90, t - 10 + half, w + 180, h + 20);

    CSkinDrawList a = boundsLayer(rect);
    a.AddFillColor(0xFF000000);
    a.SetOuterFrame(1, 0xFF757D95);
    a.SetShape(SkinShapeRounded, 2);
    a.AddPrimitiveInBounds(SkinTopStrip, half, 0xFF687CAC, 0x55AAB5D0, 0x55AAB5D0, 0, 0.99f, 1);

    // A copy of the finished first face: fill, outer frame and strip carry over, and the two inner
    // frames are added.
    CSkinDrawList b = a;
    b.SetShape(SkinShapeRounded, 2);
    b.SetMiddleFrame(1, 0xFF03070D);
    b.SetInnerFrame(1, 0xFFBFC4CE);

    CSkinDrawList c = boundsLayer(rect);
    c.AddOutline(SkinTopStrip, half, 0x3CBFC4CE, 0x14BFC4CE);
    CSkinDrawList d = boundsLayer(rect);
    d.AddOutline(SkinTopStrip, half, 0x96000000, 0x64000000);
    CSkinDrawList e = boundsLayer(rect);
    e.AddRadialGradient(glow.x(), glow.y(), glow.width(), glow.height(), 0xFF3073CE, 0x00000000);
    CSkinDrawList f = boundsLayer(rect);
    f.AddFillColor(0xFF18389E);
    f.AddOutline(SkinTopStrip, half, 0xFF687CAC, 0x55AAB5D0);
    CSkinDrawList g = boundsLayer(rect);
    g.AddRadialGradient(glow.x(), glow.y(), glow.width(), glow.height(), 0xFF57C6EF, 0x00000000);

    faces_[0] = a;
    // Concatenate keeps the bounds and frames of its left operand, so `b` must come first; from
    // `c` and `e` only the primitives are taken, in this order.
    faces_[1] = CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(b, c), e);
    faces_[2] = CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(b, d), e);
    faces_[3] = CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(b, f), c), g);
}

CSkinButtonFaces::CSkinButtonFaces(const QRect& rect, ARGB color)
{
    const int half = rect.height() / 2;
    // The frame and glow colour reads the colour's low bytes as a Windows colour value.
    const ARGB frame = MakeOpaqueArgb(color & 0xFFFFFF);

    CSkinDrawList x = boundsLayer(rect);
    x.AddFillColor(color);
    // For a colour 0xFF112233 the fill keeps that value, while the frame swaps red and blue and
    // becomes 0xFF332211.
    x.SetOuterFrame(1, frame);
    x.SetMiddleFrame(1, 0xFFFFFFFF);
    x.SetShape(SkinShapeRounded, 2);

    CSkinDrawList y = boundsLayer(rect);
    y.AddRadialGradient(rect.x() - 60, rect.y() - 10 + half, rect.width() + 120, rect.height() + 20, frame,
                        0x00000000);

    faces_[0] = x;
    faces_[1] = CSkinDrawList::Concatenate(x, y);
}

const CSkinDrawList& CSkinButtonFaces::Face(int index) const
{
    static const CSkinDrawList none;
    // The shared empty list lets the method return a reference for a bad index too.
    return index >= 0 && index < 4 ? faces_[index] : none;
}

CSkinImage CaptionedFace(const QRect& rect, const char* caption, int textSize)
{
    CSkinDrawList face;
    // The faces are a temporary that lives until the end of this statement, so the list has to be
    // copied here and not kept by reference.
    face.Assign(CSkinButtonFaces(rect).Face(1));
    CSkinDrawList text;
    const SkinRect bounds = RectToBounds(rect);
    text.SetBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    text.AddText(caption, SkinAlignCenter, 0, 0, MakeOpaqueArgb(0xFFFFFF), textSize, 0, u"Tahoma");
    // Append takes the text primitive and its record but not the bounds of `text`. The primitive
    // has no size of its own and so belongs to the bounds of the face, which are the same
    // rectangle.
    face.Append(text);
    CSkinImage picture;
    picture.AddLayer(face);
    return picture;
}

}  // namespace tessel
