// The VBScript Variant: its subtypes, reference-counted strings and arrays, and the language's conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrin::vbscript {

class HostObject;
class Value;

// Subtypes. The two that own heap storage come last, so a copy or a release tests one bound.
enum class Type : std::uint8_t {
    Empty,
    Null,
    Integer,
    Long,
    Double,
    Currency,  // a whole number of ten-thousandths
    Date,      // days from 30 December 1899, the time of day as the fraction
    Byte,
    Single,    // held as the double of its float value
    Object,
    Boolean,
    String,
    Array,
};

// Bounds that keep a hostile script from exhausting memory before the time-out stops it.
constexpr std::size_t MaxStringLength = 64u << 20;
constexpr std::size_t MaxArrayElements = 1u << 20;
constexpr int MaxArrayDimensions = 8;
// What the strings and arrays of one engine may hold together.
constexpr std::size_t MaxScriptMemory = 256u << 20;

// The bytes of strings and arrays charged to one engine. Strings keep the account they were charged
// to, so a value that outlives its engine still gives its bytes back.
struct MemoryAccount {
    std::uint32_t refs = 1;
    std::size_t used = 0;
    std::size_t limit = MaxScriptMemory;
    std::size_t peak = 0;  // the most used since the heap last gave its free memory back
};

// What an account's scripts must have let go of before the heap is asked to give its free memory back.
constexpr std::size_t FreedMemoryToGiveBack = 16u << 20;
// Has the heap give its free memory back to the system when the account's scripts have let go of
// enough since it last did: a long-running host does not keep the peak of a script that ran into the
// cap. For the end of a run and of an engine.
void giveBackWhatWasFreed(MemoryAccount& account) noexcept;

// Charges the strings and arrays made on this thread to an account (none: nullptr) while it lives.
class MemoryScope {
public:
    explicit MemoryScope(MemoryAccount* account);
    ~MemoryScope();
    MemoryScope(const MemoryScope&) = delete;
    MemoryScope& operator=(const MemoryScope&) = delete;

private:
    MemoryAccount* saved_;
};

// The account that new strings and arrays are charged to on this thread; nullptr for none.
MemoryAccount* currentMemoryAccount();
void releaseAccount(MemoryAccount* account) noexcept;

struct StrRep {
    std::uint32_t refs = 1;
    std::string text;
    MemoryAccount* account = nullptr;
    std::size_t charged = 0;
};

struct ArrRep {
    std::uint32_t refs = 1;
    bool fixed = false;                  // declared with bounds by Dim: ReDim refuses it
    std::vector<std::int32_t> upper;     // upper bound per dimension (lower bounds are 0); none: Dim a()
    std::vector<Value> items;            // column-major, first dimension fastest, as For Each visits them
    MemoryAccount* account = nullptr;
    std::size_t charged = 0;
    ArrRep* nextToFree = nullptr;  // while it waits to be freed
};

