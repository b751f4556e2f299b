// The lens correction dialog: centre, gains and offset stepped and written at once, mode bits, presets.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <QDialog>

#include "pictal/model/lens_control.h"
#include "platform/qt/message_window.h"

// Declares the lens correction dialog, whose handlers pass values between a row of controls per
// role and the LensControl model that talks to the sensor. The one factory returns it with the
// model created and the sensor already read.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

class CLensCtlDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 141;

    static std::unique_ptr<CLensCtlDlg> CreateModeless2(const std::string& cfgPath, const std::string& folder);

    // Required by the message window base; the dialog acts on none of the messages.
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void ReadFromSensor();
    void WriteToSensor();
    void OnVScroll(int scrollBarId, int code);
    void StorePreset();
    void LoadPreset(int index);
    void SaveToFile(const std::string& path);
    void OnDebug();

    // Valid from the factory's return until the dialog is destroyed.
    pictal::LensControl& model() { return *model_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CLensCtlDlg(const std::string& cfgPath, const std::string& folder);
    void OnInitDialog();
    void takeEdits();
    // Unlike takeEdits, this also limits the values and shows them again, as is needed before a
    // write or a file save.
    void takeEditsToWrite();
    void showEdits();
    void display();
    void setEachGainLook(bool on);
    void fillPresets();

    std::string cfgPath_;
    std::string folder_;
    std::unique_ptr<pictal::LensControl> model_;
    // Entry 0 stays null, as no row uses role 0.
    std::array<QLineEdit*, 7> edits_{};  // by role 1..6
    std::array<QScrollBar*, 7> spins_{};
    // Reads "Global Gain" or "G Gain", depending on the each-gain state.
    QLabel* globalLabel_;
    QCheckBox* enable_;
    QCheckBox* eachGain_;
    QRadioButton* normal_;
    QRadioButton* distance_;
    QRadioButton* gain_;
    QComboBox* presets_;
};
