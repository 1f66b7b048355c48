// Modular powers by a sliding window over the exponent's bits.
//
// Left to right, a zero bit costs one squaring; a set bit opens a window of
// up to k bits that ends in a set bit, whose value w is odd, and costs one
// squaring per bit of the window plus one product by base^w from a table of
// the odd powers base^1, base^3, ..., base^(2^k - 1). So an exponent of b
// bits takes about b squarings and b / (k + 1) products, besides the
// 2^(k - 1) products that build the table; slidingWindowBits picks the k
// with the least of that sum.
//
// The products are reduced by a Reducer, which also says how a value enters
// its residue form and leaves it again:
//   MontgomeryReducer (odd moduli up to a measured length): residues are
//     x R mod m and a product's reduction is a Montgomery reduction, no
//     division at all;
//   DivisionReducer (the other moduli up to a measured length): residues are
//     the plain remainders and a product is reduced by one division by m;
//   ReciprocalReducer (longer ones): the same residues, each product
//     divided through m's reciprocal, computed once (two products a
//     reduction);
//   PowerOfTwoReducer (the factor 2^k of an even modulus): residues are the
//     low k bits, a product's reduction keeps them.
//
// An even modulus m = 2^k q (q odd) splits by the Chinese remainder theorem:
// r1 = x mod q by the odd modulus's own reduction, r2 = x mod 2^k by
// products cut to k bits, and x mod m = r1 + q t with t = (r2 - r1) / q mod
// 2^k, found limb by limb as in a Montgomery reduction (Hensel's lifting).
// Both parts cost less than a division by m after every product; the join,
// quadratic in the shorter part, is bounded as Montgomery reduction is.
#include "kernel/power_modulo.hpp"

#include <algorithm>
#include <cstring>

#include "kernel/division.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/montgomery.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/reciprocal.hpp"
#include "kernel/scratch.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

namespace {

// result := value 2^(LimbBits offsetLimbs) mod modulus in modulusCount limbs.
// The value is padded to the modulus's length first, since the division
// hands back no more remainder limbs than the dividend has.
void remainderOfShifted(Limb* result, const Limb* value, Word valueCount, const Limb* modulus, Word modulusCount,
                        Word offsetLimbs) {
    const Word paddedCount = valueCount > modulusCount ? valueCount : modulusCount;
    ScratchLimbs work(static_cast<std::size_t>(2 * paddedCount + offsetLimbs + 1));
    Limb* padded = work.data();
    Limb* quotient = padded + paddedCount;
    copyLimbs(padded, value, valueCount);
    divideLimbs(quotient, padded, paddedCount, modulus, modulusCount, result, offsetLimbs);
}

class MontgomeryReducer {
public:
    MontgomeryReducer(const Limb* modulus, Word count)
        : modulus_(modulus), count_(count), inverse_(montgomeryLimbInverse(modulus[0])),
          wide_(2 * static_cast<std::size_t>(count)) {}

    void enter(Limb* residue, const Limb* value, Word valueCount) {
        remainderOfShifted(residue, value, valueCount, modulus_, count_, count_);
    }
    void multiply(Limb* result, const Limb* a, const Limb* b) {
        montgomeryMultiply(result, a, b, modulus_, count_, inverse_, wide_.data());
    }
    void leave(Limb* result, const Limb* residue) {
        clearLimbs(wide_.data() + count_, count_);
        copyLimbs(wide_.data(), residue, count_);
        montgomeryReduce(result, wide_.data(), modulus_, count_, inverse_);
    }

private:
    const Limb* modulus_;
    Word count_;
    Limb inverse_;
    ScratchLimbs wide_;
};

class DivisionReducer {
public:
    DivisionReducer(const Limb* modulus, Word count)
        : modulus_(modulus), count_(count), work_(3 * static_cast<std::size_t>(count) + 2) {}

    void enter(Limb* residue, const Limb* value, Word valueCount) {
        remainderOfShifted(residue, value, valueCount, modulus_, count_, 0);
    }
    void multiply(Limb* result, const Limb* a, const Limb* b) {
        Limb* wide = work_.data();
        Limb* quotient = wide + 2 * count_;
        clearLimbs(work_.data(), 3 * count_ + 2);
        multiplyLimbsTuned(wide, a, count_, b, count_);
        divideLimbsBlockwise(quotient, wide, 2 * count_, modulus_, count_, result);
    }
    void leave(Limb* result, const Limb* residue) { copyLimbs(result, residue, count_); }

private:
    const Limb* modulus_;
    Word count_;
    ScratchLimbs work_;
};

class ReciprocalReducer {
public:
    ReciprocalReducer(const Limb* modulus, Word count)
        : modulus_(modulus), count_(count), divisor_(modulus, count),
          work_(3 * static_cast<std::size_t>(count) + 1) {}

