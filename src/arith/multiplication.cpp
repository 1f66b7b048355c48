#include "arith/multiplication.hpp"

#include <cstring>

#include "core/constructors.hpp"
#include "core/temporary.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"

namespace quillon {

namespace {

// The product of two finite magnitudes, neither zero nor one. a's old value
// moves to a temporary because a receives fresh storage of exactly both limb
// counts; the operand with more limbs goes first.
Z* generalProduct(Z* a, const Z* b) {
    Temporary saved;
    copy(saved, a);
    const Z* longer = saved;
    const Z* shorter = b == a ? saved.get() : b;
    if (shorter->LastIndex > longer->LastIndex) {
        const Z* swap = longer;
        longer = shorter;
        shorter = swap;
    }
    dimLimbs(a, longer->LastIndex + shorter->LastIndex + 2, longer->Sign * shorter->Sign, ZKind_Number);
    multiplyLimbsTuned(a->Limbs, readLimbs(longer), limbCountOf(longer), readLimbs(shorter), limbCountOf(shorter));
    return simplify(a);
}

void moveLimbs(Limb* destination, const Limb* source, Word count) noexcept {
    std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(Limb));
}

Z* shiftUp(Z* z, Word wholeLimbs, Word bits) {
    const Word limbCount = limbCountOf(z);
    reDimLimbs(z, limbCount + wholeLimbs + 1);
    if (wholeLimbs > 0) {
        moveLimbs(z->Limbs + wholeLimbs, z->Limbs, limbCount);
        std::memset(z->Limbs, 0, static_cast<std::size_t>(wholeLimbs) * sizeof(Limb));
    }
    if (bits > 0) shiftLimbs(z->Limbs + wholeLimbs, limbCount + 1, bits);
    return z;
}

Z* shiftDown(Z* z, Word wholeLimbs, Word bits) {
    const Word remaining = limbCountOf(z) - wholeLimbs;
    if (remaining <= 0) return zero(z);
    if (wholeLimbs > 0) {
        moveLimbs(z->Limbs, z->Limbs + wholeLimbs, remaining);
        reDimLimbs(z, remaining);
    }
    if (bits > 0) shiftLimbs(z->Limbs, remaining, -bits);
    return z;
}

}  // namespace

Z* multiply(Z* a, const Z* b) {
    if (isError(a) || isError(b)) return error(a);
    const bool eitherZero = isZeroKind(a) || isZeroKind(b);
    if (isInfinite(a) || isInfinite(b)) return eitherZero ? error(a) : infinity(a, a->Sign * b->Sign);
    if (eitherZero) return zero(a);
    if (isOneKind(b)) {
        a->Sign *= b->Sign;
        return a;
    }
    if (isOneKind(a)) {
        const bool negative = a->Sign == -1;
        copy(a, b);
        return negative ? negate(a) : a;
    }
    return generalProduct(a, b);
}

// Shifting works on the magnitude alone: the sign stays (unless the result
// is zero) and the kind is not consulted, so the special values, whose limb
// is 0, come out as zero. A record left without limbs reads as zero too.
Z* shift(Z* z, Word bitCount) {
    const Word wholeLimbs = bitCount / LimbBits;
    Word bits = bitCount % LimbBits;
    if (bits < 0) bits = -bits;
    z->Kind = ZKind_Number;
    if (z->Limbs == nullptr) return zero(z);
    if (bitCount > 0) shiftUp(z, wholeLimbs, bits);
    else if (bitCount < 0) shiftDown(z, -wholeLimbs, bits);
    return simplify(z);
}

}  // namespace quillon
