// Placing windows by their outer frame.
#include "platform/qt/window_frame.h"

#include <algorithm>

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace platform {

namespace {

// The decoration is unknown until the window system frames a window, usually after it is first
// shown. A window placed before that keeps its frame rectangle here and is placed again once, when
// the decoration appears, unless it was moved or sized otherwise meanwhile.
class FramePlacement : public QObject {
public:
    FramePlacement(QWidget& window, const QRect& frame) : QObject(&window), window_(window), frame_(frame)
    {
        setObjectName(kName);
        placed_ = window.geometry();
        placedAt_ = window.pos();
        window.installEventFilter(this);
    }
    static constexpr const char* kName = "platform.framePlacement";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_)
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        if (window_.frameGeometry().size() == window_.geometry().size())
            return false;
        // The decoration is known now: place again only what is still where the caller put it.
        // pos() is the frame's corner, which framing does not move; a caller's move() does.
        const bool untouched = window_.geometry().size() == placed_.size() && window_.pos() == placedAt_;
        deleteLater();
        window_.removeEventFilter(this);
        if (untouched)
            apply(window_, frame_);
        return false;
    }

public:
    static void apply(QWidget& window, const QRect& frame)
    {
        const QSize decoration = window.frameGeometry().size() - window.geometry().size();
        window.resize(std::max(frame.width() - decoration.width(), 0), std::max(frame.height() - decoration.height(), 0));
        window.move(frame.topLeft());
    }

private:
    QWidget& window_;
    QRect frame_;
    QRect placed_;
    QPoint placedAt_;
};

}  // namespace

void setFrameGeometry(QWidget& window, const QRect& frame)
{
    if (!window.isWindow()) {
        window.setGeometry(frame);
        return;
    }
    // A newer placement replaces one still waiting for the decoration.
    for (QObject* pending : window.findChildren<QObject*>(FramePlacement::kName, Qt::FindDirectChildrenOnly)) {
        window.removeEventFilter(pending);
        delete pending;
    }
    FramePlacement::apply(window, frame);
    if (window.frameGeometry().size() == window.geometry().size())
        new FramePlacement(window, frame);
}

}  // namespace platform
