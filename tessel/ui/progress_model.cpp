// What the status progress bar computes: range and positions, tile layout, texts and time line.
#include "tessel/ui/progress_model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>

namespace tessel {
namespace {

// Does the arithmetic behind a progress bar without drawing anything. The model holds a range, a
// step, a start and a position; its setters keep these numbers in order, and layout and the
// percent functions derive pixels and fractions from them. The text functions take the model, two
// local-time ticks and a caller's width function, and build a line that fits a pane. Times are
// counted in 100 ns ticks already shifted to local time, so calendar fields can be read from them
// without another zone conversion.
constexpr LocalTicks kTicksPerSecond = 10'000'000;
constexpr LocalTicks kTicksPerDay = 86400 * kTicksPerSecond;

int toInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Limits to half the tick range, so that adding or subtracting an ordinary time afterwards still
// fits in 64 bits.
LocalTicks saturate(__int128 v)
{
    return static_cast<LocalTicks>(std::clamp<__int128>(v, std::numeric_limits<LocalTicks>::min() / 2,
                                                        std::numeric_limits<LocalTicks>::max() / 2));
}

struct Civil {
    int year, month, day, dayOfWeek, hour, minute, second;
    long long dayNumber;
};

Civil civil(LocalTicks ticks)
{
    // Rounds down before 1970 too, where plain division would round towards zero: tick -1 belongs
    // to second -1, not second 0. The day number below follows the same rule.
    const long long seconds = ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r is right here because the ticks already contain the local offset; localtime_r would
    // add it twice.
    gmtime_r(&t, &tm);
    const long long day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec, day};
}

template <typename... A>
std::string format(const char* f, A... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, f, args...);
    return buffer;
}

std::string dateText(const Civil& c)
{
    // The last field is the weekday from 1 for Sunday to 7 for Saturday.
    return format("%04d/%02d/%02d/%02d ", c.year, c.month, c.day, c.dayOfWeek + 1);
}

std::string durationText(LocalTicks ticks)
{
    // A negative duration shows as zero. The day count appears only from one full day on: 90061
    // seconds give "1:01:01:01 - ".
    ticks = std::max<LocalTicks>(ticks, 0);
    std::string s;
    if (ticks >= kTicksPerDay)
        s = format("%d:", toInt(ticks / kTicksPerDay));
    const long long seconds = ticks % kTicksPerDay / kTicksPerSecond;
    return s + format("%02d:%02d:%02d - ", toInt(seconds / 3600), toInt(seconds / 60 % 60), toInt(seconds % 60));
}

}  // namespace

long long ProgressModel::clampPos(long long value) const
{
    // std::clamp needs its low bound not above its high one, so a reversed range collapses to the
    // lower bound. The start is applied last and therefore wins over the range.
    return std::max<long long>(std::clamp<long long>(value, lower_, std::max(lower_, upper_)), start_);
}

void ProgressModel::SetRange(int lower, int upper, int step, bool rescale)
{
    // An empty old range has no proportions and would divide by zero. The scaling reads the old
    // bounds, so it must run before they are overwritten: 50 in 0..100 becomes 100 in 0..200.
    if (rescale && upper_ != lower_) {
        const auto scale = [&](int old) {
            return toInt(lower + (static_cast<long long>(old) - lower_) * (static_cast<long long>(upper) - lower)
                             / (static_cast<long long>(upper_) - lower_));
        };
        start_ = scale(start_);
        position_ = scale(position_);
    }
    lower_ = lower;
    upper_ = upper;
    step_ = step;
}

int ProgressModel::SetPos(int position)
{
    return std::exchange(position_, toInt(clampPos(position)));
}

int ProgressModel::OffsetPos(int delta)
{
    return SetPos(toInt(static_cast<long long>(position_) + delta));
}

int ProgressModel::StepIt()
{
    const long long next = static_cast<long long>(position_) + step_;
    // Landing exactly on the upper bound does not wrap: with 0..100 and step 30, 90 goes to 0
    // because 120 is past the end. The start goes back as well, since it may not lie above the
    // position.
    if (next > upper_) {
        const int previous = position_;
        start_ = lower_;
        position_ = lower_;
        return previous;
    }
    return SetPos(toInt(next));
}

int ProgressModel::SetStartPos(int start)
{
    const long long inRange = std::clamp<long long>(start, lower_, std::max(lower_, upper_));
    return std::exchange(start_, toInt(std::min<long long>(inRange, position_)));
}

int ProgressModel::SetStep(int step)
{
    return std::exchange(step_, step);
}

void ProgressModel::Restart()
{
    position_ = lower_;
    start_ = std::min(start_, position_);
}

int ProgressModel::fraction(int value) const
{
    if (upper_ == lower_)
        return 0;
    // 25600 is 100 percent times 256. The product is formed in 64 bits, and the division
    // truncates: 1 in 0..3 gives 8533, or 33 whole percent.
    return toInt((static_cast<long long>(value) - lower_) * 25600 / (static_cast<long long>(upper_) - lower_));
}

int ProgressModel::percentDone() const
{
    if (upper_ == lower_)
        return 0;
    return toInt((static_cast<long long>(position_) - lower_) * 100 / (static_cast<long long>(upper_) - lower_));
}

