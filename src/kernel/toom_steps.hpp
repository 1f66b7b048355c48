// Steps shared by the Toom splits: sums and differences of arrays (plain
// and with one operand shifted) and exact divisions by small odd numbers.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/fast_paths.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"

namespace quillon {

// destination[0 .. count) := first + second (first - second), count >= 0;
// returns the carry (borrow) out of the top. Any of the arrays may be the
// same, or they are separate. The splits form their evaluations and
// interpolations from these, so that no pass copies an array only for the
// next one to add to it.
inline Limb sumOf(Limb* destination, const Limb* first, const Limb* second, Word count) noexcept {
    if (count <= 0) return 0;
    if constexpr (FastKernel) return fast::addArrays(destination, first, second, count);
    Limb carry = 0;
    for (Word i = 0; i < count; ++i) destination[i] = addWithCarry(first[i], second[i], carry);
    return carry;
}

inline Limb differenceOf(Limb* destination, const Limb* first, const Limb* second, Word count) noexcept {
    if (count <= 0) return 0;
    if constexpr (FastKernel) return fast::subtractArrays(destination, first, second, count);
    Limb borrow = 0;
    for (Word i = 0; i < count; ++i) destination[i] = subtractWithBorrow(first[i], second[i], borrow);
    return borrow;
}

// destination[0 .. firstCount) := first +/- second for a second operand of
// secondCount <= firstCount limbs (read as zero above its top); returns the
// carry (borrow) out of the top. Same aliasing as above.
inline Limb sumOf(Limb* destination, const Limb* first, Word firstCount, const Limb* second,
                  Word secondCount) noexcept {
    Limb carry = sumOf(destination, first, second, secondCount);
    for (Word i = secondCount; i < firstCount; ++i) {
        const Limb limb = first[i] + carry;
        carry = carry & static_cast<Limb>(limb == 0);
        destination[i] = limb;
    }
    return carry;
}

inline Limb differenceOf(Limb* destination, const Limb* first, Word firstCount, const Limb* second,
                         Word secondCount) noexcept {
    Limb borrow = differenceOf(destination, first, second, secondCount);
    for (Word i = secondCount; i < firstCount; ++i) {
        const Limb limb = first[i];
        destination[i] = limb - borrow;
        borrow = borrow & static_cast<Limb>(limb == 0);
    }
    return borrow;
}

// destination[0 .. count) := first +/- second * 2^bits (0 < bits <
// LimbBits), both operands of count >= 0 limbs, in one pass: the shifted
// limb is formed on the way from the operand limb and the one below it.
// Returns what belongs above the top: the bits shifted out plus the carry
// (minus the borrow, as the amount still owed). Same aliasing as sumOf.
//
// 64-bit processes with the product rows' instructions take one carry
// chain in assembly: shlx, shrx and lea form the shifted limb without
// touching the carry flag, which adc (sbb) keeps, and so do the loops' lea
// and dec: the count % 4 limbs below the blocks one at a time, then blocks
// of four.
#ifdef QUILLON_PRODUCT_ROWS
#define QUILLON_SHIFTED_LIMB(step, offset)                                \
    "mov " offset "(%[second],%[index],8), %[limb]\n\t"                  \
    "shlx %[bits], %[limb], %[shifted]\n\t"                              \
    "shrx %[back], %[below], %[low]\n\t"                                 \
    "lea (%[shifted],%[low]), %[shifted]\n\t"                            \
    "mov %[limb], %[below]\n\t"                                          \
    "mov " offset "(%[first],%[index],8), %[limb]\n\t"                   \
    step " %[shifted], %[limb]\n\t"                                      \
    "mov %[limb], " offset "(%[destination],%[index],8)\n\t"
#define QUILLON_SHIFTED_CHAIN(step)                                                                  \
    asm volatile(                                                                                    \
        "xor %k[below], %k[below]\n\t" /* below = 0, carry flag clear */                          \
        "test %[head], %[head]\n\t"                                                                \
        "jz 3f\n"                                                                                   \
        "4:\n\t"                                                                                    \
        QUILLON_SHIFTED_LIMB(step, "0")                                                              \
        "lea 1(%[index]), %[index]\n\t"                                                            \
        "dec %[head]\n\t"                                                                           \
        "jnz 4b\n"                                                                                  \
        "3:\n\t"                                                                                    \
        "dec %[blocks]\n\t"                                                                         \
        "jz 2f\n\t"                                                                                 \
        QUILLON_SHIFTED_LIMB(step, "0")                                                              \
        QUILLON_SHIFTED_LIMB(step, "8")                                                              \
        QUILLON_SHIFTED_LIMB(step, "16")                                                             \
        QUILLON_SHIFTED_LIMB(step, "24")                                                             \
        "lea 4(%[index]), %[index]\n\t"                                                            \
        "jmp 3b\n"                                                                                  \
        "2:\n"                                                                                      \
        : [below] "=&r"(below), [limb] "=&r"(limb), [shifted] "=&r"(shifted), [low] "=&r"(low),       \
          [index] "+&r"(index), [head] "+&r"(head), [blocks] "+&r"(blocks), "=@ccc"(carry)            \
        : [first] "r"(first), [second] "r"(second), [destination] "r"(destination),                  \
          [bits] "r"(static_cast<Limb>(bits)), [back] "r"(static_cast<Limb>(LimbBits - bits))       \
        : "memory")

// The chain for count >= 1 limbs.
template <bool Subtract>
inline Limb combineShiftedChain(Limb* destination, const Limb* first, const Limb* second, Word count,
                                int bits) noexcept {
    Limb below, limb, shifted, low;
    Word index = 0;
    Word head = count & 3;
    Word blocks = (count >> 2) + 1;  // one more: the loop counts down before each block
    bool carry;
    if constexpr (Subtract) QUILLON_SHIFTED_CHAIN("sbb");
    else QUILLON_SHIFTED_CHAIN("adc");
    return (below >> (LimbBits - bits)) + static_cast<Limb>(carry);
}
#undef QUILLON_SHIFTED_LIMB
#undef QUILLON_SHIFTED_CHAIN
#endif

template <bool Subtract>
inline Limb combineShifted(Limb* destination, const Limb* first, const Limb* second, Word count, int bits) noexcept {
#ifdef QUILLON_PRODUCT_ROWS
    if (count > 0 && fast::wholeRowsAvailable())
        return combineShiftedChain<Subtract>(destination, first, second, count, bits);
#endif
    unsigned char carry = 0;
    Limb below = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb limb = second[i];
        const Limb shifted = (limb << bits) | (below >> (LimbBits - bits));
        below = limb;
        carry = Subtract ? fast::subtractBorrow(carry, first[i], shifted, destination[i])
                         : fast::addCarry(carry, first[i], shifted, destination[i]);
    }
    return (below >> (LimbBits - bits)) + carry;
}

