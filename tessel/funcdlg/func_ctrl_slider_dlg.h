// The function slider dialog: the functions of a file are the positions of a vertical slider, and
// moving the slider sends the function at its position.
#pragma once

#include <string>
#include <vector>

#include "tessel/funcdlg/func_dlg_base.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;

namespace tessel {
class CNWListCtrl;
}

class CFuncCtrlSliderDlg : public tessel::funcdlg::FuncDlgBase {
public:
    static constexpr int kTemplate = 1006;
    static constexpr char kVersion[] = " v1.0.5";

    // The dialog's lifetime is its window's (see CFuncCtrlDlg).
    static CFuncCtrlSliderDlg* CreateModeless(QWidget* parent, const std::string& file, int displayFlag, int mode);

    int count() const { return count_; }
    int currentIndex() const { return current_; }

    // Sends the function at the index (clamped to the functions there are) and lists its lines.
    void ApplyIndex(int index);
    void OnRefresh();
    void OnRegisterSelected();

    void onCommand(int id) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CFuncCtrlSliderDlg(QWidget* parent, const std::string& file, int displayFlag);
    void readNames();

    std::vector<std::string> names_;
    int count_ = 0;
    int current_ = 0;
    QLineEdit* nameBox_;
    QSlider* slider_;
    QListWidget* registers_;
    tessel::CNWListCtrl* hiddenList_;
};
