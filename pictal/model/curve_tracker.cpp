// The rectangle tracker of one gamma curve point.
#include "pictal/model/curve_tracker.h"

namespace pictal {

void CCurveTracker::Place(const CurvePoint& centre, int half)
{
    // Points far outside the plot are saturated by CurvePoints, so the sums stay in range.
    left = centre.x - half;
    top = centre.y - half;
    right = centre.x + half;
    bottom = centre.y + half;
}

bool CCurveTracker::HitTest(int x, int y) const
{
    return x >= left && x < right && y >= top && y < bottom;
}

int PickTracker(const std::array<CCurveTracker, 15>& trackers, int x, int y)
{
    for (std::size_t k = 0; k < trackers.size(); ++k)
        if (trackers[k].HitTest(x, y))
            return int(k);
    return -1;
}

}  // namespace pictal