class Value {
public:
    Value() noexcept : type_(Type::Empty), i_(0) {}
    Value(const Value& other) noexcept : type_(other.type_), bits_(other.bits_) { retain(); }
    Value(Value&& other) noexcept : type_(other.type_), bits_(other.bits_)
    {
        other.type_ = Type::Empty;
        other.bits_ = 0;
    }
    ~Value() { release(); }
    Value& operator=(const Value& other) noexcept
    {
        other.retain();
        release();
        type_ = other.type_;
        bits_ = other.bits_;
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            release();
            type_ = other.type_;
            bits_ = other.bits_;
            other.type_ = Type::Empty;
            other.bits_ = 0;
        }
        return *this;
    }
    void clear() noexcept
    {
        release();
        type_ = Type::Empty;
        bits_ = 0;
    }
    void swap(Value& other) noexcept
    {
        std::swap(type_, other.type_);
        std::swap(bits_, other.bits_);
    }

    static Value integer(std::int32_t v) noexcept { return Value(Type::Integer, v); }
    static Value longValue(std::int32_t v) noexcept { return Value(Type::Long, v); }
    static Value boolean(bool v) noexcept { return Value(Type::Boolean, v ? -1 : 0); }
    static Value byteValue(std::int32_t v) noexcept { return Value(Type::Byte, v & 0xFF); }
    static Value single(float v) noexcept
    {
        Value r;
        r.type_ = Type::Single;
        r.d_ = v;
        return r;
    }
    static Value number(double v) noexcept
    {
        Value r;
        r.type_ = Type::Double;
        r.d_ = v;
        return r;
    }
    static Value currencyUnits(std::int64_t tenThousandths) noexcept
    {
        Value r;
        r.type_ = Type::Currency;
        r.c_ = tenThousandths;
        return r;
    }
    // Rounded to four decimals; Overflow outside the Currency range.
    static Value currency(double v);
    // Overflow outside the years 100..9999.
    static Value date(double serial);
    static Value null() noexcept { return Value(Type::Null, 0); }
    static Value string(std::string text);
    static Value object(HostObject* object) noexcept;
    static Value array(std::vector<std::int32_t> upper, bool fixed);  // throws when too large
    // A dynamic array without dimensions yet ("Dim a()").
    static Value emptyArray();
    // An Integer when v fits 16 bits, else a Long, else a Double: the result type rule of integer sums.
    static Value fromInt64(std::int64_t v, bool integerOperands) noexcept
    {
        if (integerOperands && v >= -32768 && v <= 32767)
            return integer(static_cast<std::int32_t>(v));
        if (v >= INT32_MIN && v <= INT32_MAX)
            return longValue(static_cast<std::int32_t>(v));
        return number(static_cast<double>(v));
    }

    Type type() const noexcept { return type_; }
    bool isEmpty() const noexcept { return type_ == Type::Empty; }
    bool isNull() const noexcept { return type_ == Type::Null; }
    bool isString() const noexcept { return type_ == Type::String; }
    bool isArray() const noexcept { return type_ == Type::Array; }
    bool isObject() const noexcept { return type_ == Type::Object; }
    // Empty, Boolean, Byte and Integer: operands whose integer results stay Integer when they fit.
    bool isIntegerLike() const noexcept
    {
        return type_ == Type::Integer || type_ == Type::Boolean || type_ == Type::Empty || type_ == Type::Byte;
    }
    bool isWholeNumber() const noexcept { return isIntegerLike() || type_ == Type::Long; }
    bool isCurrency() const noexcept { return type_ == Type::Currency; }
    bool isDate() const noexcept { return type_ == Type::Date; }
    // Every subtype that takes part in arithmetic as a number (a Date counts its days).
    bool isNumeric() const noexcept
    {
        return isWholeNumber() || type_ == Type::Double || type_ == Type::Currency || type_ == Type::Date
            || type_ == Type::Single;
    }

    std::int32_t rawInt() const noexcept { return i_; }  // Integer, Long, Boolean, Byte (Empty: 0)
    double rawDouble() const noexcept { return d_; }      // Double, Date, Single
    std::int64_t rawCurrency() const noexcept { return c_; }
    const std::string& str() const noexcept { return s_->text; }
    ArrRep* arr() const noexcept { return a_; }
    HostObject* obj() const noexcept { return o_; }

    // A string this variable alone holds, for appending in place; nullptr when shared or not a string.
    std::string* uniqueString() noexcept { return type_ == Type::String && s_->refs == 1 ? &s_->text : nullptr; }
    // After a string held alone grew in place: charges the growth; Out of memory over the cap.
    void chargeGrowth();
    // Makes the array this variable holds its own (copy on write) and returns it.
    ArrRep* uniqueArray();
    // New bounds for a dynamic array this variable holds alone, in place (ReDim, Erase; no bounds: no
    // dimensions). What it lets go of is given back before more is charged, so erasing or shrinking
    // never needs room. With keep the leading elements stay and a growth that does not fit changes
    // nothing; without, every element goes first, and a size that does not fit leaves the array
    // without dimensions, as Erase does. False, changing nothing, when the array is shared.
    bool resizeOwnArray(std::vector<std::int32_t> upper, bool keep);

    // Conversions with VBScript's rules; they throw ScriptError (13 Type mismatch, 6 Overflow, 94 Null).
    double toDouble() const;
    std::int32_t toLong() const;     // banker's rounding, Overflow outside 32 bits
    std::int32_t toInteger() const;  // banker's rounding, Overflow outside 16 bits
    std::int64_t toCurrencyUnits() const;  // ten-thousandths, rounded half to even
    double toDate() const;           // a serial; strings are read as dates
    bool toBool() const;
    std::string toString() const;
    // The numeric Variant a value stands for in arithmetic: strings are read as Double.
    Value toNumeric() const;