ProgressPixels ProgressModel::layout(int length, int tile, bool reversed) const
{
    ProgressPixels p;
    p.end = length - tile;
    // One tile is kept for the cap at each end. With length 200, tile 10 and position 50 in
    // 0..100, the span is 180, current is 100 and end is 190.
    const long long span = static_cast<long long>(length) - 2LL * tile;
    const long long range = static_cast<long long>(upper_) - lower_;
    const auto along = [&](int value) {
        return range == 0 ? 0LL : (static_cast<long long>(value) - lower_) * span / range;
    };
    p.current = toInt(std::min<long long>(along(position_) + tile, p.end));
    // The start stays at least one tile before the position, even when both values are equal.
    p.start = toInt(std::min<long long>(along(start_), static_cast<long long>(p.current) - tile));
    // Mirrors the bar and swaps the two roles, so start remains the smaller pixel. Both results
    // need the old pair, hence the temporaries: start 0 and current 100 become 90 and 190 at
    // length 200, tile 10.
    if (reversed) {
        const int start = length - p.current - tile;
        const int current = length - p.start - tile;
        p.start = start;
        p.current = current;
    }
    return p;
}

int adjustedPaneSize(int size)
{
    if (size > 0)
        return toInt(static_cast<long long>(size) + 5);
    if (size < 0)
        return toInt(static_cast<long long>(size) - 2);
    return 0;
}

std::string percentText(int textMode, int percent)
{
    if (textMode == 0)
        return {};
    const std::string number = format("%d%%", percent);
    return " " + (textMode > 0 ? "(" + number + ")" : number);
}

int FitText(std::string& text, const TextWidth& width, int available, int reserve)
{
    const std::string dots = "...";
    // Dots from an earlier shortening come off first, so they neither pile up nor count as removed
    // characters.
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, dots) == 0)
        text.erase(text.size() - 3);
    const int whole = width(text);
    if (whole + reserve <= available)
        return 0;
    // Shortening would gain no room here, so the text stays whole. For an empty text the result is
    // 0.
    if (text.empty() || width(text.substr(0, 1) + dots) >= whole)
        return -static_cast<int>(text.size());
    const int halfDots = width(dots) / 2;
    const std::size_t original = text.size();
    // Only half the width of the dots is counted, so the result may overrun slightly. With 6-pixel
    // characters and 30 available, "Loading" becomes "Loa..." (36 pixels) and 4 is returned.
    // Spaces before the dots are dropped, and one character always remains.
    while (text.size() > 1 && width(text) + halfDots + reserve > available) {
        text.pop_back();
        while (text.size() > 1 && text.back() == ' ')
            text.pop_back();
    }
    text += dots;
    return static_cast<int>(original - (text.size() - dots.size()));
}

LocalTicks localTicksNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto sinceEpoch = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
    return sinceEpoch + static_cast<LocalTicks>(tm.tm_gmtoff) * kTicksPerSecond;
}

std::string BuildTimeText(int textMode, LocalTicks start, LocalTicks now, const ProgressModel& model)
{
    const Civil today = civil(now);
    const Civil started = civil(start);
    std::string s = textMode > 0 ? " (" : " ";
    if (started.dayNumber != today.dayNumber)
        s += dateText(started);
    s += format("%02d:%02d:%02d - ", started.hour, started.minute, started.second);
    const LocalTicks elapsed = now - start;
    s += durationText(elapsed);
    const long long range = static_cast<long long>(model.upper()) - model.lower();
    // Progress is measured from the start, not from the lower bound, in 1/256 percent of the whole
    // range.
    const long long done = range == 0 ? 0 : (static_cast<long long>(model.position()) - model.start()) * 25600 / range;
    s += format("%d%% / ", toInt(done / 256)) + format("%d%% - ", toInt(100 - done / 256));
    // Extrapolates at the speed so far: 60 seconds for 25 percent give 240 in total and 180
    // remaining. The product needs 128 bits, as 64 would overflow after about 417 days. With
    // nothing done there is no speed, so the remaining time shows as zero and the end as now.
    const LocalTicks total = done == 0 ? elapsed : saturate(static_cast<__int128>(elapsed) * 25600 / done);
    s += durationText(done == 0 ? 0 : total - elapsed);
    const Civil end = civil(done == 0 ? now : saturate(static_cast<__int128>(start) + total));
    if (end.dayNumber != today.dayNumber)
        s += dateText(end);
    s += format("%02d:%02d:%02d", end.hour, end.minute, end.second);
    if (textMode > 0)
        s += ")";
    return s;
}

std::string composeProgressText(const std::string& mainText, int textMode, int available, const TextWidth& width,
                                const ProgressModel& model, LocalTicks start, LocalTicks now)
{
    const int mode = textMode < 0 ? -textMode : textMode;
    const std::string percent = percentText(textMode, model.percentDone());
    const std::string timeLine = mode > 1 ? BuildTimeText(textMode, start, now, model) : std::string();
    const int spaces = 2 * width(" ");
    std::string extra = mode == 1 ? percent : mode == 2 || mode == 3 ? timeLine : std::string();
    std::string text = mainText;
    const int fitted = FitText(text, width, available, spaces + width(extra));
    // The time line cost the main text some characters, so the shorter percent replaces it.
    // FitText edits in place, so the second fit must begin with the full main text again.
    if (mode == 3 && fitted != 0) {
        text = mainText;
        FitText(text, width, available, spaces + width(percent));
        extra = percent;
    }
    std::string shown = text + extra;
    // Without a main text, the extra's leading space would otherwise open the line.
    shown.erase(0, shown.find_first_not_of(' ') == std::string::npos ? shown.size() : shown.find_first_not_of(' '));
    return shown;
}

}  // namespace tessel
