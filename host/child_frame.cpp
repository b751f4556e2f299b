// ChildFrame: the closable frame zthost gives a dialog that an export made a child window.
#include "host/child_frame.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMetaObject>

#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"

namespace host {

ChildFrame::ChildFrame(QWidget& host, const QString& title) : QWidget(&host, Qt::Window), MessageWindow(this, false)
{
    setObjectName("childFrame");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
}

ChildFrame::~ChildFrame()
{
    // The dialog dies with the frame: nothing of it may reach this half-destroyed frame.
    if (child_) {
        child_->removeEventFilter(this);
        disconnect(child_, nullptr, this, nullptr);
    }
}

bool ChildFrame::adopt(platform::WindowHandle child)
{
    QWidget* widget = child ? platform::widgetFromHandle(child) : nullptr;
    if (!widget || widget->parentWidget() != this)
        return false;
    child_ = widget;
    childHandle_ = child;
    if (!widget->windowTitle().isEmpty())
        setWindowTitle(widget->windowTitle());
    setMinimumSize(widget->minimumSize());
    resize(widget->size());
    platform::fitToScreen(*this);
    widget->installEventFilter(this);
    // A dialog its library destroys (its own close, or the host's destroy command) takes the frame along.
    connect(widget, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
    widget->show();
    followChild();
    return true;
}

void ChildFrame::followChild()
{
    if (!child_)
        return;
    if (!child_->isWindow() && child_->isVisibleTo(this)) {
        child_->setGeometry(rect());
        show();
    } else {
        hide();
    }
}

platform::LParam ChildFrame::handleMessage(unsigned msg, platform::WParam, platform::LParam)
{
    if (msg == platform::WM_CLOSE)
        close();
    return 0;
}

void ChildFrame::closeEvent(QCloseEvent* event)
{
    if (child_) {
        platform::sendMessage(childHandle_, platform::WM_CLOSE, 0, 0);
        // Still shown: it finishes what it does first and closes itself then (the frame follows).
        if (child_ && !child_->isWindow() && child_->isVisibleTo(this)) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void ChildFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (child_ && !child_->isWindow())
        child_->setGeometry(rect());
}

bool ChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == child_) {
        switch (event->type()) {
        // Only the dialog's own showing and hiding: the frame's hiding reaches it as plain Hide.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ParentChange:
            followChild();
            break;
        case QEvent::WindowTitleChange:
            if (!child_->windowTitle().isEmpty())
                setWindowTitle(child_->windowTitle());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

constexpr int kFrameGap = 10;

// Moves the frame down past each open frame of the host that it would cover: windows opened at the
// same place (the file list panels under the host) stand one under the other, none hiding another.
// Every frame opens within the screen: on a small screen a frame may cover another.
void clearOfOtherFrames(ChildFrame& frame, const QWidget& host)
{
    QRect mine = platform::expectedFrame(frame);
    for (bool moved = true; moved;) {
        moved = false;
        // By type, not by meta-object: the frames have none of their own, and the host's own widgets
        // (its list, its menu bar) are no frames.
        for (QObject* child : host.children()) {
            auto* other = dynamic_cast<ChildFrame*>(child);
            if (!other || other == &frame || !other->isVisible())
                continue;
            const QRect theirs = platform::outerFrame(*other);
            if (!theirs.intersects(mine))
                continue;
            mine.moveTop(theirs.bottom() + 1 + kFrameGap);
            moved = true;
        }
    }
    platform::moveWithinScreen(frame, mine.topLeft());
}

}  // namespace

platform::WindowHandle openInChildFrame(QWidget& host, const QString& title, FramePlace place,
                                        const std::function<platform::WindowHandle(platform::WindowHandle)>& open)
{
    auto* frame = new ChildFrame(host, title);
    // By the frame the window manager gave the host: the toolkit's may be the client alone (fluxbox
    // tells it so at times).
    const QRect hostFrame = platform::outerFrame(host);
    // Placed by the decoration it will have: the frame's window is made already (its message handle),
    // so a move would go by the toolkit's account of its frame.
    const QPoint corner = place == FramePlace::UnderHost ? QPoint(hostFrame.left(), hostFrame.bottom() + kFrameGap)
                                                         : QPoint(hostFrame.right() + kFrameGap, hostFrame.top());
    platform::placeWindow(*frame, corner, frame->size(), platform::SizeOf::Client);
    const platform::WindowHandle child = open(frame->messageHandle());
    if (!frame->adopt(child)) {
        delete frame;
        return child;
    }
    clearOfOtherFrames(*frame, host);
    return child;
}

}  // namespace host