inline Limb sumShifted(Limb* destination, const Limb* first, const Limb* second, Word count, int bits) noexcept {
    return combineShifted<false>(destination, first, second, count, bits);
}

inline Limb differenceShifted(Limb* destination, const Limb* first, const Limb* second, Word count,
                              int bits) noexcept {
    return combineShifted<true>(destination, first, second, count, bits);
}

// destination[0 .. count) := |first - second|, first of `count` limbs and
// second of secondCount <= count (read as zero above its top); returns
// whether first - second is negative.
inline bool absoluteDifference(Limb* destination, const Limb* first, Word count, const Limb* second,
                               Word secondCount) noexcept {
    const bool negative = compareLimbs(first, count, second, secondCount) < 0;
    if (negative) {  // second's limbs above its top are zero, and so are first's there
        differenceOf(destination, second, first, secondCount);
        clearLimbs(destination + secondCount, count - secondCount);
    } else {
        const Limb borrow = differenceOf(destination, first, second, secondCount);
        copyLimbs(destination + secondCount, first + secondCount, count - secondCount);
        subtractLimb(destination + secondCount, count - secondCount, borrow);
    }
    return negative;
}

// array[0 .. count) := array / divisor, for an array known to be a multiple
// of a divisor that divides 2^LimbBits - 1 (3 and 5 do in both widths).
// With B = 2^LimbBits and m = (B - 1) / divisor, 1 / divisor = -m / (1 - B)
// = -m (1 + B + B^2 + ...) in the B-adic numbers, so the quotient is
// Q = -(m X) (1 + B + B^2 + ...) modulo B^count, that is Q = B Q - m X:
// each quotient limb is the one below it minus the low limb of m a_i, the
// high limb of m a_(i-1) and the borrows owed (at most two). The limb
// products are independent of one another; only subtractions are chained,
// and no division instruction is involved.
//
// The dividend's limbs come from `next` (one call a limb, from the bottom,
// each read before the quotient limb of its place is stored), so that a
// step that forms the dividend can hand it over without storing it.
template <Limb Divisor, class Source>
void divideExactlyFrom(Limb* destination, Word count, Source&& next) noexcept {
    static_assert(Divisor > 1 && static_cast<Limb>(~Limb{0}) % Divisor == 0, "the divisor divides 2^LimbBits - 1");
    constexpr Limb factor = static_cast<Limb>(~Limb{0}) / Divisor;
    Limb* array = destination;
    Limb below = 0;      // the quotient limb below
    Limb highBelow = 0;  // the high limb of m a_(i-1)
    Limb owed = 0;
    for (Word i = 0; i < count; ++i) {
        Limb high;
        const Limb low = multiplyFull(next(), factor, high);
        const Limb sum = low + highBelow;
        Limb borrows = static_cast<Limb>(sum < low);
        const Limb subtrahend = sum + owed;
        borrows += static_cast<Limb>(subtrahend < sum);
        const Limb quotient = below - subtrahend;
        borrows += static_cast<Limb>(below < subtrahend);
        array[i] = quotient;
        below = quotient;
        highBelow = high;
        owed = borrows;
    }
}

