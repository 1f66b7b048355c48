// Signed division and remainder: quotient toward zero, a non-zero remainder
// with the divisor's sign. Both take records as a host passes them (see
// core/operand.hpp).
#pragma once

#include <cstddef>

#include "core/record.hpp"

namespace quillon {

// a := a / b; remainder, when not null, := the remainder. remainder may be
// b (decisions use b's value on entry); a remainder that is a itself is
// treated as none. A divisor of kind number whose limbs are all zero (out
// of normal form) gives the error value in a and in the remainder.
Z* divide(Z* a, const Z* b, Z* remainder);
Z* modulo(Z* a, const Z* b);

// divide for plain numbers in normal form (Sign -1 or +1), a divisor of 2 to
// 4 limbs and a dividend no shorter and of at most ShortDivisionDividendLimbs
// (kernel/division.hpp), three separate records, where the quotient and the
// remainder (when wanted) go into their records' kept small blocks, which
// hold them: the kernel's short division straight into those blocks, which
// cannot fail, and the results a divide would leave. Null, touching nothing,
// otherwise (host storage among the destinations included).
[[gnu::noinline]] Z* divideInKeptBlocks(Z* a, const Z* b, Z* remainder) noexcept;

// The divisor lengths of divideInKeptBlocks and moduloInKeptBlock, two to
// four limbs, tested before their call, so that other divisions (a
// single-limb divisor's above all) pay for no call.
inline bool hasShortDivisorLength(const Z* b) noexcept {
    return static_cast<std::size_t>(b->LastIndex - 1) < 3;
}

// modulo for the operands divideInKeptBlocks takes, b not a: the remainder
// straight into a's kept small block, the quotient on the stack, and the
// fields a modulo would leave. Null, touching nothing, otherwise.
[[gnu::noinline]] Z* moduloInKeptBlock(Z* a, const Z* b) noexcept;

}  // namespace quillon
