// The host's end: with its main window every other window closes, and it ends once none is on screen.
#include "host/last_window.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/qt/message_window.h"

namespace host {

namespace {

bool onScreen(const QWidget& w)
{
    return w.isVisible() && w.windowType() != Qt::Popup && w.windowType() != Qt::ToolTip;
}

bool anyWindowShown(const QWidget* besides = nullptr)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(
        windows.begin(), windows.end(), [besides](const QWidget* w) { return w != besides && onScreen(*w); });
}

// The top-level windows that `take` accepts, in the order they were made. Handles are given out in
// that order; a window without one (a plain box of a library) was opened by one that has one, and goes
// after it.
template <typename Take> std::vector<QPointer<QWidget>> windowsInOrderMade(Take take)
{
    struct Made {
        platform::WindowHandle handle;
        QPointer<QWidget> window;
    };
    std::vector<Made> made;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!take(*w))
            continue;
        const auto* target = dynamic_cast<const platform::MessageWindow*>(w);
        made.push_back(
            { target ? target->messageHandle() : std::numeric_limits<platform::WindowHandle>::max(), w });
    }
    std::stable_sort(
        made.begin(), made.end(), [](const Made& a, const Made& b) { return a.handle < b.handle; });
    std::vector<QPointer<QWidget>> windows;
    for (Made& m : made)
        windows.push_back(std::move(m.window));
    return windows;
}

} // namespace

bool mayEnd()
{
    // Hidden ones too: a tool closed by its own close keeps its edits.
    for (const QPointer<QWidget>& w : windowsInOrderMade([](const QWidget&) { return true; })) {
        // One that an earlier one's answer took away is not asked.
        auto* target = dynamic_cast<platform::MessageWindow*>(w.data());
        if (target && !target->queryEndSession())
            return false;
    }
    return true;
}

bool closeOtherWindows(const QWidget& main)
{
    const auto shown = windowsInOrderMade([&main](const QWidget& w) { return &w != &main && onScreen(w); });
    // One that an earlier one closed, or destroyed, is not closed twice.
    for (const QPointer<QWidget>& w : shown)
        if (w && onScreen(*w))
            w->close();
    return !anyWindowShown(&main);
}

LastWindowWatch::LastWindowWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

LastWindowWatch::~LastWindowWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool LastWindowWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()
        && !pending_) {
        // Looked at once the hiding is over: a window may be hidden to be shown again at once.
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            if (!anyWindowShown())
                QCoreApplication::quit();
        });
    }
    return false;
}

} // namespace host