// In place, 64-bit processes with the product rows' instructions take both
// halves in one loop on two carry chains: m X limb by limb (mulx, its high
// limb added to the next low one by adcx on the carry flag) and
// Q = B Q - m X as the sum Q B + not(m X) + 1 (adox on the overflow flag,
// the + 1 as the bottom quotient limb's start of 1 instead of 0); lea and
// jrcxz leave both flags alone.
#ifdef QUILLON_PRODUCT_ROWS
inline void divideExactlyChains(Limb* array, Word count, Limb factor) noexcept {
    Limb low, high, highBelow, below;
    Word index = -count;
    asm volatile(
        "xor %k[highBelow], %k[highBelow]\n\t"  // both flags clear
        "mov $1, %k[below]\n"
        "1:\n\t"
        "mov (%[end],%[index],8), %%rdx\n\t"
        "mulx %[factor], %[low], %[high]\n\t"
        "adcx %[highBelow], %[low]\n\t"
        "mov %[high], %[highBelow]\n\t"
        "not %[low]\n\t"
        "adox %[low], %[below]\n\t"
        "mov %[below], (%[end],%[index],8)\n\t"
        "lea 1(%[index]), %[index]\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n"
        : [low] "=&r"(low), [high] "=&r"(high), [highBelow] "=&r"(highBelow), [below] "=&r"(below),
          [index] "+&c"(index)
        : [end] "r"(array + count), [factor] "r"(factor)
        : "rdx", "cc", "memory");
}
#endif

template <Limb Divisor>
void divideExactly(Limb* array, Word count) noexcept {
#ifdef QUILLON_PRODUCT_ROWS
    if (count > 0 && fast::wholeRowsAvailable()) {
        divideExactlyChains(array, count, static_cast<Limb>(~Limb{0}) / Divisor);
        return;
    }
#endif
    Word index = 0;
    divideExactlyFrom<Divisor>(array, count, [array, &index] { return array[index++]; });
}

