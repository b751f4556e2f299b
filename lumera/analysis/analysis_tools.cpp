// registerAnalysisTools: the analysis windows and the handset simulator join the viewer.
#include "lumera/analysis/analysis_tools.h"

#include "lumera/analysis/histogram_dlg.h"
#include "lumera/analysis/lost_bit_check_dlg.h"

namespace lumera {

namespace {

template <class Dialog>
void registerDialog(ViewerTool tool)
{
    registerViewerTool(tool, [](AllFormatViewerDlg& owner) -> std::unique_ptr<ViewerToolWindow> {
        auto dialog = std::make_unique<Dialog>(owner);
        dialog->Create();
        return std::make_unique<AnalysisToolWindow>(std::move(dialog));
    });
}

} // namespace

void registerAnalysisTools()
{
    registerDialog<CHistogramDlg>(ViewerTool::HistogramViewer);
    registerDialog<CLostBitCheckDlg>(ViewerTool::LostBitCheck);
}

} // namespace lumera
