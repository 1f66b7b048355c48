// The greatest common divisor of two magnitudes: Lehmer's method, and above
// a measured length (kernel/tuning) Moller's half-gcd (gcd_half.hpp).
//
// Lehmer's method reduces the pair by the double-limb reduction of its
// leading bits (gcd_reduction.hpp), about a limb's worth of bits from both
// values per pass over the limbs; when the leading bits allow no step (one
// value much shorter, or a huge quotient) it takes one division, u, v -> v,
// u mod v. Once the values fit in two limbs a binary gcd on double limbs
// ends the work.
//
// The half-gcd method reduces a pair of n limbs by the half-gcd of its top
// n / 2 limbs, which removes about n / 4 limbs from both at the cost of a
// few products (splits at n / 3 and 2n / 3 measured no faster), and takes
// one division when that makes no step; below its threshold Lehmer's
// method finishes.
#include "kernel/gcd.hpp"

#include <algorithm>
#include <utility>

#include "kernel/division.hpp"
#include "kernel/gcd_half.hpp"
#include "kernel/gcd_reduction.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

namespace {

// Number of zero bits below the lowest set bit; value must be non-zero.
int trailingZeros(DoubleLimb value) noexcept {
    const Limb low = static_cast<Limb>(value);
    return low != 0 ? quillon::trailingZeros(low)
                    : LimbBits + quillon::trailingZeros(static_cast<Limb>(value >> LimbBits));
}

// gcd of two double limbs by the binary method (gcd(x, 0) = x).
DoubleLimb binaryGcd(DoubleLimb x, DoubleLimb y) noexcept {
    if (x == 0) return y;
    if (y == 0) return x;
    const int commonShift = trailingZeros(x | y);
    x >>= trailingZeros(x);
    do {
        y >>= trailingZeros(y);
        if (x > y) std::swap(x, y);
        y -= x;
    } while (y != 0);
    return x << commonShift;
}

DoubleLimb readDouble(const Limb* limbs, Word count) noexcept {
    DoubleLimb value = limbs[0];
    if (count > 1) value |= static_cast<DoubleLimb>(limbs[1]) << LimbBits;
    return value;
}

// Stores a non-zero double limb in as many limbs as it needs; returns
// their count.
Word writeDouble(Limb* limbs, DoubleLimb value) noexcept {
    limbs[0] = static_cast<Limb>(value);
    const Limb high = static_cast<Limb>(value >> LimbBits);
    if (high == 0) return 1;
    limbs[1] = high;
    return 2;
}

// The working pair u >= v > 0 in three rotating buffers of the longer
// operand's length (the third takes a division's remainder) and the
// quotient buffer of that division.
class GcdPair {
public:
    GcdPair(const Limb* first, Word firstCount, const Limb* second, Word secondCount)
        : scratch_(4 * static_cast<std::size_t>(std::max(firstCount, secondCount)) + 1),
          capacity_(std::max(firstCount, secondCount)) {
        u_ = scratch_.data();
        v_ = u_ + capacity_;
        spare_ = v_ + capacity_;
        quotient_ = spare_ + capacity_;
        copyLimbs(u_, first, firstCount);
        copyLimbs(v_, second, secondCount);
        uCount_ = firstCount;
        vCount_ = secondCount;
        order();
    }

    // Half-gcd reductions while the pair has at least halfGcdFrom limbs.
    void reduceByHalfGcd(Word halfGcdFrom, Word recursionFrom) {
        while (vCount_ != 0 && uCount_ >= halfGcdFrom) {
            if (uCount_ != vCount_ || !halfGcdStep(recursionFrom)) divisionStep();
            order();
        }
    }

    // Lehmer's method to the end; writes the gcd and returns its limb count.
    Word finishByLehmer(Limb* result) {
        for (;;) {
            if (vCount_ == 0) {
                copyLimbs(result, u_, uCount_);
                return uCount_;
            }
            if (uCount_ <= 2) return writeDouble(result, binaryGcd(readDouble(u_, uCount_), readDouble(v_, vCount_)));
            if (vCount_ == 1) {
                const Limb rest = divideByLimb(u_, uCount_, v_[0]);
                return writeDouble(result, binaryGcd(v_[0], rest));
            }
            if (!lehmerStep()) divisionStep();
            order();
        }
    }

private:
    void order() noexcept {
        if (compareLimbs(u_, uCount_, v_, vCount_) < 0) {
            std::swap(u_, v_);
            std::swap(uCount_, vCount_);
        }
    }

    void recount() noexcept {
        const Word count = uCount_;
        uCount_ = significantLimbs(u_, count);
        vCount_ = significantLimbs(v_, count);
    }

    // One double-limb reduction from the normalised leading bits; false
    // when it makes no step.
    bool lehmerStep() noexcept {
        const Word position = highestBit(u_, uCount_) + 1 - 2 * LimbBits;
        SmallReduction step;
        if (!reduceDoubleLimbs(doubleLimbWindow(u_, uCount_, position), doubleLimbWindow(v_, vCount_, position),
                               step))
            return false;
        clearLimbs(v_ + vCount_, uCount_ - vCount_);
        applyReductionInverse(u_, v_, uCount_, step);
        recount();
        return true;
    }

    // The half-gcd of the top half of a pair of equal lengths.
    bool halfGcdStep(Word recursionFrom) {
        const Word p = uCount_ / 2;
        const Word topCount = uCount_ - p;
        ReductionMatrix matrix(topCount - topCount / 2 + 1);
        if (halfGcd(u_ + p, v_ + p, topCount, matrix, recursionFrom) == 0) return false;
        applyMatrixToLowerLimbs(u_, v_, uCount_, p, matrix);
        recount();
        return true;
    }

    // u, v := v, u mod v.
    void divisionStep() {
        clearLimbs(quotient_, uCount_ - vCount_ + 1);
        divideLimbsBlockwise(quotient_, u_, uCount_, v_, vCount_, spare_);
        Limb* formerU = u_;
        u_ = v_;
        uCount_ = vCount_;
        v_ = spare_;
        vCount_ = significantLimbs(spare_, uCount_);
        spare_ = formerU;
    }

    ScratchLimbs scratch_;
    Word capacity_;
    Limb* u_;
    Limb* v_;
    Limb* spare_;
    Limb* quotient_;
    Word uCount_;
    Word vCount_;
};

}  // namespace

Word lehmerGcdLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second, Word secondCount) {
    GcdPair pair(first, significantLimbs(first, firstCount), second, significantLimbs(second, secondCount));
    return pair.finishByLehmer(result);
}

Word halfGcdLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  Word halfGcdFrom, Word recursionFrom) {
    GcdPair pair(first, significantLimbs(first, firstCount), second, significantLimbs(second, secondCount));
    pair.reduceByHalfGcd(halfGcdFrom, recursionFrom);
    return pair.finishByLehmer(result);
}

Word greatestCommonDivisorLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second,
                                Word secondCount) {
    return halfGcdLimbs(result, first, firstCount, second, secondCount, Tuned::HalfGcdThreshold,
                        Tuned::HalfGcdRecursionThreshold);
}

}  // namespace quillon
