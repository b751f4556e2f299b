// The VBScript Variant and its operators.
#include "tabrin/vbscript/value.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include "tabrin/vbscript/date_time.h"
#include "tabrin/vbscript/free_heap.h"
#include "tabrin/vbscript/free_in_turn.h"
#include "tabrin/vbscript/script_error.h"

namespace tabrin::vbscript {

namespace {

bool fitsInteger(std::int64_t v)
{
    return v >= -32768 && v <= 32767;
}

bool fitsLong(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Infinity and NaN both become Overflow, so a Double result that passes here is finite.
Value checkedDouble(double v)
{
    if (!std::isfinite(v))
        raise(ErrOverflow);
    return Value::number(v);
}

Value checkedSingle(double v)
{
    // Written as a negated <= so that NaN fails too. The test has to come before the cast, since
    // converting a double beyond float's range is undefined.
    if (!(std::fabs(v) <= FLT_MAX))
        raise(ErrOverflow);
    return Value::single(static_cast<float>(v));
}

// A Single stays Single with Integer-sized operands and widens to Double with Long, Double or text.
bool singleOperands(const Value& a, const Value& b)
{
    const auto narrow = [](const Value& v) { return v.type() == Type::Single || v.isIntegerLike(); };
    return (a.type() == Type::Single || b.type() == Type::Single) && narrow(a) && narrow(b);
}

bool bothBytes(const Value& a, const Value& b)
{
    return a.type() == Type::Byte && b.type() == Type::Byte;
}

// The account that new strings and arrays on this thread are charged to; null means they are not
// charged. MemoryScope sets and restores it.
thread_local MemoryAccount* currentAccount = nullptr;

void charge(MemoryAccount* account, std::size_t bytes)
{
    // Compared by subtraction so that a huge request cannot wrap the sum; this needs used <=
    // limit, which the test itself keeps. The throw comes before any change, so a refused charge
    // leaves the account as it was.
    if (bytes > account->limit - account->used)
        raise(ErrOutOfMemory, "Out of memory: a script may hold at most " + std::to_string(account->limit >> 20)
                + " MB of strings and arrays");
    account->used += bytes;
    account->peak = std::max(account->peak, account->used);
}

// What the heap takes for an allocation of n bytes: 16-byte chunks with an 8-byte header, 32 at
// least. Charging this rather than the bytes asked for keeps a script of many small strings and
// arrays to the cap as well as one of a few large ones.
constexpr std::size_t heapBytes(std::size_t n)
{
    // Adding 8 for the header and 15 before masking rounds up to a multiple of 16: 40 bytes give
    // 63, masked to 48. One byte would give 16 and is raised to 32.
    return n == 0 ? 0 : std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15});
}

// A string with this capacity: its header, and its text where it does not fit in the header.
std::size_t stringBytes(std::size_t capacity)
{
    // An empty string's capacity is what fits inside the string object itself; text up to that
    // size needs no second allocation. Longer text is counted with its terminating null, so a
    // capacity of 100 adds heapBytes(101) = 112.
    static const std::size_t inHeader = std::string().capacity();
    return heapBytes(sizeof(StrRep)) + (capacity > inHeader ? heapBytes(capacity + 1) : 0);
}

// An array: its header, its bounds and its elements.
std::size_t arrayBytes(std::size_t dimensions, std::size_t elements)
{
    return heapBytes(sizeof(ArrRep)) + heapBytes(dimensions * sizeof(std::int32_t)) + heapBytes(elements * sizeof(Value));
}

// Attaches a new rep to the current account, or leaves it unattached when there is none. The
// charge comes first because it may throw; only after it succeeds does the rep take its reference,
// which dischargeRep later gives back.
template <typename Rep>
void chargeRep(Rep& rep, std::size_t bytes)
{
    MemoryAccount* account = currentAccount;
    if (!account)
        return;
    charge(account, bytes);
    rep.account = account;
    rep.charged = bytes;
    ++account->refs;
}

// Charges an array or string that exists already what it holds now; a smaller charge gives back
// the difference, a larger one throws Out of memory and changes nothing.
template <typename Rep>
void rechargeRep(Rep& rep, std::size_t bytes)
{
    // A rep made without an account joins the current one here, if there is one. Otherwise the
    // rep's own account is used, even if another is current by now, so that charges and refunds
    // meet in the same place.
    if (!rep.account) {
        chargeRep(rep, bytes);
        return;
    }
    if (bytes > rep.charged)
        charge(rep.account, bytes - rep.charged);
    else
        rep.account->used -= rep.charged - bytes;
    rep.charged = bytes;
}

}  // namespace

