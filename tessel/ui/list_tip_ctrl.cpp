// The list boxes' tool tip: windows registered as tools, their tip texts asked from the owner.
#include "tessel/ui/list_tip_ctrl.h"

#include <algorithm>

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include "tessel/ui/control_notice.h"

namespace tessel {

// Answers tool tip events for registered windows by asking each window's owner for the text at
// that moment. Registration installs this object as event filter and first drops entries whose
// window is gone. A window added twice is still asked once per event, since Qt keeps a single
// installation of the same filter.
bool CListTipCtrl::AddWindowTool(QWidget* window)
{
    if (!window || !ownerHandle(window))
        return false;
    std::erase_if(tools_, [](const QPointer<QWidget>& tool) { return tool.isNull(); });
    window->installEventFilter(this);
    tools_.emplace_back(window);
    return true;
}

bool CListTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    const auto tool = std::find(tools_.begin(), tools_.end(), watched);
    if (tool == tools_.end() || !*tool)
        return false;
    QWidget* window = *tool;
    NMTTDISPINFO info{window, controlId(window), TTN_GETDISPINFO, {}};
    // The owner gets the address of a local variable, so the text has to be filled in before this
    // call returns.
    sendToOwner(window, WM_NOTIFY, static_cast<platform::WParam>(info.idFrom),
                reinterpret_cast<platform::LParam>(&info));
    if (info.text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), info.text, window);
    // The event counts as handled even without a text, which keeps the window's own tip from
    // appearing.
    return true;
}

}  // namespace tessel