// array[0 .. count) := array / divisor for any odd divisor, the array known
// to be a multiple of it (as a two's-complement value modulo 2^(LimbBits
// count), so negative multiples divide as well): Hensel's exact division,
// each quotient limb the limb owed times the divisor's inverse modulo
// 2^LimbBits. Its steps wait on one another, so the divisors that divide
// 2^LimbBits - 1 take divideExactly above, whose products do not.
// The dividend's limbs come from `next`, as for divideExactlyFrom().
template <class Source>
void divideExactlyByOddFrom(Limb* array, Word count, Limb divisor, Source&& next) noexcept {
    switch (divisor) {
        case 3: divideExactlyFrom<3>(array, count, next); return;
        case 5: divideExactlyFrom<5>(array, count, next); return;
        case 15: divideExactlyFrom<15>(array, count, next); return;
        case 255: divideExactlyFrom<255>(array, count, next); return;
        default: break;
    }
    Limb inverse = divisor;  // right to 3 bits; each step doubles them
    for (int bits = 3; bits < LimbBits; bits *= 2) inverse *= 2 - divisor * inverse;
    Limb owed = 0;
    for (Word i = 0; i < count; ++i) {
        const Limb limb = next();
        const Limb borrow = static_cast<Limb>(limb < owed);
        const Limb quotient = (limb - owed) * inverse;
        array[i] = quotient;
        Limb high;
        multiplyFull(quotient, divisor, high);
        owed = high + borrow;
    }
}

inline void divideExactlyByOdd(Limb* array, Word count, Limb divisor) noexcept {
    switch (divisor) {
        case 3: divideExactly<3>(array, count); return;
        case 5: divideExactly<5>(array, count); return;
        case 15: divideExactly<15>(array, count); return;
        case 255: divideExactly<255>(array, count); return;
        default: break;
    }
    Word index = 0;
    divideExactlyByOddFrom(array, count, divisor, [array, &index] { return array[index++]; });
}

// array[0 .. count) := array * 2^bits for bits > 0 and array / 2^-bits (the
// array read as a two's-complement value, exactly divisible) for bits < 0,
// modulo 2^(LimbBits count), any number of bits, in one pass: for the
// splits' non-negative values (below 2^(LimbBits count - 1)) the plain
// shift, in loops without a branch in them.
inline void shiftBy(Limb* array, Word count, Word bits) noexcept {
    if (bits == 0 || count <= 0) return;
    const Word magnitude = bits > 0 ? bits : -bits;
    const Word limbs = magnitude < LimbBits * count ? magnitude / LimbBits : count;
    const int rest = static_cast<int>(magnitude % LimbBits);
    if (bits > 0) {
        if (rest == 0) {
            for (Word i = count - 1; i >= limbs; --i) array[i] = array[i - limbs];
        } else {
            for (Word i = count - 1; i > limbs; --i)
                array[i] = (array[i - limbs] << rest) | (array[i - limbs - 1] >> (LimbBits - rest));
            if (limbs < count) array[limbs] = array[0] << rest;
        }
        clearLimbs(array, limbs);
        return;
    }
    const Limb fill = static_cast<Limb>(0) - (array[count - 1] >> (LimbBits - 1));
    const Word kept = count - limbs;  // limbs that take a limb of the array
    if (rest == 0) {
        for (Word i = 0; i < kept; ++i) array[i] = array[i + limbs];
    } else {
        for (Word i = 0; i + 1 < kept; ++i)
            array[i] = (array[i + limbs] >> rest) | (array[i + limbs + 1] << (LimbBits - rest));
        if (kept > 0) array[kept - 1] = (array[count - 1] >> rest) | (fill << (LimbBits - rest));
    }
    for (Word i = kept; i < count; ++i) array[i] = fill;
}

