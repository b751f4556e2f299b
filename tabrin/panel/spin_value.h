// What an edit field of a panel computes: its value, bit field, limits, display text and typed text.
#pragma once

#include <cstdint>
#include <string>

namespace tabrin {

class SpinValue {
public:
    // Binds the field to a variable's word; nullptr: the field's own storage.
    void SetStorage(std::int32_t* word) { storage_ = word ? word : &own_; }
    // The bit field the field shows; -1 the whole word. Its shift is the lowest set bit (32 for 0).
    void SetMask(int mask);
    void Init(int first, int maximum, int minimum);
    void SetFormat(int kind) { format_ = kind; }

    // A negative value blanks the text and stores nothing; otherwise the value is clamped, stored
    // into the bit field and shown.
    void ShowValue(int value);
    // The typed text's value: -1 when empty; limits apply except to the hundredths format.
    int ReadValue(const std::string& typed);
    void CommitText(const std::string& typed);
    // The variable's value (its bit field) shown again, unless the user is typing.
    void RefreshFromStorage();
    // Arrow keys and the wheel: the typed value stepped by delta, shown.
    void Step(const std::string& typed, int delta);

    void setTyping(bool typing) { typing_ = typing; }
    bool typing() const { return typing_; }
    int value() const { return value_; }
    const std::string& text() const { return text_; }
    int shift() const { return shift_; }

private:
    std::int32_t own_ = 0;
    std::int32_t* storage_ = &own_;
    int format_ = 0;
    int mask_ = -1;
    int shift_ = 0;
    int value_ = 0;
    int maximum_ = 65535;
    int minimum_ = 0;
    bool typing_ = false;
    std::string text_;
};

}  // namespace tabrin