private:
    Value(Type t, std::int32_t v) noexcept : type_(t), i_(v) {}
    void retain() const noexcept
    {
        if (type_ >= Type::String) {
            if (type_ == Type::String)
                ++s_->refs;
            else
                ++a_->refs;
        }
    }
    void release() noexcept
    {
        if (type_ >= Type::String) {
            if (type_ == Type::String) {
                if (--s_->refs == 0)
                    destroy(s_);
            } else if (--a_->refs == 0) {
                destroy(a_);
            }
        }
    }

    static void destroy(StrRep* rep) noexcept;
    static void destroy(ArrRep* rep) noexcept;

    Type type_;
    union {
        std::int32_t i_;
        double d_;
        std::int64_t c_;
        StrRep* s_;
        ArrRep* a_;
        HostObject* o_;
        std::uint64_t bits_;
    };
};

// The elements an array with these upper bounds has; throws Subscript out of range or Out of memory
// when no array can have them.
std::size_t arrayElementCount(const std::vector<std::int32_t>& upper);

// The truth value that text names ("True", "#FALSE#", in any case); none for any other text.
std::optional<bool> booleanWord(std::string_view text);
// Reads a numeric string as VBScript does (blanks around, sign, decimals, exponent, &H and &O);
// false when it is no number.
bool parseNumber(std::string_view text, Value& out);
// Double to text as VBScript shows it: up to 15 significant digits, exponent form outside 1E-5..1E15.
std::string formatDouble(double v);
// A Single's text: up to 7 significant digits.
std::string formatSingle(double v);
// Banker's rounding to the nearest whole number.
double roundHalfEven(double v);
// Ten-thousandths as text: "1.5", "-0.25", "3".
std::string formatCurrency(std::int64_t tenThousandths);

std::string typeName(const Value& v);
int varType(const Value& v);

// The result of an operator on two whole numbers: Byte when both are and it fits, Integer for
// Integer-sized operands when it fits, else Long, else Double.
Value wholeNumberResult(const Value& a, const Value& b, std::int64_t r);

// Operators. Literal flags mark operands written as literals, which decide mixed string/number
// comparisons.
Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value integerDivide(const Value& a, const Value& b);
Value modulo(const Value& a, const Value& b);
Value power(const Value& a, const Value& b);
Value negate(const Value& a);
Value concat(const Value& a, const Value& b);
Value logicalNot(const Value& a);
enum class Logic { And, Or, Xor, Eqv, Imp };
Value logical(Logic op, const Value& a, const Value& b);
enum class Compare { Eq, Ne, Lt, Le, Gt, Ge };
Value compare(Compare op, const Value& a, const Value& b, bool aLiteral, bool bLiteral);
// -1, 0, 1; strings compared by bytes, or ignoring ASCII case when textCompare.
int compareStrings(std::string_view a, std::string_view b, bool textCompare);

}  // namespace tabrin::vbscript
