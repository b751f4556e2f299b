// What an edit field of a panel computes.
#include "tabrin/panel/spin_value.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tabrin {

// Keeps a field's number, its display text and the word it is stored in together. ShowValue is the
// meeting point: it clamps, merges the value into the bit field and formats it, and Init,
// CommitText, RefreshFromStorage and Step all end there. ReadValue goes the other way, from typed
// text to a number, and writes no storage. Storage, mask and format belong before Init, which
// stores through them at once.
void SpinValue::SetMask(int mask)
{
    mask_ = mask;
    shift_ = 0;
    const auto bits = static_cast<std::uint32_t>(mask);
    while (shift_ < 32 && !(bits & (1u << shift_)))
        ++shift_;
}

void SpinValue::Init(int first, int maximum, int minimum)
{
    maximum_ = maximum;
    minimum_ = minimum;
    ShowValue(first);
}

void SpinValue::ShowValue(int v)
{
    if (v < 0) {
        text_.clear();
        return;
    }
    value_ = v < minimum_ ? minimum_ : v > maximum_ ? maximum_ : v;
    if (mask_ == -1) {
        *storage_ = value_;
    } else if (shift_ < 32) {
        // A zero mask names no bits: the word stays as it is (and is never shifted by 32).
        const auto m = static_cast<std::uint32_t>(mask_);
        // With mask 0xF0, shift 4 and value 5, a word of 0x123 becomes 0x103 | 0x50 = 0x153; value
        // bits beyond the mask are dropped.
        const auto word = static_cast<std::uint32_t>(*storage_);
        *storage_ = static_cast<std::int32_t>((word & ~m) | ((static_cast<std::uint32_t>(value_) << shift_) & m));
    }
    char buffer[48];
    if (format_ == 1)
        std::snprintf(buffer, sizeof buffer, "%d", value_);
    else if (format_ == 2)
        std::snprintf(buffer, sizeof buffer, "%.2f", value_ / 100.0);
    else if (value_ < 0)
        std::snprintf(buffer, sizeof buffer, "-%x", static_cast<unsigned>(-static_cast<long long>(value_)));
    else
        std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(value_));
    text_ = buffer;
}

int SpinValue::ReadValue(const std::string& typed)
{
    if (typed.empty())
        return -1;
    if (format_ == 2) {
        double d = 0;
        if (std::sscanf(typed.c_str(), "%lf", &d) != 1 || !std::isfinite(d))
            d = 0;
        const double scaled = std::trunc(d * 100 + 0.5);
        // Returned without touching value_; ShowValue applies the limits later.
        return scaled > INT_MAX ? INT_MAX : scaled < INT_MIN ? INT_MIN : static_cast<int>(scaled);
    }
    char* end = nullptr;
    long long v = std::strtoll(typed.c_str(), &end, format_ == 1 ? 10 : 16);
    if (end == typed.c_str())
        v = 0;
    value_ = v < minimum_ ? minimum_ : v > maximum_ ? maximum_ : static_cast<int>(v);
    return value_;
}

void SpinValue::CommitText(const std::string& typed)
{
    value_ = ReadValue(typed);
    ShowValue(value_);
    typing_ = false;
}

void SpinValue::RefreshFromStorage()
{
    if (typing_)
        return;
    int v = *storage_;
    if (mask_ != -1)
        v = shift_ < 32 ? (v & mask_) >> shift_ : 0;
    ShowValue(v);
}

void SpinValue::Step(const std::string& typed, int delta)
{
    // Stepping 0 down gives -1, which blanks the text and leaves the word alone; the empty text
    // then reads as -1, so one step up shows 0 again.
    const long long v = static_cast<long long>(ReadValue(typed)) + delta;
    value_ = v > INT_MAX ? INT_MAX : static_cast<int>(v);
    ShowValue(value_);
}

}  // namespace tabrin
