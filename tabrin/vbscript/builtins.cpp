// The built-in functions and constants.
#include "tabrin/vbscript/builtins.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "tabrin/vbscript/date_time.h"
#include "tabrin/vbscript/number_format.h"

namespace tabrin::vbscript {

namespace {

using Args = std::span<const Value>;

// Lets a function test several arguments before it converts any of them. InStrRev and StrComp pass
// only their first two, because a Null compare mode is an error of its own in textCompare and not
// a Null result.
bool anyNull(Args a)
{
    for (const Value& v : a) {
        if (v.isNull())
            return true;
    }
    return false;
}

std::string text(const Value& v)
{
    return v.isString() ? v.str() : v.toString();
}

// A length or repeat count: negative is an invalid call. There is no upper limit here, so Space
// and String compare the result with MaxStringLength themselves before they allocate.
std::int32_t count(const Value& v)
{
    const std::int32_t n = v.toLong();
    if (n < 0)
        raise(ErrInvalidCall);
    return n;
}

// A compare-mode argument: 0 binary (also when left out), 1 text; Null is 94, another mode 5.
bool textCompare(Args a, std::size_t index)
{
    if (a.size() <= index || a[index].isEmpty())
        return false;
    if (a[index].isNull())
        raise(ErrInvalidNull);
    const std::int32_t mode = a[index].toLong();
    if (mode != 0 && mode != 1)
        raise(ErrInvalidCall);
    return mode == 1;
}

// A Boolean argument that Null may not stand for.
bool flagArg(const Value& v)
{
    if (v.isNull())
        raise(ErrInvalidNull);
    return v.toBool();
}

// The first place of needle in hay from a position. Each candidate costs work in proportion to the
// needle, so a search of a long text for a long needle stays within the time-out.
std::size_t findText(Runtime& rt, std::string_view hay, std::string_view needle, std::size_t from, bool ignoreCase)
{
    // The length is compared first, so the subtraction can't wrap below zero. A needle longer than
    // the text, or a start too late for it to fit, finds nothing.
    if (needle.size() > hay.size() || from > hay.size() - needle.size())
        return std::string_view::npos;
    if (needle.empty())
        return from;
    const std::size_t units = needle.size() / Runtime::BytesPerUnit;
    std::size_t candidates = 0;
    const auto charge = [&] {
        // Misses are charged in batches of 256, so the work counter is not called for each one. A
        // needle shorter than one unit costs 256 * 1 / 4 = 64 per batch. The counter starts anew
        // with each search, so one with fewer than 256 misses charges nothing.
        if (++candidates == 256) {
            rt.work(256 * (units + 1) / 4);
            candidates = 0;
        }
    };
    if (!ignoreCase) {
        for (std::size_t i = from;;) {
            // Jumps to the next place where the first byte agrees; only those places are compared
            // in full and counted as candidates.
            i = hay.find(needle[0], i);
            if (i == std::string_view::npos || i > hay.size() - needle.size())
                return std::string_view::npos;
            if (hay.compare(i, needle.size(), needle) == 0)
                return i;
            charge();
            ++i;
        }
    }
    // With case ignored there is no single first byte to jump to, so every position is compared
    // and each miss is charged.
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (compareStrings(hay.substr(i, needle.size()), needle, true) == 0)
            return i;
        charge();
    }
    return std::string_view::npos;
}

Value makeString(std::string s)
{
    return Value::string(std::move(s));
}

// Makes a one-dimensional array from texts. The upper bound is the count less one: three items
// give 2, and an empty list gives -1, which is how Split returns an array without elements.
Value stringArray(const std::vector<std::string>& items)
{
    Value r = Value::array({static_cast<std::int32_t>(items.size()) - 1}, false);
    for (std::size_t i = 0; i < items.size(); ++i)
        r.arr()->items[i] = Value::string(items[i]);
    return r;
}

// Gives the array inside the value by reference, not a copy, so the result is good only while the
// argument lives.
const ArrRep& arrayArg(const Value& v)
{
    if (!v.isArray())
        raise(ErrTypeMismatch);
    return *v.arr();
}

// Turns the script's dimension number, which starts at 1 and is 1 when left out, into an index
// into upper. An array that has no dimensions yet fails even for dimension 1, because its upper is
// empty.
std::size_t dimensionArg(const ArrRep& a, Args args)
{
    const std::int32_t d = args.size() > 1 ? args[1].toLong() : 1;
    if (d < 1 || static_cast<std::size_t>(d) > a.upper.size())
        raise(ErrSubscript);
    return static_cast<std::size_t>(d - 1);
}

// Rounds for Int, Fix and Round while keeping the argument's type where it can: Currency, Date and
// Single come back as themselves, and whole numbers unchanged. Null passes through, Empty and
// Boolean become an Integer, and what is left, such as a numeric text, goes through toNumeric and
// comes back as a Double.
template <typename F>
Value wholePreserving(const Value& v, F roundDouble)
{
    if (v.isNull())
        return v;
    if (v.isEmpty() || v.type() == Type::Boolean)
        return Value::integer(v.rawInt());
    if (v.isWholeNumber())
        return v;
    if (v.isCurrency())
        return Value::currency(roundDouble(v.toDouble()));
    if (v.isDate())
        return Value::date(roundDouble(v.rawDouble()));
    if (v.type() == Type::Single)
        return Value::single(static_cast<float>(roundDouble(v.rawDouble())));
    return Value::number(roundDouble(v.toNumeric().toDouble()));
}

// A date argument (Null passes as Null).
double dateArg(const Value& v)
{
    return v.toDate();
}

// Serves Year, Month, Day, Hour, Minute and Second alike: the serial is split into its civil parts
// and the member pointer picks the one wanted. Null comes back as Null.
Value datePart(const Value& v, int CivilTime::*part)
{
    if (v.isNull())
        return v;
    return Value::integer(civilFromSerial(dateArg(v)).*part);
}

std::int64_t wholeArg(const Value& v)
{
    return static_cast<std::int64_t>(v.toLong());
}

// Writes the bits of a number in groups of shift bits, 4 for Hex and 3 for Oct. Negative numbers
// therefore show their two's complement form and no minus sign.
Value radix(const Value& v, int shift)
{
    if (v.isNull())
        return v;
    std::uint32_t n;
    // The width follows the type: an Integer of -1 gives FFFF, a Long of -1 gives FFFFFFFF.
    if (v.isIntegerLike())
        n = static_cast<std::uint16_t>(v.rawInt());
    else
        n = static_cast<std::uint32_t>(v.toLong());
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Digits come out lowest first and are put in front: 255 in octal yields 7, 7 and 3, so "377".
    // The test stands at the end so that 0 still gives one digit.
    do {
        out.insert(out.begin(), digits[n & ((1u << shift) - 1)]);
        n >>= shift;
    } while (n != 0);
    return makeString(out);
}

// An optional argument: missing or Empty gives the default.
bool given(Args a, std::size_t index)
{
    return a.size() > index && !a[index].isEmpty();
}

// FormatNumber's arguments after the value: digits (-1 the default), then three tristates
// (-2 the default, 0 off, anything else on).
Value formatted(Args a, bool parenthesesByDefault, double scale, std::string_view prefix, std::string_view suffix)
{
    NumberStyle style;
    style.parentheses = parenthesesByDefault;
    if (given(a, 1)) {
        const std::int32_t digits = a[1].toLong();
        if (digits < -1 || digits > 99)
            raise(ErrInvalidCall);
        if (digits != -1)
            style.digits = digits;
    }
    // Leaves the style's own default in place when the argument is missing, Empty or -2, so the
    // call needs to know no defaults.
    const auto tristate = [&](std::size_t index, bool& flag) {
        if (given(a, index)) {
            const std::int32_t t = a[index].toLong();
            if (t != -2)
                flag = t != 0;
        }
    };
    tristate(2, style.leadingDigit);
    tristate(3, style.parentheses);
    tristate(4, style.groupDigits);
    // Null is no number to format.
    if (a[0].isNull())
        raise(ErrTypeMismatch);
    const double value = a[0].toNumeric().toDouble() * scale;
    // The scale can overflow a value that was finite: 1e307 as a percentage would be 1e309, past
    // the range of a Double.
    if (!std::isfinite(value))
        raise(ErrOverflow);
    return makeString(formatNumber(value, style, prefix, suffix));
}

double mathArg(const Value& v)
{
    return v.toNumeric().toDouble();
}

// Turns an infinity or NaN into the script's overflow error: Exp(1000) is too large for a Double
// and ends here rather than as a value the script could go on with.
Value mathResult(double r)
{
    if (!std::isfinite(r))
        raise(ErrOverflow);
    return Value::number(r);
}

// Removes spaces only; tabs and line breaks stay. The b < e tests stop both loops on a text of
// nothing but spaces, which leaves an empty result.
std::string trimmed(std::string s, bool left, bool right)
{
    std::size_t b = 0, e = s.size();
    if (left)
        while (b < e && s[b] == ' ')
            ++b;
    if (right)
        while (e > b && s[e - 1] == ' ')
            --e;
    return s.substr(b, e - b);
}

// Rnd's generator: a 24-bit linear congruence. A negative argument first seeds it from the bits of its
// single-precision value, so Rnd(-x) gives the same number for the same x; 0 repeats the last number.
Value rnd(Runtime& rt, Args a)
{
    if (!a.empty() && !a[0].isEmpty()) {
        const auto x = static_cast<float>(a[0].toNumeric().toDouble());
        // Zero reads the state without advancing it, so the last number comes back.
        if (x == 0.0f)
            return Value::single(static_cast<float>(rt.rndState) / 16777216.0f);
        if (x < 0.0f) {
            std::uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            // Only 24 bits are kept, so the top byte, with the sign and most of the exponent, is
            // added to the lowest one first. For -1 the bits are 0xBF800000 and the state becomes
            // 0x8000BF.
            rt.rndState = (bits + (bits >> 24)) & 0xFFFFFFu;
        }
    }
    // A negative argument goes through this step as well, so its result is the number after the
    // seed. The 32-bit product may wrap without harm, as only the low 24 bits are kept. Dividing
    // by 2 to the 24th gives a result from 0 up to but not including 1.
    rt.rndState = (rt.rndState * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return Value::single(static_cast<float>(rt.rndState) / 16777216.0f);
}

// Randomize mixes the seed into the middle 16 bits of the state and keeps its low byte, so the same
// seed repeats a sequence only after Rnd with a negative argument has reset the state.
void randomize(Runtime& rt, double seed)
{
    std::uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    // Only the upper half of the Double takes part, so seeds that differ just in the low 32 bits
    // give the same state. For a seed of 1 the half is 0x3FF00000, which folds to 0x3FF0, and the
    // state becomes 0x3FF0 followed by the old low byte.
    std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    high ^= high >> 16;
    rt.rndState = ((high & 0xFFFFu) << 8) | (rt.rndState & 0xFFu);
}

// Local time of day with milliseconds, for Timer and for Randomize without a seed. One clock
// reading supplies both the seconds and the milliseconds, so they can't belong to different
// moments.
double secondsSinceMidnight()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0;
}

// Holds one entry for each built-in: its lower-case name, the function, and the least and greatest
// number of arguments, where the -1 of "array" sets no upper limit. The functions index their
// required arguments without testing the size, so a caller has to enforce these counts first.
// Optional arguments are tested in the functions, mostly with given(). The map is built on first
// use, and its keys point at literals, so they stay valid.
const std::unordered_map<std::string_view, Builtin>& table()
{
    static const std::unordered_map<std::string_view, Builtin> builtins = {
        {"abs", {[](Runtime&, Args a) -> Value {
                     const Value& v = a[0];
                     if (v.isNull())
                         return v;
                     if (v.type() == Type::Byte)
                         return v;
                     // The absolute value is taken in 64 bits, because that of the lowest Long,
                     // -2147483648, does not fit a Long.
                     if (v.isWholeNumber())
                         return Value::fromInt64(std::llabs(v.rawInt()), v.isIntegerLike());
                     // Currency is negated as Currency, which avoids a detour through a Double.
                     if (v.isCurrency())
                         return v.rawCurrency() < 0 ? negate(v) : v;
                     if (v.type() == Type::Single)
                         return Value::single(static_cast<float>(std::fabs(v.rawDouble())));
                     return Value::number(std::fabs(v.toNumeric().toDouble()));
                 },
                    1, 1}},
        {"array", {[](Runtime&, Args a) -> Value {
                       // Without arguments the upper bound is -1 and there is nothing to copy.
                       Value r = Value::array({static_cast<std::int32_t>(a.size()) - 1}, false);
                       std::copy(a.begin(), a.end(), r.arr()->items.begin());
                       return r;
                   },
                      0, -1}},
        {"asc", {[](Runtime&, Args a) -> Value {
                     const std::string s = text(a[0]);
                     if (s.empty())
                         raise(ErrInvalidCall);
                     // The cast keeps bytes from 128 up positive; a plain char may be signed and
                     // would give negative codes.
                     return Value::integer(static_cast<unsigned char>(s[0]));
                 },
                    1, 1}},
        {"cbool", {[](Runtime&, Args a) { return Value::boolean(a[0].toBool()); }, 1, 1}},
        {"cbyte", {[](Runtime&, Args a) -> Value {
                       // True is all ones, and a Byte holds eight of them.
                       if (a[0].type() == Type::Boolean)
                           return Value::byteValue(a[0].rawInt());
                       const std::int32_t v = a[0].toLong();
                       if (v < 0 || v > 255)
                           raise(ErrOverflow);
                       return Value::byteValue(v);
                   },
                      1, 1}},
        {"rgb", {[](Runtime&, Args a) -> Value {
                     // Each part is 0..255; a larger one counts as 255.
                     std::int32_t colour = 0;
                     // Runs from blue back to red, so red ends up in the lowest byte: RGB(1, 2, 3)
                     // is 3 * 65536 + 2 * 256 + 1 = 197121.
                     for (int i = 2; i >= 0; --i) {
                         const std::int32_t part = a[static_cast<std::size_t>(i)].toLong();
                         if (part < 0)
                             raise(ErrInvalidCall);
                         colour = colour * 256 + std::min(part, 255);
                     }
                     return Value::longValue(colour);
                 },
                    3, 3}},
        {"cdbl", {[](Runtime&, Args a) { return Value::number(a[0].toDouble()); }, 1, 1}},
        {"ccur", {[](Runtime&, Args a) { return Value::currencyUnits(a[0].toCurrencyUnits()); }, 1, 1}},
        {"cdate", {[](Runtime&, Args a) { return Value::date(a[0].toDate()); }, 1, 1}},
        {"isdate", {[](Runtime&, Args a) -> Value {
                        return Value::boolean(a[0].isDate() || (a[0].isString() && parseDate(a[0].str())));
                    },
                       1, 1}},
        {"now", {[](Runtime&, Args) { return Value::date(nowSerial()); }, 0, 0}},
        {"date", {[](Runtime&, Args) { return Value::date(std::floor(nowSerial())); }, 0, 0}},
        {"time", {[](Runtime&, Args) {
                      // The clock is read once, so the day taken off and the time left belong to
                      // the same moment even around midnight.
                      const double now = nowSerial();
                      return Value::date(now - std::floor(now));
                  },
                     0, 0}},
        {"dateserial", {[](Runtime&, Args a) -> Value {
                            const auto serial = dateSerial(wholeArg(a[0]), wholeArg(a[1]), wholeArg(a[2]));
                            if (!serial)
                                raise(ErrInvalidCall);
                            return Value::date(*serial);
                        },
                           3, 3}},
        {"timeserial", {[](Runtime&, Args a) {
                            return Value::date(timeSerial(wholeArg(a[0]), wholeArg(a[1]), wholeArg(a[2])));
                        },
                           3, 3}},
        {"year", {[](Runtime&, Args a) { return datePart(a[0], &CivilTime::year); }, 1, 1}},
        {"month", {[](Runtime&, Args a) { return datePart(a[0], &CivilTime::month); }, 1, 1}},
        {"day", {[](Runtime&, Args a) { return datePart(a[0], &CivilTime::day); }, 1, 1}},
        {"hour", {[](Runtime&, Args a) { return datePart(a[0], &CivilTime::hour); }, 1, 1}},
        {"minute", {[](Runtime&, Args a) { return datePart(a[0], &CivilTime::minute); }, 1, 1}},
        {"second", {[](Runtime&, Args a) { return datePart(a[0], &CivilTime::second); }, 1, 1}},
        {"weekday", {[](Runtime&, Args a) -> Value {
                         const int first = a.size() > 1 && !a[1].isEmpty() ? a[1].toLong() : 1;
                         // Tested before the date, so a wrong first day is an error even when the
                         // date is Null.
                         if (first < 0 || first > 7)
                             raise(ErrInvalidCall);
                         if (a[0].isNull())
                             return a[0];
                         const int sundayFirst = weekday(dateArg(a[0]));
                         // Shifts a count that starts on Sunday to the chosen first day. With
                         // Monday as the first day (2), a Sunday gives (1 - 2 + 7) % 7 + 1 = 7.
                         // First day 0 counts as Sunday, like 1.
                         return Value::integer(first <= 1 ? sundayFirst : (sundayFirst - first + 7) % 7 + 1);
                     },
                        1, 2}},
        {"dateadd", {[](Runtime&, Args a) -> Value {
                         // Only a Null date gives a Null result; the interval and the number are
                         // converted without such a test.
                         if (a[2].isNull())
                             return a[2];
                         const auto serial = dateAdd(text(a[0]), a[1].toDouble(), dateArg(a[2]));
                         if (!serial)
                             raise(ErrInvalidCall);
                         return Value::date(*serial);
                     },
                        3, 3}},
        {"datediff", {[](Runtime&, Args a) -> Value {
                          // Either date being Null makes the difference Null, before the interval
                          // is looked at.
                          if (a[1].isNull() || a[2].isNull())
                              return Value::null();
                          const auto diff = dateDiff(text(a[0]), dateArg(a[1]), dateArg(a[2]));
                          if (!diff)
                              raise(ErrInvalidCall);
                          return Value::fromInt64(*diff, false);
                      },
                         3, 5}},
        {"formatdatetime", {[](Runtime&, Args a) -> Value {
                                // A format that is left out or Empty counts as 0, the value of
                                // vbgeneraldate. A format that yields no text becomes an invalid
                                // call below.
                                const auto text = formatDateNamed(dateArg(a[0]), given(a, 1) ? a[1].toLong() : 0);
                                if (!text)
                                    raise(ErrInvalidCall);
                                return makeString(*text);
                            },
                               1, 2}},
        {"monthname", {[](Runtime&, Args a) -> Value {
                           const std::int32_t month = a[0].toLong();
                           if (month < 1 || month > 12)
                               raise(ErrInvalidCall);
                           // given() comes first, so a flag left out or Empty means the full name;
                           // only a flag that is there reaches flagArg, where Null is an error.
                           return makeString(monthName(month, given(a, 1) && flagArg(a[1])));
                       },
                          1, 2}},
        {"weekdayname", {[](Runtime&, Args a) -> Value {
                             const std::int32_t day = a[0].toLong();
                             // First day 0 is the system's: Sunday for this host.
                             const std::int32_t first = given(a, 2) ? a[2].toLong() : 1;
                             if (day < 1 || day > 7 || first < 0 || first > 7)
                                 raise(ErrInvalidCall);
                             // Translates a day counted from the chosen first day into one counted
                             // from Sunday. With Monday first (2), day 7 gives (6 + 1) % 7 + 1 =
                             // 1, a Sunday. A first day of 0 is raised to 1, so it acts as Sunday.
                             const int sundayBased = (day - 1 + std::max(first, 1) - 1) % 7 + 1;
                             return makeString(weekdayName(sundayBased, given(a, 1) && flagArg(a[1])));
                         },
                            1, 3}},
        {"formatnumber", {[](Runtime&, Args a) { return formatted(a, false, 1.0, {}, {}); }, 1, 5}},
        {"formatcurrency", {[](Runtime&, Args a) { return formatted(a, true, 1.0, "$", {}); }, 1, 5}},
        {"formatpercent", {[](Runtime&, Args a) { return formatted(a, false, 100.0, {}, "%"); }, 1, 5}},
        {"chr", {[](Runtime& rt, Args a) -> Value {
                     const std::int32_t c = a[0].toLong();
                     if (c < 0 || c > 255)
                         raise(ErrInvalidCall);
                     // One-character texts are made once per runtime and then reused, so a loop
                     // over Chr builds no new string each time. The range test above keeps the
                     // index within 0..255, and Empty marks a slot that is not filled yet.
                     Value& cached = rt.characters[static_cast<std::size_t>(c)];
                     if (cached.isEmpty())
                         cached = makeString(std::string(1, static_cast<char>(c)));
                     return cached;
                 },
                    1, 1}},
        {"cint", {[](Runtime&, Args a) { return Value::integer(a[0].toInteger()); }, 1, 1}},
        {"clng", {[](Runtime&, Args a) { return Value::longValue(a[0].toLong()); }, 1, 1}},
        {"csng", {[](Runtime&, Args a) -> Value {
                      const double d = a[0].toDouble();
                      // Written as a negated test so that NaN is caught too, since each comparison
                      // with NaN is false. A value such as 1e39 is finite as a Double but too
                      // large for a Single.
                      if (!(std::fabs(d) <= FLT_MAX))
                          raise(ErrOverflow);
                      return Value::single(static_cast<float>(d));
                  },
                     1, 1}},
        {"cstr", {[](Runtime&, Args a) { return makeString(a[0].toString()); }, 1, 1}},
        {"fix", {[](Runtime&, Args a) { return wholePreserving(a[0], [](double d) { return std::trunc(d); }); }, 1, 1}},
        {"int", {[](Runtime&, Args a) { return wholePreserving(a[0], [](double d) { return std::floor(d); }); }, 1, 1}},
        {"hex", {[](Runtime&, Args a) { return radix(a[0], 4); }, 1, 1}},
        {"oct", {[](Runtime&, Args a) { return radix(a[0], 3); }, 1, 1}},
        {"instr", {[](Runtime& rt, Args a) -> Value {
                       std::int32_t start = 1;
                       std::size_t first = 0;
                       // With three or four arguments the first is the start position and the
                       // texts move up by one; with two the search starts at 1. first holds the
                       // index of the text searched in both forms.
                       if (a.size() > 2) {
                           if (a[0].isNull())
                               raise(ErrInvalidNull);
                           start = a[0].isEmpty() ? 1 : a[0].toLong();
                           first = 1;
                       }
                       if (start < 1)
                           raise(ErrInvalidCall);
                       // Looks just past the two texts, which is beyond the arguments unless all
                       // four are given. It comes before the Null test, so a wrong mode is an
                       // error even when a text is Null.
                       const bool ignore = textCompare(a, first + 2);
                       if (a[first].isNull() || a[first + 1].isNull())
                           return Value::null();
                       const std::string hay = text(a[first]), needle = text(a[first + 1]);
                       // A start past the end finds nothing, not even the empty text.
                       if (hay.empty() || static_cast<std::size_t>(start) > hay.size())
                           return Value::longValue(0);
                       // Positions count from 1 in the script and from 0 here. InStr(3, "abcabc",
                       // "b") searches from index 2, finds index 4 and returns 5. An empty needle
                       // is found at the start itself.
                       const std::size_t p = findText(rt, hay, needle, static_cast<std::size_t>(start - 1), ignore);
                       return Value::longValue(p == std::string::npos ? 0 : static_cast<std::int32_t>(p + 1));
                   },
                      2, 4}},
        {"instrrev", {[](Runtime& rt, Args a) -> Value {
                          std::int32_t start = -1;
                          if (a.size() > 2 && !a[2].isEmpty()) {
                              if (a[2].isNull())
                                  raise(ErrInvalidNull);
                              start = a[2].toLong();
                          }
                          if (start == 0 || start < -1)
                              raise(ErrInvalidCall);
                          const bool ignore = textCompare(a, 3);
                          if (anyNull(a.first(2)))
                              return Value::null();
                          const std::string hay = text(a[0]), needle = text(a[1]);
                          // A start of -1, or none, means the end of the text.
                          if (start == -1)
                              start = static_cast<std::int32_t>(hay.size());
                          if (hay.empty() || static_cast<std::size_t>(start) > hay.size())
                              return Value::longValue(0);
                          if (needle.empty())
                              return Value::longValue(start);
                          if (needle.size() > static_cast<std::size_t>(start))
                              return Value::longValue(0);
                          std::size_t candidates = 0;
                          // The start limits where a match may end, so the first try lies a
                          // needle's length before it. InStrRev("abcabc", "bc", 5) begins at index
                          // 3, passes over the match that ends at 6 and returns 2.
                          for (std::int32_t i = start - static_cast<std::int32_t>(needle.size()); i >= 0; --i) {
                              if (compareStrings(std::string_view(hay).substr(static_cast<std::size_t>(i), needle.size()), needle, ignore) == 0)
                                  return Value::longValue(i + 1);
                              // Charged at the same rate as findText; here each position is
                              // compared, so each miss counts.
                              if (++candidates % 256 == 0)
                                  rt.work(256 * (needle.size() / Runtime::BytesPerUnit + 1) / 4);
                          }
                          return Value::longValue(0);
                      },
                         2, 4}},
        {"isarray", {[](Runtime&, Args a) { return Value::boolean(a[0].isArray()); }, 1, 1}},
        {"isempty", {[](Runtime&, Args a) { return Value::boolean(a[0].isEmpty()); }, 1, 1}},
        {"isnull", {[](Runtime&, Args a) { return Value::boolean(a[0].isNull()); }, 1, 1}},
        {"isobject", {[](Runtime&, Args a) { return Value::boolean(a[0].isObject()); }, 1, 1}},
        {"isnumeric", {[](Runtime&, Args a) -> Value {
                           // Receives the parsed number, which is dropped; only whether the
                           // parsing worked matters.
                           Value n;
                           // A date is no number here, though it takes part in arithmetic as one.
                           return Value::boolean((a[0].isNumeric() && !a[0].isDate())
                               || (a[0].isString() && parseNumber(a[0].str(), n)));
                       },
                          1, 1}},
        {"join", {[](Runtime&, Args a) -> Value {
                      const ArrRep& arr = arrayArg(a[0]);
                      // An array without dimensions joins to an empty text, while one with two or
                      // more is an invalid call.
                      if (arr.upper.empty())
                          return makeString({});
                      if (arr.upper.size() != 1)
                          raise(ErrInvalidCall);
                      // Only a missing separator becomes a space; one that is given, even Empty,
                      // is converted to text as it is.
                      const std::string sep = a.size() > 1 ? text(a[1]) : " ";
                      std::string out;
                      for (std::size_t i = 0; i < arr.items.size(); ++i) {
                          if (i)
                              out += sep;
                          out += text(arr.items[i]);
                          // Tested after each item, so the text can pass the limit by no more than
                          // one item and its separator before the error.
                          if (out.size() > MaxStringLength)
                              raise(ErrOutOfMemory);
                      }
                      return makeString(std::move(out));
                  },
                     1, 2}},
        {"lbound", {[](Runtime&, Args a) -> Value {
                        // Called only for its checks: a value that is no array or a wrong
                        // dimension is an error, though the lower bound is 0 in each case.
                        dimensionArg(arrayArg(a[0]), a);
                        return Value::longValue(0);
                    },
                       1, 2}},
        {"ubound", {[](Runtime&, Args a) -> Value {
                        const ArrRep& arr = arrayArg(a[0]);
                        return Value::longValue(arr.upper[dimensionArg(arr, a)]);
                    },
                       1, 2}},
        {"lcase", {[](Runtime&, Args a) -> Value {
                       if (a[0].isNull())
                           return a[0];
                       std::string s = text(a[0]);
                       // Changes the letters A to Z only and does not depend on the locale; bytes
                       // outside that range keep their value.
                       for (char& c : s)
                           if (c >= 'A' && c <= 'Z')
                               c = static_cast<char>(c + 32);
                       return makeString(std::move(s));
                   },
                      1, 1}},
        {"ucase", {[](Runtime&, Args a) -> Value {
                       if (a[0].isNull())
                           return a[0];
                       std::string s = text(a[0]);
                       for (char& c : s)
                           if (c >= 'a' && c <= 'z')
                               c = static_cast<char>(c - 32);
                       return makeString(std::move(s));
                   },
                      1, 1}},
        {"left", {[](Runtime&, Args a) -> Value {
                      // The length is checked before the text, so a negative one is an error even
                      // when the text is Null.
                      const std::int32_t n = count(a[1]);
                      if (a[0].isNull())
                          return a[0];
                      return makeString(text(a[0]).substr(0, static_cast<std::size_t>(n)));
                  },
                     2, 2}},
        {"right", {[](Runtime&, Args a) -> Value {
                       const std::int32_t n = count(a[1]);
                       if (a[0].isNull())
                           return a[0];
                       const std::string s = text(a[0]);
                       // Limits the length to the text, because the subtraction below would
                       // otherwise wrap: for "abc" and 5, k is 3 and the whole text comes back.
                       const std::size_t k = std::min(s.size(), static_cast<std::size_t>(n));
                       return makeString(s.substr(s.size() - k));
                   },
                      2, 2}},
        {"len", {[](Runtime&, Args a) -> Value {
                     if (a[0].isNull())
                         return a[0];
                     // The length is in bytes, since the text is held in a std::string; other
                     // types are measured by their converted text.
                     const std::size_t n = a[0].isString() ? a[0].str().size() : a[0].toString().size();
                     return Value::longValue(static_cast<std::int32_t>(n));
                 },
                    1, 1}},
        {"ltrim", {[](Runtime&, Args a) { return a[0].isNull() ? a[0] : makeString(trimmed(text(a[0]), true, false)); }, 1, 1}},
        {"rtrim", {[](Runtime&, Args a) { return a[0].isNull() ? a[0] : makeString(trimmed(text(a[0]), false, true)); }, 1, 1}},
        {"trim", {[](Runtime&, Args a) { return a[0].isNull() ? a[0] : makeString(trimmed(text(a[0]), true, true)); }, 1, 1}},
        {"mid", {[](Runtime&, Args a) -> Value {
                     const std::int32_t start = a[1].toLong();
                     if (start < 1)
                         raise(ErrInvalidCall);
                     // -1 stands for a length left out or Empty and means the rest of the text. It
                     // can't come from the script, as count refuses negative lengths.
                     const std::int32_t n = given(a, 2) || (a.size() > 2 && a[2].isNull()) ? count(a[2]) : -1;
                     if (a[0].isNull())
                         return a[0];
                     const std::string s = text(a[0]);
                     // A start past the end gives an empty text. The test is needed because substr
                     // throws when its position lies beyond the size. Mid("abcdef", 2, 3) takes
                     // index 1 and three bytes, "bcd".
                     if (static_cast<std::size_t>(start) > s.size())
                         return makeString({});
                     return makeString(s.substr(static_cast<std::size_t>(start - 1), n < 0 ? std::string::npos : static_cast<std::size_t>(n)));
                 },
                    2, 3}},
        {"replace", {[](Runtime& rt, Args a) -> Value {
                         // Looks at every argument, so a Null start, count or mode is an error as
                         // well.
                         if (anyNull(a))
                             raise(ErrInvalidNull);
                         const std::string s = text(a[0]), find = text(a[1]), with = text(a[2]);
                         const std::int32_t start = given(a, 3) ? a[3].toLong() : 1;
                         std::int32_t limit = given(a, 4) ? a[4].toLong() : -1;
                         if (start < 1 || limit < -1)
                             raise(ErrInvalidCall);
                         const bool ignore = textCompare(a, 5);
                         if (static_cast<std::size_t>(start) > s.size())
                             return makeString({});
                         // The result begins at start, as the language has it.
                         const std::string_view rest = std::string_view(s).substr(static_cast<std::size_t>(start - 1));
                         // An empty search text is found at any position without moving on, so the
                         // loop below would not advance.
                         if (find.empty() || limit == 0)
                             return makeString(std::string(rest));
                         std::string out;
                         std::size_t from = 0, matches = 0, charged = 0;
                         // A limit of -1 counts further down, away from 0, so the end of the
                         // matches stops the loop. The search goes on behind each match in the
                         // source and not in the replacement: Replace("aaaa", "aa", "b") gives
                         // "bb".
                         for (std::size_t p; limit != 0 && (p = findText(rt, rest, find, from, ignore)) != std::string_view::npos; --limit) {
                             out.append(rest.substr(from, p - from));
                             out += with;
                             from = p + find.size();
                             if (out.size() > MaxStringLength)
                                 raise(ErrOutOfMemory);
                             // findText charges for misses only, so a text full of matches is paid
                             // for here: every 1024 matches, by the growth of the result since the
                             // last charge.
                             if (++matches % 1024 == 0) {
                                 rt.work((out.size() - charged) / Runtime::BytesPerUnit + 16);
                                 charged = out.size();
                             }
                         }
                         out.append(rest.substr(from));
                         return makeString(std::move(out));
                     },
                        3, 6}},
        {"round", {[](Runtime&, Args a) -> Value {
                       const std::int32_t digits = given(a, 1) ? a[1].toLong() : 0;
                       if (digits < 0)
                           raise(ErrInvalidCall);
                       if (a[0].type() == Type::Boolean)
                           return a[0];
                       if (a[0].isCurrency()) {
                           // Exact on the ten-thousandths, half to even.
                           std::int64_t step = 1;
                           // The step is the size of the last kept digit in ten-thousandths: 100
                           // for two digits, 1 for four or more, where nothing is left to round.
                           for (int i = digits; i < 4; ++i)
                               step *= 10;
                           const std::int64_t units = a[0].rawCurrency(), q = units / step, r = units % step;
                           const std::int64_t twice = (r < 0 ? -r : r) * 2;
                           // For two digits, 1.2350 is 12350 units: q is 123 and r is 50, exactly
                           // half, and the odd q moves away from zero to 1.24. 1.2250 has an even
                           // q of 122 and stays at 1.22.
                           const bool away = twice > step || (twice == step && q % 2 != 0);
                           return Value::currencyUnits((q + (away ? (units < 0 ? -1 : 1) : 0)) * step);
                       }
                       // Beyond 15 digits, or when scaling would overflow, the number comes back
                       // as it was; other values are scaled, rounded and scaled back.
                       return wholePreserving(a[0], [digits](double d) {
                           if (digits > 15)
                               return d;
                           const double scale = std::pow(10.0, digits);
                           const double scaled = d * scale;
                           return std::isfinite(scaled) ? roundHalfEven(scaled) / scale : d;
                       });
                   },
                      1, 2}},
        {"sgn", {[](Runtime&, Args a) -> Value {
                     // Null is an error here, where Abs and Int hand it back.
                     if (a[0].isNull())
                         raise(ErrInvalidNull);
                     const double d = a[0].toNumeric().toDouble();
                     return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
                 },
                    1, 1}},
        {"sqr", {[](Runtime&, Args a) -> Value {
                     const double d = mathArg(a[0]);
                     if (d < 0)
                         raise(ErrInvalidCall);
                     return Value::number(std::sqrt(d));
                 },
                    1, 1}},
        {"space", {[](Runtime&, Args a) -> Value {
                       const std::int32_t n = count(a[0]);
                       // Tested before the text is made, so a huge count ends in a script error
                       // and not in a huge allocation.
                       if (static_cast<std::size_t>(n) > MaxStringLength)
                           raise(ErrOutOfMemory);
                       return makeString(std::string(static_cast<std::size_t>(n), ' '));
                   },
                      1, 1}},
        {"string", {[](Runtime&, Args a) -> Value {
                        const std::int32_t n = count(a[0]);
                        if (a[1].isNull())
                            return a[1];
                        if (static_cast<std::size_t>(n) > MaxStringLength)
                            raise(ErrOutOfMemory);
                        char c;
                        // A text gives its first byte, so an empty one has nothing to repeat. A
                        // number is cut to its low eight bits: 65 and 321 both repeat "A".
                        if (a[1].isString()) {
                            if (a[1].str().empty())
                                raise(ErrInvalidCall);
                            c = a[1].str()[0];
                        } else {
                            c = static_cast<char>(a[1].toLong() & 0xFF);
                        }
                        return makeString(std::string(static_cast<std::size_t>(n), c));
                    },
                       2, 2}},
        {"split", {[](Runtime& rt, Args a) -> Value {
                       if (anyNull(a))
                           raise(ErrInvalidNull);
                       const std::string s = text(a[0]);
                       const std::string sep = given(a, 1) ? text(a[1]) : " ";
                       std::int32_t limit = given(a, 2) ? a[2].toLong() : -1;
                       if (limit < -1)
                           raise(ErrInvalidCall);
                       const bool ignore = textCompare(a, 3);
                       std::vector<std::string> parts;
                       // An empty text or a limit of 0 gives an array with upper bound -1, not one
                       // with a single empty text.
                       if (s.empty() || limit == 0)
                           return stringArray(parts);
                       // An empty separator can't divide anything, so the whole text becomes the
                       // one element.
                       if (sep.empty())
                           return stringArray({s});
                       std::size_t from = 0, charged = 0;
                       // Stops one part short of the limit, because the rest is added after the
                       // loop: Split("a,b,c", ",", 2) gives "a" and "b,c".
                       for (std::size_t p; (limit == -1 || static_cast<std::int32_t>(parts.size()) < limit - 1)
                            && (p = findText(rt, s, sep, from, ignore)) != std::string::npos;) {
                           parts.push_back(s.substr(from, p - from));
                           from = p + sep.size();
                           if (parts.size() > MaxArrayElements)
                               raise(ErrOutOfMemory);
                           // Pays for the parts made and the bytes copied since the last charge,
                           // as a text full of separators causes few misses in findText.
                           if (parts.size() % 1024 == 0) {
                               rt.work(1024 / 4 + (from - charged) / Runtime::BytesPerUnit);
                               charged = from;
                           }
                       }
                       // The rest is added even when it is empty, so "a," gives "a" and an empty
                       // text.
                       parts.push_back(s.substr(from));
                       return stringArray(parts);
                   },
                      1, 4}},
        {"strcomp", {[](Runtime&, Args a) -> Value {
                         // The mode is checked first, so a wrong one is an error even when a text
                         // is Null; a Null text then gives Null.
                         const bool ignore = textCompare(a, 2);
                         if (anyNull(a.first(2)))
                             return Value::null();
                         return Value::integer(compareStrings(text(a[0]), text(a[1]), ignore));
                     },
                        2, 3}},
        {"strreverse", {[](Runtime&, Args a) -> Value {
                            if (a[0].isNull())
                                raise(ErrInvalidNull);
                            std::string s = text(a[0]);
                            return makeString(std::string(s.rbegin(), s.rend()));
                        },
                           1, 1}},
        {"typename", {[](Runtime&, Args a) { return makeString(typeName(a[0])); }, 1, 1}},
        {"vartype", {[](Runtime&, Args a) { return Value::integer(varType(a[0])); }, 1, 1}},
        {"exp", {[](Runtime&, Args a) { return mathResult(std::exp(mathArg(a[0]))); }, 1, 1}},
        {"log", {[](Runtime&, Args a) -> Value {
                     const double d = mathArg(a[0]);
                     // Zero is refused along with negative numbers, since its logarithm would be
                     // minus infinity.
                     if (d <= 0)
                         raise(ErrInvalidCall);
                     return Value::number(std::log(d));
                 },
                    1, 1}},
        {"sin", {[](Runtime&, Args a) { return mathResult(std::sin(mathArg(a[0]))); }, 1, 1}},
        {"cos", {[](Runtime&, Args a) { return mathResult(std::cos(mathArg(a[0]))); }, 1, 1}},
        {"tan", {[](Runtime&, Args a) { return mathResult(std::tan(mathArg(a[0]))); }, 1, 1}},
        {"atn", {[](Runtime&, Args a) { return mathResult(std::atan(mathArg(a[0]))); }, 1, 1}},
        {"rnd", {[](Runtime& rt, Args a) { return rnd(rt, a); }, 0, 1}},
        {"randomize", {[](Runtime& rt, Args a) -> Value {
                           // Without a number the timer seeds it, as a Single.
                           randomize(rt, given(a, 0) ? mathArg(a[0]) : static_cast<float>(secondsSinceMidnight()));
                           return {};
                       },
                          0, 1}},
        {"timer", {[](Runtime&, Args) { return Value::single(static_cast<float>(secondsSinceMidnight())); }, 0, 0}},
        {"msgbox", {[](Runtime& rt, Args a) -> Value {
                        // Without a handler nothing is shown and the script goes on. The result is
                        // 1, the value of vbok, in both cases.
                        if (rt.messageHandler)
                            rt.messageHandler(a[0].isNull() ? std::string() : text(a[0]));
                        return Value::integer(1);
                    },
                       1, 5}},
    };
    return builtins;
}

}  // namespace

