// The edit field of a script panel: a number the user types, steps with the arrow keys or the wheel
// and confirms with Enter, written into its panel variable at once.
#pragma once

#include <cstdint>
#include <functional>

#include <QLineEdit>

#include "platform/core/messages.h"
#include "tabrin/panel/spin_value.h"

namespace tabrin {

// Sent to the panel window when a field changes: wParam item index, lParam value.
constexpr unsigned WM_PANEL_FIELD_CHANGED = platform::WM_USER + 48;

class CSpinValueEdit : public QLineEdit {
public:
    explicit CSpinValueEdit(QWidget* parent = nullptr);

    // Where the field's word lives, asked before every use (a variable's storage can move while a
    // panel is read); nullptr: the field's own storage.
    void SetStorage(std::function<std::int32_t*()> storage) { storage_ = std::move(storage); }
    void SetMask(int mask) { value_.SetMask(mask); }
    // Shows the first value; the change notice is off until Arm().
    void Init(platform::WindowHandle panel, int first, int maximum, int minimum, int item);
    void SetFormat(int kind) { value_.SetFormat(kind); }
    void Arm() { armed_ = true; }

    void ShowValue(int value);
    int ReadValue();
    void CommitText();
    void RefreshFromStorage();
    // WM_PANEL_FIELD_CHANGED to the panel, when armed.
    void NotifyChange();

    int value() const { return value_.value(); }
    bool typing() const { return value_.typing(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void bind();
    void step(int delta);
    void showText() { setText(QString::fromStdString(value_.text())); }

    SpinValue value_;
    std::function<std::int32_t*()> storage_;
    platform::WindowHandle panel_ = 0;
    int item_ = 0;
    bool armed_ = false;
};

}  // namespace tabrin
