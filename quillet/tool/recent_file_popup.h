// The list of recent files that pops up beside the main button bar: one button per slot, a click
// sends the slot's command to the notify target.
#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "platform/core/messages.h"

class QPushButton;

namespace quillet {

class RecentFilePopup : public QWidget {
public:
    static constexpr int ButtonHeight = 33;

    explicit RecentFilePopup(QWidget* parent);

    // Entry n sends (message, first + n, 0) to the window.
    void SetNotifyTarget(platform::WindowHandle window, unsigned message, platform::WParam first);
    void CreateButtons(const std::vector<std::string>& entries, int width);
    void SetButtonTexts(const std::vector<std::string>& entries);
    void Popup() { show(); raise(); }
    void HidePopup() { hide(); }
    int popupHeight() const { return ButtonHeight * static_cast<int>(buttons_.size()); }
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

private:
    platform::WindowHandle window_ = 0;
    unsigned message_ = 0;
    platform::WParam first_ = 0;
    std::vector<QPushButton*> buttons_;
};

}  // namespace quillet
