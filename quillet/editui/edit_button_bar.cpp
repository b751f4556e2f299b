// The script edit pane's button bar.
#include "quillet/editui/edit_button_bar.h"

#include "quillet/editui/pane_window.h"
#include "quillet/editui/script_pane_command.h"
#include "quillet/editui/ui_colours.h"

namespace quillet {

namespace {

// Builds a column of command buttons above a filler without a caption, and sends the command code
// of a clicked button to the owner. The table below supplies captions, ids and codes, one row for
// each slot of the button array. The ids also become object names, by which button() finds a
// widget later. On a resize the command buttons keep their size and the filler stretches to the
// bottom edge.
struct ButtonSpec {
    int id;
    const char* caption;
    platform::WParam command;
};

// Create indexes this table by slot, so it needs as many rows as buttons_ has slots. The filler
// must stay last, because resizeEvent treats the last slot as the filler.
constexpr ButtonSpec kButtons[] = {
    {1056, "Save && \nCompile", 0x1000}, {1057, "Open with Editor", 0x1002}, {1058, "Save As", 0x1003},
    {1059, "Save Encryption", 0x1004},   {1060, "Select All", 0x1005},       {CEditButtonBar::kFiller, "", 0},
};

}  // namespace

CEditButtonBar::CEditButtonBar() = default;
CEditButtonBar::~CEditButtonBar() = default;

bool CEditButtonBar::Create(QWidget* owner)
{
    if (!createPaneWindow(this, owner))
        return false;
    notify_ = owner;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto* button = new tessel::CShadedButton(this);
        button->setObjectName(QString::number(spec.id));
        button->setText(QString::fromLatin1(spec.caption));
        button->setFont(paneFont());
        const bool filler = spec.id == kFiller;
        // Five buttons of 40 pixels end at 200, where the filler starts; another button would mean
        // changing the 200 here and in resizeEvent.
        button->setGeometry(0, filler ? 200 : kButtonHeight * static_cast<int>(i), kButtonWidth,
                            filler ? 520 : kButtonHeight);
        button->SetShading(filler ? 8 : 4, 8, 10, 0, filler ? 0x5A280A : 0x46280A);
        if (spec.command != 0) {
            const platform::WParam command = spec.command;
            connect(button, &QPushButton::clicked, this, [this, command] {
                if (notify_)
                    sendPaneCommand(notify_, command);
            });
        }
        button->show();
        buttons_[i] = button;
    }
    return true;
}

tessel::CShadedButton* CEditButtonBar::button(int id) const
{
    for (tessel::CShadedButton* b : buttons_)
        if (b && b->objectName() == QString::number(id))
            return b;
    return nullptr;
}

void CEditButtonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (std::size_t i = 0; i + 1 < buttons_.size(); ++i)
        if (buttons_[i])
            buttons_[i]->setGeometry(0, kButtonHeight * static_cast<int>(i), kButtonWidth, kButtonHeight);
    // The clamp keeps the height from going negative: a window 150 high gives the filler 0, not
    // -50.
    if (buttons_.back())
        buttons_.back()->setGeometry(0, 200, kButtonWidth, std::max(0, height() - 200));
}

}  // namespace quillet
