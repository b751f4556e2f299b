// CWaveViewerDlg: the "Wave Viewer" window: B, G and R along the analysis line, or the means of
// every row or column, over a 0..256 scale.
#pragma once

#include <array>

#include <QImage>

#include "lumera/analysis/analysis_dialog.h"

class QCheckBox;

namespace lumera {

class LineModeControls;
struct FrameSnapshot;

class CWaveViewerDlg : public AnalysisDialog {
public:
    static constexpr unsigned kTimer = 2;

    explicit CWaveViewerDlg(AllFormatViewerDlg& owner);
    void Create();

    void ShowViewer() override;
    void HideViewer() override;
    void RedrawGraph() { update(); }
    void SaveGraph();

    // The graph on a W x H bitmap; `channels` = which of B, G, R are drawn.
    static QImage RenderGraph(const FrameSnapshot& frame, int mode, int column, int row,
                              const std::array<bool, 3>& channels, int W, int H);

    LineModeControls* lineControls() const { return line_; }

protected:
    void onTimer(unsigned id) override;
    void onClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool OnInitDialog();
    void startRunning();
    QImage currentGraph();

    LineModeControls* line_ = nullptr;
    std::array<QCheckBox*, 3> channels_{}; // B, G, R: 1162, 1161, 1160
    QCheckBox* luma_ = nullptr;             // 1163
    QCheckBox* running_ = nullptr;          // 1080
    QCheckBox* topFocusBox_ = nullptr;      // 1176
};

} // namespace lumera
