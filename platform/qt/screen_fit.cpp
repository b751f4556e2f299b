// Windows kept within the screen they open on, their content scrolling where it is larger.
#include "platform/qt/screen_fit.h"

#include <algorithm>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include "platform/qt/window_frame.h"

namespace platform {

namespace {

// One side of a frame: [from, from + size) fitted into [start, start + room): no longer than the room,
// and moved only as far as it takes to lie within it.
void fitSide(int& from, int& size, int start, int room)
{
    size = std::min(size, room);
    from = std::clamp(from, start, start + room - size);
}

// `frame` fitted into the available area of the screen it lies on; as it is where there is no screen.
QRect fittedToScreen(const QRect& frame, const QMargins& = {})
{
    const QRect area = screenAreaFor(frame);
    return area.isEmpty() ? frame : fitFrameInto(frame, area);
}

// The window's scrolling client. Not found by findChild, which takes any scroll area for one: the class
// has no meta-object of its own.
const ScrollingClient* scrollingClientOf(const QWidget& window)
{
    for (const QObject* child : window.children())
        if (const auto* client = dynamic_cast<const ScrollingClient*>(child))
            return client;
    return nullptr;
}

// Keeps the window's client area and its frame's corner, unless the frame, with the decoration it is
// expected to get, does not fit within the screen.
void fitNow(QWidget& window)
{
    const QRect frame = expectedFrame(window);
    QSize size = window.size();
    QRect wanted = frame;
    QRect fitted = fittedToScreen(wanted);
    // A client that scrolls along the side the screen takes from the window shows a bar across the
    // other: that side gets the bar's room too, as far as the screen has it, so as not to scroll.
    if (const ScrollingClient* client = scrollingClientOf(window)) {
        size += client->roomForBars(size - (wanted.size() - fitted.size()));
        wanted.setSize(frame.size() + (size - window.size()));
        fitted = fittedToScreen(wanted);
    }
    if (fitted == frame)
        return;
    // Not placed by anyone yet, the window goes where the window system or the dialog puts it as it
    // shows, within the screen: only its size is fitted.
    if (!window.isVisible() && !window.testAttribute(Qt::WA_Moved)) {
        window.resize(size - (wanted.size() - fitted.size()));
        return;
    }
    placeWindow(window, frame.topLeft(), size, SizeOf::Client, fittedToScreen);
}

// Controls that take the wheel's turns while the pointer is over them.
bool takesWheel(const QObject& widget)
{
    return qobject_cast<const QAbstractSlider*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget);
}

}  // namespace

QRect fitFrameInto(const QRect& frame, const QRect& area)
{
    int x = frame.x(), y = frame.y(), width = frame.width(), height = frame.height();
    fitSide(x, width, area.x(), area.width());
    fitSide(y, height, area.y(), area.height());
    return QRect(x, y, width, height);
}

QRect screenAreaFor(const QRect& frame)
{
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void fitToScreen(QWidget& window)
{
    if (!window.isWindow())
        return;
    fitNow(window);
    // Framed otherwise than expected, it is fitted again.
    QWidget* target = &window;
    whenFramed(window, "platform.framedFit", [target] { fitNow(*target); });
}

void placeWithinScreen(QWidget& window, const QRect& frame)
{
    placeWindow(window, frame.topLeft(), frame.size(), SizeOf::Frame, fittedToScreen);
}

void placeClientWithinScreen(QWidget& window, const QPoint& corner, const QSize& client)
{
    placeWindow(window, corner, client, SizeOf::Client, fittedToScreen);
}

void moveWithinScreen(QWidget& window, const QPoint& corner)
{
    placeWindow(window, corner, window.size(), SizeOf::Client, fittedToScreen);
}

ScrollingClient::ScrollingClient(QWidget& window) : QScrollArea(&window), window_(window)
{
    setObjectName("scrollingClient");
    setFrameShape(QFrame::NoFrame);
    // The window's controls take the focus, not the area around them.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName("client");
    setWidget(content);
    content->installEventFilter(this);
    window.installEventFilter(this);
    setGeometry(window.contentsRect());
}

void ScrollingClient::setContentMinimum(const QSize& size)
{
    content()->setMinimumSize(size);
}

QMargins ScrollingClient::windowMargins() const
{
    const QStyle* style = window_.style();
    return QMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &window_),
        style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, &window_),
        style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &window_),
        style->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, &window_));
}

QSize ScrollingClient::openingSize() const
{
    QScreen* screen = QGuiApplication::screenAt(window_.pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QSize size = content()->sizeHint();
    if (screen)
        size = size.boundedTo(screen->geometry().size() * 2 / 3);
    return size.expandedTo(content()->minimumSizeHint());
}

QSize ScrollingClient::roomForBars(const QSize& client) const
{
    const QSize least = content()->minimumSizeHint().expandedTo(content()->minimumSize());
    QSize room(0, 0);
    if (client.height() < least.height())
        room.setWidth(std::max(least.width() + verticalScrollBar()->sizeHint().width() - client.width(), 0));
    if (client.width() < least.width())
        room.setHeight(
            std::max(least.height() + horizontalScrollBar()->sizeHint().height() - client.height(), 0));
    return room;
}

void ScrollingClient::onContentResized(std::function<void(const QSize&)> layout)
{
    layout_ = std::move(layout);
    if (layout_)
        layout_(content()->size());
}

bool ScrollingClient::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange)
            setGeometry(window_.contentsRect());
    } else if (watched == content()) {
        if (event->type() == QEvent::Resize && layout_) {
            layout_(content()->size());
        } else if (event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (auto* control = qobject_cast<QWidget*>(child); control && takesWheel(*control)) {
                // A control that took the focus from the wheel itself would take the wheel's turns too.
                if (control->focusPolicy() == Qt::WheelFocus)
                    control->setFocusPolicy(Qt::StrongFocus);
                control->installEventFilter(this);
            }
        }
    } else if (auto* control = qobject_cast<QWidget*>(watched);
               event->type() == QEvent::Wheel && control && content()->isAncestorOf(control) && takesWheel(*control) &&
               !control->hasFocus() && verticalScrollBar()->maximum() > 0) {
        QCoreApplication::sendEvent(verticalScrollBar(), event);
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace platform
