// The greatest common divisor of two magnitudes, by Lehmer's method.
//
// Euclid's remainder sequence u, v -> v, u mod v is driven almost entirely
// by the leading bits of u and v: the quotients of the first steps are the
// same for the true values and for their top 2 * LimbBits - 1 bits. So the
// loop takes x and y, the top 2 * LimbBits - 1 bits of u and the bits of v
// at the same position, and runs Euclid on those double limbs alone, while
// it tracks the cofactors that express the current pair in terms of the
// pair it started from:
//
//     current u = a u0 - b v0,  current v = d v0 - c u0   (even step count)
//     current u = b v0 - a u0,  current v = c u0 - d v0   (odd step count)
//
// with a, b, c, d >= 0 (the signs alternate, so magnitudes and a parity say
// it all). Since u0 / 2^h and v0 / 2^h lie in [x0, x0 + 1) and [y0, y0 + 1),
// the true current ratio lies between (x - b) / (y + d) and (x + a) / (y - c)
// (even; the odd case swaps the roles), and while both bounds have the same
// integer part that part is the true quotient (Knuth's condition). The
// inner loop stops at the first step it cannot prove, or when a cofactor
// would outgrow one limb; one pass over the limbs then applies the cofactors
// to u and v at once, which removes about a limb's worth of bits from each
// for four limb products per limb.
//
// When not even the first quotient can be proved (v much shorter than u, or
// a huge quotient) the step is one full division, u, v -> v, u mod v. Once
// the values fit in two limbs a binary gcd on double limbs ends the work.
#include "kernel/gcd.hpp"

#include <cstring>
#include <utility>

#include "kernel/division.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/scratch.hpp"

namespace quillon {

namespace {

constexpr int ApproximationBits = 2 * LimbBits - 1;

int trailingZeros(Limb value) noexcept {
    if constexpr (LimbBits == 64) return __builtin_ctzll(value);
    else return __builtin_ctz(value);
}

// Number of zero bits below the lowest set bit; value must be non-zero.
int trailingZeros(DoubleLimb value) noexcept {
    const Limb low = static_cast<Limb>(value);
    return low != 0 ? trailingZeros(low) : LimbBits + trailingZeros(static_cast<Limb>(value >> LimbBits));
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

// Stores a non-zero double limb; returns its limb count.
Word writeDouble(Limb* limbs, DoubleLimb value) noexcept {
    limbs[0] = static_cast<Limb>(value);
    limbs[1] = static_cast<Limb>(value >> LimbBits);
    return limbs[1] != 0 ? 2 : 1;
}

// ApproximationBits bits of the array from bit `position` up (zeros past
// its end).
DoubleLimb bitsFrom(const Limb* limbs, Word count, Word position) noexcept {
    const Word index = position / LimbBits;
    const int offset = static_cast<int>(position % LimbBits);
    auto limbAt = [&](Word i) -> DoubleLimb { return i < count ? limbs[i] : 0; };
    DoubleLimb value = (limbAt(index) | limbAt(index + 1) << LimbBits) >> offset;
    if (offset != 0) value |= limbAt(index + 2) << (2 * LimbBits - offset);
    return value & ((DoubleLimb{1} << ApproximationBits) - 1);
}

// floor(numerator / denominator), denominator > 0; the quotients of a
// remainder sequence are mostly tiny, so a few subtractions come first.
DoubleLimb smallQuotient(DoubleLimb numerator, DoubleLimb denominator) noexcept {
    if (numerator < denominator) return 0;
    DoubleLimb rest = numerator - denominator;
    for (DoubleLimb quotient = 1; quotient < 8; ++quotient) {
        if (rest < denominator) return quotient;
        rest -= denominator;
    }
    return numerator / denominator;
}

// value * factor modulo 2^(2 LimbBits), in two limb products.
DoubleLimb timesLimb(DoubleLimb value, Limb factor) noexcept {
    const DoubleLimb low = static_cast<DoubleLimb>(static_cast<Limb>(value)) * factor;
    const Limb high = static_cast<Limb>(value >> LimbBits) * factor;
    return low + (static_cast<DoubleLimb>(high) << LimbBits);
}

// The proved cofactors of a run of the inner loop (see above).
struct Cofactors {
    Limb a = 1, b = 0, c = 0, d = 1;
    bool odd = false;
};

// Runs Euclid on the approximations x > y of u and v as long as each
// quotient is provably the true one and the cofactors fit in a limb.
Cofactors provedQuotients(DoubleLimb x, DoubleLimb y) noexcept {
    Cofactors m;
    for (;;) {
        // Lower and upper bound of the true ratio as fractions.
        DoubleLimb lowNumerator, lowDenominator, highNumerator, highDenominator;
        if (!m.odd) {
            if (y <= m.c || x < m.b) break;
            lowNumerator = x - m.b, lowDenominator = y + m.d;
            highNumerator = x + m.a, highDenominator = y - m.c;
        } else {
            if (y <= m.d || x < m.a) break;
            lowNumerator = x - m.a, lowDenominator = y + m.c;
            highNumerator = x + m.b, highDenominator = y - m.d;
        }
        const DoubleLimb wideQuotient = smallQuotient(highNumerator, highDenominator);
        if (wideQuotient > AllOnes) break;
        const Limb quotient = static_cast<Limb>(wideQuotient);
        const DoubleLimb nextC = m.a + static_cast<DoubleLimb>(quotient) * m.c;
        const DoubleLimb nextD = m.b + static_cast<DoubleLimb>(quotient) * m.d;
        if (nextC > AllOnes || nextD > AllOnes) break;
        // The low bound must have the same integer part. Its denominator
        // exceeds the high bound's by c + d, and both quotient * c and
        // quotient * d fit in a limb, so this product cannot overflow.
        const DoubleLimb lowProduct = timesLimb(lowDenominator, quotient);
        if (lowProduct > lowNumerator || lowNumerator - lowProduct >= lowDenominator) break;
        m.a = m.c, m.b = m.d;
        m.c = static_cast<Limb>(nextC), m.d = static_cast<Limb>(nextD);
        m.odd = !m.odd;
        const DoubleLimb remainder = x - timesLimb(y, quotient);
        x = y;
        y = remainder;
    }
    return m;
}

// Over count limbs, with the inputs read before the outputs are written at
// each index (so outputs may be the inputs):
//   firstOut  := p first - q second,  secondOut := s second - r first,
// both known to be non-negative and to fit in count limbs.
void crossCombine(Limb* firstOut, Limb* secondOut, const Limb* first, const Limb* second, Word count, Limb p,
                  Limb q, Limb r, Limb s) noexcept {
    Limb pCarry = 0, qCarry = 0, rCarry = 0, sCarry = 0, firstBorrow = 0, secondBorrow = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb f = first[i], g = second[i];
        const DoubleLimb pf = static_cast<DoubleLimb>(p) * f + pCarry;
        const DoubleLimb qg = static_cast<DoubleLimb>(q) * g + qCarry;
        const DoubleLimb sg = static_cast<DoubleLimb>(s) * g + sCarry;
        const DoubleLimb rf = static_cast<DoubleLimb>(r) * f + rCarry;
        pCarry = static_cast<Limb>(pf >> LimbBits), qCarry = static_cast<Limb>(qg >> LimbBits);
        sCarry = static_cast<Limb>(sg >> LimbBits), rCarry = static_cast<Limb>(rf >> LimbBits);
        firstOut[i] = subtractWithBorrow(static_cast<Limb>(pf), static_cast<Limb>(qg), firstBorrow);
        secondOut[i] = subtractWithBorrow(static_cast<Limb>(sg), static_cast<Limb>(rf), secondBorrow);
    }
}

// The working pair u >= v > 0 in three rotating buffers (the third takes a
// division's remainder) and the quotient buffer of that division.
class GcdState {
public:
    GcdState(const Limb* larger, Word largerCount, const Limb* smaller, Word smallerCount)
        : scratch_(4 * static_cast<std::size_t>(largerCount) + 1), capacity_(largerCount) {
        u_ = scratch_.data();
        v_ = u_ + capacity_;
        spare_ = v_ + capacity_;
        quotient_ = spare_ + capacity_;
        std::memcpy(u_, larger, largerCount * sizeof(Limb));
        std::memcpy(v_, smaller, smallerCount * sizeof(Limb));
        uCount_ = largerCount;
        vCount_ = smallerCount;
    }