// Multiplies the sizes of the dimensions, each being its upper bound plus one: bounds {2, 3} give
// 3 * 4 = 12. An empty list is refused, so arrays without dimensions must not come through here.
std::size_t arrayElementCount(const std::vector<std::int32_t>& upper)
{
    if (upper.empty() || upper.size() > MaxArrayDimensions)
        raise(ErrSubscript);
    std::size_t count = 1;
    for (std::int32_t u : upper) {
        if (u < -1)
            raise(ErrSubscript);
        // A bound of -1 wraps to 0 when one is added, giving an empty dimension and a total of 0.
        // The limit is tested after each factor so that the product is bounded before the next
        // one.
        count *= static_cast<std::size_t>(u) + 1;
        if (count > MaxArrayElements)
            raise(ErrOutOfMemory);
    }
    return count;
}

namespace {

template <typename Rep>
void dischargeRep(Rep& rep) noexcept
{
    if (rep.account) {
        // The refund must come before the release, which may delete the account. The charged
        // amount is exactly what was taken, whatever the rep's present size.
        rep.account->used -= rep.charged;
        releaseAccount(rep.account);
    }
}

// Whole numbers of both operands, rounded to Long, and whether the result may stay Integer.
struct IntPair {
    std::int32_t a, b;
    bool integer;
};

// Rounds half to even, so 2.5 becomes 2 and 3.5 becomes 4, and raises Overflow beyond Long.
// Callers settle Null first, because toLong raises an error for it.
IntPair wholeOperands(const Value& a, const Value& b)
{
    const Value na = a.toNumeric();
    const Value nb = b.toNumeric();
    return {na.toLong(), nb.toLong(), na.isIntegerLike() && nb.isIntegerLike()};
}

// Currency is held as a whole count of ten-thousandths: 1.5 is 15000 units.
constexpr std::int64_t CurrencyScale = 10000;

// Takes 128 bits so that callers can add or multiply first and check afterwards. The accepted
// range is symmetric, so an amount that passes can also be negated within 64 bits.
Value checkedCurrency(__int128 units)
{
    if (units > std::numeric_limits<std::int64_t>::max() || units < -std::numeric_limits<std::int64_t>::max())
        raise(ErrOverflow);
    return Value::currencyUnits(static_cast<std::int64_t>(units));
}

// Currency arithmetic is exact while both operands are Currency or whole numbers; a Double or a
// string operand goes through Double and is rounded back to Currency.
bool exactCurrency(const Value& a, const Value& b)
{
    return (a.isCurrency() || a.isWholeNumber()) && (b.isCurrency() || b.isWholeNumber());
}

// Brings a whole number to the same scale as Currency. Valid only for operands that exactCurrency
// accepts, since anything not Currency is read as a raw integer.
__int128 units(const Value& v)
{
    return v.isCurrency() ? v.rawCurrency() : static_cast<__int128>(v.rawInt()) * CurrencyScale;
}

// Whole ten-thousandths of a product of two Currency values, rounded half to even.
__int128 scaledDown(__int128 product)
{
    // Division truncates toward zero and the remainder keeps the product's sign. A product of
    // 15000 gives q = 1 and r = 5000, an exact half with q odd, so 2; 5000 gives q = 0, which is
    // even and stays 0. The step takes its sign from the product because q may be 0, as for -6000,
    // which becomes -1.
    __int128 q = product / CurrencyScale, r = product % CurrencyScale;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > CurrencyScale || (twice == CurrencyScale && (q % 2) != 0))
        q += product < 0 ? -1 : 1;
    return q;
}

// Folds only A to Z, whatever the locale; bytes outside ASCII pass unchanged.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

// Remembers the account that was current so that scopes can nest. They must end in reverse order,
// on the thread that made them.
MemoryScope::MemoryScope(MemoryAccount* account) : saved_(currentAccount)
{
    currentAccount = account;
}

MemoryScope::~MemoryScope()
{
    currentAccount = saved_;
}

MemoryAccount* currentMemoryAccount()
{
    return currentAccount;
}

void giveBackWhatWasFreed(MemoryAccount& account) noexcept
{
    // Peak never falls below used, since charge raises it, so the difference is what has been
    // freed since the high point. Small amounts are left for the heap to reuse.
    if (account.peak - account.used < FreedMemoryToGiveBack)
        return;
    giveFreeHeapBack();
    // Starting again from the present use keeps the next call from counting the same freed memory
    // twice.
    account.peak = account.used;
}

// Drops one reference and deletes the account with the last. The caller must not touch the account
// afterwards.
void releaseAccount(MemoryAccount* account) noexcept
{
    if (--account->refs == 0)
        delete account;
}

void Value::destroy(StrRep* rep) noexcept
{
    // The charge is recorded in the rep, so it has to be given back before the rep is deleted.
    dischargeRep(*rep);
    delete rep;
}

void Value::destroy(ArrRep* rep) noexcept
{
    // A script can nest arrays in arrays as deep as it likes.
    freeInTurn<&ArrRep::nextToFree>(rep, [](ArrRep* a) {
        dischargeRep(*a);
        delete a;
    });
}