// Looks up a function by its lower-case name; the match is exact, and null means there is no such
// function. The pointer leads into a static map that is not changed after it is built, so a caller
// may keep it.
const Builtin* findBuiltin(std::string_view name)
{
    const auto& t = table();
    const auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

const Value* builtinConstant(std::string_view name)
{
    // Made once for every engine, so charged to none.
    static const std::unordered_map<std::string_view, Value> constants = [] {
        // Covers only the filling of the map, which happens on the first lookup from whichever
        // engine comes first; without it that engine would carry the cost of values shared by the
        // others.
        const MemoryScope shared(nullptr);
        return std::unordered_map<std::string_view, Value>{
        {"vbcrlf", Value::string("\r\n")},
        {"vbnewline", Value::string("\r\n")},
        {"vbcr", Value::string("\r")},
        {"vblf", Value::string("\n")},
        {"vbtab", Value::string("\t")},
        {"vbnullstring", Value::string("")},
        {"vbnullchar", Value::string(std::string(1, '\0'))},
        {"vbtrue", Value::integer(-1)},
        {"vbfalse", Value::integer(0)},
        {"vbbinarycompare", Value::integer(0)},
        {"vbtextcompare", Value::integer(1)},
        {"vbokonly", Value::integer(0)},
        {"vbok", Value::integer(1)},
        {"vbempty", Value::integer(0)},
        {"vbnull", Value::integer(1)},
        {"vbinteger", Value::integer(2)},
        {"vblong", Value::integer(3)},
        {"vbsingle", Value::integer(4)},
        {"vbdouble", Value::integer(5)},
        {"vbcurrency", Value::integer(6)},
        {"vbdate", Value::integer(7)},
        {"vbstring", Value::integer(8)},
        {"vbobject", Value::integer(9)},
        {"vbboolean", Value::integer(11)},
        {"vbvariant", Value::integer(12)},
        {"vbarray", Value::integer(8192)},
        {"vbobjecterror", Value::longValue(-2147221504)},
        {"vbusedefault", Value::integer(-2)},
        {"vbgeneraldate", Value::integer(0)},
        {"vblongdate", Value::integer(1)},
        {"vbshortdate", Value::integer(2)},
        {"vblongtime", Value::integer(3)},
        {"vbshorttime", Value::integer(4)},
        {"vbusesystemdayofweek", Value::integer(0)},
        {"vbsunday", Value::integer(1)},
        {"vbmonday", Value::integer(2)},
        {"vbtuesday", Value::integer(3)},
        {"vbwednesday", Value::integer(4)},
        {"vbthursday", Value::integer(5)},
        {"vbfriday", Value::integer(6)},
        {"vbsaturday", Value::integer(7)},
        {"vbformfeed", Value::string("\f")},
        {"vbverticaltab", Value::string("\v")},
        {"vberror", Value::integer(10)},
        {"vbdecimal", Value::integer(14)},
        {"vbbyte", Value::integer(17)},
        {"vbdataobject", Value::integer(13)},
        {"vbdatabasecompare", Value::integer(2)},
        {"vbusesystem", Value::integer(0)},
        {"vbfirstjan1", Value::integer(1)},
        {"vbfirstfourdays", Value::integer(2)},
        {"vbfirstfullweek", Value::integer(3)},
        // MsgBox buttons, icons, default button, modality and options.
        {"vbokcancel", Value::integer(1)},
        {"vbabortretryignore", Value::integer(2)},
        {"vbyesnocancel", Value::integer(3)},
        {"vbyesno", Value::integer(4)},
        {"vbretrycancel", Value::integer(5)},
        {"vbcritical", Value::integer(16)},
        {"vbquestion", Value::integer(32)},
        {"vbexclamation", Value::integer(48)},
        {"vbinformation", Value::integer(64)},
        {"vbdefaultbutton1", Value::integer(0)},
        {"vbdefaultbutton2", Value::integer(256)},
        {"vbdefaultbutton3", Value::integer(512)},
        {"vbdefaultbutton4", Value::integer(768)},
        {"vbapplicationmodal", Value::integer(0)},
        {"vbsystemmodal", Value::integer(4096)},
        {"vbmsgboxhelpbutton", Value::longValue(16384)},
        {"vbmsgboxsetforeground", Value::longValue(65536)},
        {"vbmsgboxright", Value::longValue(524288)},
        {"vbmsgboxrtlreading", Value::longValue(1048576)},
        // MsgBox results.
        {"vbcancel", Value::integer(2)},
        {"vbabort", Value::integer(3)},
        {"vbretry", Value::integer(4)},
        {"vbignore", Value::integer(5)},
        {"vbyes", Value::integer(6)},
        {"vbno", Value::integer(7)},
        // Colours, as RGB gives them.
        {"vbblack", Value::longValue(0x000000)},
        {"vbred", Value::longValue(0x0000FF)},
        {"vbgreen", Value::longValue(0x00FF00)},
        {"vbyellow", Value::longValue(0x00FFFF)},
        {"vbblue", Value::longValue(0xFF0000)},
        {"vbmagenta", Value::longValue(0xFF00FF)},
        {"vbcyan", Value::longValue(0xFFFF00)},
        {"vbwhite", Value::longValue(0xFFFFFF)},
        };
    }();
    // The value found belongs to the shared map and is const; null means the name is no constant.
    const auto it = constants.find(name);
    return it == constants.end() ? nullptr : &it->second;
}

// Names that are known but not offered. None of them is in table(), so findBuiltin returns null
// for them just as for a misspelt name, and this test lets a caller tell the two apart. Names have
// to be in lower case.
bool isRefusedFunction(std::string_view name)
{
    static const std::string_view refused[] = {"createobject", "getobject", "getref", "eval", "execute",
        "executeglobal", "inputbox", "loadpicture", "scriptengine"};
    for (std::string_view r : refused) {
        if (r == name)
            return true;
    }
    return false;
}

}  // namespace tabrin::vbscript
