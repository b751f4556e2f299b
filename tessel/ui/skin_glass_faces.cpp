// Stock glass faces.
#include "tessel/ui/skin_glass_faces.h"

#include <algorithm>

namespace tessel {

// Builds three pictures of one glass panel by recording five drawing lists with the same bounds
// and joining them bottom to top: the framed radial background, one of two inner fills, the
// caption with the inner shadow, and the sheen. Nothing is painted here. The pictures differ only
// in the lists they join, so a change to a shared list shows in each picture that uses it.
CSkinGlassFaces::CSkinGlassFaces(const QRect& rect, ARGB fill1, ARGB fill2, ARGB frame, const std::string& text,
                                 int textSize)
{
    const int l = rect.x();
    const int t = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    const int k = std::min(w, h) / 20;
    // For a 200 by 100 rectangle k is 5, and the inner box starts at 7, 7 with size 185 by 85.
    const QRect inner(2 + k, 2 + k, w - 5 - 2 * k, h - 5 - 2 * k);
    const auto layer = [&] {
        CSkinDrawList list;
        list.InitBounds(l, t, w, h);
        list.SetShape(SkinShapeRectangle, 0);
        return list;
    };

    CSkinDrawList p = layer();
    p.SetOuterFrame(1, frame);
    p.AddRadialGradient(l - w + w / 4, t - w + w / 4, 2 * w, 2 * h, 0xFF8FBEE8, 0xFF000000);

    CSkinDrawList q = layer();
    q.AddFill(inner.x(), inner.y(), inner.width(), inner.height(), fill1);
    CSkinDrawList r = layer();
    r.AddFill(inner.x(), inner.y(), inner.width(), inner.height(), fill2);

    // The caption, and a shadow inside the top and left edges of the inner box.
    CSkinDrawList s = layer();
    s.AddText(std::string_view(text), SkinAlignCenter, 0, 0, 0xFF000000, textSize, 0, u"Tahoma");
    const auto region = [&s, &inner](int dx, int dy) {
        return s.AddRegion(inner.x() + dx, inner.y() + dy, inner.width(), inner.height(), SkinShapeRectangle);
    };
    const int a = region(0, 0);
    const int b = region(8, 0);
    // The copy form leaves region a whole, so it can serve again below. The box minus the same box
    // moved 8 to the right is a strip 8 pixels wide at the left edge.
    const int c = s.AddCombineRegionsCopy(a, b, SkinCombineExclude);
    const int d = region(0, 20);
    const int e = s.AddCombineRegionsCopy(a, d, SkinCombineExclude);
    const int f = region(0, 0);
    // Keeps the blur of the shadows inside the inner box.
    s.AddSetClip(f);
    s.AddShadow(c, 0x40000000, 10);
    s.AddShadow(e, 0x40000000, 20);
    s.AddClipToBounds();

    CSkinDrawList sheen = layer();
    const int top = k + (h - 2 * k) / 8;
    sheen.AddLinearGradient(w / 4, top, w / 2, 3 * (h - 2 * k) / 8 - top, SkinGradientVertical, 0xD2FFFFFF,
                            0x00FFFFFF, 0);

    normalLayer = CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(p, q), s), sheen);
    normal.AddLayer(normalLayer);
    alternate.AddLayer(CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(p, r), s), sheen));
    flat.AddLayer(CSkinDrawList::Concatenate(CSkinDrawList::Concatenate(p, q), s));
}

}  // namespace tessel
