// The magnitude is read as a little-endian byte string. The window starts at
// the highest non-zero byte p: eight bytes when that byte is below 0x80, seven
// when its top bit is set, so the window always fits a signed 64-bit integer
// with its top bit clear and keeps 56 to 63 significant bits. The bytes below
// the window change the result by less than 2^-55 relative, well under the
// rounding of the floating-point result. The estimate is
// log10(window) + (index of the window's lowest byte) * log10(256).
#include "numtheory/log_estimate.hpp"

#include <cmath>
#include <cstdint>

namespace quillon {

namespace {

constexpr double Log10Of256 = 2.4082399653118496;

// Byte `index` of a magnitude stored as limbs, least significant first.
unsigned byteAt(const Limb* limbs, Word index) noexcept {
    const Limb limb = limbs[index / LimbBytes];
    return static_cast<unsigned>((limb >> (8 * (index % LimbBytes))) & 0xFF);
}

// Index of the highest non-zero byte, or -1 when every byte is zero.
Word highestNonZeroByte(const Limb* limbs, Word byteCount) noexcept {
    Word index = byteCount - 1;
    while (index >= 0 && byteAt(limbs, index) == 0) --index;
    return index;
}

}  // namespace

double logEstimate(const Z* z) noexcept {
    const Limb* limbs = readLimbs(z);
    const Word top = highestNonZeroByte(limbs, byteLengthOf(z));
    if (top < 0) return -HUGE_VAL;
    const Word windowBytes = byteAt(limbs, top) >= 0x80 ? 7 : 8;
    const Word lowest = top >= windowBytes - 1 ? top - (windowBytes - 1) : 0;
    std::uint64_t window = 0;
    for (Word index = top; index >= lowest; --index) window = (window << 8) | byteAt(limbs, index);
    return std::log10(static_cast<double>(static_cast<std::int64_t>(window))) + static_cast<double>(lowest) * Log10Of256;
}

}  // namespace quillon
