// Small helpers on the build's text unit (char16_t in the 16-bit text builds,
// char otherwise). Every character the library reads with a meaning or writes
// is ASCII, so these helpers look at code unit values only and behave the
// same in both text widths.
#pragma once

#include <cstddef>

#include "core/build_parameters.hpp"

namespace quillon {

// The code unit value of a text unit, without sign extension of 8-bit units.
inline unsigned unitValue(TextUnit unit) noexcept {
    if constexpr (TextUnitBits == 8) return static_cast<unsigned char>(unit);
    else return static_cast<unsigned>(unit);
}

// The text unit that holds the ASCII character `character`.
constexpr TextUnit unitOf(char character) noexcept { return static_cast<TextUnit>(character); }

// Number of units before the terminating zero unit; 0 for a null text.
inline std::size_t textLength(const TextUnit* text) noexcept {
    if (text == nullptr) return 0;
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

inline bool isDecimalDigit(TextUnit unit) noexcept { return unitValue(unit) - '0' < 10u; }
inline unsigned decimalValue(TextUnit unit) noexcept { return unitValue(unit) - '0'; }

// The value of a hexadecimal digit (either letter case), or -1.
inline int hexadecimalValue(TextUnit unit) noexcept {
    unsigned value = unitValue(unit);
    if (value - '0' < 10u) return static_cast<int>(value - '0');
    if (value - 'a' < 6u) return static_cast<int>(value - 'a' + 10);
    if (value - 'A' < 6u) return static_cast<int>(value - 'A' + 10);
    return -1;
}

// Lower-cases ASCII letters only. The scanner compares with the ASCII words
// "err" and "inf", so other letters never matter.
inline unsigned lowerAscii(TextUnit unit) noexcept {
    unsigned value = unitValue(unit);
    return value - 'A' < 26u ? value + ('a' - 'A') : value;
}

// Copies the NUL-terminated ASCII `characters` into `out` (without the NUL);
// returns the number of units written.
inline std::size_t copyAscii(TextUnit* out, const char* characters) noexcept {
    std::size_t count = 0;
    for (; characters[count] != 0; ++count) out[count] = unitOf(characters[count]);
    return count;
}

}  // namespace quillon
