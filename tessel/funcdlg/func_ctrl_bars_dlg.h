// The function bars dialog: one horizontal bar per ".cfg" file of a folder, whose positions are the
// file's functions; moving a bar sends the function at its position.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QFont>

#include "platform/qt/message_window.h"

class QGroupBox;
class QLabel;
class QSlider;

namespace platform {
class ScrollingClient;
}

namespace tessel {
class CShadedButton;
}

class CFuncCtrlBarsDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 1008;
    static constexpr int kFirstBarId = 16;

    struct BarRow {
        std::string path;
        std::vector<std::string> names;
        QGroupBox* group = nullptr;
        QLabel* label = nullptr;
        tessel::CShadedButton* defaultButton = nullptr;
        QSlider* bar = nullptr;
    };

    // The dialog's lifetime is its window's (deleted with its parent or when closed).
    static CFuncCtrlBarsDlg* CreateModeless(QWidget* parent, const std::string& folder, int mode);

    void setOwner(platform::WindowHandle owner) { owner_ = owner; }
    const std::vector<std::unique_ptr<BarRow>>& rows() const { return rows_; }
    // What a moved bar does: the label shows the function at the position, which is sent.
    void OnBarMoved(BarRow& row, int position);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;
    void setVisible(bool visible) override;

private:
    CFuncCtrlBarsDlg(QWidget* parent, const std::string& folder);
    void addRow(const std::string& path, int index);
    void layoutRows(int cx, int cy);

    std::string folder_;
    std::vector<std::string> files_;
    std::vector<std::unique_ptr<BarRow>> rows_;
    QFont font_;
    // Holds the title bar and the rows, which scroll when the window is lower than they reach.
    platform::ScrollingClient* client_ = nullptr;
    tessel::CShadedButton* titleBar_ = nullptr;
    tessel::CShadedButton* defaultAll_ = nullptr;
    platform::WindowHandle owner_ = 0;
    bool showGate_ = false;
    bool sending_ = false;
};
