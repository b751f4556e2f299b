// The colour matrix dialog: the sensor's 3 x 3 colour matrix read, computed from hue, gains, rotations
// and a colour correction, nudged by colour, kept in preset lists, saved, loaded and written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>

#include "pictal/click_activation.h"
#include "pictal/docked_file_list.h"
#include "pictal/model/colour_matrix_model.h"
#include "pictal/model/matrix_presets.h"
#include "platform/qt/message_window.h"

// A modeless dialog that edits a colour matrix held in a model it owns, beside preset lists,
// colour swatches and a docked file list. The constructor is private, so a dialog comes from one
// of the static factories as a unique_ptr. Qt events arrive through the protected overrides,
// window messages through handleMessage. The arrays sized by kLevels hold one entry per adjustment
// colour, so they have to change size together.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace lumera {
class CNumEdit;
}

// The MessageWindow base also serves the docked list: DockedFileList::open finds the owner's
// handle by a dynamic_cast to it and would pass 0 without it.
class CColorMatrixDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 136;
    static constexpr unsigned kCustomerTimer = 1;
    // WM_USER is 0x400, so this is 0x415, distinct from the 0x40A that the docked list sends to
    // its panel.
    static constexpr unsigned kCoefficientChanged = platform::WM_USER + 21;
    static constexpr const char* kCorrectionFile = "cmat.tmp";
    static constexpr const char* kOriginalFile = "matori.tmp";
    static constexpr int kLevels = 7;  // R, G, B, Y, M, C, Customer

    // The caller owns the result; the export that calls this returns 0 when it is null.
    static std::unique_ptr<CColorMatrixDlg> CreateModeless2(const std::string& cfgPath, const std::string& folder);
    // The test configuration "TCLR.cfg" in the instance's data folder, which also holds the presets.
    static std::unique_ptr<CColorMatrixDlg> CreateTest();
    ~CColorMatrixDlg() override;

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void RBusRead();
    void RBusWrite();
    void OnVScroll(int scrollBarId, int code);
    void SaveToFile(const std::string& path);
    void LoadFromFile(const std::string& path);
    void LoadCorrection(const std::string& path);
    void SaveCorrection(const std::string& path);

    // Dereferences model_ unchecked, so the model must exist before the first call.
    pictal::ColourMatrixModel& model() { return *model_; }
    pictal::MatrixPresets& presets() { return presets_; }
    const std::array<std::int32_t, 16>& firstBackup() const { return firstBackup_; }
    // The colour each adjustment swatch shows.
    std::array<int, 3> swatchColour(int which) const;
    pictal::DockedFileList& fileList() { return fileList_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CColorMatrixDlg(const std::string& cfgPath, const std::string& folder);
    void OnInitDialog();
    void ReadConfig();
    void takeEdits();
    void showEdits();
    void editsToCoefficients();
    void coefficientsToEdits();
    void showCorrection();
    void deriveCorrection();
    void resetLevels();
    void fillPresets(int lists);
    void readCustomerColour();
    void updateRows();
    void setRowLabels(const char* a, const char* b, const char* c);

    std::string cfgPath_;
    std::string folder_;
    std::unique_ptr<pictal::ColourMatrixModel> model_;
    pictal::MatrixPresets presets_;
    std::array<std::int32_t, 16> firstBackup_{};
    std::array<std::int32_t, 16> secondBackup_{};
    std::array<int, kLevels> levels_{};
    std::array<int, 3> customer_{200, 200, 200};
    int radius_ = 50;

    std::array<lumera::CNumEdit*, 9> coefficients_{};
    std::array<QLineEdit*, 9> correction_{};
    std::array<QLineEdit*, kLevels> levelEdits_{};
    std::array<QWidget*, kLevels> swatches_{};
    std::array<QLabel*, 3> rowLabels_{};
    // The pointers from here down to finalList_ have no initialiser, unlike the arrays above, so
    // nothing may read them before they are assigned.
    QLineEdit* globalGain_;
    QLineEdit* hue_;
    QLineEdit* freshCb_;
    QLineEdit* freshCr_;
    QLineEdit* uGain_;
    QLineEdit* vGain_;
    QLineEdit* radiusEdit_;
    QCheckBox* matrixOn_;
    QCheckBox* doublerOn_;
    QCheckBox* customerBox_;
    QRadioButton* ycbcr_;
    QRadioButton* yuv_;
    QRadioButton* rgb_;
    QRadioButton* rgbNoDoubler_;
    QComboBox* correctionList_;
    QComboBox* rgbToYuvList_;
    QComboBox* finalList_;
    // As a member it is destroyed before the QDialog base it watches; its docking callbacks hold a
    // QPointer to it and do nothing after that.
    pictal::DockedFileList fileList_;
    pictal::ClickActivation clickActivation_;
};