// destination[0 .. count) -= operand[0 .. operandCount) * 2^bits modulo
// 2^(LimbBits count), bits >= 0 any number. Aliasing: separate.
inline void subtractShiftedBy(Limb* destination, Word count, const Limb* operand, Word operandCount,
                              Word bits) noexcept {
    const Word limbs = bits / LimbBits;
    const int rest = static_cast<int>(bits % LimbBits);
    if (limbs >= count) return;
    Limb* target = destination + limbs;
    const Word room = count - limbs;
    const Word length = operandCount < room ? operandCount : room;
    if (rest == 0) {
        subtractLimbs(target, room, operand, length);
        return;
    }
    const Limb owed = differenceShifted(target, target, operand, length, rest);
    if (length < room) subtractLimb(target + length, room - length, owed);
}

// The limbs of (first - second) / 2^bits (0 <= bits < LimbBits), the
// difference read as a two's-complement value modulo 2^(LimbBits count),
// one a call from the bottom: the difference is formed one limb ahead of
// the shift, so a caller may store limb i over first[i] once it has it.
class ShiftedDifference {
public:
    ShiftedDifference(const Limb* first, const Limb* second, Word count, int bits) noexcept
        : first_(first), second_(second), count_(count), bits_(bits) {
        borrow_ = fast::subtractBorrow(0, first[0], second[0], current_);
    }

    Limb operator()() noexcept {
        Limb next;
        if (++index_ < count_) borrow_ = fast::subtractBorrow(borrow_, first_[index_], second_[index_], next);
        else next = static_cast<Limb>(0) - (current_ >> (LimbBits - 1));
        const Limb limb = bits_ == 0 ? current_ : (current_ >> bits_) | (next << (LimbBits - bits_));
        current_ = next;
        return limb;
    }

private:
    const Limb* first_;
    const Limb* second_;
    Word count_;
    int bits_;
    Word index_ = 0;
    unsigned char borrow_ = 0;
    Limb current_ = 0;
};

// The step of the divided differences, (first - second) / 2^bits for a
// difference read as a two's-complement value modulo 2^(LimbBits count),
// in 64-bit processes with the product rows' instructions on a carry chain
// in assembly.
#ifdef QUILLON_PRODUCT_ROWS
#define QUILLON_SHIFTED_DOWN_LIMB(offset)                                  \
    "mov " offset "+8(%[first],%[index],8), %[next]\n\t"                  \
    "sbb " offset "+8(%[second],%[index],8), %[next]\n\t"                 \
    "shrx %[bits], %[current], %[low]\n\t"                                \
    "shlx %[back], %[next], %[high]\n\t"                                  \
    "lea (%[low],%[high]), %[low]\n\t"                                    \
    "mov %[low], " offset "(%[destination],%[index],8)\n\t"               \
    "mov %[next], %[current]\n\t"

// The limbs below the top one, the (count - 1) % 4 lowest one at a time,
// then blocks of four, lea and dec keeping the borrow in the carry flag.
inline void differenceShiftedDownChain(Limb* destination, const Limb* first, const Limb* second, Word count,
                                       int bits) noexcept {
    Limb current = first[0] - second[0];
    if (count > 1) {
        Limb next, low, high;
        Word index = 0;
        Word head = (count - 1) & 3;
        Word blocks = ((count - 1) >> 2) + 1;  // one more: the loop counts down before each block
        asm volatile(
            "mov (%[first]), %[current]\n\t"
            "sub (%[second]), %[current]\n\t"  // the borrow in the carry flag
            "jrcxz 3f\n"
            "4:\n\t"
            QUILLON_SHIFTED_DOWN_LIMB("0")
            "lea 1(%[index]), %[index]\n\t"
            "dec %[head]\n\t"
            "jnz 4b\n"
            "3:\n\t"
            "dec %[blocks]\n\t"
            "jz 2f\n\t"
            QUILLON_SHIFTED_DOWN_LIMB("0")
            QUILLON_SHIFTED_DOWN_LIMB("8")
            QUILLON_SHIFTED_DOWN_LIMB("16")
            QUILLON_SHIFTED_DOWN_LIMB("24")
            "lea 4(%[index]), %[index]\n\t"
            "jmp 3b\n"
            "2:\n"
            : [current] "=&r"(current), [next] "=&r"(next), [low] "=&r"(low), [high] "=&r"(high),
              [index] "+&r"(index), [head] "+&c"(head), [blocks] "+&r"(blocks)
            : [first] "r"(first), [second] "r"(second), [destination] "r"(destination),
              [bits] "r"(static_cast<Limb>(bits)), [back] "r"(static_cast<Limb>(LimbBits - bits))
            : "cc", "memory");
    }
    const Limb fill = static_cast<Limb>(0) - (current >> (LimbBits - 1));
    destination[count - 1] = (current >> bits) | (fill << (LimbBits - bits));
}
#undef QUILLON_SHIFTED_DOWN_LIMB
#endif

