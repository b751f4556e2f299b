// CVectorViewerDlg: the "Vector Viewer" window: a vectorscope of the analysis line over a
// graticule with the colour chart's targets, and the calibration positions.
#pragma once

#include <array>

#include <QImage>

#include "lumera/analysis/analysis_dialog.h"
#include "lumera/analysis/calibration_positions.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace lumera {

class LineModeControls;
struct FrameSnapshot;

class CVectorViewerDlg : public AnalysisDialog {
public:
    static constexpr unsigned kTimer = 1;

    explicit CVectorViewerDlg(AllFormatViewerDlg& owner);
    void Create();

    void ShowViewer() override;
    void HideViewer() override;
    void RedrawGraph();
    void SaveGraph();
    void SavePositions();
    void LoadPositions();

    // The graph of the frame's analysis line on a W x H bitmap.
    static QImage RenderGraph(const FrameSnapshot& frame, int mode, int column, int row, int W, int H);

    const CalibrationPositions& positions() const { return positions_; }
    int selectedPoint() const { return selected_; }
    LineModeControls* lineControls() const { return line_; }

protected:
    void onTimer(unsigned id) override;
    void onClose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool OnInitDialog();
    QImage currentGraph();
    void takeValues();
    void showValues();
    void markCalibrationPoints(QImage& client);

    CalibrationPositions positions_;
    int selected_ = 6;
    int xPos_ = 0, yPos_ = 0;
    QImage shown_; // the last graph drawn by the timer
    LineModeControls* line_ = nullptr;
    std::array<QRadioButton*, 7> points_{}; // 1221, 1226..1231
    QLineEdit* xEdit_ = nullptr;            // 1235
    QLineEdit* yEdit_ = nullptr;            // 1236
    QLineEdit* recSize_ = nullptr;          // 1237
    QCheckBox* calibration_ = nullptr;      // 1244
    QCheckBox* positionView_ = nullptr;     // 1271
    QCheckBox* running_ = nullptr;          // 1270
    QCheckBox* topFocusBox_ = nullptr;      // 1176
};

} // namespace lumera
