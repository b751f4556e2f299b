// Where the register monitor stands beside the register control.
#include "tessel/regctl/monitor_placement.h"

#include <algorithm>

namespace tessel {

MonitorPlacement MonitorPlacement::beside(const QRect& control, int width, int leastWidth, const QRect& area)
{
    if (area.isEmpty())
        return MonitorPlacement(QRect(control.right() + 1, control.top(), width, control.height()), Side::Right, area);
    // As high as the control, within the area.
    const int height = std::min(control.height(), area.height());
    const int top = std::clamp(control.top(), area.top(), area.bottom() + 1 - height);
    width = std::min(width, area.width());
    // The columns of the area beside the control; negative where the control reaches past that edge.
    const int right = area.right() - control.right(), left = control.left() - area.left();
    Side side = Side::Right;
    if (width > right && width <= left) {
        side = Side::Left;
    } else if (width > right) {
        side = right >= left ? Side::Right : Side::Left;
        // Narrowed to the room there is; where even that is too narrow to show a line, it stands over
        // the control, as little as the area allows.
        if (std::max(right, left) >= leastWidth)
            width = std::max(right, left);
    }
    const int x = side == Side::Right ? control.right() + 1 : control.left() - width;
    return MonitorPlacement(
        QRect(std::clamp(x, area.left(), area.right() + 1 - width), top, width, height), side, area);
}

QPoint MonitorPlacement::slideStep(int k) const
{
    const int out = 50 - std::clamp(k, 0, 50);
    int x = side_ == Side::Right ? frame_.x() + out : frame_.x() - out;
    // A window placed past the screen's edge may be put elsewhere by the window manager as it shows.
    if (!area_.isEmpty())
        x = std::clamp(x, std::min(area_.left(), frame_.x()), std::max(area_.right() + 1 - frame_.width(), frame_.x()));
    return QPoint(x, frame_.y());
}

}  // namespace tessel
