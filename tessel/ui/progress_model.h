// What the status progress bar computes: range and positions, tile layout, texts and time line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessel {

// Pixels along the bar of the filled segment's start, the position and the far end cap.
struct ProgressPixels {
    int start = 0;
    int current = 0;
    int end = 0;
    bool operator==(const ProgressPixels&) const = default;
};

class ProgressModel {
public:
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    int step() const { return step_; }
    int start() const { return start_; }
    int position() const { return position_; }

    // With rescale, start and position keep their place in proportion.
    void SetRange(int lower, int upper, int step, bool rescale);
    // Each returns the previous value. Positions stay within the range and never below the start;
    // the start never above the position.
    int SetPos(int position);
    int OffsetPos(int delta);
    // One step on; a step past the upper bound starts over at the lower bound.
    int StepIt();
    int SetStartPos(int start);
    int SetStep(int step);
    // Back to the lower bound (a new run).
    void Restart();

    // (value - lower) * 25600 / (upper - lower): the done fraction in 1/256 percent; 0 for an empty range.
    int fraction(int value) const;
    // Percent done as the text shows it: (position - lower) * 100 / (upper - lower).
    int percentDone() const;

    // Layout along a bar of `length` pixels with tiles `tile` pixels long.
    ProgressPixels layout(int length, int tile, bool reversed) const;

private:
    long long clampPos(long long value) const;

    int lower_ = 0;
    int upper_ = 100;
    int step_ = 1;
    int start_ = 0;
    int position_ = 0;
};

// SetPaneSize: positive sizes get 5 added, negative ones lose 2, 0 stays 0.
int adjustedPaneSize(int size);

// The percent text of a text mode: " (50%)" (mode > 0), " 50%" (mode < 0), "" (mode 0).
std::string percentText(int textMode, int percent);

using TextWidth = std::function<int(const std::string&)>;

// Shortens `text` with "..." until it fits `available` with `reserve` kept free. 0 when it fits
// unchanged, the number of removed characters when shortened, minus the length when even one
// character and "..." is no narrower than the whole text.
int FitText(std::string& text, const TextWidth& width, int available, int reserve);

// A moment of local wall-clock time in 100 ns units since 1970-01-01 00:00.
using LocalTicks = std::int64_t;
LocalTicks localTicksNow();

// The time line: start (with date when not today), elapsed, percent done and left, remaining, end.
std::string BuildTimeText(int textMode, LocalTicks start, LocalTicks now, const ProgressModel& model);

// The text a pane or text window shows: main text fitted into `available` with the extra text of
// the mode (percent, time line, or the percent when mode 3 had to shorten the main text).
std::string composeProgressText(const std::string& mainText, int textMode, int available, const TextWidth& width,
                                const ProgressModel& model, LocalTicks start, LocalTicks now);

}  // namespace tessel
