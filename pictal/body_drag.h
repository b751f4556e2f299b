// Dragging a dialog by its body: the window follows the pointer once it moves with the button held.
#pragma once

#include <optional>

#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

namespace pictal {

// Where a window dragged by its body goes, in screen coordinates. The drag begins only once the pointer
// has travelled the drag distance with the button held, so a tap or a click moves nothing; from then
// on the point pressed stays under the pointer, except that the window's frame never goes above the
// top of `area` (the available area of the screen under the pointer; none when empty), as a window
// manager's own drag keeps the title bar within reach.
class BodyDragGesture {
public:
    explicit BodyDragGesture(int threshold) : threshold_(threshold) {}

    // A press at `pointer` on a window whose frame is at `window`.
    void press(QPoint pointer, QPoint window);
    // The pointer is at `pointer`, the button held or not: where the window goes now, or nothing.
    std::optional<QPoint> moved(QPoint pointer, bool held, const QRect& area = QRect());
    void release() { press_.reset(); }
    bool pressed() const { return press_.has_value(); }

private:
    struct Press {
        QPoint pointer;
        QPoint window;
        bool dragging = false;
    };
    int threshold_;
    std::optional<Press> press_;
};

// Call from the dialog's mousePressEvent: a left-button press on its body drags `window`.
void dragByBody(QWidget& window, const QMouseEvent& press);

}  // namespace pictal
