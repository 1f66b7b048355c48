// The one switch between the portable kernel loops and their fast paths.
//
// The portable loops (plain C++ on limbs and double limbs) are correct on
// every compiler and width, and they are the reference the fast paths are
// tested against: building with QUILLON_PORTABLE_KERNEL (the CMake option of
// the same name) makes FastKernel false, and every kernel routine that has a
// fast path then takes its portable loop instead. The test suites run
// against both builds.
//
// The fast paths need nothing beyond the processor's add with carry and
// subtract with borrow, reached through the compiler's x86 intrinsics in
// either width; elsewhere FastKernel is false as well.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/limb_ops.hpp"

#if !defined(QUILLON_PORTABLE_KERNEL) && (defined(__x86_64__) || defined(__i386__))
#include <x86intrin.h>
#define QUILLON_CARRY_INTRINSICS 1
#endif

namespace quillon {

#ifdef QUILLON_CARRY_INTRINSICS
constexpr bool FastKernel = true;

namespace fast {

// out := a + b + carryIn; returns the carry out. The carry stays a flag
// between consecutive calls, so an unrolled chain of these becomes one
// chain of add-with-carry instructions.
inline unsigned char addCarry(unsigned char carryIn, Limb a, Limb b, Limb& out) noexcept {
#ifdef __x86_64__
    unsigned long long sum;
    unsigned char carry = _addcarry_u64(carryIn, a, b, &sum);
#else
    unsigned int sum;
    unsigned char carry = _addcarry_u32(carryIn, a, b, &sum);
#endif
    out = static_cast<Limb>(sum);
    return carry;
}

// out := a - b - borrowIn; returns the borrow out.
inline unsigned char subtractBorrow(unsigned char borrowIn, Limb a, Limb b, Limb& out) noexcept {
#ifdef __x86_64__
    unsigned long long difference;
    unsigned char borrow = _subborrow_u64(borrowIn, a, b, &difference);
#else
    unsigned int difference;
    unsigned char borrow = _subborrow_u32(borrowIn, a, b, &difference);
#endif
    out = static_cast<Limb>(difference);
    return borrow;
}

}  // namespace fast
#else
constexpr bool FastKernel = false;

// Without the intrinsics the same steps in plain C++, so that code written
// for both paths compiles everywhere; FastKernel keeps it from running.
namespace fast {

inline unsigned char addCarry(unsigned char carryIn, Limb a, Limb b, Limb& out) noexcept {
    Limb carry = carryIn;
    out = addWithCarry(a, b, carry);
    return static_cast<unsigned char>(carry);
}

inline unsigned char subtractBorrow(unsigned char borrowIn, Limb a, Limb b, Limb& out) noexcept {
    Limb borrow = borrowIn;
    out = subtractWithBorrow(a, b, borrow);
    return static_cast<unsigned char>(borrow);
}

}  // namespace fast
#endif

}  // namespace quillon
