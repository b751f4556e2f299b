// Where the register monitor stands beside the register control: the side of the control's outer
// frame that has room for it within the screen's work area.
#pragma once

#include <QPoint>
#include <QRect>

namespace tessel {

class MonitorPlacement {
public:
    enum class Side { Right, Left };

    // The monitor's outer frame beside the control's outer frame `control`, as high as it, for a monitor
    // `width` wide that still shows its lines whole at `leastWidth`, within the work area `area`:
    // against the control's right edge where the area has room for it there, else against its left
    // edge where it has room there, else on the side with the more room, narrowed to that room as far
    // as `leastWidth`; only where neither side has that much does it stand over the control, within the
    // area, as little as the area allows. An empty area (no screen) places it at the right edge.
    static MonitorPlacement beside(const QRect& control, int width, int leastWidth, const QRect& area);

    QRect frame() const { return frame_; }
    Side side() const { return side_; }

    // The frame's corner at step `k` (0 to 50) of the slide in: 50 - k further out on its side, where
    // the area has room for that, and at its place at step 50.
    QPoint slideStep(int k) const;

private:
    MonitorPlacement(const QRect& frame, Side side, const QRect& area) : frame_(frame), side_(side), area_(area) {}

    QRect frame_;
    Side side_;
    QRect area_;
};

}  // namespace tessel
