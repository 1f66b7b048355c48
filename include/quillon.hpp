// quillon::Integer: a C++ value type over the library's records. Header-only,
// C++17; with C++20 it adds operator<=>. The guide (docs/guide.md) shows it in
// use; docs/reference.md describes the exports underneath.
//
// Storage. Each Integer owns one host-storage record whose limbs come from
// the heap callbacks of quillon_storage.h and go back in its destructor, so
// memory follows the live values. The first Integer a program constructs
// registers those callbacks with Z_Init (once, thread-safe, through a
// function-local static). A program that uses quillon.hpp therefore keeps the
// heap callbacks: it must not register other callbacks with Z_Init, and its
// own host-storage C records are served by them too (release those with
// quillon_release). Library-storage records are not affected.
//
// Values. An Integer holds a finite integer, a signed infinity or the error
// value, as a record does: an undefined step (a division by zero, 0 to the
// power 0, infinity minus infinity) gives the error value instead of throwing,
// and memory that runs out shows as the error value too. isFinite(),
// isInfinity() and isError() tell them apart; only the text constructor (a
// malformed text) and toInt64() (a value that does not fit) throw.
//
// Where the type differs from the exports it is built on, it follows the
// built-in integers:
//   - a / b rounds toward zero and a % b takes the dividend's sign, so that
//     a == (a / b) * b + a % b; mod(a, b) is the library's remainder, with the
//     divisor's sign; truncatedDivision and flooredDivision give both pairs;
//   - a >> n rounds toward minus infinity (-5 >> 1 is -3), a negative count
//     shifts the other way, and shifts leave the special values as they are;
//   - gcd and lcm are never negative and gcd(a, 0) is |a|, as std::gcd;
//   - the comparisons are a total order: the error value first and equal only
//     to itself, then -infinity, the finite values, +infinity;
//   - powmod(b, e, m) is mod(pow(b, e), m), computed without the full power.
// pow, factorial, rising and random give the exports' results unchanged.
//
// Text. The constructor from text is strict: an optional sign and decimal
// digits, nothing else (std::invalid_argument otherwise). parseLenient reads
// as Z_Number does. Text goes through the library's text-handling exports,
// whose rules on threads apply (see docs/guide.md).
#ifndef QUILLON_HPP
#define QUILLON_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#if defined(__cpp_impl_three_way_comparison) && __cpp_impl_three_way_comparison >= 201907L && \
    __has_include(<compare>)
#include <compare>
#define QUILLON_HAS_THREE_WAY_COMPARISON 1
#endif

#include "quillon_storage.h"

namespace quillon {

namespace detail {

// Registers the heap callbacks once per program, before the first record
// an Integer owns can be dimensioned.
inline void useHeapStorageOnce() noexcept {
    static const bool registered = (quillon_use_heap_storage(), true);
    static_cast<void>(registered);
}

inline bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// An optional sign followed by at least one decimal digit.
inline bool isStrictDecimal(std::string_view text) noexcept {
    std::size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (first == text.size()) return false;
    for (std::size_t index = first; index < text.size(); ++index) {
        if (!isDecimalDigit(text[index])) return false;
    }
    return true;
}

// Text in the library's code unit, zero-terminated (characters map to code
// units by their byte value).
inline std::basic_string<QuillonText> libraryText(std::string_view text) {
    std::basic_string<QuillonText> units;
    units.reserve(text.size());
    for (char c : text) units.push_back(static_cast<QuillonText>(static_cast<unsigned char>(c)));
    return units;
}

// A text result of the library, copied at once (it lives only until the next
// text-handling call). Every text the library writes is ASCII.
inline std::string copyLibraryText(const QuillonText* text) {
    std::string characters;
    for (; *text != 0; ++text) characters.push_back(static_cast<char>(*text));
    return characters;
}

}  // namespace detail

class Integer {
public:
    // 0, without storage until a value needs some.
    Integer() noexcept : record_(quillon_host_record()) { detail::useHeapStorageOnce(); }

    // Any built-in integer (not bool).
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Integer(T value) noexcept : Integer() {
        assign(value);
    }

    // An optional sign and decimal digits; std::invalid_argument otherwise.
    explicit Integer(std::string_view text) : Integer() {
        if (!detail::isStrictDecimal(text)) {
            throw std::invalid_argument("quillon::Integer: not an optional sign and decimal digits: \"" +
                                        std::string(text) + "\"");
        }
        readNumberText(text);
    }
    explicit Integer(const char* text) : Integer(std::string_view(text)) {}
    explicit Integer(const std::string& text) : Integer(std::string_view(text)) {}

