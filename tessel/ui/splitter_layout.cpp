// Splitter arithmetic: pane and bar rectangles, split positions, drag limits and profile keys.
#include "tessel/ui/splitter_layout.h"

#include <algorithm>

namespace tessel {

// The bar's hit area reaches kBarWidth to either side of the point, wider than the kBarWidth gap
// between the panes. None leaves the three rectangles empty.
SplitterPanes SplitterLayout::at(SplitArrangement arrangement, const PaneRect& c, int point)
{
    constexpr int b = kBarWidth;
    SplitterPanes p;
    if (arrangement == SplitArrangement::SideBySide) {
        p.bar = {point - b, c.top, point + b, c.bottom};
        // For point 100 the left pane ends at 99 and the right one starts at 102, inside a hit
        // area of 97 to 103.
        p.first = {c.left, c.top, point - b / 2, c.bottom};
        p.second = {p.first.right + b, c.top, c.right, c.bottom};
    } else if (arrangement == SplitArrangement::Stacked) {
        p.bar = {0, point - b, c.right, point + b};
        // Point 100 starts the bottom pane at 101 and ends the top one at 98, three pixels above.
        p.second = {c.left, point + b / 2, c.right, c.bottom};
        p.first = {c.left, c.top, c.right, p.second.top - b};
    }
    return p;
}

int SplitterLayout::splitPoint(SplitArrangement arrangement, const PaneRect& c) const
{
    const bool side = arrangement == SplitArrangement::SideBySide;
    const int origin = side ? c.left : c.top;
    // Zero means percentage positioning; a nonzero offset takes precedence over percent.
    if (pixelPosition != 0)
        return origin + pixelPosition;
    const long long size = side ? c.width() : c.height();
    return origin + static_cast<int>(size * percent / 100);
}

void SplitterLayout::setSplitAt(SplitArrangement arrangement, const PaneRect& c, int point)
{
    const bool side = arrangement == SplitArrangement::SideBySide;
    if (pixelPosition != 0) {
        pixelPosition = point - (side ? c.left : c.top);
        return;
    }
    // At least 1, so an empty client does not divide by zero. A 300-pixel width with point 100
    // stores 33, which splitPoint turns back into 99.
    const long long size = std::max(1, side ? c.width() : c.height());
    percent = static_cast<int>(static_cast<long long>(point) * 100 / size);
}

int SplitterLayout::splitPos(SplitArrangement arrangement, const SplitterPanes& panes)
{
    return arrangement == SplitArrangement::SideBySide ? panes.first.right : panes.second.top;
}

int SplitterLayout::pointForSplitPos(SplitArrangement arrangement, int pos)
{
    return arrangement == SplitArrangement::SideBySide ? pos + kBarWidth / 2 : pos - kBarWidth / 2;
}

// Stacked, client bottom 400 and stored 100 give point 299; at() then starts the bottom pane at
// 300, exactly 100 high.
int SplitterLayout::startPoint(SplitArrangement arrangement, const PaneRect& client, int stored)
{
    return arrangement == SplitArrangement::SideBySide ? stored + kBarWidth / 2
                                                       : client.bottom - stored - kBarWidth / 2;
}

int SplitterLayout::clampDrag(int point, int low, int high)
{
    return std::max(std::min(point, high), low);
}

std::string splitterProfileSection(SplitArrangement arrangement, int id, int occurrence)
{
    std::string section = arrangement == SplitArrangement::SideBySide ? "splt\\init_v" : "splt\\init_h";
    section += std::to_string(id);
    // The first panel keeps the plain name; id 7 with occurrence 2 side by side gives
    // splt\init_v7-2.
    if (occurrence > 1) {
        section += '-';
        section += std::to_string(occurrence);
    }
    return section;
}

const char* splitterProfileKey(SplitArrangement arrangement)
{
    return arrangement == SplitArrangement::SideBySide ? "VertSplitPos" : "HorizSplitPos";
}

}  // namespace tessel