Value Value::string(std::string text)
{
    if (text.size() > MaxStringLength)
        raise(ErrOutOfMemory);
    auto rep = std::make_unique<StrRep>();
    // Charged by capacity, not length, as that is what the heap holds; it must be read before the
    // move empties text. If the charge throws, the unique_ptr frees the rep.
    chargeRep(*rep, stringBytes(text.capacity()));
    rep->text = std::move(text);
    Value r;
    r.s_ = rep.release();
    r.type_ = Type::String;
    return r;
}

// For text that has grown in place: charges only the increase in capacity since the last charge. A
// capacity that shrank keeps its old charge. If the account refuses, the error is raised after the
// text has already grown, and the recorded charge stays as it was.
void Value::chargeGrowth()
{
    if (type_ != Type::String || !s_->account)
        return;
    const std::size_t bytes = stringBytes(s_->text.capacity());
    if (bytes <= s_->charged)
        return;
    charge(s_->account, bytes - s_->charged);
    s_->charged = bytes;
}

Value Value::currency(double v)
{
    // The whole part apart, so that large whole amounts stay exact.
    const double whole = std::trunc(v);
    // A first, coarse limit that also refuses NaN and keeps the cast below defined;
    // checkedCurrency makes the exact test once the fraction is added.
    if (!(whole > -922337203685478.0 && whole < 922337203685478.0))
        raise(ErrOverflow);
    // The fraction has the sign of v, so it can simply be added: -1.25 splits into -1 and -0.25,
    // giving -10000 - 2500 = -12500 units.
    const auto fraction = static_cast<std::int64_t>(roundHalfEven((v - whole) * CurrencyScale));
    return checkedCurrency(static_cast<__int128>(whole) * CurrencyScale + fraction);
}

Value Value::date(double serial)
{
    // The negated form makes NaN fail along with serials out of range.
    if (!(serial >= MinDateSerial && serial <= MaxDateSerial))
        raise(ErrOverflow);
    Value r;
    r.type_ = Type::Date;
    r.d_ = serial;
    return r;
}

// Stores the pointer as given; a null pointer makes the value Nothing.
Value Value::object(HostObject* object) noexcept
{
    Value r;
    r.type_ = Type::Object;
    r.o_ = object;
    return r;
}

Value Value::array(std::vector<std::int32_t> upper, bool fixed)
{
    // Bounds are checked before anything is allocated, and the charge below comes before the
    // elements are made, so an array over the cap is refused without taking its memory.
    const std::size_t count = arrayElementCount(upper);
    auto rep = std::make_unique<ArrRep>();
    chargeRep(*rep, arrayBytes(upper.size(), count));
    rep->fixed = fixed;
    rep->upper = std::move(upper);
    rep->items.resize(count);
    Value r;
    r.a_ = rep.release();
    r.type_ = Type::Array;
    return r;
}

// Makes an array with no dimensions at all, which array() cannot do because arrayElementCount
// refuses an empty list of bounds.
Value Value::emptyArray()
{
    auto rep = std::make_unique<ArrRep>();
    chargeRep(*rep, arrayBytes(0, 0));
    Value r;
    r.a_ = rep.release();
    r.type_ = Type::Array;
    return r;
}

// Call this before writing to an array. Values share a rep until then; a shared one is copied here
// so that the write does not show through the others. Returns null when the value is not an array.
ArrRep* Value::uniqueArray()
{
    if (type_ != Type::Array)
        return nullptr;
    if (a_->refs > 1) {
        auto copy = std::make_unique<ArrRep>();
        chargeRep(*copy, arrayBytes(a_->upper.size(), a_->items.size()));
        copy->fixed = a_->fixed;
        copy->upper = a_->upper;
        copy->items = a_->items;
        // The shared rep is let go only when the copy is complete, so an error on the way leaves
        // this value on the old array.
        --a_->refs;
        a_ = copy.release();
    }
    return a_;
}

// Resizes in place and returns false, with nothing changed, for a value that is not an array or
// whose rep is shared. With keep, elements stay at their flat position in items, not at their
// indexes, so the caller must pass bounds for which the two agree.
bool Value::resizeOwnArray(std::vector<std::int32_t> upper, bool keep)
{
    if (type_ != Type::Array || a_->refs > 1)
        return false;
    ArrRep& a = *a_;
    // No bounds means an array without dimensions here, not an error. Bad bounds raise before any
    // element is dropped.
    const std::size_t count = upper.empty() ? 0 : arrayElementCount(upper);
    // What goes is given back first. The vectors hold exactly what they are charged for.
    if (!keep) {
        // Swapping with a temporary really frees the storage, where clear() would keep the
        // capacity. Old and new contents are then never charged together, so a script near its cap
        // can still swap one large array for another.
        std::vector<Value>().swap(a.items);
        std::vector<std::int32_t>().swap(a.upper);
        rechargeRep(a, arrayBytes(0, 0));
    } else if (count < a.items.size()) {
        a.items.resize(count);
        a.items.shrink_to_fit();
        rechargeRep(a, arrayBytes(a.upper.size(), count));
    }
    // The charge for the new size comes before the memory is taken. If it is refused after the old
    // contents went, what remains is a valid array with no dimensions.
    rechargeRep(a, arrayBytes(upper.size(), count));
    // Reserving the exact count first matters: resize alone may take extra capacity, which would
    // not be charged.
    a.items.reserve(count);
    a.items.resize(count);
    a.upper = std::move(upper);
    return true;
}