    Integer(const Integer& other) noexcept : Integer() { Z_Copy(&record_, &other.record_); }
    Integer(Integer&& other) noexcept : record_(other.record_) { other.record_ = quillon_host_record(); }
    ~Integer() { quillon_release(&record_); }

    Integer& operator=(const Integer& other) noexcept {
        Z_Copy(&record_, &other.record_);
        return *this;
    }
    Integer& operator=(Integer&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(Integer& other) noexcept { std::swap(record_, other.record_); }
    friend void swap(Integer& a, Integer& b) noexcept { a.swap(b); }

    // Reads text as Z_Number does: lenient, never failing (see docs/reference.md).
    static Integer parseLenient(std::string_view text) {
        Integer value;
        value.readNumberText(text);
        return value;
    }
    static Integer error() noexcept {
        Integer value;
        Z_Error(&value.record_);
        return value;
    }
    // The infinity of the sign of `sign` (+infinity for 0).
    static Integer infinity(int sign = 1) noexcept {
        Integer value;
        Z_Infinity(&value.record_, sign < 0 ? -1 : 1);
        return value;
    }
    // 10^exponent (Z_Ten: 0 for a negative exponent).
    static Integer tenToThe(std::int64_t exponent) noexcept {
        Integer value;
        Z_Ten(&value.record_, exponent);
        return value;
    }

    bool isFinite() const noexcept { return record_.Kind >= ZKind_Zero; }
    bool isInfinity() const noexcept { return record_.Kind == ZKind_Infinity; }
    bool isError() const noexcept { return record_.Kind == ZKind_Error; }
    bool isZero() const noexcept { return record_.Kind == ZKind_Zero; }
    // -1, 0 or +1; an infinity has its sign, the error value 0.
    int sign() const noexcept { return static_cast<int>(record_.Sign); }
    // True for every value but 0 (the special values included).
    explicit operator bool() const noexcept { return !isZero(); }

    bool fitsInt64() const noexcept {
        if (!isFinite()) return false;
        if (Z_IsQuad(&record_) != 0) return true;
        // Magnitudes from 2^63 on: only -2^63 itself fits.
        const Integer lowest(std::numeric_limits<std::int64_t>::min());
        return Z_Compare(&record_, &lowest.record_) == 0;
    }
    // The value as int64_t: std::range_error for an infinity or the error
    // value, std::overflow_error for a finite value outside the range.
    std::int64_t toInt64() const {
        if (!isFinite()) throw std::range_error("quillon::Integer: " + toString() + " has no int64_t value");
        if (!fitsInt64()) throw std::overflow_error("quillon::Integer: " + toString() + " does not fit int64_t");
        return Z_Get(&record_);
    }
    explicit operator std::int64_t() const { return toInt64(); }

    // An estimate of log10 |value|; -infinity for 0 and the special values.
    double log10() const noexcept { return Z_Log(&record_); }

    // Decimal text; "Error", "Infinity" and "-Infinity" for the special values.
    std::string toString() const { return detail::copyLibraryText(Z_String_DLL(&record_)); }

    // The record itself, for calling the exports directly. Through the
    // mutable one a caller may store any value with an export, but never
    // change LocalStorage or Limbs itself.
    const Z* record() const noexcept { return &record_; }
    Z* record() noexcept { return &record_; }

    Integer& operator+=(const Integer& b) noexcept {
        Z_Add(&record_, &b.record_);
        return *this;
    }
    Integer& operator-=(const Integer& b) noexcept {
        Z_Subtract(&record_, &b.record_);
        return *this;
    }
    Integer& operator*=(const Integer& b) noexcept {
        Z_Multiply(&record_, &b.record_);
        return *this;
    }
    // Rounds toward zero.
    Integer& operator/=(const Integer& b) noexcept {
        Z_Divide(&record_, &b.record_, nullptr);
        return *this;
    }
    // The remainder of /=, with the dividend's sign.
    Integer& operator%=(const Integer& b) noexcept {
        const int dividendSign = sign();
        Z_Modulo(&record_, &b.record_);
        if (differsFromTruncatedRemainder(dividendSign, b)) *this -= b;
        return *this;
    }
    // A negative count shifts down.
    Integer& operator<<=(std::intptr_t bitCount) noexcept {
        if (bitCount < 0) return shiftDown(bitCount);
        if (isFinite() && !isZero()) Z_Shift(&record_, bitCount);
        return *this;
    }
    // Rounds toward minus infinity; a negative count shifts up.
    Integer& operator>>=(std::intptr_t bitCount) noexcept {
        if (bitCount > 0) return shiftDown(-bitCount);
        const std::intptr_t upCount =
            bitCount == std::numeric_limits<std::intptr_t>::min() ? std::numeric_limits<std::intptr_t>::max() : -bitCount;
        return *this <<= upCount;
    }

    Integer& operator++() noexcept { return *this += Integer(1); }
    Integer& operator--() noexcept { return *this -= Integer(1); }
    Integer operator++(int) noexcept {
        Integer before(*this);
        ++*this;
        return before;
    }
    Integer operator--(int) noexcept {
        Integer before(*this);
        --*this;
        return before;
    }

    friend Integer operator+(Integer a) noexcept { return a; }
    friend Integer operator-(Integer a) noexcept {
        Z_Neg(&a.record_);
        return a;
    }
    friend Integer operator+(Integer a, const Integer& b) noexcept { return std::move(a += b); }
    friend Integer operator-(Integer a, const Integer& b) noexcept { return std::move(a -= b); }
    friend Integer operator*(Integer a, const Integer& b) noexcept { return std::move(a *= b); }
    friend Integer operator/(Integer a, const Integer& b) noexcept { return std::move(a /= b); }
    friend Integer operator%(Integer a, const Integer& b) noexcept { return std::move(a %= b); }
    friend Integer operator<<(Integer a, std::intptr_t bitCount) noexcept { return std::move(a <<= bitCount); }
    friend Integer operator>>(Integer a, std::intptr_t bitCount) noexcept { return std::move(a >>= bitCount); }

    // For a remainder with the divisor's sign (Z_Modulo, Z_Divide) of a
    // dividend of sign `dividendSign`: whether the truncated remainder, which
    // has the dividend's sign, differs from it (by the divisor b).
    bool differsFromTruncatedRemainder(int dividendSign, const Integer& b) const noexcept {
        return isFinite() && !isZero() && b.isFinite() && dividendSign != b.sign();
    }

    // Equal values have equal hashes (results are kept in normal form).
    std::size_t hash() const noexcept {
        const std::size_t kindAndSign = static_cast<std::size_t>(record_.Kind * 3 + record_.Sign);
        if (!isFinite() || isZero()) return kindAndSign;
        const std::string_view limbBytes(reinterpret_cast<const char*>(record_.Limbs),
                                         static_cast<std::size_t>(record_.LastIndex + 1) * sizeof(QuillonLimb));
        return std::hash<std::string_view>{}(limbBytes) ^ kindAndSign;
    }

private:
    template <typename T>
    void assign(T value) noexcept {
        if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)) {
            Z_Set(&record_, static_cast<std::int64_t>(value));
        } else {
            // Unsigned values beyond int64_t: the upper bits, shifted up, plus the lowest.
            const std::uint64_t bits = static_cast<std::uint64_t>(value);
            Z_Set(&record_, static_cast<std::int64_t>(bits >> 1));
            Z_Shift(&record_, 1);
            if ((bits & 1) != 0) *this += Integer(1);
        }
    }