    void enter(Limb* residue, const Limb* value, Word valueCount) {
        remainderOfShifted(residue, value, valueCount, modulus_, count_, 0);
    }
    void multiply(Limb* result, const Limb* a, const Limb* b) {
        Limb* wide = work_.data();
        Limb* quotient = wide + 2 * count_;
        clearLimbs(wide, 2 * count_);
        multiplyLimbsTuned(wide, a, count_, b, count_);
        divisor_.divide(quotient, result, wide, 2 * count_);
    }
    void leave(Limb* result, const Limb* residue) { copyLimbs(result, residue, count_); }

private:
    const Limb* modulus_;
    Word count_;
    FixedDivisor divisor_;
    ScratchLimbs work_;
};

class PowerOfTwoReducer {
public:
    explicit PowerOfTwoReducer(Word bits)
        : count_((bits + LimbBits - 1) / LimbBits), bits_(bits), wide_(2 * static_cast<std::size_t>(count_)) {}

    Word count() const noexcept { return count_; }
    void enter(Limb* residue, const Limb* value, Word valueCount) {
        clearLimbs(residue, count_);
        copyLimbs(residue, value, valueCount < count_ ? valueCount : count_);
        keepLowBits(residue);
    }
    void multiply(Limb* result, const Limb* a, const Limb* b) {
        clearLimbs(wide_.data(), 2 * count_);
        multiplyLimbsTuned(wide_.data(), a, count_, b, count_);
        copyLimbs(result, wide_.data(), count_);
        keepLowBits(result);
    }
    void leave(Limb* result, const Limb* residue) { copyLimbs(result, residue, count_); }
    // value mod 2^bits, for a value of count() limbs.
    void keepLowBits(Limb* value) const noexcept {
        const int spare = static_cast<int>(bits_ % LimbBits);
        if (spare != 0) value[count_ - 1] &= (Limb{1} << spare) - 1;
    }

private:
    Word count_;
    Word bits_;
    ScratchLimbs wide_;
};

// Bits highBit down to lowBit of the exponent (at most LimbBits of them).
Word exponentBits(const Limb* exponent, Word highBit, Word lowBit) noexcept {
    Word value = 0;
    for (Word bit = highBit; bit >= lowBit; --bit) value = 2 * value + getBit(exponent, bit);
    return value;
}

template <typename Reducer>
void slidingWindowPower(Limb* result, const Limb* base, Word baseCount, const Limb* exponent, Word highest,
                        Word count, Reducer& reducer) {
    const int windowBits = slidingWindowBits(highest);
    const Word tableSize = Word{1} << (windowBits - 1);
    ScratchLimbs work(static_cast<std::size_t>((tableSize + 2) * count));
    Limb* table = work.data();  // base^(2 i + 1) at table + i count
    Limb* square = table + tableSize * count;
    Limb* accumulator = square + count;
    reducer.enter(table, base, baseCount);
    if (tableSize > 1) reducer.multiply(square, table, table);
    for (Word i = 1; i < tableSize; ++i) reducer.multiply(table + i * count, table + (i - 1) * count, square);

    bool started = false;
    for (Word bit = highest; bit >= 0;) {
        if (getBit(exponent, bit) == 0) {
            reducer.multiply(accumulator, accumulator, accumulator);
            --bit;
            continue;
        }
        Word low = bit - windowBits + 1 > 0 ? bit - windowBits + 1 : 0;
        while (getBit(exponent, low) == 0) ++low;
        const Limb* odd = table + (exponentBits(exponent, bit, low) >> 1) * count;
        if (!started) {
            copyLimbs(accumulator, odd, count);
            started = true;
        } else {
            for (Word step = low; step <= bit; ++step) reducer.multiply(accumulator, accumulator, accumulator);
            reducer.multiply(accumulator, accumulator, odd);
        }
        bit = low - 1;
    }
    reducer.leave(result, accumulator);
}

// t := d / q mod B^count for odd q (d of count limbs, used up): each limb
// of the Montgomery-style multiple u = -d / q clears one limb of d + q u,
// and t = -u.
void divideModPowerOfTwo(Limb* t, Limb* d, Word count, const Limb* q, Word qCount) noexcept {
    const Limb inverse = montgomeryLimbInverse(q[0]);
    for (Word i = 0; i < count; ++i) {
        const Limb factor = d[i] * inverse;
        t[i] = factor;
        const Word rowCount = qCount < count - i ? qCount : count - i;
        const Limb carry = addProductRow(d + i, q, rowCount, factor);
        if (rowCount < count - i) addLimb(d + i + rowCount, count - i - rowCount, carry);
    }
    for (Word i = 0; i < count; ++i) t[i] = ~t[i];
    addLimb(t, count, 1);
}

// The number of zero limbs at the bottom of a non-zero value.
Word lowZeroLimbs(const Limb* value) noexcept {
    Word count = 0;
    while (value[count] == 0) ++count;
    return count;
}

// powerModuloLimbs for an even modulus, by its odd part and its power of two
// (see the top of the file); the exponent's highest set bit is `highest`.
void evenModulusPower(Limb* result, const Limb* base, Word baseCount, const Limb* exponent, Word exponentCount,
                      Word highest, const Limb* modulus, Word modulusCount) {
    const Word zeroLimbs = lowZeroLimbs(modulus);
    const int zeroBits = trailingZeros(modulus[zeroLimbs]);
    const Word twoPower = zeroLimbs * LimbBits + zeroBits;
    PowerOfTwoReducer lowReducer(twoPower);
    const Word lowCount = lowReducer.count();
    const Word oddCapacity = modulusCount - zeroLimbs;
    ScratchLimbs work(static_cast<std::size_t>(2 * oddCapacity + 3 * lowCount + modulusCount + 1));
    Limb* odd = work.data();                  // q
    Limb* oddResidue = odd + oddCapacity;     // r1
    Limb* lowResidue = oddResidue + oddCapacity;  // r2, then r2 - r1
    Limb* lift = lowResidue + lowCount;       // t
    Limb* product = lift + lowCount;          // q t, modulusCount + lowCount + 1 limbs
    copyLimbs(odd, modulus + zeroLimbs, oddCapacity);
    if (zeroBits != 0) shiftLimbs(odd, oddCapacity, -zeroBits);
    const Word oddCount = significantLimbs(odd, oddCapacity);
    if (oddCount > 1 || odd[0] > 1)
        powerModuloLimbs(oddResidue, base, baseCount, exponent, exponentCount, odd, oddCount);
    slidingWindowPower(lowResidue, base, baseCount, exponent, highest, lowCount, lowReducer);
    subtractLimbs(lowResidue, lowCount, oddResidue, oddCount < lowCount ? oddCount : lowCount);
    divideModPowerOfTwo(lift, lowResidue, lowCount, odd, oddCount);
    lowReducer.keepLowBits(lift);
    // r1 + q t < q + q (2^k - 1) = m.
    multiplyLimbsLongerFirst(product, odd, oddCount, lift, significantLimbs(lift, lowCount));
    addLimbs(product, modulusCount, oddResidue, oddCount);
    copyLimbs(result, product, modulusCount);
}

}  // namespace