double Value::toDouble() const
{
    switch (type_) {
    case Type::Empty: return 0.0;
    case Type::Integer:
    case Type::Long:
    case Type::Byte:
    case Type::Boolean: return i_;
    case Type::Double:
    case Type::Single:
    case Type::Date: return d_;
    case Type::Currency: return static_cast<double>(c_) / CurrencyScale;
    case Type::String: {
        Value n;
        if (!parseNumber(s_->text, n))
            raise(ErrTypeMismatch);
        // parseNumber yields only an Integer, Long or Double, so this call goes one level deep and
        // no further.
        return n.toDouble();
    }
    case Type::Null: raise(ErrInvalidNull);
    default: raise(ErrTypeMismatch);
    }
}

std::int32_t Value::toLong() const
{
    if (isWholeNumber())
        return i_;
    // Rounding comes before the range test: 2147483647.5 rounds to 2147483648 and overflows,
    // although the value itself is less than one above the limit.
    const double r = roundHalfEven(toDouble());
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        raise(ErrOverflow);
    return static_cast<std::int32_t>(r);
}

// Currency and whole numbers convert exactly; anything else goes through Double and currency(),
// which rounds to a ten-thousandth and checks the range.
std::int64_t Value::toCurrencyUnits() const
{
    if (type_ == Type::Currency)
        return c_;
    if (isWholeNumber())
        return static_cast<std::int64_t>(i_) * CurrencyScale;
    return currency(toDouble()).c_;
}

double Value::toDate() const
{
    if (type_ == Type::Date)
        return d_;
    if (type_ == Type::String) {
        // Text is tried as a date first and as a plain number only when that fails.
        if (const auto serial = parseDate(s_->text))
            return *serial;
        // A number in text is a serial, as a number is.
        Value n;
        if (!parseNumber(s_->text, n))
            raise(ErrTypeMismatch);
        return date(n.toDouble()).d_;
    }
    // Passing through date() applies the serial range to plain numbers as well.
    return date(toDouble()).d_;
}

// Rounds first, then checks: 32767.5 becomes 32768 and raises Overflow.
std::int32_t Value::toInteger() const
{
    const std::int32_t v = toLong();
    if (!fitsInteger(v))
        raise(ErrOverflow);
    return v;
}

bool Value::toBool() const
{
    switch (type_) {
    case Type::Empty:
    case Type::Null: return false;
    case Type::Integer:
    case Type::Long:
    case Type::Byte:
    case Type::Boolean: return i_ != 0;
    case Type::Double:
    case Type::Single:
    case Type::Date: return d_ != 0.0;
    case Type::Currency: return c_ != 0;
    case Type::String:
        if (const std::optional<bool> word = booleanWord(s_->text))
            return *word;
        return toDouble() != 0.0;
    default: raise(ErrTypeMismatch);
    }
}

std::string Value::toString() const
{
    switch (type_) {
    case Type::Empty: return {};
    case Type::Integer:
    case Type::Long:
    case Type::Byte: return std::to_string(i_);
    case Type::Boolean: return i_ ? "True" : "False";
    case Type::Double: return formatDouble(d_);
    case Type::Single: return formatSingle(d_);
    case Type::Currency: return formatCurrency(c_);
    case Type::Date: return formatDate(d_);
    case Type::String: return s_->text;
    case Type::Null: raise(ErrInvalidNull);
    default: raise(ErrTypeMismatch);
    }
}

// Text always becomes a Double, even "5", so operators that choose a type from the converted
// operands treat it as one. Empty and Null pass through unchanged, and callers have to settle Null
// themselves.
Value Value::toNumeric() const
{
    switch (type_) {
    case Type::Empty:
    case Type::Integer:
    case Type::Long:
    case Type::Boolean:
    case Type::Byte:
    case Type::Single:
    case Type::Double:
    case Type::Currency:
    case Type::Date:
    case Type::Null: return *this;
    case Type::String: return number(toDouble());
    default: raise(ErrTypeMismatch);
    }
}

std::optional<bool> booleanWord(std::string_view text)
{
    // Besides the words, the Boolean literals as text ("#TRUE#", "#FALSE#"), in any case.
    if (compareStrings(text, "true", true) == 0 || compareStrings(text, "#true#", true) == 0)
        return true;
    if (compareStrings(text, "false", true) == 0 || compareStrings(text, "#false#", true) == 0)
        return false;
    return std::nullopt;
}

