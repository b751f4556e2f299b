// Dates of the Date subtype.
#include "tabrin/vbscript/date_time.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tabrin::vbscript {

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    // The year is counted from March here, so January and February belong to the year before and
    // the leap day falls at the very end of a year, where it shifts no later month.
    y -= m <= 2;
    // C++ division cuts towards zero; taking 399 off a negative year first makes the 400-year era
    // round down, so yoe stays within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * m + 2) / 5 gives the days before a month: 0 for March, 31 for
    // April, 61 for May, 275 for December.
    const unsigned doy = (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 1 March of year 0 and 1 January 1970.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil(), through the same era and March-based year.
void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the era's last day, doe 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be year 400, outside the
    // era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year after the March-based one they were
    // counted in.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Comes to -25569. Adding it turns a serial's days into days from 1970, and taking it off turns
// them back, so 1 January 1970 is serial 25569.
const std::int64_t epochDays = daysFromCivil(1899, 12, 30);

// Both comparisons are false for a NaN, so that is out of range too.
bool inRange(double serial)
{
    return serial >= MinDateSerial && serial <= MaxDateSerial;
}

// Whole days and seconds of the day of a serial (see civilFromSerial).
void split(double serial, std::int64_t& days, std::int64_t& seconds)
{
    // Cutting towards zero fits the way serials before day 0 are written: -1.25 is day -1 with
    // 21600 seconds, 6:00 on 29 December 1899.
    days = static_cast<std::int64_t>(std::trunc(serial));
    seconds = std::llround(std::fabs(serial - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a full day, which would otherwise show as hour 24: 1.999999 becomes day 2
    // with 0 seconds.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += serial < 0 ? -1 : 1;
    }
}

// The serial of whole days and a forward time of day, the inverse of split().
double join(std::int64_t days, double dayFraction)
{
    // The fraction moves away from zero on negative days: day -2 at 6:00 is -2.25, while a plain
    // sum would give -1.75, which is day -1.
    return days < 0 ? static_cast<double>(days) - dayFraction : static_cast<double>(days) + dayFraction;
}

// The cast to unsigned char matters, as std::tolower is undefined for negative char values.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A cursor over text it does not own, so the text must outlive it. A read that finds nothing
// leaves the position where it was, which lets the parsers try one form after another; p_ never
// passes the end.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}
    void blanks()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t'))
            ++p_;
    }
    std::optional<int> number(std::size_t maxDigits)
    {
        std::size_t digits = 0;
        int v = 0;
        // The digit limit also keeps v from overflowing; digits beyond it stay for the next read.
        while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_])) && digits < maxDigits) {
            v = v * 10 + (s_[p_++] - '0');
            ++digits;
        }
        return digits ? std::optional<int>(v) : std::nullopt;
    }
    bool take(char c)
    {
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool takeWord(std::string_view w)
    {
        // The word must be given in lower case. What follows it is not looked at: after "amx" the
        // "x" is left over, and parseDate() then refuses the text because it is not at its end.
        if (lower(s_.substr(p_, w.size())) == w) {
            p_ += w.size();
            return true;
        }
        return false;
    }
    bool atEnd() const { return p_ == s_.size(); }
    std::size_t pos() const { return p_; }
    void reset(std::size_t p) { p_ = p; }
    char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }

private:
    std::string_view s_;
    std::size_t p_ = 0;
};

// "h:mm[:ss]" with an optional "AM" or "PM" (then the hour is 1..12).
std::optional<double> parseTime(Scanner& in)
{
    const auto h = in.number(2);
    if (!h || !in.take(':'))
        return std::nullopt;
    const auto m = in.number(2);
    if (!m)
        return std::nullopt;
    int s = 0;
    if (in.take(':')) {
        const auto sec = in.number(2);
        if (!sec)
            return std::nullopt;
        s = *sec;
    }
    int hour = *h;
    in.blanks();
    const bool am = in.takeWord("am"), pm = !am && in.takeWord("pm");
    if (am || pm) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns hour 12 into 0 first, so 12 AM is 0, 12 PM is 12 and 1 PM is 13.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // Checked here because timeSerial() takes any amounts and would let 25:00 run into the next
    // day.
    if (hour > 23 || *m > 59 || s > 59)
        return std::nullopt;
    return timeSerial(hour, *m, s);
}

}  // namespace

CivilTime civilFromSerial(double serial)
{
    std::int64_t days = 0, seconds = 0;
    // Splitting first means the date and the time come from the same rounding. For 14 March 2024,
    // 1:45:10 PM, it gives day 45365 and 49510 seconds, hence 13, 45 and 10 below.
    split(serial, days, seconds);
    CivilTime t;
    civilFromDays(days + epochDays, t.year, t.month, t.day);
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return t;
}

