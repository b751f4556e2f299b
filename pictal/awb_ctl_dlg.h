// The white-balance dialog: the sensor's AWB window registers, its chart with the live white pixels,
// the white-pixel classification handed to the capture engine, and the configuration's extra rows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "pictal/model/awb_control.h"
#include "platform/qt/message_window.h"

class CAwbChart;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lumera {
class CNumEdit;
}

namespace platform {
class SharedBlock;
}

class CAwbCtlDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 135;
    static constexpr unsigned kValueTimer = 1;
    static constexpr unsigned kChartTimer = 3;
    static constexpr unsigned kEditChanged = platform::WM_USER + 22;
    // "ZT Display" codes: the region request (lParam = side << 16 | side) and the close notice.
    static constexpr platform::WParam kRegionRequest = 16;
    static constexpr platform::WParam kClosedNotice = 17;

    static std::unique_ptr<CAwbCtlDlg> CreateModeless(const std::string& cfgPath);
    ~CAwbCtlDlg() override;

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void ReadFromSensor();
    void WriteToSensor();
    void OnVScroll(int code);
    void OnDisplayMode(int index);
    void OnAwbPixel(bool checked);
    void SaveToFile(const std::string& path);
    bool GraphSave(const std::string& path);

    pictal::AwbControl& model() { return *model_; }
    CAwbChart& chart() { return *chart_; }
    // The image exchange block, null when it could neither be opened nor created.
    std::uint8_t* block() const { return block_; }
    int radius() const { return radius_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    explicit CAwbCtlDlg(const std::string& cfgPath);
    void OnInitDialog();
    void createRows();
    void takeEdits();
    void takeRadius();
    void showValues();
    void onSlopeClicked();
    void broadcastRegion();
    void onClosedNotice();

    std::string cfgPath_;
    std::unique_ptr<pictal::AwbControl> model_;
    unsigned ztDisplay_;
    std::unique_ptr<platform::SharedBlock> blockMapping_;
    std::uint8_t* block_ = nullptr;
    // What "AWB Pixel" handed the engine while it is checked.
    pictal::AwbControl::HandedWindow handed_;
    int radius_ = 32;
    int displayMode_ = 0;
    CAwbChart* chart_;
    std::array<lumera::CNumEdit*, 13> edits_{};  // in the order of pictal::AwbValue
    QLineEdit* radiusEdit_;
    std::array<QLineEdit*, 3> valueLines_{};
    QCheckBox* debugInfo_;
    QCheckBox* awb4x_;
    QCheckBox* slope4x_;
    QCheckBox* slope8x_;
    QCheckBox* awbPixel_;
    QComboBox* displayModes_;
    QWidget* rowArea_;
    std::vector<lumera::CNumEdit*> rowEdits_;
    std::vector<QCheckBox*> rowChecks_;
};
