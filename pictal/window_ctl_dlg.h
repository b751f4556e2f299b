// The output window control dialog: six spins step the sensor's window, written at every step; Enter in
// an edit writes the numbers typed.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "pictal/model/window_control.h"
#include "platform/qt/message_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class CWindowCtlDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 2001;

    // The range a caller gives is replaced by the configuration's (1520 without one).
    static std::unique_ptr<CWindowCtlDlg> CreateModeless(int range);
    static std::unique_ptr<CWindowCtlDlg> CreateModeless2(const std::string& regFile, const std::string& second);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void ReadAll();
    void OnVScroll(int spin, int code);
    void OnDebug();
    void SaveToFile(const std::string& path);

    const pictal::WindowControl& model() const { return *model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWindowCtlDlg(const std::string& regFile, const std::string& second, int range);
    void OnInitDialog();
    void takeEdits();
    void showValues();
    void writeShown();

    std::string regFile_;
    std::string second_;
    std::unique_ptr<pictal::WindowControl> model_;
    QLineEdit* edits_[4];  // H start, H end, V start, V end
    QLabel* width_;
    QLabel* height_;
    QLabel* endLabels_[2];
    QCheckBox* changeDisplay_;
};
