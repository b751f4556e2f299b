// Ends the host when none of its windows is left on screen.
#include "host/last_window.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace host {

namespace {

bool anyWindowShown()
{
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            return true;
    }
    return false;
}

}  // namespace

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

}  // namespace host