// Accepts a number only if it fills the whole text apart from blanks at the ends. out is written
// only on success, so callers may go on using their value after false.
bool parseNumber(std::string_view text, Value& out)
{
    std::size_t p = 0, n = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (p < n && blank(text[p]))
        ++p;
    while (n > p && blank(text[n - 1]))
        --n;
    if (p == n)
        return false;
    if (text[p] == '&' && p + 1 < n) {
        const char kind = lowerAscii(text[p + 1]);
        const int base = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
        if (base == 0 || p + 2 == n)
            return false;
        std::uint64_t v = 0;
        for (std::size_t i = p + 2; i < n; ++i) {
            const char c = lowerAscii(text[i]);
            // 99 stands for a character that is no digit and fails for either base, as 8 and 9 do
            // in octal.
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
            if (digit >= base)
                return false;
            v = v * base + digit;
            // Testing after each digit keeps v from overflowing, however long the text is.
            if (v > 0xFFFFFFFFu)
                return false;
        }
        // Up to four hex digits' worth is taken as a 16-bit pattern, so "&HFFFF" is the Integer -1
        // while "&H10000" is the Long 65536. Larger patterns wrap in the same way at 32 bits:
        // "&HFFFFFFFF" is the Long -1.
        if (v <= 0xFFFF)
            out = Value::integer(static_cast<std::int16_t>(v));
        else
            out = Value::longValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        return true;
    }
    std::size_t i = p;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." and "-" are
    // not.
    std::size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++exp;
        }
        if (exp == 0)
            return false;
    }
    if (i != n)
        return false;
    // strtod needs a terminating null, which a string_view does not promise. The scan above has
    // already refused forms strtod would take, such as "inf", "nan" and "0x10".
    const std::string copy(text.substr(p, n - p));
    const double v = std::strtod(copy.c_str(), nullptr);
    // An exponent too large, as in "1E999", gives infinity and is reported as no number rather
    // than as Overflow.
    if (!std::isfinite(v))
        return false;
    out = Value::number(v);
    return true;
}

std::string formatDouble(double v)
{
    // Catches negative zero as well, which would print as "-0".
    if (v == 0.0)
        return "0";
    char buffer[40];
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. The exponent
    // form starts where the digits no longer suffice, so 1E+15 prints that way while 1E+14 is
    // written out.
    std::snprintf(buffer, sizeof buffer, "%.15G", v);
    return buffer;
}

std::string formatSingle(double v)
{
    if (v == 0.0)
        return "0";
    char buffer[40];
    // A float holds about seven digits; more would show its rounding, such as 0.1000000015 for
    // 0.1.
    std::snprintf(buffer, sizeof buffer, "%.7G", v);
    return buffer;
}

double roundHalfEven(double v)
{
    const double floor = std::floor(v);
    const double diff = v - floor;
    if (diff > 0.5)
        return floor + 1.0;
    if (diff < 0.5)
        return floor;
    // Only an exact half gets here, and the even neighbour wins: 2.5 gives 2 and 3.5 gives 4. For
    // -2.5 the floor is -3, which is odd, so the result is -2. NaN and infinity also arrive here
    // and stay non-finite, so the callers' range tests can refuse them.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::string formatCurrency(std::int64_t units)
{
    const bool negative = units < 0;
    // Negating as unsigned is defined even for the lowest 64-bit value, which has no positive
    // counterpart.
    const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    // The sign is written apart because the whole part may be 0: -5000 units must read "-0.5".
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / CurrencyScale);
    std::uint64_t fraction = magnitude % CurrencyScale;
    if (fraction != 0) {
        char digits[8];
        // Padding to four digits keeps leading zeros: 500 units print as ".0500", then lose the
        // trailing zeros to give ".05". As the fraction is not 0, the trimming stops at a digit
        // before it reaches the point.
        std::snprintf(digits, sizeof digits, ".%04u", static_cast<unsigned>(fraction));
        std::string f = digits;
        while (f.back() == '0')
            f.pop_back();
        text += f;
    }
    return text;
}

std::string typeName(const Value& v)
{
    switch (v.type()) {
    case Type::Empty: return "Empty";
    case Type::Null: return "Null";
    case Type::Integer: return "Integer";
    case Type::Long: return "Long";
    case Type::Double: return "Double";
    case Type::Currency: return "Currency";
    case Type::Date: return "Date";
    case Type::String: return "String";
    case Type::Boolean: return "Boolean";
    case Type::Byte: return "Byte";
    case Type::Single: return "Single";
    case Type::Array: return "Variant()";
    case Type::Object: return v.obj() ? "Object" : "Nothing";
    }
    return "Unknown";
}

// These are the codes of VBScript's VarType, which scripts compare against, so they must stay
// fixed even if the Type enum is reordered.
int varType(const Value& v)
{
    switch (v.type()) {
    case Type::Empty: return 0;
    case Type::Null: return 1;
    case Type::Integer: return 2;
    case Type::Long: return 3;
    case Type::Double: return 5;
    case Type::Currency: return 6;
    case Type::Date: return 7;
    case Type::String: return 8;
    case Type::Object: return 9;
    case Type::Boolean: return 11;
    case Type::Byte: return 17;
    case Type::Single: return 4;
    case Type::Array: return 8204;
    }
    return 0;
}

