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

} // namespace

bool closeOtherWindows(const QWidget& main)
{
    struct Shown {
        platform::WindowHandle made;
        QPointer<QWidget> window;
    };
    std::vector<Shown> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &main || !onScreen(*w))
            continue;
        // Handles are given out in the order windows are made; a window without one (a plain box of a
        // library) was opened by one that has one, and goes after it.
        const auto* target = dynamic_cast<const platform::MessageWindow*>(w);
        const platform::WindowHandle made
            = target ? target->messageHandle() : std::numeric_limits<platform::WindowHandle>::max();
        shown.push_back({ made, w });
    }
    std::stable_sort(
        shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.made < b.made; });
    // One that an earlier one closed, or destroyed, is not closed twice.
    for (const Shown& s : shown)
        if (s.window && onScreen(*s.window))
            s.window->close();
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
