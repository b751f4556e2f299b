// Thumb centre and slider position of the image slider, both ways.
#include "tessel/ui/slider_geometry.h"

#include <cmath>
#include <limits>

namespace tessel {
namespace {

// The cast is undefined outside int's range, so such values stop at the nearest limit; the negated
// tests also send NaN to the minimum.
int truncSaturated(double v)
{
    if (!(v > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(v < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(v));
}

}  // namespace

int SliderGeometry::travel() const
{
    const long long t = static_cast<long long>(channelWidth) - marginLeft - marginRight - thumbWidth;
    return t > 0 ? static_cast<int>(t) : 0;
}

int SliderGeometry::centreForPos(int pos) const
{
    if (!usable())
        return lowestCentre();
    const double range = static_cast<double>(maximum) - minimum;
    // Channel 100, thumb 20, no margins, range 0 to 100: travel is 80, so position 50 gives 40 +
    // 10 = 50.
    return truncSaturated(travel() * ((static_cast<double>(pos) - minimum) / range)) + lowestCentre();
}

int SliderGeometry::posForCentre(int centre) const
{
    if (!usable())
        return minimum;
    const double range = static_cast<double>(maximum) - minimum;
    // Both directions truncate: in the same example position 1 gives centre 10, which reads back
    // as 0.
    return truncSaturated(minimum + (static_cast<double>(centre) - marginLeft - thumbWidth / 2) / travel() * range);
}

}  // namespace tessel