std::optional<double> dateSerial(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Short years are widened before the months shift the year, so a year reached only by running
    // over is not widened again.
    if (year >= 0 && year <= 29)
        year += 2000;
    else if (year >= 30 && year <= 99)
        year += 1900;
    // Months run over into years; keep the numbers small enough for the day arithmetic.
    if (std::llabs(month) > 1000000 || std::llabs(day) > 100000000 || std::llabs(year) > 1000000)
        return std::nullopt;
    const std::int64_t m0 = month - 1;
    // Rounds down for months before January: month 0 has m0 = -1 and a shift of -1, which makes it
    // December of the year before, and month 13 shifts by 1 to January.
    const std::int64_t yearShift = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    const std::int64_t y = year + yearShift;
    const int m = static_cast<int>(m0 - yearShift * 12) + 1;
    // The day is added to the first of the month as a plain count, so it may run over: day 0 of
    // March 2024 is 29 February.
    const double serial = static_cast<double>(daysFromCivil(y, m, 1) - epochDays + day - 1);
    if (!inRange(serial))
        return std::nullopt;
    return serial;
}

double timeSerial(std::int64_t hour, std::int64_t minute, std::int64_t second)
{
    return (static_cast<double>(hour) * 3600.0 + static_cast<double>(minute) * 60.0 + static_cast<double>(second))
        / 86400.0;
}

int weekday(double serial)
{
    std::int64_t days = 0, seconds = 0;
    split(serial, days, seconds);
    // Day 0 was a Saturday, so it gives 7. The second + 7 keeps the remainder from being negative:
    // day -7 gives -1, then 6, and so 7 again.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

double nowSerial()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    const double day = static_cast<double>(daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - epochDays);
    return day + timeSerial(local.tm_hour, local.tm_min, local.tm_sec);
}

namespace {

const char* const monthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};
const char* const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string shortDate(const CivilTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", t.month, t.day, t.year);
    return text;
}

