// Rising factorials as products of a run of consecutive factors.
//
// A run of 64 factors or more is split in half and each half computed on its
// own, the upper half (one factor longer for an odd count) into a temporary
// first, then the lower half in x itself, and the two multiplied: the result
// is a balanced product tree whose large multiplications meet operands of
// similar length, where the split limb product pays off. Shorter runs are
// multiplied in one factor at a time.
//
// Before the product is formed, the outcomes that need no product are
// settled: a run through 0 is 0, an infinity stays infinite, and a result too
// large for any record is the error value, found from a cheap lower bound on
// its size instead of by exhausting memory.
//
// A factorial whose record no host watches (library storage) is formed from
// the primes up to n instead (kernel/factorial_primes.cpp): its odd part is
// written into the record above the power of two, which one shift then
// supplies. A record with host storage takes the rising product from 1, so
// that the host sees the very storage requests it always has.
#include "numtheory/factorial.hpp"

#include <cmath>

#include "arith/addition.hpp"
#include "arith/multiplication.hpp"
#include "core/constructors.hpp"
#include "core/temporary.hpp"
#include "kernel/factorial_primes.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "numtheory/size_bounds.hpp"

namespace quillon {

namespace {

// Runs of this many factors or more are split in two.
constexpr Word SplitCount = 64;

bool isOdd(Word count) noexcept { return (count & 1) != 0; }

// A short run of small positive factors into a record no host watches
// (library storage): as many consecutive factors as fit are multiplied in
// one limb first, so the record takes a few products by a limb instead of
// one per factor. Returns false, doing nothing, for any other run.
bool groupedSmallRun(Z* x, Word count) {
    if (hasHostStorage(x) || x->Sign != 1 || x->LastIndex != 0 || x->Limbs == nullptr) return false;
    const Limb first = x->Limbs[0];
    const Limb last = first + static_cast<Limb>(count - 1);
    if (last < first) return false;
    Temporary group;
    Limb factor = first + 1;
    while (factor <= last && factor != 0) {
        Limb product = 1;
        for (; factor <= last && factor != 0; ++factor) {
            Limb high;
            const Limb next = multiplyFull(product, factor, high);
            if (high != 0) break;
            product = next;
        }
        dimLimbs(group, 1, 1, ZKind_Number);
        group->Limbs[0] = product;
        multiply(x, simplify(group));
    }
    return true;
}

// The product of the run of `count` factors that starts at x, stored in x;
// x is neither the error value nor 0, and count is at least 1. A finite run
// reaching 0 is not split (the caller settles it), so no partial product of
// the tree starts at 0.
void risingProduct(Z* x, Word count) {
    if (count >= SplitCount) {
        const Word lowerCount = count / 2;
        Temporary upperHalf, offset;
        copy(upperHalf, x);
        set(offset, lowerCount);
        add(upperHalf, offset);
        risingProduct(upperHalf, count - lowerCount);
        risingProduct(x, lowerCount);
        multiply(x, upperHalf);
        return;
    }
    if (groupedSmallRun(x, count)) return;
    Temporary factor, step;
    copy(factor, x);
    one(step, 1);
    for (Word index = 2; index <= count; ++index) {
        add(factor, step);
        multiply(x, factor);
    }
}

// A finite x <= 0 whose run x .. x + count - 1 reaches 0.
bool runReachesZero(const Z* x, Word count) noexcept {
    if (x->Sign != -1) return false;
    return limbCountOf(x) == 1 && readLimbs(x)[0] < static_cast<Limb>(count);
}

// Bits of n! are at least n * log2(n / e), since n! >= (n / e)^n.
double factorialBitsLowerBound(double count) noexcept {
    const double bits = count * (std::log2(count) - 1.4426950408889634);
    return bits > 0 ? bits : 0;
}

// For a finite x with a run that avoids 0: every factor's magnitude is at
// least its index in the run (so the product is at least count!), and for
// x >= 2 every factor is at least x (so at least x^count).
bool productExceedsMemory(const Z* x, Word count) noexcept {
    const double factors = static_cast<double>(count);
    double bits = factorialBitsLowerBound(factors);
    if (x->Sign == 1) {
        const double powerBits = (significantBits(x) - 1) * factors + 1;
        if (powerBits > bits) bits = powerBits;
    }
    return exceedsRecordSize(bits);
}

// The record as the destination of a factorial's odd part: its limbs start
// at the limb of the power of two, with one limb more for the shift into
// place.
class RecordAboveTwoPower final : public OddFactorialDestination {
public:
    RecordAboveTwoPower(Z* x, Word twoExponent) noexcept : x_(x), offsetLimbs_(twoExponent / LimbBits) {}
    Limb* reserve(Word limbCount) override {
        dimLimbs(x_, offsetLimbs_ + limbCount + 1, 1, ZKind_Number);
        return x_->Limbs + offsetLimbs_;
    }

private:
    Z* x_;
    Word offsetLimbs_;
};

// x := n! for n >= 2 in a record with library storage: the odd part above
// 2^(n - popcount(n)).
void factorialFromPrimes(Z* x, Word n) {
    const Word twoExponent = factorialTwoExponent(n);
    RecordAboveTwoPower destination(x, twoExponent);
    const Word oddCount = oddFactorial(n, destination);
    const Word shift = twoExponent % LimbBits;
    if (shift != 0) shiftLimbs(x->Limbs + twoExponent / LimbBits, oddCount + 1, shift);
    simplify(x);
}

}  // namespace

Z* pochhammer(Z* x, Word count) {
    if (isError(x) || isZeroKind(x)) return x;
    if (count <= 1) {
        // Count 0 is the empty product. A negative count has no integer
        // value in general; x is left as it is, as for the count 1.
        return count == 0 ? one(x, 1) : x;
    }
    if (isInfinite(x)) {
        // Short runs go through the products (each a sign rule); a long run
        // of an infinity is settled without forming a tree of them.
        if (count < SplitCount) risingProduct(x, count);
        else infinity(x, x->Sign == -1 && isOdd(count) ? -1 : 1);
        return x;
    }
    const bool reachesZero = runReachesZero(x, count);
    if (reachesZero && count >= SplitCount) return zero(x);
    if (!reachesZero && productExceedsMemory(x, count)) return error(x);
    risingProduct(x, count);
    return x;
}

Z* factorial(Z* x) {
    // The count is the machine word of the build: the 32-bit builds keep the
    // low 32 bits of the 64-bit value.
    const Word count = static_cast<Word>(get(x));
    if (hasLibraryStorage(x) && count >= 2) {
        if (exceedsRecordSize(factorialBitsLowerBound(static_cast<double>(count)))) return error(x);
        factorialFromPrimes(x, count);
        return x;
    }
    one(x, 1);
    return pochhammer(x, count);
}

}  // namespace quillon
