// The library's dialogs: the exports create them, the library owns them until they are closed.
#include "pictal/pictal_app.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace pictal {

namespace {

// Dialogs still open, or closed with a companion window still shown. Those left at the end of the
// process are never freed, so that no widget outlives the application object it belongs to.
std::vector<std::unique_ptr<QWidget>>& ownedDialogs()
{
    static auto* dialogs = new std::vector<std::unique_ptr<QWidget>>;
    return *dialogs;
}

// Destroys its dialog once the dialog and its companions are hidden. The dialog's close handling
// hides it; the check runs after the event that hid it, so a window hidden only for a moment (a
// change of its window flags shows it again at once) is kept.
class ClosedDialogReaper : public QObject {
public:
    ClosedDialogReaper(QWidget* dialog, std::vector<QWidget*> companions)
        : QObject(dialog), dialog_(dialog), companions_(std::move(companions))
    {
        dialog->installEventFilter(this);
        for (QWidget* companion : companions_)
            companion->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            QMetaObject::invokeMethod(this, [this] { reapIfClosed(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void reapIfClosed()
    {
        if (!dialog_->isHidden())
            return;
        if (std::any_of(companions_.begin(), companions_.end(), [](QWidget* w) { return !w->isHidden(); }))
            return;
        auto& dialogs = ownedDialogs();
        const auto owned = [this](const std::unique_ptr<QWidget>& d) { return d.get() == dialog_; };
        const auto it = std::find_if(dialogs.begin(), dialogs.end(), owned);
        if (it == dialogs.end())
            return;
        it->release()->deleteLater();
        dialogs.erase(it);
    }

    QWidget* dialog_;
    std::vector<QWidget*> companions_;
};

}  // namespace

platform::WindowHandle adoptDialog(std::unique_ptr<QWidget> dialog, platform::WindowHandle handle,
                                   std::vector<QWidget*> companions)
{
    if (!dialog || handle == 0)
        return 0;
    new ClosedDialogReaper(dialog.get(), std::move(companions));
    dialog->show();
    ownedDialogs().push_back(std::move(dialog));
    return handle;
}

bool onUiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

}  // namespace pictal
