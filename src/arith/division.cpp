#include "arith/division.hpp"

#include "arith/addition.hpp"
#include "arith/short_values.hpp"
#include "core/constructors.hpp"
#include "core/operand.hpp"
#include "core/temporary.hpp"
#include "kernel/division.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"

namespace quillon {

namespace {

// Both results are the error value; the remainder, when wanted, is written
// first, as in every other outcome.
Z* failBoth(Z* a, Z* remainder) {
    if (remainder != nullptr) error(remainder);
    return error(a);
}

// The remainder convention: a non-zero remainder takes the divisor's sign,
// so when dividend and divisor differ in sign the remainder m (held with the
// dividend's sign) becomes m + divisor, of magnitude |divisor| - m.
void giveDivisorSign(Z* remainder, Word dividendSign, const Z* divisor) {
    if (!isZeroKind(remainder) && dividendSign != divisor->Sign) add(remainder, divisor);
}

// Dividends of at most this many limbs are copied to the stack before a's
// storage is replaced; longer ones to a temporary.
constexpr Word ShortDividendLimbs = 64;

// The quotient of two magnitudes through the limb division, from a copy of
// the dividend's limbs. A host-storage quotient gets fresh storage as long
// as the dividend; a library-storage one just the limbs the quotient can
// have, which the kernel needs zero-filled. The remainder gets storage as
// long as the divisor, every limb of which the kernel writes.
[[gnu::always_inline]] inline Z* quotientFromCopy(Z* a, const Limb* dividend, Word dividendCount, const Z* divisor,
                                                  Z* remainder) {
    const Word dividendSign = a->Sign;
    const Word divisorCount = limbCountOf(divisor);
    const Word quotientCount = hasLibraryStorage(a) ? dividendCount - divisorCount + 1 : dividendCount;
    dimLimbs(a, quotientCount, dividendSign * divisor->Sign, ZKind_Number);
    if (remainder != nullptr) dimLimbs(remainder, divisorCount, dividendSign, ZKind_Number, FreshLimbs::Overwritten);
    const bool done = divideLimbsBlockwise(a->Limbs, dividend, dividendCount, readLimbs(divisor), divisorCount,
                                           remainder != nullptr ? remainder->Limbs : nullptr);
    // The kernel refuses only a divisor whose limbs are all zero, which
    // divideFinite has already turned away; should it refuse, the remainder
    // record, already re-dimensioned, must not be left out of normal form,
    // so it receives the error value as well.
    if (!done) return failBoth(a, remainder);
    if (remainder != nullptr) {
        simplify(remainder);
        giveDivisorSign(remainder, dividendSign, divisor);
    }
    return simplify(a);
}

// The divisor is in normal form and no longer than a.
[[gnu::always_inline]] inline Z* generalQuotient(Z* a, const Z* divisor, Z* remainder) {
    const Word dividendCount = limbCountOf(a);
    if (dividendCount <= ShortDividendLimbs) {
        Limb dividend[ShortDividendLimbs];
        copyShortLimbs(dividend, readLimbs(a), dividendCount);
        return quotientFromCopy(a, dividend, dividendCount, divisor, remainder);
    }
    Temporary dividend;
    copy(dividend, a);
    return quotientFromCopy(a, readLimbs(dividend), dividendCount, divisor, remainder);
}

// a shorter than the divisor by limb count: the quotient is 0 and the
// remainder is a itself, moved to the divisor's sign.
Z* shortDividend(Z* a, const Z* divisor, Z* remainder) {
    if (remainder != nullptr) {
        copy(remainder, a);
        giveDivisorSign(remainder, a->Sign, divisor);
    }
    return zero(a);
}

Z* divideFinite(Z* a, const Z* divisor, Z* remainder) {
    // The divisor comes trimmed, so it is zero only as the one limb 0: a
    // zero divisor held out of normal form (a non-zero kind over zero limbs)
    // is still a zero divisor.
    if (limbCountOf(divisor) == 1 && readLimbs(divisor)[0] == 0) return failBoth(a, remainder);
    if (limbCountOf(a) < limbCountOf(divisor)) return shortDividend(a, divisor, remainder);
    return generalQuotient(a, divisor, remainder);
}

// The quotient of two magnitudes of at most two limbs, in one limb division
// when both are single limbs and in two for a single-limb divisor; the
// remainder comes out.
DoubleLimb shortQuotient(DoubleLimb x, DoubleLimb y, DoubleLimb& remainder) noexcept {
    if ((y >> LimbBits) != 0) {
        const DoubleLimb quotient = x / y;
        remainder = x - quotient * y;
        return quotient;
    }
    const auto divisor = static_cast<Limb>(y);
    const auto high = static_cast<Limb>(x >> LimbBits);
    if (high == 0) {
        remainder = static_cast<Limb>(x) % divisor;
        return static_cast<Limb>(x) / divisor;
    }
    Limb low;
    const Limb highQuotient = high / divisor;
    const Limb lowQuotient = divideDouble(high % divisor, static_cast<Limb>(x), divisor, low);
    remainder = low;
    return static_cast<DoubleLimb>(highQuotient) << LimbBits | lowQuotient;
}

// The remainder r of |x| / |y| under the convention above: non-zero, it
// takes the divisor's sign, and |y| - r when the signs differ.
Z* storeShortRemainder(Z* z, const ShortValue& x, const ShortValue& y, DoubleLimb r) {
    return storeDoubleLimbResult(z, r == 0 || x.sign == y.sign ? r : y.magnitude - r, y.sign);
}

Z* shortDivision(Z* a, const ShortValue& x, const ShortValue& y, Z* remainder) {
    DoubleLimb r;
    const DoubleLimb q = shortQuotient(x.magnitude, y.magnitude, r);
    if (remainder != nullptr) storeShortRemainder(remainder, x, y, r);
    return storeDoubleLimbResult(a, q, x.sign * y.sign);
}

// Destinations that all take a short result, and operands that are short.
bool readShortDivision(const Z* a, const Z* b, const Z* remainder, ShortValue& x, ShortValue& y) noexcept {
    return takesShortResult(a) && (remainder == nullptr || takesShortResult(remainder)) && readShortValue(a, x) &&
           readShortValue(b, y);
}

// Every decision is taken from the divisor's value on entry, even when the
// divisor is also the remainder destination (which is written first): the
// divisor is then read from a copy. The operands are in the form the
// library reads (see core/operand.hpp).
Z* divideOperands(Z* a, const Z* b, Z* remainder) {
    Temporary divisorCopy;
    if (remainder != nullptr && remainder == b) b = copy(divisorCopy, b);

    if (isError(a) || isError(b) || isZeroKind(b)) return failBoth(a, remainder);
    if (isInfinite(a) && isInfinite(b)) return failBoth(a, remainder);
    if (isInfinite(b)) {
        if (remainder != nullptr) copy(remainder, a);
        return zero(a);
    }
    if (isInfinite(a)) {
        if (remainder != nullptr) error(remainder);
        return infinity(a, a->Sign * b->Sign);
    }
    if (isZeroKind(a) || isOneKind(b)) {
        const Word divisorSign = b->Sign;
        if (remainder != nullptr) zero(remainder);
        a->Sign *= divisorSign;
        return a;
    }
    if (a == b) {
        if (remainder != nullptr) zero(remainder);
        return one(a, 1);
    }
    return divideFinite(a, b, remainder);
}

// The records as the host passed them, out of line so that the
// straight-line path sets up no frame for them; two separate plain numbers
// whose remainder goes elsewhere go straight to their quotient. A remainder
// destination that is also the divisor is written, so it is trimmed in
// place too.
[[gnu::noinline]] Z* divideGenerally(Z* a, const Z* b, Z* remainder) {
    if (a != b && remainder != b && isPlainNumber(a) && isPlainNumber(b)) return divideFinite(a, b, remainder);
    trimInPlace(a);
    if (remainder != nullptr && remainder == b) trimInPlace(remainder);
    return divideOperands(a, OperandValue(b), remainder);
}

// The quotient goes to a temporary, the remainder to a.
[[gnu::noinline]] Z* moduloGenerally(Z* a, const Z* b) {
    trimInPlace(a);
    const OperandValue divisor(b);
    Temporary quotient;
    copy(quotient, a);
    divideOperands(quotient, divisor, a);
    return a;
}

// A destination whose kept block is small (kept for every request it holds)
// and holds limbCount limbs, so that dimLimbs and simplify keep it too.
bool keepsSmallBlockFor(const Z* z, Word limbCount) noexcept {
    return keepsBlockForTwoLimbs(z) && keepsBlockFor(z, limbCount);
}

// z := sign * its first limbCount limbs in normal form, in its kept small block.
Z* settleLimbsInKeptBlock(Z* z, Word limbCount, Word sign) noexcept {
    Word count = significantLimbs(z->Limbs, limbCount);
    if (count == 0) count = 1;
    Word kind = ZKind_Number;
    if (count == 1) settleOneLimb(z->Limbs[0], kind, sign);
    return settleInKeptBlock(z, count, kind, sign);
}

// The remainder convention of giveDivisorSign on the magnitude m in
// remainder[0 .. count): a non-zero m becomes |divisor| - m when the signs
// differ.
void complementRemainder(Limb* remainder, const Limb* divisor, Word count) noexcept {
    if (significantLimbs(remainder, count) == 0) return;
    Limb borrow = 0;
    for (Word i = 0; i < count; ++i) remainder[i] = subtractWithBorrow(divisor[i], remainder[i], borrow);
}

// The operands the kernel's short division takes, into a destination
// whose kept small block holds the dividend: plain numbers in normal form,
// two records, a divisor of 2 to 4 limbs and a dividend no shorter and of at
// most ShortDivisionDividendLimbs.
bool takesShortDivision(const Z* a, const Z* b) noexcept {
    if (a == b || !isNormalNumber(a) || !isNormalNumber(b)) return false;
    const Word dividendCount = a->LastIndex + 1;
    const Word divisorCount = b->LastIndex + 1;
    return hasShortDivisorLength(b) && dividendCount >= divisorCount && dividendCount <= ShortDivisionDividendLimbs &&
           keepsSmallBlockFor(a, dividendCount);
}

// The remainder's record, its magnitude in its first divisorCount limbs, in
// normal form with the divisor's sign (giveDivisorSign).
Z* settleRemainderInKeptBlock(Z* remainder, const Z* divisor, Word dividendSign) noexcept {
    const Word divisorCount = divisor->LastIndex + 1;
    if (dividendSign != divisor->Sign) complementRemainder(remainder->Limbs, divisor->Limbs, divisorCount);
    return settleLimbsInKeptBlock(remainder, divisorCount, divisor->Sign);
}

}  // namespace

Z* divideInKeptBlocks(Z* a, const Z* b, Z* remainder) noexcept {
    if (remainder == a || remainder == b || !takesShortDivision(a, b)) return nullptr;
    const Word dividendCount = a->LastIndex + 1;
    const Word divisorCount = b->LastIndex + 1;
    if (remainder != nullptr && !keepsSmallBlockFor(remainder, divisorCount)) return nullptr;
    const Word dividendSign = a->Sign;
    divideShortLimbs(a->Limbs, a->Limbs, dividendCount, b->Limbs, divisorCount,
                     remainder != nullptr ? remainder->Limbs : nullptr);
    if (remainder != nullptr) settleRemainderInKeptBlock(remainder, b, dividendSign);
    return settleLimbsInKeptBlock(a, dividendCount - divisorCount + 1, dividendSign * b->Sign);
}

Z* moduloInKeptBlock(Z* a, const Z* b) noexcept {
    if (!takesShortDivision(a, b)) return nullptr;
    Limb quotient[ShortDivisionDividendLimbs];
    divideShortLimbs(quotient, a->Limbs, a->LastIndex + 1, b->Limbs, b->LastIndex + 1, a->Limbs);
    return settleRemainderInKeptBlock(a, b, a->Sign);
}

// A remainder destination that is a itself is outside the contract; it is
// treated as no remainder destination, so a receives the quotient (its value
// in every other outcome, where a is written last) and no storage is
// overrun.
Z* divide(Z* a, const Z* b, Z* remainder) {
    if (remainder == a) remainder = nullptr;
    ShortValue x, y;
    if (readShortDivision(a, b, remainder, x, y)) return shortDivision(a, x, y, remainder);
    return divideGenerally(a, b, remainder);
}

Z* modulo(Z* a, const Z* b) {
    ShortValue x, y;
    if (!readShortDivision(a, b, nullptr, x, y)) return moduloGenerally(a, b);
    DoubleLimb r;
    shortQuotient(x.magnitude, y.magnitude, r);
    return storeShortRemainder(a, x, y, r);
}

}  // namespace quillon