    void readNumberText(std::string_view text) {
        const std::basic_string<QuillonText> units = detail::libraryText(text);
        Z_Number(&record_, units.c_str());
    }

    // Shifts down by -negativeCount bits, rounding toward minus infinity:
    // for a < 0, floor(a / 2^n) = -((|a| - 1) / 2^n + 1), and Z_Shift
    // rounds the non-negative |a| - 1 down.
    Integer& shiftDown(std::intptr_t negativeCount) noexcept {
        if (!isFinite() || isZero()) return *this;
        if (sign() > 0) {
            Z_Shift(&record_, negativeCount);
            return *this;
        }
        Z_Neg(&record_);
        *this -= Integer(1);
        Z_Shift(&record_, negativeCount);
        *this += Integer(1);
        Z_Neg(&record_);
        return *this;
    }

    Z record_;
};

namespace detail {

// Places in the total order of the comparisons.
constexpr int ErrorRank = 0;
constexpr int MinusInfinityRank = 1;
constexpr int FiniteRank = 2;
constexpr int PlusInfinityRank = 3;

inline int orderRank(const Integer& value) noexcept {
    if (value.isError()) return ErrorRank;
    if (value.isInfinity()) return value.sign() < 0 ? MinusInfinityRank : PlusInfinityRank;
    return FiniteRank;
}

}  // namespace detail

