// HeaderWizardDlg: the wizard that makes the all-format header of a register file (frame size and
// format, or "Register Send only").
#pragma once

#include <QDialog>

#include "lumera/capture/register_file_header.h"

class QComboBox;
class QLineEdit;

namespace lumera {

class HeaderWizardDlg : public QDialog {
public:
    explicit HeaderWizardDlg(QWidget* parent = nullptr);

    const HeaderChoice& choice() const { return choice_; }
    // The wizard as CheckRegisterFileHeader asks for it: modal, nothing on Cancel.
    static std::optional<HeaderChoice> ask(QWidget* parent);

private:
    void onSizeChosen();
    void onOk();
    void onSendOnly();

    QComboBox* sizes_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    HeaderChoice choice_;
};

} // namespace lumera
