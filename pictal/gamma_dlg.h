// The gamma dialog: fifteen tone-curve points and the slope on the sensor, edited one at a time or
// spread, generated from an exponent, shifted, scaled, or taken from the example table.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <QDialog>

#include "pictal/docked_file_list.h"
#include "pictal/model/gamma_model.h"
#include "platform/qt/message_window.h"

// Declares the gamma dialog, which joins a Qt window to a message receiver so that its edits and
// graph can report by numbered messages. Instances come from the two factories, and the private
// constructor has created the model by the time they return, so model() can be used at once.
// Control handlers are public and can also be driven directly by a host.
class CGammaCurve;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;

namespace lumera {
class CNumEdit;
}

class CGammaDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 2000;
    // One above WM_USER + 21 lies CGammaCurve::kPointPicked; handleMessage needs the two to stay
    // different.
    static constexpr unsigned kPointChanged = platform::WM_USER + 21;

    static std::unique_ptr<CGammaDlg> CreateModeless(const std::string& cfgPath);
    static std::unique_ptr<CGammaDlg> CreateModeless2(const std::string& cfgPath, const std::string& folder);
    ~CGammaDlg() override;

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void RBusRead();
    void RBusWrite();
    void OnVScroll(int scrollBarId, int code);
    void SaveToFile(const std::string& path);
    void LoadFromFile(const std::string& path);
    void ApplyExampleRow(int index);

    // The reference lives as long as the dialog, which holds the model by unique_ptr.
    pictal::GammaModel& model() { return *model_; }
    CGammaCurve& curve() { return *curve_; }
    CGammaCurve& strip() { return *strip_; }

    pictal::DockedFileList& fileList() { return fileList_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CGammaDlg(const std::string& cfgPath, const std::string& folder);
    void OnInitDialog();
    void SelectRegisterSet(int set);
    void showRegisterSet();
    void showValues();
    void takePoints();
    void takeParameters();
    void redraw();
    void loadExampleTable();

    std::string cfgPath_;
    std::string folder_;
    std::unique_ptr<pictal::GammaModel> model_;
    // The points as first read when the dialog opened; not changed afterwards.
    pictal::GammaModel::Points firstBackup_{};
    // The points at the last "Value Back up", and the base of offset and slope steps.
    pictal::GammaModel::Points secondBackup_{};
    // Indexed like the model's y and reg. The Qt parent deletes these widgets, so the pointers are
    // plain.
    std::array<lumera::CNumEdit*, 16> points_{};
    std::array<QLabel*, 16> labels_{};
    QLineEdit* setName_;
    QCheckBox* gammaOn_;
    QCheckBox* eachControl_;
    QCheckBox* expControl_;
    QLineEdit* exponent_;
    QScrollBar* exponentSpin_;
    QLineEdit* offset_;
    QLineEdit* slope_;
    QComboBox* reference_;
    QComboBox* examples_;
    CGammaCurve* curve_;
    CGammaCurve* strip_;
    pictal::DockedFileList fileList_;
};