// destination[0 .. count) := (first - second) / 2^bits (0 <= bits <
// LimbBits, count >= 1), the difference read as above, in one pass on a
// carry chain: the arrays same-or-separate as for differenceOf().
inline void storeShiftedDifference(Limb* destination, const Limb* first, const Limb* second, Word count,
                                   int bits) noexcept {
    if (bits == 0) {
        differenceOf(destination, first, second, count);
        return;
    }
#ifdef QUILLON_PRODUCT_ROWS
    if (fast::wholeRowsAvailable()) {
        differenceShiftedDownChain(destination, first, second, count, bits);
        return;
    }
#endif
    ShiftedDifference next(first, second, count, bits);
    for (Word i = 0; i < count; ++i) destination[i] = next();
}

// arrays[c][0 .. count) := arrays[c] / divisors[c] for each c < Chains,
// every array a multiple of its odd divisor (as a two's-complement value
// modulo 2^(LimbBits count)): Hensel's exact division as in
// divideExactlyByOddFrom(), limb by limb across all the arrays, so that
// their chains of dependent steps (each quotient limb waits on the one
// below) run side by side.
template <int Chains>
void divideExactlyTogether(Limb* const* arrays, const Limb* divisors, Word count) noexcept {
    Limb* array[Chains];
    Limb divisor[Chains];
    Limb inverse[Chains];
    Limb owed[Chains];
#pragma GCC unroll 8
    for (int c = 0; c < Chains; ++c) {
        array[c] = arrays[c];
        divisor[c] = divisors[c];
        inverse[c] = divisor[c];  // right to 3 bits; each step doubles them
        for (int bits = 3; bits < LimbBits; bits *= 2) inverse[c] *= 2 - divisor[c] * inverse[c];
        owed[c] = 0;
    }
    for (Word i = 0; i < count; ++i) {
#pragma GCC unroll 8
        for (int c = 0; c < Chains; ++c) {
            const Limb limb = array[c][i];
            const Limb borrow = static_cast<Limb>(limb < owed[c]);
            const Limb quotient = (limb - owed[c]) * inverse[c];
            array[c][i] = quotient;
            Limb high;
            multiplyFull(quotient, divisor[c], high);
            owed[c] = high + borrow;
        }
    }
}

// The same for any number of arrays, in groups of up to four.
inline void divideEachExactly(Limb* const* arrays, const Limb* divisors, int arrayCount, Word count) noexcept {
    for (; arrayCount >= 4; arrays += 4, divisors += 4, arrayCount -= 4)
        divideExactlyTogether<4>(arrays, divisors, count);
    switch (arrayCount) {
        case 3: divideExactlyTogether<3>(arrays, divisors, count); return;
        case 2: divideExactlyTogether<2>(arrays, divisors, count); return;
        case 1: divideExactlyTogether<1>(arrays, divisors, count); return;
        default: return;
    }
}

}  // namespace quillon
