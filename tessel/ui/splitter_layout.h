// Splitter arithmetic: pane and bar rectangles, split positions, drag limits and profile keys.
#pragma once

#include <string>

namespace tessel {

// A rectangle as the window system gives it: right and bottom lie just outside.
struct PaneRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PaneRect&) const = default;
};

enum class SplitArrangement { None = 0, SideBySide = 1, Stacked = 2 };

struct SplitterPanes {
    PaneRect first;  // left or top pane
    PaneRect second; // right or bottom pane
    PaneRect bar;    // hit area of the bar
};

class SplitterLayout {
public:
    static constexpr int kBarWidth = 3;

    // Panes with the bar centre at `point` (x side by side, y stacked).
    static SplitterPanes at(SplitArrangement arrangement, const PaneRect& client, int point);
    // Where the bar centre lies for the stored percentage or pixel offset.
    int splitPoint(SplitArrangement arrangement, const PaneRect& client) const;
    SplitterPanes layout(SplitArrangement arrangement, const PaneRect& client) const
    {
        return at(arrangement, client, splitPoint(arrangement, client));
    }
    // Stores the split for a bar centre at `point`: the truncated percentage of the client size,
    // or the pixel offset in pixel positioning.
    void setSplitAt(SplitArrangement arrangement, const PaneRect& client, int point);

    // GetSplitPos: right edge of the left pane or top edge of the bottom pane.
    static int splitPos(SplitArrangement arrangement, const SplitterPanes& panes);
    // The bar centre for a SetSplitPos position.
    static int pointForSplitPos(SplitArrangement arrangement, int pos);
    // The bar centre that puts the left pane's edge at `edge` (side by side) or gives the bottom
    // pane `height` pixels (stacked), as the panel's start does with stored values.
    static int startPoint(SplitArrangement arrangement, const PaneRect& client, int stored);

    // A dragged point kept between the two smallest pane sizes; the lower bound wins when they cross.
    static int clampDrag(int point, int low, int high);

    int percent = 50;
    int pixelPosition = 0;
};

// Profile section and key of one arrangement: "splt\init_v<id>" / "VertSplitPos" side by side,
// "splt\init_h<id>" / "HorizSplitPos" stacked. `occurrence` > 1 tells apart panels of one dialog
// that share an id ("-2", "-3", ...), so they do not overwrite each other's position.
std::string splitterProfileSection(SplitArrangement arrangement, int id, int occurrence = 1);
const char* splitterProfileKey(SplitArrangement arrangement);

}  // namespace tessel
