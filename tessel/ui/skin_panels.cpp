// Panel presets of the skin drawing lists: bevelled ring panels.
#include "tessel/ui/skin_draw_list.h"

namespace tessel {

namespace {

// Records ring panels as drawing lists; nothing is painted until a list is rendered. Each preset
// clips to a ring, fills it, widens the clip to the bounds again and lays four bevel strips over
// it. Clip and smoothing stay in force for the primitives that follow, so the order of the calls
// decides what each fill covers.
CSkinDrawList panelOver(const QRect& rect)
{
    CSkinDrawList list;
    list.InitBounds(rect.x(), rect.y(), rect.width(), rect.height());
    return list;
}

// Clips the next primitives to the ring of width s inside the rectangle.
void clipToRing(CSkinDrawList& list, const QRect& rect, int s)
{
    const int outer = list.AddRegion(rect.x(), rect.y(), rect.width(), rect.height(), SkinShapeRectangle);
    const int inner =
        list.AddRegion(rect.x() + s, rect.y() + s, rect.width() - 2 * s, rect.height() - 2 * s, SkinShapeRectangle);
    // Cuts the inner box out of outer itself, so outer now names the ring: for 100 by 60 and s of
    // 4, the box less its inner 92 by 52.
    list.AddCombineRegions(outer, inner, SkinCombineExclude);
    list.AddSetClip(outer);
}

void addBevels(CSkinDrawList& list, int s, const ARGB (&topLeft)[3], float topLeftAt, const ARGB (&bottomRight)[3],
               float bottomRightAt)
{
    // Strips blend left to right or top to bottom, so the top and left colours run from the outer
    // edge inwards and the bottom and right ones from the inside out.
    for (const int kind : {SkinTopBevel, SkinLeftBevel})
        list.AddPrimitiveInBounds(kind, s, topLeft[0], topLeft[1], topLeft[2], 0, topLeftAt, 1);
    for (const int kind : {SkinBottomBevel, SkinRightBevel})
        list.AddPrimitiveInBounds(kind, s, bottomRight[0], bottomRight[1], bottomRight[2], 0, bottomRightAt, 1);
}

CSkinDrawList tintedRing(const QRect& rect, ARGB ring, ARGB tint, int s, bool startUnsmoothed)
{
    CSkinDrawList list = panelOver(rect);
    if (startUnsmoothed)
        list.AddSmoothingMode(SkinSmoothingNone);
    clipToRing(list, rect, s);
    list.AddFillColor(ring);
    list.AddClipToBounds();
    const COLORREF t = ToColorRef(tint);
    const ARGB light[3] = {MakeArgb(40, t), MakeArgb(200, t), 0x00000000};
    const ARGB dark[3] = {0x00000000, MakeArgb(200, t), 0x3C000000};
    addBevels(list, s, light, 0.55f, dark, 0.4f);
    return list;
}

}  // namespace

CSkinDrawList CSkinDrawList::DarkRingPanel(const QRect& rect, ARGB background, ARGB ring, int s)
{
    CSkinDrawList list = panelOver(rect);
    list.AddSmoothingMode(SkinSmoothingNone);
    list.AddFillColor(background);
    clipToRing(list, rect, s);
    list.AddFillColor(ring);
    // A quarter-strength black darkens the ring: a channel of 200 on an opaque ring becomes about
    // 150.
    list.AddFillColor(0x40000000);
    list.AddClipToBounds();
    const ARGB light[3] = {0x3CFFFFFF, 0x78FFFFFF, 0x1E000000};
    const ARGB dark[3] = {0x1EFFFFFF, 0x78FFFFFF, 0x64000000};
    addBevels(list, s, light, 0.5f, dark, 0.5f);
    // Smoothing outlasts the list within a picture, so it is switched back on for the frames and
    // later layers.
    list.AddAntiAlias();
    return list;
}

CSkinDrawList CSkinDrawList::TintedRingPanel(const QRect& rect, ARGB ring, ARGB tint, int s)
{
    return tintedRing(rect, ring, tint, s, false);
}

CSkinDrawList CSkinDrawList::SeparatedPanel(const QRect& rect, const QRect& header, ARGB fill, ARGB tint, int s)
{
    CSkinDrawList list = tintedRing(rect, fill, tint, s, true);
    const COLORREF t = ToColorRef(tint);
    // An engraved line above the header: a dark groove over a light ridge one row lower.
    const int h = s / 2 + 1;
    // With s of 6, h is 4, and a panel at x 0 of width 200 gets a line from 3 to 197.
    const int left = rect.x() + h - 1;
    const int right = rect.x() + rect.width() - h + 1;
    QRect z(left, header.y() - s, right - left, h);
    list.AddOutline(z.x(), z.y(), z.width(), z.height(), SkinBottomBevel, h, fill, fill);
    list.AddOutline(z.x(), z.y(), z.width(), z.height(), SkinBottomBevel, h, MakeArgb(40, t), MakeArgb(200, t));
    z = QRect(z.x() + 1, z.y() + h - 1, z.width() - 2, z.height());
    list.AddOutline(z.x(), z.y(), z.width(), z.height(), SkinTopBevel, h, fill, fill);
    list.AddOutline(z.x(), z.y(), z.width(), z.height(), SkinTopBevel, h, MakeArgb(200, t), 0x3C000000);
    // The two strips overlap in this row, so it is painted over in one mixed colour.
    list.AddFill(z.x(), z.y(), z.width(), 1, BlendOver(fill, MakeArgb(200, t)));
    list.AddAntiAlias();
    return list;
}

}  // namespace tessel
