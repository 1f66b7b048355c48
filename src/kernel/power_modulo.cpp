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
//     reduction).
#include "kernel/power_modulo.hpp"

#include <cstring>

#include "kernel/division.hpp"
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
    }
}

void powerModuloLimbs(Limb* result, const Limb* base, Word baseCount, const Limb* exponent, Word exponentCount,
                      const Limb* modulus, Word modulusCount) {
    // Montgomery reduction is quadratic (one row per limb): past a measured
    // length the division, which divides recursively on the split products,
    // overtakes it.
    const bool odd = (modulus[0] & 1) != 0;
    PowerReduction reduction = PowerReduction::LongDivision;
    if (odd && modulusCount <= Tuned::PowerModuloMontgomeryLimit) reduction = PowerReduction::Montgomery;
    else if (modulusCount >= Tuned::PowerModuloReciprocalThreshold) reduction = PowerReduction::Reciprocal;
    powerModuloLimbsBy(reduction, result, base, baseCount, exponent, exponentCount, modulus, modulusCount);
}

}  // namespace quillon