    Word finish(Limb* result) {
        for (;;) {
            if (vCount_ == 0) {
                std::memcpy(result, u_, uCount_ * sizeof(Limb));
                return uCount_;
            }
            if (uCount_ <= 2) return writeDouble(result, binaryGcd(readDouble(u_, uCount_), readDouble(v_, vCount_)));
            if (vCount_ == 1) {
                const Limb rest = divideByLimb(u_, uCount_, v_[0]);
                return writeDouble(result, binaryGcd(v_[0], rest));
            }
            if (!lehmerStep()) divisionStep();
        }
    }

private:
    // One pass of proved quotients applied to u and v; false when not even
    // the first quotient could be proved.
    bool lehmerStep() noexcept {
        const Word position = highestBit(u_, uCount_) + 1 - ApproximationBits;
        const Cofactors m = provedQuotients(bitsFrom(u_, uCount_, position), bitsFrom(v_, vCount_, position));
        if (m.b == 0) return false;
        if (vCount_ < uCount_) std::memset(v_ + vCount_, 0, (uCount_ - vCount_) * sizeof(Limb));
        if (!m.odd) crossCombine(u_, v_, u_, v_, uCount_, m.a, m.b, m.c, m.d);
        else crossCombine(u_, v_, v_, u_, uCount_, m.b, m.a, m.d, m.c);
        uCount_ = significantLimbs(u_, uCount_);
        vCount_ = significantLimbs(v_, uCount_);
        return true;
    }

    // u, v := v, u mod v.
    void divisionStep() {
        std::memset(quotient_, 0, (uCount_ - vCount_ + 1) * sizeof(Limb));
        divideLimbs(quotient_, u_, uCount_, v_, vCount_, spare_, 0);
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

Word greatestCommonDivisorLimbs(Limb* result, const Limb* first, Word firstCount, const Limb* second,
                                Word secondCount) {
    firstCount = significantLimbs(first, firstCount);
    secondCount = significantLimbs(second, secondCount);
    if (compareLimbs(first, firstCount, second, secondCount) < 0) {
        std::swap(first, second);
        std::swap(firstCount, secondCount);
    }
    GcdState state(first, firstCount, second, secondCount);
    return state.finish(result);
}

}  // namespace quillon
