// The list of recent files that pops up beside the main button bar.
#include "quillet/tool/recent_file_popup.h"

#include <QPushButton>

namespace quillet {

// As a tool window the popup is placed in screen coordinates, though the parent still owns it.
RecentFilePopup::RecentFilePopup(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {}

void RecentFilePopup::SetNotifyTarget(platform::WindowHandle window, unsigned message, platform::WParam first)
{
    window_ = window;
    message_ = message;
    first_ = first;
}

// Entry 2 sits at y = 66, and three entries make the popup 99 pixels high. Positions start at the
// top on each call, so call it once.
void RecentFilePopup::CreateButtons(const std::vector<std::string>& entries, int width)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(entries[i]), this);
        button->setGeometry(0, static_cast<int>(i) * ButtonHeight, width, ButtonHeight);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // Hidden first, because sendMessage returns only after the target has handled the
            // command.
            HidePopup();
            if (window_ != 0 && platform::isWindow(window_))
                platform::sendMessage(window_, message_, first_ + i, 0);
        });
        buttons_.push_back(button);
    }
    resize(width, popupHeight());
}

void RecentFilePopup::SetButtonTexts(const std::vector<std::string>& entries)
{
    // Spare entries are ignored, and buttons without an entry keep their old text.
    for (std::size_t i = 0; i < buttons_.size() && i < entries.size(); ++i)
        buttons_[i]->setText(QString::fromStdString(entries[i]));
}

}  // namespace quillet
