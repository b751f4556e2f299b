// CEditButtonBar: the script edit pane's column of file command buttons.
#pragma once

#include <array>

#include <QWidget>

#include "tessel/ui/shaded_button.h"

namespace quillet {

class CEditButtonBar : public QWidget {
public:
    static constexpr int kFiller = 1156;
    static constexpr int kButtonWidth = 60;
    static constexpr int kButtonHeight = 40;

    CEditButtonBar();
    ~CEditButtonBar() override;

    // The owner receives the buttons' ScriptPaneCommand codes.
    bool Create(QWidget* owner);
    tessel::CShadedButton* button(int id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* notify_ = nullptr;
    std::array<tessel::CShadedButton*, 6> buttons_{};
};

}  // namespace quillet
