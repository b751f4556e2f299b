// Running a dialog modally the way the original platform does.
#include "platform/qt/modal_dialog.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWindow>

namespace platform {

namespace {

// Qt's window modality blocks every window whose chain of parents and transient parents meets that of
// the modal dialog above the dialog itself: with the dialog transient for its owner, that is the owner,
// the windows the owner owns (transient for it) and the owner's own owners. The original platform
// disables the owner alone. So while dialogs run, the links that would take Qt's blocking beyond the
// owners are held apart: a window's link to an owner, and an owner's link to its own owner.
//
// The transient parent is also what the window system is told of, as the window's owner that it
// stays above (WM_TRANSIENT_FOR), but only when the window is shown: Qt's xcb plugin writes it from
// the transient parent then, right after the native window's show event, and never later. So a held
// link is restored for each show and held apart again once the window has been shown.
class HeldLinks : public QObject {
public:
    static HeldLinks& instance()
    {
        static QPointer<HeldLinks> links;
        if (!links)
            links = new HeldLinks(qApp);
        return *links;
    }

    void begin(QWindow* owner)
    {
        if (runs_.empty())
            qApp->installEventFilter(this);
        runs_.emplace_back(owner);
        const QWindowList windows = QGuiApplication::allWindows();
        for (QWindow* window : windows)
            holdIfNeeded(window);
    }

    void end()
    {
        runs_.pop_back();
        // What an inner run held and an outer one still needs apart stays held; the rest goes back
        // unless someone has given the window another owner meanwhile.
        std::vector<Link> back;
        std::erase_if(held_, [&](const Link& link) {
            if (link.window && link.owner && mustHold(link.window, link.owner))
                return false;
            if (link.window && link.owner && !link.window->transientParent())
                back.push_back(link);
            return true;
        });
        if (runs_.empty())
            qApp->removeEventFilter(this);
        for (const Link& link : back)
            if (link.window && link.owner)
                link.window->setTransientParent(link.owner);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            // Application filters come first: the owner is back before anything else sees the show.
            auto* window = static_cast<QWindow*>(watched);
            const auto link
                = std::find_if(held_.begin(), held_.end(), [&](const Link& l) { return l.window == window; });
            if (link != held_.end() && link->owner && !window->transientParent())
                window->setTransientParent(link->owner);
        } else if (event->type() == QEvent::ShowToParent && watched->isWidgetType()) {
            // Sent once the widget's native window has been shown.
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                holdIfNeeded(widget->windowHandle());
        }
        return false;
    }

private:
    using QObject::QObject;

    struct Link {
        QPointer<QWindow> window;
        QPointer<QWindow> owner;
    };

    // Whether the link from `window` to its owner must be held apart while the runs go on. A modal
    // dialog blocks through its link, also when it owns the dialog of an inner run.
    bool mustHold(const QWindow* window, const QWindow* owner) const
    {
        if (window->isModal())
            return false;
        return std::any_of(runs_.begin(), runs_.end(), [&](const QPointer<QWindow>& runOwner) {
            return runOwner && (runOwner == owner || runOwner == window);
        });
    }

    void holdIfNeeded(QWindow* window)
    {
        if (!window || !window->isTopLevel())
            return;
        QWindow* owner = window->transientParent();
        if (!owner || !mustHold(window, owner))
            return;
        const auto known = std::find_if(
            held_.begin(), held_.end(), [&](const Link& link) { return link.window == window; });
        if (known != held_.end())
            known->owner = owner;
        else
            held_.push_back({window, owner});
        window->setTransientParent(nullptr);
    }

    std::vector<QPointer<QWindow>> runs_;  // the owners of the dialogs running, innermost last
    std::vector<Link> held_;
};

// Holds the links apart for as long as the dialog runs.
class ModalRun {
public:
    explicit ModalRun(QWindow* owner) { HeldLinks::instance().begin(owner); }
    ~ModalRun() { HeldLinks::instance().end(); }
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;
};

}  // namespace

int runModal(QDialog& dialog)
{
    // Application-modal would block every other window, among them those the dialog opens for the user
    // to work with; the original platform disables the owner only.
    dialog.setWindowModality(Qt::WindowModal);
    QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : QApplication::activeWindow();
    QWindow* ownerWindow = owner && owner != &dialog ? owner->windowHandle() : nullptr;
    if (ownerWindow && !dialog.parentWidget()) {
        // The owner without becoming the dialog's parent: the dialog's lifetime stays its caller's.
        dialog.winId();
        dialog.windowHandle()->setTransientParent(ownerWindow);
    }
    const ModalRun run(ownerWindow);
    return dialog.exec();
}

}  // namespace platform
