// AnalysisDialog: owner, creation, "Top focus", timers and close of the analysis windows.
#include "lumera/analysis/analysis_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture_engine.h"

namespace lumera {

// Gives the analysis windows their shared behaviour towards the viewer that owns them. Show
// requests are dropped until the created flag is set, and timer messages are handed to the onTimer
// hook. WM_CLOSE and a user's close both end in closeEvent, which hides the window rather than
// ending it, so it can be shown again.
AnalysisDialog::AnalysisDialog(AllFormatViewerDlg& owner, int resourceId, const QString& title)
    : QDialog(nullptr)
    , platform::MessageWindow(this)
    , owner_(owner)
{
    setObjectName(QString::number(resourceId));
    setWindowTitle(title);
}

CaptureEngine& AnalysisDialog::engine() const
{
    // Needs an existing engine, since the pointer is dereferenced unchecked; state() instead falls
    // back to a default ViewerState.
    return *owner_.engine();
}

ViewerState AnalysisDialog::state() const
{
    return owner_.engine() ? owner_.engine()->state() : ViewerState();
}

void AnalysisDialog::setVisible(bool visible)
{
    if (visible && !created_)
        return;
    QDialog::setVisible(visible);
}

void AnalysisDialog::ToggleTopFocus()
{
    topFocus_ = !topFocus_;
    QWidget* parent = topFocus_ ? nullptr : owner_.displayParent();
    // QWidget::setParent hides the widget, so visibility is read beforehand and restored
    // afterwards.
    const bool wasVisible = isVisible();
    setParent(parent, parent ? Qt::Widget : Qt::Dialog);
    if (wasVisible)
        show();
}

QCheckBox* AnalysisDialog::makeTopFocusBox(int id)
{
    auto* box = new QCheckBox("Top focus", this);
    box->setObjectName(QString::number(id));
    connect(box, &QCheckBox::clicked, this, [this] { ToggleTopFocus(); });
    return box;
}

platform::LParam AnalysisDialog::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    if (msg == platform::WM_TIMER)
        onTimer(static_cast<unsigned>(wParam));
    else if (msg == platform::WM_CLOSE)
        close();
    return 0;
}

void AnalysisDialog::closeEvent(QCloseEvent* event)
{
    onClose();
    hide();
    // Ignoring the event stops Qt from carrying out the close, so close() returns false here.
    event->ignore();
}

} // namespace lumera