// -1, 0 or +1 in the total order described at the top of this header.
inline int compare(const Integer& a, const Integer& b) noexcept {
    const int rankA = detail::orderRank(a);
    const int rankB = detail::orderRank(b);
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    return rankA == detail::FiniteRank ? static_cast<int>(Z_Compare(a.record(), b.record())) : 0;
}
inline bool operator==(const Integer& a, const Integer& b) noexcept { return compare(a, b) == 0; }
inline bool operator!=(const Integer& a, const Integer& b) noexcept { return compare(a, b) != 0; }
inline bool operator<(const Integer& a, const Integer& b) noexcept { return compare(a, b) < 0; }
inline bool operator<=(const Integer& a, const Integer& b) noexcept { return compare(a, b) <= 0; }
inline bool operator>(const Integer& a, const Integer& b) noexcept { return compare(a, b) > 0; }
inline bool operator>=(const Integer& a, const Integer& b) noexcept { return compare(a, b) >= 0; }
#ifdef QUILLON_HAS_THREE_WAY_COMPARISON
inline std::strong_ordering operator<=>(const Integer& a, const Integer& b) noexcept { return compare(a, b) <=> 0; }
#endif

inline Integer abs(Integer a) noexcept {
    Z_Abs(a.record());
    return a;
}

// The remainder with the divisor's sign (the library's Z_Modulo).
inline Integer mod(Integer a, const Integer& b) noexcept {
    Z_Modulo(a.record(), b.record());
    return a;
}

// base^exponent as Z_Power gives it: a negative exponent gives 0 for
// |base| >= 2 (1 / base^n rounded toward zero), 0^0 the error value.
inline Integer pow(Integer base, const Integer& exponent) noexcept {
    Z_Power(base.record(), exponent.record(), nullptr);
    return base;
}

// mod(pow(base, exponent), modulus), by square-and-multiply reducing as it
// goes. Z_PowerModulo leaves the results of its table of special cases
// unreduced (mod reduces them) and gives +1 for a modulus of +1 or -1
// whatever the other arguments; there the power modulo 2 keeps that table
// and mod makes every finite result 0.
inline Integer powmod(Integer base, const Integer& exponent, const Integer& modulus) noexcept {
    const bool unitModulus = modulus.record()->Kind == ZKind_One;
    const Integer workingModulus = unitModulus ? Integer(2) : Integer();
    Z_PowerModulo(base.record(), exponent.record(), unitModulus ? workingModulus.record() : modulus.record());
    Z_Modulo(base.record(), modulus.record());
    return base;
}

// Never negative; gcd(a, 0) = |a|; the error value for a special operand
// (Z_GreatestCommonDivisor gives a negative result for a negative operand).
inline Integer gcd(const Integer& a, const Integer& b) noexcept {
    if (!a.isFinite() || !b.isFinite()) return Integer::error();
    Integer divisor;
    Z_GreatestCommonDivisor(divisor.record(), a.record(), b.record());
    return abs(std::move(divisor));
}

// Never negative; 0 when an operand is 0; the error value for a special operand.
inline Integer lcm(const Integer& a, const Integer& b) noexcept {
    if (!a.isFinite() || !b.isFinite()) return Integer::error();
    Integer multiple;
    Z_LeastCommonMultiple(multiple.record(), a.record(), b.record());
    return abs(std::move(multiple));
}

// n! as Z_Factorial gives it (1 for n <= 0).
inline Integer factorial(Integer n) noexcept {
    Z_Factorial(n.record());
    return n;
}

// x (x + 1) ... (x + count - 1) as Z_Pochhammer gives it (1 for count 0).
inline Integer rising(Integer x, std::intptr_t count) noexcept {
    Z_Pochhammer(x.record(), count);
    return x;
}

// Uniform between 0 and bound inclusive, with bound's sign (Z_Random): from
// the library's generator, seeded per run, not for cryptography.
inline Integer random(const Integer& bound) noexcept {
    Integer value;
    Z_Random(value.record(), bound.record());
    return value;
}

// A quotient and its remainder: a == quotient * b + remainder.
struct DivisionResult {
    Integer quotient;
    Integer remainder;
};

