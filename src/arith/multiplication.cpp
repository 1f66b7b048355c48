#include "arith/multiplication.hpp"

#include <cstring>

#include "arith/short_values.hpp"
#include "core/constructors.hpp"
#include "core/operand.hpp"
#include "core/temporary.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"

namespace quillon {

namespace {

// Products of at most this many limbs are formed in a block on the stack,
// straight from the operands, before a's storage is replaced; a needs no
// copy then. A library-storage a whose block holds the product instead
// keeps a copy of its own limbs on the stack and receives the product in
// place.
constexpr Word ShortProductLimbs = 64;

// A product in which one side is a single limb, for a destination with
// library storage: no host sees how its storage changes, so a grows in place
// (or takes b's limbs) and is multiplied by the single limb, without the copy
// of a that replacing its storage would need.
Z* scaledInPlace(Z* a, const Z* b, Word sign) {
    Limb factor;
    if (limbCountOf(b) == 1) {
        factor = readLimbs(b)[0];
    } else {
        factor = readLimbs(a)[0];
        copy(a, b);
    }
    const Word longCount = limbCountOf(a);
    reDimLimbs(a, longCount + 1);
    a->Limbs[longCount] = multiplyByLimb(a->Limbs, longCount, factor);
    a->Kind = ZKind_Number;
    a->Sign = sign;
    return simplify(a);
}

// The product of two four-limb magnitudes into a's block, which holds it
// (see formFourByFour).
QUILLON_LINE_ALIGNED [[gnu::noinline]] Z* fourByFourInPlace(Z* a, const Z* b, Word sign) noexcept {
    dimLimbs(a, 8, sign, ZKind_Number, FreshLimbs::Overwritten);
    formFourByFour(a, b);
    return simplify(a);
}

// A short product into a's block, which holds it, from a copy of a's limbs
// on the stack.
QUILLON_LINE_ALIGNED [[gnu::noinline]] Z* shortProductInPlace(Z* a, const Z* b, Word firstCount, Word secondCount, Word sign) {
    Limb first[ShortProductLimbs];
    copyShortLimbs(first, a->Limbs, firstCount);
    const Limb* second = b == a ? first : readLimbs(b);
    dimLimbs(a, firstCount + secondCount, sign, ZKind_Number);
    multiplyLimbsLongerFirst(a->Limbs, first, firstCount, second, secondCount);
    return simplify(a);
}

// A short product formed on the stack, then stored in a's fresh storage.
QUILLON_LINE_ALIGNED [[gnu::noinline]] Z* shortProductFromStack(Z* a, const Z* b, Word firstCount, Word secondCount, Word sign) {
    const Word productCount = firstCount + secondCount;
    Limb product[ShortProductLimbs];
    clearShortLimbs(product, productCount);
    multiplyLimbsLongerFirst(product, readLimbs(a), firstCount, readLimbs(b), secondCount);
    dimLimbs(a, productCount, sign, ZKind_Number, FreshLimbs::Overwritten);
    copyShortLimbs(a->Limbs, product, productCount);
    return simplify(a);
}

// A long product: a receives fresh storage of exactly both limb counts, so
// its old value first moves to a temporary.
[[gnu::noinline]] Z* longProduct(Z* a, const Z* b, Word firstCount, Word secondCount, Word sign) {
    Temporary saved;
    copy(saved, a);
    const Limb* second = b == a ? readLimbs(saved) : readLimbs(b);
    dimLimbs(a, firstCount + secondCount, sign, ZKind_Number);
    multiplyLimbsLongerFirst(a->Limbs, readLimbs(saved), firstCount, second, secondCount);
    return simplify(a);
}

// The product of two finite magnitudes, neither zero nor one, each way in a
// function of its own, so that the short ones set up only the frame they
// need.
QUILLON_LINE_ALIGNED Z* generalProduct(Z* a, const Z* b) {
    const Word firstCount = limbCountOf(a);
    const Word secondCount = b == a ? firstCount : limbCountOf(b);
    const Word productCount = firstCount + secondCount;
    const Word sign = a->Sign * b->Sign;
    if (hasLibraryStorage(a) && a->Limbs != nullptr && (secondCount == 1 || firstCount == 1))
        return scaledInPlace(a, b, sign);
    if (productCount > ShortProductLimbs) return longProduct(a, b, firstCount, secondCount, sign);
    // The block of a takes the product in place when it holds it and b's
    // limbs are not a's own (which the product overwrites).
    if (!keepsBlockFor(a, productCount) || (b != a && b->Limbs == a->Limbs))
        return shortProductFromStack(a, b, firstCount, secondCount, sign);
    if (takesFourByFourInPlace(a, b)) return fourByFourInPlace(a, b, sign);
    return shortProductInPlace(a, b, firstCount, secondCount, sign);
}

// The straight-line product of two magnitudes of at most two limbs, one of
// them two limbs long: the four limb products summed in their columns (each
// column sum fits a double limb).
ShortLimbs shortProduct(DoubleLimb x, DoubleLimb y) noexcept {
    const auto x0 = static_cast<Limb>(x), x1 = static_cast<Limb>(x >> LimbBits);
    const auto y0 = static_cast<Limb>(y), y1 = static_cast<Limb>(y >> LimbBits);
    const DoubleLimb low = static_cast<DoubleLimb>(x0) * y0;
    const DoubleLimb cross1 = static_cast<DoubleLimb>(x0) * y1;
    const DoubleLimb cross2 = static_cast<DoubleLimb>(x1) * y0;
    const DoubleLimb high = static_cast<DoubleLimb>(x1) * y1;
    const DoubleLimb second = (low >> LimbBits) + static_cast<Limb>(cross1) + static_cast<Limb>(cross2);
    const DoubleLimb third =
        (second >> LimbBits) + (cross1 >> LimbBits) + (cross2 >> LimbBits) + static_cast<Limb>(high);
    return {{static_cast<Limb>(low), static_cast<Limb>(second), static_cast<Limb>(third),
             static_cast<Limb>(third >> LimbBits) + static_cast<Limb>(high >> LimbBits)},
            4};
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

// The general cases, on operands in the form the library reads (see
// core/operand.hpp).
Z* multiplyOperands(Z* a, const Z* b) {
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

// The records as the host passed them, trimmed and sent to the special
// values or the product.
[[gnu::noinline]] Z* multiplyRecordsAsPassed(Z* a, const Z* b) {
    trimInPlace(a);
    return multiplyOperands(a, OperandValue(b));
}

}  // namespace

Z* storeShortProduct(Z* a, DoubleLimb x, DoubleLimb y, Word sign) {
    return storeShortResult(a, shortProduct(x, y), sign);
}

// Two plain numbers go straight to their product.
QUILLON_LINE_ALIGNED Z* multiplyGenerally(Z* a, const Z* b) {
    if (isPlainNumber(a) && isPlainNumber(b)) return generalProduct(a, b);
    return multiplyRecordsAsPassed(a, b);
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
