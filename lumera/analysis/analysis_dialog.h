// AnalysisDialog: what every analysis window shares: its owner, the hidden-while-creating rule,
// "Top focus", window timers and close handling, and the adapter through which the viewer drives it.
#pragma once

#include <memory>

#include <QDialog>

#include "lumera/viewer_state.h"
#include "lumera/viewer_tools.h"
#include "platform/qt/message_window.h"

class QCheckBox;

namespace lumera {

class AllFormatViewerDlg;
class CaptureEngine;

class AnalysisDialog : public QDialog, public platform::MessageWindow {
public:
    AnalysisDialog(AllFormatViewerDlg& owner, int resourceId, const QString& title);

    AllFormatViewerDlg& owner() const { return owner_; }
    CaptureEngine& engine() const;
    ViewerState state() const;
    bool created() const { return created_; }
    bool topFocus() const { return topFocus_; }

    virtual void ShowViewer() = 0;
    virtual void HideViewer() = 0;
    // The shown flag the viewer's menu toggles on; by default whether the window is visible.
    virtual bool shownFlag() const { return isVisible(); }

    // While the created flag is 0 no show request gets through.
    void setVisible(bool visible) override;
    // "Top focus": a top-level window when set, else a child of the viewer's display parent.
    void ToggleTopFocus();

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    // The end of Create: from now on the window may be shown.
    void finishCreate() { created_ = true; }
    // The "Top focus" check box (id 1176 or as given) wired to ToggleTopFocus.
    QCheckBox* makeTopFocusBox(int id = 1176);
    virtual void onTimer(unsigned /*id*/) {}
    // WM_CLOSE: the window's own close step; the default close only hides the window.
    virtual void onClose() {}
    void closeEvent(QCloseEvent* event) override;

private:
    AllFormatViewerDlg& owner_;
    bool created_ = false;
    bool topFocus_ = false;
};

// The viewer's handle on one analysis window.
class AnalysisToolWindow : public ViewerToolWindow {
public:
    explicit AnalysisToolWindow(std::unique_ptr<AnalysisDialog> dialog)
        : dialog_(std::move(dialog))
    {
    }
    QWidget* widget() override { return dialog_.get(); }
    void show() override
    {
        dialog_->ShowViewer();
        dialog_->raise();
        dialog_->activateWindow();
    }
    void hide() override { dialog_->HideViewer(); }
    bool shown() const override { return dialog_->shownFlag(); }
    void close() override { dialog_->close(); }

private:
    std::unique_ptr<AnalysisDialog> dialog_;
};

} // namespace lumera
