// CNumEdit: a one-line edit for one integer register value, in hexadecimal or decimal.
#pragma once

#include <cstdint>

#include <QLineEdit>

namespace lumera {

// Called with the edit's index, its user value and its value.
using NumEditChangeCallback = int (*)(std::intptr_t index, int userValue, int value);

class CNumEdit : public QLineEdit {
public:
    static constexpr int kArmed = 35;
    static constexpr int kDecimal = 1;

    explicit CNumEdit(QWidget* parent = nullptr);

    void Init(int value, int upper, int lower);
    void InitWithIndex(std::intptr_t index, int value, int upper, int lower, int userValue);
    void SetRange(int upper, int lower);
    // The one way to arm the edit; initialising afterwards disarms it again.
    void SetChangeCallback(NumEditChangeCallback callback);
    void SetValue(int value);
    // The number as typed (0 when the text holds none); the clamped number is stored as the value.
    int GetValue();
    int NotifyChange();
    void SetMode(int mode) { mode_ = mode; }

    int value() const { return value_; }
    int lower() const { return lower_; }
    int upper() const { return upper_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void disarm();
    int clamp(int v) const;

    NumEditChangeCallback callback_ = nullptr;
    std::intptr_t index_ = 0;
    int mode_ = 0;
    int value_ = 0;
    int upper_ = 65535;
    int lower_ = 0;
    int userValue_ = 0;
    int armed_ = 0;
};

} // namespace lumera
