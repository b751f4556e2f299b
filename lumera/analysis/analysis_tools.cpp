// registerAnalysisTools: the analysis windows and the handset simulator join the viewer.
#include "lumera/analysis/analysis_tools.h"

#include "lumera/analysis/handset_dlg.h"
#include "lumera/analysis/histogram_dlg.h"
#include "lumera/analysis/image_process_dlg.h"
#include "lumera/analysis/lost_bit_check_dlg.h"
#include "lumera/analysis/optical_analysis_dlg.h"
#include "lumera/analysis/vector_viewer_dlg.h"
#include "lumera/analysis/wave_viewer_dlg.h"

namespace lumera {

namespace {

// Registers one factory per analysis tool with the viewer. When a factory is run with the owning
// dialog, it builds and creates the window, then returns a handle that owns it. The analysis
// dialogs share one template and the AnalysisToolWindow handle, while the handset simulator has
// its own handle because it is created and closed differently.
template <class Dialog>
void registerDialog(ViewerTool tool)
{
    registerViewerTool(tool, [](AllFormatViewerDlg& owner) -> std::unique_ptr<ViewerToolWindow> {
        auto dialog = std::make_unique<Dialog>(owner);
        // Done before the handle is passed on, because AnalysisDialog ignores show requests until
        // its created flag is set.
        dialog->Create();
        return std::make_unique<AnalysisToolWindow>(std::move(dialog));
    });
}

// The viewer's handle on the handset simulator.
class HandsetToolWindow : public ViewerToolWindow {
public:
    explicit HandsetToolWindow(AllFormatViewerDlg& owner)
        : dialog_(std::make_unique<CHandsetDlg>(owner))
    {
        // Runs once dialog_ has been constructed, so a finished handle always holds a dialog that
        // has been through creation.
        dialog_->CreateModeless();
    }
    QWidget* widget() override { return dialog_.get(); }
    void show() override
    {
        // Raises the window but, unlike AnalysisToolWindow, does not ask for activation.
        dialog_->show();
        dialog_->raise();
    }
    void hide() override { dialog_->hide(); }
    bool shown() const override { return dialog_->shownFlag(); }
    void loadFunctionFile(const std::string& path, const std::string& dialogName) override
    {
        dialog_->AddRegisterFile(path, dialogName);
    }
    // Closing only hides the simulator; the dialog object stays owned by this handle, so a later
    // show() can use it again.
    void close() override { dialog_->hide(); }

private:
    std::unique_ptr<CHandsetDlg> dialog_;
};

} // namespace

void registerAnalysisTools()
{
    registerDialog<CVectorViewerDlg>(ViewerTool::VectorViewer);
    registerDialog<CHistogramDlg>(ViewerTool::HistogramViewer);
    registerDialog<CWaveViewerDlg>(ViewerTool::WaveViewer);
    registerDialog<CImageProcessDlg>(ViewerTool::ImageProcess);
    registerDialog<CLostBitCheckDlg>(ViewerTool::LostBitCheck);
    registerDialog<COpticalAnalysisDlg>(ViewerTool::OpticalAnalysis);
    // Registered separately, since registerDialog calls Create() and wraps the result in an
    // AnalysisToolWindow.
    registerViewerTool(ViewerTool::HandsetSimulator, [](AllFormatViewerDlg& owner) -> std::unique_ptr<ViewerToolWindow> {
        return std::make_unique<HandsetToolWindow>(owner);
    });
}

} // namespace lumera