// Two Bytes give a Byte only while the result fits: 200 + 50 stays Byte, but 200 + 100 and 3 - 5
// do not. Otherwise fromInt64 is given the result and whether both operands were Integer-like.
Value wholeNumberResult(const Value& a, const Value& b, std::int64_t r)
{
    if (bothBytes(a, b) && r >= 0 && r <= 255)
        return Value::byteValue(static_cast<std::int32_t>(r));
    return Value::fromInt64(r, a.isIntegerLike() && b.isIntegerLike());
}

Value add(const Value& a, const Value& b)
{
    // Whole numbers are added in 64 bits, where two 32-bit operands cannot overflow.
    if (a.isWholeNumber() && b.isWholeNumber())
        return wholeNumberResult(a, b, std::int64_t(a.rawInt()) + b.rawInt());
    if (a.isNull() || b.isNull())
        return Value::null();
    // Two strings are joined, so "1" + "2" is "12"; a string with a number falls through to the
    // sums below, so "1" + 2 is the Double 3. Null has to be settled before this, or concat would
    // treat it as empty text.
    if (a.isString() && (b.isString() || b.isEmpty()))
        return b.isEmpty() ? a : concat(a, b);
    if (b.isString() && a.isEmpty())
        return b;
    if (a.isDate() || b.isDate())
        return Value::date(a.toNumeric().toDouble() + b.toNumeric().toDouble());
    if (a.isCurrency() || b.isCurrency()) {
        // The sum is made in 128 bits and checked afterwards, so it cannot wrap on the way.
        if (exactCurrency(a, b))
            return checkedCurrency(units(a) + units(b));
        return Value::currency(a.toNumeric().toDouble() + b.toNumeric().toDouble());
    }
    if (singleOperands(a, b))
        return checkedSingle(a.toDouble() + b.toDouble());
    return checkedDouble(a.toNumeric().toDouble() + b.toNumeric().toDouble());
}

Value subtract(const Value& a, const Value& b)
{
    // Unlike add, there is no case for text: two strings are both read as numbers, so "5" - "3" is
    // 2.
    if (a.isWholeNumber() && b.isWholeNumber())
        return wholeNumberResult(a, b, std::int64_t(a.rawInt()) - b.rawInt());
    if (a.isNull() || b.isNull())
        return Value::null();
    if (a.isDate() || b.isDate()) {
        // The days between two dates are a number; a date moved by a number stays a date.
        const double d = a.toNumeric().toDouble() - b.toNumeric().toDouble();
        return a.isDate() && b.isDate() ? checkedDouble(d) : Value::date(d);
    }
    if (a.isCurrency() || b.isCurrency()) {
        if (exactCurrency(a, b))
            return checkedCurrency(units(a) - units(b));
        return Value::currency(a.toNumeric().toDouble() - b.toNumeric().toDouble());
    }
    if (singleOperands(a, b))
        return checkedSingle(a.toDouble() - b.toDouble());
    return checkedDouble(a.toNumeric().toDouble() - b.toNumeric().toDouble());
}

Value multiply(const Value& a, const Value& b)
{
    if (a.isWholeNumber() && b.isWholeNumber())
        return wholeNumberResult(a, b, std::int64_t(a.rawInt()) * b.rawInt());
    if (a.isNull() || b.isNull())
        return Value::null();
    if ((a.isCurrency() || b.isCurrency()) && !a.isDate() && !b.isDate()) {
        // Both operands carry the scale, so their product carries it twice and is scaled down
        // once: 1.5 * 2.5 is 15000 * 25000 = 375000000, then 37500 units, or 3.75.
        if (a.isCurrency() && b.isCurrency())
            return checkedCurrency(scaledDown(units(a) * units(b)));
        // Here the whole number is used unscaled, so the product already has the right scale and
        // needs no rounding.
        if (exactCurrency(a, b))
            return checkedCurrency(a.isCurrency() ? static_cast<__int128>(a.rawCurrency()) * b.rawInt()
                                                  : static_cast<__int128>(b.rawCurrency()) * a.rawInt());
        return Value::currency(a.toNumeric().toDouble() * b.toNumeric().toDouble());
    }
    if (singleOperands(a, b))
        return checkedSingle(a.toDouble() * b.toDouble());
    return checkedDouble(a.toNumeric().toDouble() * b.toNumeric().toDouble());
}

// The result is a Double, or a Single for Single operands, even when it comes out whole: 6 / 3 is
// the Double 2. Currency operands go through Double too.
Value divide(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const double x = a.toNumeric().toDouble();
    const double y = b.toNumeric().toDouble();
    // Zero divided by zero is reported as Overflow, any other division by zero as Division by
    // zero.
    if (y == 0.0)
        raise(x == 0.0 ? ErrOverflow : ErrDivisionByZero);
    if (singleOperands(a, b))
        return checkedSingle(x / y);
    return checkedDouble(x / y);
}

