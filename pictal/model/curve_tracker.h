// The rectangle tracker of one gamma curve point: its square, its border style and the hit test.
#pragma once

#include <array>

#include "pictal/model/gamma_curve_geometry.h"

namespace pictal {

// One per curve point. The curve control places it around its point at every drawing and asks it
// whether a click lands on the point; a picked point's tracker shows a hatched border.
class CCurveTracker {
public:
    enum class Style { None, HatchedBorder };

    // The square of half-size `half` around the point: left and top inside, right and bottom just
    // outside, as the class library's rectangles are.
    void Place(const CurvePoint& centre, int half);
    bool HitTest(int x, int y) const;

    int left = 0, top = 0, right = 0, bottom = 0;
    Style style = Style::None;
};

// The point a click at (x, y) lands on: the first tracker in point order whose square holds it (the
// squares of close points overlap), -1 for none.
int PickTracker(const std::array<CCurveTracker, 15>& trackers, int x, int y);

}  // namespace pictal