int slidingWindowBits(Word highestBit) noexcept {
    // Cost in products for k bits: the 2^(k - 1) table entries and one
    // product per window, about bits / (k + 1) windows.
    const double bits = static_cast<double>(highestBit + 1);
    auto cost = [bits](int k) { return static_cast<double>(Word{1} << (k - 1)) + bits / (k + 1); };
    int windowBits = 1;
    while (windowBits < 12 && cost(windowBits + 1) < cost(windowBits)) ++windowBits;
    return windowBits;
}

void powerModuloLimbsBy(PowerReduction reduction, Limb* result, const Limb* base, Word baseCount,
                        const Limb* exponent, Word exponentCount, const Limb* modulus, Word modulusCount) {
    const Word highest = highestBit(exponent, exponentCount);
    if (highest < 0) {
        // base^0 = 1, below every modulus of 2 or more.
        clearLimbs(result, modulusCount);
        result[0] = 1;
        return;
    }
    switch (reduction) {
    case PowerReduction::Montgomery: {
        MontgomeryReducer reducer(modulus, modulusCount);
        slidingWindowPower(result, base, baseCount, exponent, highest, modulusCount, reducer);
        return;
    }
    case PowerReduction::Reciprocal: {
        ReciprocalReducer reducer(modulus, modulusCount);
        slidingWindowPower(result, base, baseCount, exponent, highest, modulusCount, reducer);
        return;
    }
    case PowerReduction::LongDivision: {
        DivisionReducer reducer(modulus, modulusCount);
        slidingWindowPower(result, base, baseCount, exponent, highest, modulusCount, reducer);
        return;
    }
    case PowerReduction::EvenSplit:
        evenModulusPower(result, base, baseCount, exponent, exponentCount, highest, modulus, modulusCount);
        return;
    }
}

void powerModuloLimbs(Limb* result, const Limb* base, Word baseCount, const Limb* exponent, Word exponentCount,
                      const Limb* modulus, Word modulusCount) {
    // Montgomery reduction is quadratic (one row per limb): past a measured
    // length the division, which divides recursively on the split products,
    // overtakes it.
    // An even modulus splits into its odd part, which chooses again, and its
    // power of two, unless both are long: joining them takes one row per limb
    // of the shorter, like a Montgomery reduction, so it is bounded alike.
    const bool odd = (modulus[0] & 1) != 0;
    const Word zeroLimbs = lowZeroLimbs(modulus);
    const bool splits = !odd && std::min(zeroLimbs + 1, modulusCount - zeroLimbs) <= Tuned::PowerModuloMontgomeryLimit;
    PowerReduction reduction = PowerReduction::LongDivision;
    if (splits) reduction = PowerReduction::EvenSplit;
    else if (odd && modulusCount <= Tuned::PowerModuloMontgomeryLimit) reduction = PowerReduction::Montgomery;
    else if (modulusCount >= Tuned::PowerModuloReciprocalThreshold) reduction = PowerReduction::Reciprocal;
    powerModuloLimbsBy(reduction, result, base, baseCount, exponent, exponentCount, modulus, modulusCount);
}

}  // namespace quillon