Value integerDivide(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const IntPair p = wholeOperands(a, b);
    if (p.b == 0)
        raise(ErrDivisionByZero);
    const std::int64_t q = std::int64_t(p.a) / p.b;
    if (!fitsLong(q))
        raise(ErrOverflow);
    if (bothBytes(a, b))
        return Value::byteValue(static_cast<std::int32_t>(q));
    return p.integer && fitsInteger(q) ? Value::integer(static_cast<std::int32_t>(q))
                                       : Value::longValue(static_cast<std::int32_t>(q));
}

Value modulo(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const IntPair p = wholeOperands(a, b);
    if (p.b == 0)
        raise(ErrDivisionByZero);
    // Widened because -2147483648 % -1 is undefined in 32 bits. The result takes the sign of the
    // dividend: -7 Mod 3 is -1.
    const auto r = static_cast<std::int32_t>(std::int64_t(p.a) % p.b);
    if (bothBytes(a, b))
        return Value::byteValue(r);
    return p.integer ? Value::integer(r) : Value::longValue(r);
}

Value power(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    const double x = a.toNumeric().toDouble();
    const double y = b.toNumeric().toDouble();
    // Caught here because pow would return NaN, which checkedDouble would report as Overflow
    // instead of an invalid call.
    if (x < 0.0 && y != std::floor(y))
        raise(ErrInvalidCall);
    if (x == 0.0 && y < 0.0)
        raise(ErrDivisionByZero);
    return checkedDouble(std::pow(x, y));
}

Value negate(const Value& a)
{
    // Negated in 64 bits, since the lowest Long has no positive counterpart in 32.
    if (a.isWholeNumber())
        return Value::fromInt64(-std::int64_t(a.rawInt()), a.isIntegerLike());
    if (a.isNull())
        return a;
    if (a.isCurrency())
        return checkedCurrency(-static_cast<__int128>(a.rawCurrency()));
    if (a.isDate())
        return Value::date(-a.rawDouble());
    if (a.type() == Type::Single)
        return Value::single(static_cast<float>(-a.rawDouble()));
    return Value::number(-a.toNumeric().toDouble());
}

// Null counts as empty text unless both operands are Null. Numbers, dates and Booleans are joined
// as toString writes them.
Value concat(const Value& a, const Value& b)
{
    if (a.isNull() && b.isNull())
        return Value::null();
    // Made at its final size: a copy of a long text holds no spare room.
    const std::string left = a.isNull() || a.isString() ? std::string() : a.toString();
    const std::string right = b.isNull() || b.isString() ? std::string() : b.toString();
    // Strings are viewed where they are and only other types go through a temporary. left and
    // right must outlive these views.
    const std::string_view x = a.isString() ? std::string_view(a.str()) : left;
    const std::string_view y = b.isString() ? std::string_view(b.str()) : right;
    if (x.size() + y.size() > MaxStringLength)
        raise(ErrOutOfMemory);
    std::string text;
    text.reserve(x.size() + y.size());
    text.append(x).append(y);
    return Value::string(std::move(text));
}

Value logicalNot(const Value& a)
{
    if (a.isNull())
        return a;
    // A Boolean is flipped as a truth value and stays Boolean; numbers have their bits inverted,
    // so Not 5 is -6.
    if (a.type() == Type::Boolean)
        return Value::boolean(a.rawInt() == 0);
    // Text that names a truth value is that Boolean; other text must be a number.
    if (a.isString()) {
        if (const std::optional<bool> word = booleanWord(a.str()))
            return Value::boolean(!*word);
    }
    if (a.type() == Type::Byte)
        return Value::byteValue(~a.rawInt());
    const Value n = a.toNumeric();
    const std::int32_t v = ~n.toLong();
    return n.isIntegerLike() ? Value::integer(static_cast<std::int16_t>(v)) : Value::longValue(v);
}

namespace {

// Null is an unknown truth value: a result that the other operand alone decides is that result,
// in the other operand's type; everything else is Null.
Value logicalWithNull(Logic op, const Value& a, const Value& b)
{
    if (a.isNull() && b.isNull())
        return Value::null();
    // Imp is the one operator handled here that depends on which side the Null is.
    const bool nullFirst = a.isNull();
    const Value& known = nullFirst ? b : a;
    const Value n = known.toNumeric();
    // The known operand is converted before the operator is looked at, so text that is not a
    // number raises an error even where the result would be Null.
    const std::int32_t v = n.toLong();
    // The value with all bits set: 255 for a Byte, -1 for the signed types. Or with it gives the
    // same whatever the unknown side holds, as And does with 0, so Null And 0 is 0 while Null And
    // 5 is Null.
    const std::int32_t allSet = known.type() == Type::Byte ? 0xFF : -1;
    const auto result = [&](std::int32_t r) {
        if (known.type() == Type::Boolean)
            return Value::boolean(r != 0);
        if (known.type() == Type::Byte)
            return Value::byteValue(r);
        return n.isIntegerLike() ? Value::integer(static_cast<std::int16_t>(r)) : Value::longValue(r);
    };
    switch (op) {
    case Logic::And: return v == 0 ? result(0) : Value::null();
    case Logic::Or: return v == allSet ? result(allSet) : Value::null();
    case Logic::Imp:
        // Null Imp x is known when x is all ones; x Imp Null when x is zero.
        if (nullFirst ? v == allSet : v == 0)
            return result(allSet);
        return Value::null();
    // Each bit of these results depends on both operands, so one unknown side leaves nothing
    // known.
    case Logic::Xor:
    case Logic::Eqv: break;
    }
    return Value::null();
}

}  // namespace

