// COpticalAnalysisDlg and COpticalGraph: the "Optical Analysis " window: a false-colour level
// map of the display frame with the optical centre found from the bright area, and its results.
#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

#include "lumera/analysis/analysis_dialog.h"
#include "lumera/analysis/optical_analysis.h"

class QCheckBox;
class QRadioButton;
class QSlider;

namespace lumera {

class CNumEdit;
class COpticalAnalysisDlg;

class COpticalGraph : public QWidget {
public:
    COpticalGraph(COpticalAnalysisDlg& dialog, QWidget* parent);

    OpticalAnalysis& analysis() { return *analysis_; }
    // Draws legend, results and level map (one smoothing step) into a bitmap of the graph's size.
    QImage Render();
    void Redraw();
    bool SaveGraph(const std::string& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COpticalAnalysisDlg& dialog_;
    std::unique_ptr<OpticalAnalysis> analysis_;
    QImage shown_;
};

class COpticalAnalysisDlg : public AnalysisDialog {
public:
    static constexpr unsigned kTimer = 8;

    explicit COpticalAnalysisDlg(AllFormatViewerDlg& owner);
    ~COpticalAnalysisDlg() override;
    void Create();

    void ShowViewer() override;
    void HideViewer() override;
    COpticalGraph* graph() const { return graph_; }

protected:
    void onTimer(unsigned id) override;
    void onClose() override;

private:
    bool OnInitDialog();
    void onSlider(int position);
    void showThreshold();

    COpticalGraph* graph_ = nullptr; // 1181
    QSlider* slider_ = nullptr;      // 1180
    CNumEdit* edit_ = nullptr;       // 1073
    QCheckBox* auto_ = nullptr;      // 1081
    QCheckBox* run_ = nullptr;       // 1080
    QRadioButton* channels_[3] = {}; // 1197 R, 1198 G, 1199 B
};

} // namespace lumera