std::string longTime(const CivilTime& t)
{
    char text[32];
    // Hours 0 and 12 both show as 12; AM or PM tells them apart.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour12, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace

std::string formatDate(double serial)
{
    const CivilTime t = civilFromSerial(serial);
    std::int64_t days = 0, seconds = 0;
    split(serial, days, seconds);
    // Both tests use the rounded parts that civilFromSerial() uses, so 1.999999 shows as a date
    // alone and not with a midnight time.
    if (days == 0)
        return longTime(t);
    if (seconds == 0)
        return shortDate(t);
    return shortDate(t) + " " + longTime(t);
}

std::optional<std::string> formatDateNamed(double serial, int namedFormat)
{
    const CivilTime t = civilFromSerial(serial);
    char text[64];
    switch (namedFormat) {
    case 0:
        return formatDate(serial);
    case 1:
        std::snprintf(text, sizeof text, "%s, %s %d, %d", dayNames[weekday(serial) - 1], monthNames[t.month - 1],
                      t.day, t.year);
        return text;
    case 2:
        return shortDate(t);
    case 3:
        return longTime(t);
    case 4:
        // Seconds are dropped, not rounded: 13:45:59 shows as "13:45".
        std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
        return text;
    default:
        return std::nullopt;
    }
}

std::string monthName(int month, bool abbreviate)
{
    // The month is not checked here; the caller must keep it within 1..12, as the day within 1..7
    // for weekdayName().
    const std::string name = monthNames[month - 1];
    return abbreviate ? name.substr(0, 3) : name;
}

std::string weekdayName(int day, bool abbreviate)
{
    const std::string name = dayNames[day - 1];
    return abbreviate ? name.substr(0, 3) : name;
}

std::optional<double> parseDate(std::string_view text)
{
    Scanner in(text);
    in.blanks();
    // Kept because a time alone also starts with a number: "13:45" is read as 13 first, has no
    // date separator and is read again from here as a time.
    const std::size_t start = in.pos();
    std::optional<double> day;
    // A date: year first with '-' or '/', or month first.
    if (const auto a = in.number(4)) {
        const char sep = in.peek();
        if ((sep == '-' || sep == '/') && in.take(sep)) {
            const auto b = in.number(2);
            // The second separator must be the same as the first, so "1/5-2024" is no date.
            if (b && in.take(sep)) {
                if (const auto c = in.number(4)) {
                    // A first number above 31 can be neither month nor day: "2024-03-14" is year
                    // first, "3/14/24" month first.
                    const bool yearFirst = *a > 31;
                    const int y = yearFirst ? *a : *c, m = yearFirst ? *b : *a, d = yearFirst ? *c : *b;
                    if (m >= 1 && m <= 12 && d >= 1 && d <= 31) {
                        // dateSerial() widens a two-digit year, and it lets 30 February 2024 run
                        // over to 1 March, which shows as a changed day below.
                        day = dateSerial(y, m, d);
                        // The day must exist in its month.
                        if (day && civilFromSerial(*day).day != d)
                            day.reset();
                    }
                    // Three numbers that form no date refuse the whole text; it is not tried as a
                    // time.
                    if (!day)
                        return std::nullopt;
                }
            }
        }
    }
    if (!day)
        in.reset(start);
    in.blanks();
    double time = 0;
    if (!in.atEnd()) {
        const auto t = parseTime(in);
        if (!t)
            return std::nullopt;
        time = *t;
        in.blanks();
        if (!in.atEnd())
            return std::nullopt;
    } else if (!day) {
        return std::nullopt;
    }
    // join() and not a sum, for dates before day 0: "12/29/1899 6:00" is -1.25. A time alone falls
    // on day 0.
    return join(day ? static_cast<std::int64_t>(*day) : 0, time);
}

std::optional<double> dateAdd(std::string_view intervalText, double amount, double serial)
{
    const std::string interval = lower(intervalText);
    // A part of a unit is dropped towards zero: 1.9 adds 1 and -1.9 takes 1 away.
    const auto n = static_cast<std::int64_t>(std::trunc(amount));
    std::int64_t days = 0, seconds = 0;
    split(serial, days, seconds);
    const double fraction = static_cast<double>(seconds) / 86400.0;
    double result = 0;
    if (interval == "yyyy" || interval == "q" || interval == "m") {
        const std::int64_t months = interval == "yyyy" ? n * 12 : interval == "q" ? n * 3 : n;
        const CivilTime t = civilFromSerial(serial);
        // Goes by the first of the month, since the day itself could run over into the month
        // after: 31 January 2024 plus one month starts from 1 February.
        auto first = dateSerial(t.year, t.month + months, 1);
        if (!first)
            return std::nullopt;
        // The day is kept, or cut to the last day of a shorter month.
        const auto next = dateSerial(t.year, t.month + months + 1, 1);
        // There is no next month only after December 9999, which has 31 days. In the example
        // February has 29, so the result is 29 February.
        const std::int64_t length = next ? static_cast<std::int64_t>(*next - *first) : 31;
        result = join(static_cast<std::int64_t>(*first) + std::min<std::int64_t>(t.day, length) - 1, fraction);
    } else if (interval == "y" || interval == "d" || interval == "w") {
        result = join(days + n, fraction);
    } else if (interval == "ww") {
        result = join(days + 7 * n, fraction);
    } else if (interval == "h" || interval == "n" || interval == "s") {
        const double unit = interval == "h" ? 3600.0 : interval == "n" ? 60.0 : 1.0;
        // Seconds on one line that runs forward through day 0, which serials do not: -1.25 is
        // -86400 + 21600 = -64800, and 20 hours more make 7200, day 0 at 2:00.
        const double total = static_cast<double>(days) * 86400.0 + static_cast<double>(seconds) + static_cast<double>(n) * unit;
        // Rounds down so that the time of day stays positive, as join() needs it: -64800 gives day
        // -1 and a fraction of 0.25.
        const double whole = std::floor(total / 86400.0);
        const double dayFraction = (total - whole * 86400.0) / 86400.0;
        result = join(static_cast<std::int64_t>(whole), dayFraction);
    } else {
        return std::nullopt;
    }
    if (!inRange(result))
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> dateDiff(std::string_view intervalText, double from, double to)
{
    const std::string interval = lower(intervalText);
    std::int64_t d1 = 0, s1 = 0, d2 = 0, s2 = 0;
    split(from, d1, s1);
    split(to, d2, s2);
    const CivilTime a = civilFromSerial(from), b = civilFromSerial(to);
    // Years, quarters and months compare calendar fields, not time passed: 31 December 2023 to 1
    // January 2024 is 1 in each.
    if (interval == "yyyy")
        return static_cast<std::int64_t>(b.year) - a.year;
    if (interval == "q")
        return (static_cast<std::int64_t>(b.year) * 4 + (b.month - 1) / 3) - (static_cast<std::int64_t>(a.year) * 4 + (a.month - 1) / 3);
    if (interval == "m")
        return (static_cast<std::int64_t>(b.year) * 12 + b.month) - (static_cast<std::int64_t>(a.year) * 12 + a.month);
    if (interval == "y" || interval == "d")
        return d2 - d1;
    // Whole weeks passed, cut towards zero: 13 days give 1. "ww" counts differently.
    if (interval == "w")
        return (d2 - d1) / 7;
    if (interval == "ww") {
        // Sundays crossed.
        const std::int64_t sunday1 = d1 - (weekday(static_cast<double>(d1)) - 1);
        // Each date goes back to the Sunday that starts its week. From Saturday, day 7, to Sunday,
        // day 8, those are days 1 and 8, so one day apart counts as one week.
        const std::int64_t sunday2 = d2 - (weekday(static_cast<double>(d2)) - 1);
        return (sunday2 - sunday1) / 7;
    }
    // Built from the split parts and not from the serials, whose fraction runs the other way
    // before day 0.
    const std::int64_t t1 = d1 * 86400 + s1, t2 = d2 * 86400 + s2;
    if (interval == "s")
        return t2 - t1;
    // Hours and minutes count the boundaries crossed.
    auto floorDiv = [](std::int64_t v, std::int64_t unit) { return v >= 0 ? v / unit : -((-v + unit - 1) / unit); };
    // 12:59:59 to 13:00:00 is one minute and also one hour. Rounding down keeps the minute before
    // day 0 apart from the minute after it; cutting towards zero would make them one.
    if (interval == "n")
        return floorDiv(t2, 60) - floorDiv(t1, 60);
    if (interval == "h")
        return floorDiv(t2, 3600) - floorDiv(t1, 3600);
    return std::nullopt;
}

}  // namespace tabrin::vbscript
