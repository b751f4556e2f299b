// CHistogramDlg: the "Histogram Viewer" window: PDF and CDF curves of the frame the pipeline
// measured, over the whole frame or the area selected in the preview.
#pragma once

#include <array>

#include <QImage>
#include <QSize>

#include "lumera/analysis/analysis_dialog.h"
#include "lumera/analysis/histogram_plot.h"

class QCheckBox;
class QLabel;
class QRadioButton;

namespace platform {
class ScrollingClient;
}

namespace lumera {

class CHistogramDlg : public AnalysisDialog {
public:
    static constexpr unsigned kTimer = 4;

    explicit CHistogramDlg(AllFormatViewerDlg& owner);
    void Create();

    void ShowViewer() override;
    void HideViewer() override;
    void RedrawGraph();
    void SaveGraph();

    // The graph of those tables on a W x H bitmap.
    static QImage RenderGraph(const HistogramTables& tables, const std::array<bool, 8>& checked, bool raw, int W,
                              int H);

protected:
    void onTimer(unsigned id) override;
    void onClose() override;

private:
    bool OnInitDialog();
    bool raw() const;
    void writeRequest();
    void onRun();
    void onFullArea();
    void onSelectedArea();
    void onRgb24();
    void onRaw10();
    void setCaptions();
    // The client area the graph spans: the scrolling client's content, the window's client area where
    // that has room for the controls, else as wide or as high as they need.
    QSize clientSize() const;
    QImage graphOfClient(int top);

    platform::ScrollingClient* client_ = nullptr;
    // The client below y = 90.
    QWidget* graph_ = nullptr;
    std::array<QCheckBox*, 8> curves_{}; // 1080..1087
    QCheckBox* run_ = nullptr;           // 1159
    QRadioButton* fullArea_ = nullptr;   // 1203
    QRadioButton* selectedArea_ = nullptr; // 1204
    QLabel* from_ = nullptr;             // 1205
    QLabel* to_ = nullptr;               // 1206
    QRadioButton* rgb24_ = nullptr;      // 1207
    QRadioButton* raw10_ = nullptr;      // 1208
    QCheckBox* topFocusBox_ = nullptr;   // 1176
};

} // namespace lumera