// Works on the bits of both operands after rounding to Long: 6 And 3 is 2.
Value logical(Logic op, const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return logicalWithNull(op, a, b);
    const IntPair p = wholeOperands(a, b);
    std::int32_t r = 0;
    switch (op) {
    case Logic::And: r = p.a & p.b; break;
    case Logic::Or: r = p.a | p.b; break;
    case Logic::Xor: r = p.a ^ p.b; break;
    case Logic::Eqv: r = ~(p.a ^ p.b); break;
    case Logic::Imp: r = ~p.a | p.b; break;
    }
    // Testing for non-zero relies on True being -1, all bits set: True Eqv False is ~(-1 ^ 0) = 0,
    // which is False. With True as 1 it would come out as -2 and read as True.
    if (a.type() == Type::Boolean && b.type() == Type::Boolean)
        return Value::boolean(r != 0);
    if (bothBytes(a, b))
        return Value::byteValue(r);
    // The cast loses nothing: operators on two sign-extended 16-bit numbers give a sign-extended
    // 16-bit number.
    return p.integer ? Value::integer(static_cast<std::int16_t>(r)) : Value::longValue(r);
}

int compareStrings(std::string_view a, std::string_view b, bool textCompare)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned so that bytes above 127 sort after ASCII even where char is signed.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (textCompare) {
            x = static_cast<unsigned char>(lowerAscii(static_cast<char>(x)));
            y = static_cast<unsigned char>(lowerAscii(static_cast<char>(y)));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text begins with the other, the shorter sorts first: "ab" comes before "abc".
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Brings each pair of types down to a three-way result c, negative when a comes first, which the
// operator then reads. The literal flags matter only for a number against a string.
Value compare(Compare op, const Value& a, const Value& b, bool aLiteral, bool bLiteral)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    int c = 0;
    if (a.isWholeNumber() && b.isWholeNumber()) {
        c = a.rawInt() < b.rawInt() ? -1 : a.rawInt() > b.rawInt() ? 1 : 0;
    } else if (a.isNumeric() && b.isNumeric()) {
        const double x = a.toDouble(), y = b.toDouble();
        c = x < y ? -1 : x > y ? 1 : 0;
    } else if (a.isString() && b.isString()) {
        c = compareStrings(a.str(), b.str(), false);
    } else if ((a.isEmpty() && b.isString()) || (a.isString() && b.isEmpty())) {
        // Empty stands for "" against a string (and for 0 against a number, above).
        c = compareStrings(a.isString() ? a.str() : "", b.isString() ? b.str() : "", false);
    } else if (a.isNumeric() && b.isString()) {
        // A literal decides: a number literal reads the string as a number, a string literal
        // reads the number as text; two variables put every number before every string.
        Value n;
        // If the string is not a number, a number literal decides nothing and the next branches
        // apply. So 10 = "10.0" is true with 10 as a literal, but false with only the string as
        // one, since "10" and "10.0" differ as text.
        if (aLiteral && parseNumber(b.str(), n)) {
            const double x = a.toDouble(), y = n.toDouble();
            c = x < y ? -1 : x > y ? 1 : 0;
        } else if (bLiteral) {
            c = compareStrings(a.toString(), b.str(), false);
        } else {
            c = -1;
        }
    } else if (a.isString() && b.isNumeric()) {
        // Swaps the operands so that the branch above handles both orders. The operator is
        // mirrored (a < b is b > a), Eq and Ne stay as they are, and each literal flag moves with
        // its operand. The swapped pair has the number first, so this recurs only once.
        return compare(op == Compare::Lt ? Compare::Gt
                : op == Compare::Gt      ? Compare::Lt
                : op == Compare::Le      ? Compare::Ge
                : op == Compare::Ge      ? Compare::Le
                                         : op,
            b, a, bLiteral, aLiteral);
    } else {
        raise(ErrTypeMismatch);
    }
    switch (op) {
    case Compare::Eq: return Value::boolean(c == 0);
    case Compare::Ne: return Value::boolean(c != 0);
    case Compare::Lt: return Value::boolean(c < 0);
    case Compare::Le: return Value::boolean(c <= 0);
    case Compare::Gt: return Value::boolean(c > 0);
    case Compare::Ge: return Value::boolean(c >= 0);
    }
    return Value::boolean(false);
}

}  // namespace tabrin::vbscript