namespace detail {

// The library's pair: quotient toward zero, remainder with the divisor's sign.
inline DivisionResult libraryDivision(const Integer& a, const Integer& b) noexcept {
    DivisionResult result{a, Integer()};
    Z_Divide(result.quotient.record(), b.record(), result.remainder.record());
    return result;
}

}  // namespace detail

// Quotient toward zero, remainder with the dividend's sign (as / and %).
inline DivisionResult truncatedDivision(const Integer& a, const Integer& b) noexcept {
    DivisionResult result = detail::libraryDivision(a, b);
    if (result.remainder.differsFromTruncatedRemainder(a.sign(), b)) result.remainder -= b;
    return result;
}

// Quotient toward minus infinity, remainder with the divisor's sign (as mod).
inline DivisionResult flooredDivision(const Integer& a, const Integer& b) noexcept {
    DivisionResult result = detail::libraryDivision(a, b);
    if (result.remainder.differsFromTruncatedRemainder(a.sign(), b)) --result.quotient;
    return result;
}

inline std::string to_string(const Integer& value) { return value.toString(); }

inline std::ostream& operator<<(std::ostream& out, const Integer& value) { return out << value.toString(); }

// Skips leading white space, then reads an optional sign and decimal digits;
// sets failbit (leaving value alone) when no digit follows.
inline std::istream& operator>>(std::istream& in, Integer& value) {
    std::istream::sentry sentry(in);
    if (!sentry) return in;
    std::string text;
    auto next = in.peek();
    if (next == '+' || next == '-') {
        text.push_back(static_cast<char>(in.get()));
        next = in.peek();
    }
    while (next != std::char_traits<char>::eof() && detail::isDecimalDigit(static_cast<char>(next))) {
        text.push_back(static_cast<char>(in.get()));
        next = in.peek();
    }
    if (!detail::isStrictDecimal(text)) {
        in.setstate(std::ios_base::failbit);
        return in;
    }
    value = Integer(text);
    return in;
}

namespace literals {

// 123_z, 1'000'000_z, and decimal numbers of any length.
inline Integer operator""_z(const char* digits) {
    std::string text;
    for (; *digits != 0; ++digits) {
        if (*digits != '\'') text.push_back(*digits);
    }
    return Integer(text);
}

// "123"_z: the same strict text as the constructor.
inline Integer operator""_z(const char* text, std::size_t length) { return Integer(std::string_view(text, length)); }

}  // namespace literals

}  // namespace quillon

namespace std {

template <>
struct hash<quillon::Integer> {
    std::size_t operator()(const quillon::Integer& value) const noexcept { return value.hash(); }
};

// Unbounded, with an infinity; the error value stands in for a quiet NaN.
template <>
class numeric_limits<quillon::Integer> {
public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = true;
    static constexpr bool is_exact = true;
    static constexpr bool is_bounded = false;
    static constexpr bool is_modulo = false;
    static constexpr bool is_iec559 = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr bool has_signaling_NaN = false;
    static constexpr float_denorm_style has_denorm = denorm_absent;
    static constexpr bool has_denorm_loss = false;
    static constexpr float_round_style round_style = round_toward_zero;
    static constexpr bool traps = false;
    static constexpr bool tinyness_before = false;
    static constexpr int digits = 0;
    static constexpr int digits10 = 0;
    static constexpr int max_digits10 = 0;
    static constexpr int radix = 2;
    static constexpr int min_exponent = 0;
    static constexpr int min_exponent10 = 0;
    static constexpr int max_exponent = 0;
    static constexpr int max_exponent10 = 0;
    // An unbounded type has no least or greatest finite value: these give 0.
    static quillon::Integer min() noexcept { return quillon::Integer(); }
    static quillon::Integer max() noexcept { return quillon::Integer(); }
    static quillon::Integer lowest() noexcept { return quillon::Integer(); }
    static quillon::Integer epsilon() noexcept { return quillon::Integer(); }
    static quillon::Integer round_error() noexcept { return quillon::Integer(); }
    static quillon::Integer infinity() noexcept { return quillon::Integer::infinity(); }
    static quillon::Integer quiet_NaN() noexcept { return quillon::Integer::error(); }
    static quillon::Integer signaling_NaN() noexcept { return quillon::Integer(); }
    static quillon::Integer denorm_min() noexcept { return quillon::Integer(); }
};

}  // namespace std

#endif  // QUILLON_HPP
