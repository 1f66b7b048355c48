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
#if !defined(QUILLON_PORTABLE_KERNEL) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define QUILLON_WHOLE_ROWS 1
#endif
#if !defined(QUILLON_PORTABLE_KERNEL) && defined(__x86_64__)
#define QUILLON_PRODUCT_ROWS 1
#endif
#if !defined(QUILLON_PORTABLE_KERNEL) && (defined(__x86_64__) || defined(__i386__))
#define QUILLON_VECTOR_COPY 1  // AVX2 copies where the processor has them (kernel/linear.cpp)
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

// destination[0 .. count) := first +/- second over count >= 0 limbs, the
// carry (borrow) returned: one add-with-carry chain, the count % 4 limbs
// below the blocks one at a time, then blocks of four. lea and dec leave
// the carry flag alone, so the loops run on it. The chain is written once,
// around the step that combines the limbs at a byte offset and the step
// that moves the pointers on by a number of bytes.
#ifdef __x86_64__
#define QUILLON_JUMP_IF_COUNT_ZERO "jrcxz"
#else
#define QUILLON_JUMP_IF_COUNT_ZERO "jecxz"
#endif
#define QUILLON_CHAIN(limbStep, advance)                                   \
    "test %[head], %[head]\n\t" /* carry flag clear */                    \
    "jz 3f\n"                                                              \
    "4:\n\t"                                                               \
    limbStep("") advance("%c[one]")                                        \
    "dec %[head]\n\t"                                                      \
    "jnz 4b\n"                                                             \
    "3:\n\t"                                                               \
    QUILLON_JUMP_IF_COUNT_ZERO " 2f\n"                                     \
    "1:\n\t"                                                               \
    limbStep("") limbStep("%c[one]") limbStep("%c[two]") limbStep("%c[three]") \
    advance("%c[four]")                                                    \
    "dec %[blocks]\n\t"                                                    \
    "jnz 1b\n"                                                             \
    "2:\n\t"                                                               \
    "sbb %[value], %[value]\n\t" /* 0 or all ones, from the flag */
#define QUILLON_CHAIN_OFFSETS                                              \
    [one] "i"(sizeof(Limb)), [two] "i"(2 * sizeof(Limb)), [three] "i"(3 * sizeof(Limb)), \
        [four] "i"(4 * sizeof(Limb))

// The arrays may be the same (destination and either operand) or separate:
// each limb is loaded, combined and stored.
#define QUILLON_SEPARATE_ADD(offset)                                       \
    "mov " offset "(%[first]), %[value]\n\t"                               \
    "adc " offset "(%[second]), %[value]\n\t"                              \
    "mov %[value], " offset "(%[destination])\n\t"
#define QUILLON_SEPARATE_SUBTRACT(offset)                                  \
    "mov " offset "(%[first]), %[value]\n\t"                               \
    "sbb " offset "(%[second]), %[value]\n\t"                              \
    "mov %[value], " offset "(%[destination])\n\t"
#define QUILLON_SEPARATE_ADVANCE(bytes)                                    \
    "lea " bytes "(%[first]), %[first]\n\t"                                \
    "lea " bytes "(%[second]), %[second]\n\t"                              \
    "lea " bytes "(%[destination]), %[destination]\n\t"
#define QUILLON_SEPARATE_CHAIN(limbStep)                                   \
    asm volatile(QUILLON_CHAIN(limbStep, QUILLON_SEPARATE_ADVANCE)         \
        : [value] "=&r"(value), [first] "+&r"(first), [second] "+&r"(second), \
          [destination] "+&r"(destination), [head] "+&r"(head), [blocks] "+&c"(blocks) \
        : QUILLON_CHAIN_OFFSETS                                            \
        : "cc", "memory")

inline Limb addArrays(Limb* destination, const Limb* first, const Limb* second, Word count) noexcept {
    Limb value;
    Word head = count & 3;
    Word blocks = count >> 2;
    QUILLON_SEPARATE_CHAIN(QUILLON_SEPARATE_ADD);
    return value & 1;
}

inline Limb subtractArrays(Limb* destination, const Limb* first, const Limb* second, Word count) noexcept {
    Limb value;
    Word head = count & 3;
    Word blocks = count >> 2;
    QUILLON_SEPARATE_CHAIN(QUILLON_SEPARATE_SUBTRACT);
    return value & 1;
}

// destination[0 .. count) +/-= operand[0 .. count), the carry (borrow)
// returned: the same chain with each operand limb added into (subtracted
// from) the destination in memory, one load and one read-modify-write per
// limb and two pointers to move on, which runs about a twentieth faster
// than the chain above on long arrays. The arrays may be the same or
// separate.
#define QUILLON_IN_PLACE_ADD(offset)                                       \
    "mov " offset "(%[second]), %[value]\n\t"                              \
    "adc %[value], " offset "(%[destination])\n\t"
#define QUILLON_IN_PLACE_SUBTRACT(offset)                                  \
    "mov " offset "(%[second]), %[value]\n\t"                              \
    "sbb %[value], " offset "(%[destination])\n\t"
#define QUILLON_IN_PLACE_ADVANCE(bytes)                                    \
    "lea " bytes "(%[second]), %[second]\n\t"                              \
    "lea " bytes "(%[destination]), %[destination]\n\t"
#define QUILLON_IN_PLACE_CHAIN(limbStep)                                   \
    asm volatile(QUILLON_CHAIN(limbStep, QUILLON_IN_PLACE_ADVANCE)         \
        : [value] "=&r"(value), [second] "+&r"(operand), [destination] "+&r"(destination), \
          [head] "+&r"(head), [blocks] "+&c"(blocks)                       \
        : QUILLON_CHAIN_OFFSETS                                            \
        : "cc", "memory")

inline Limb addArraysInPlace(Limb* destination, const Limb* operand, Word count) noexcept {
    Limb value;
    Word head = count & 3;
    Word blocks = count >> 2;
    QUILLON_IN_PLACE_CHAIN(QUILLON_IN_PLACE_ADD);
    return value & 1;
}

inline Limb subtractArraysInPlace(Limb* destination, const Limb* operand, Word count) noexcept {
    Limb value;
    Word head = count & 3;
    Word blocks = count >> 2;
    QUILLON_IN_PLACE_CHAIN(QUILLON_IN_PLACE_SUBTRACT);
    return value & 1;
}
#undef QUILLON_IN_PLACE_CHAIN
#undef QUILLON_IN_PLACE_ADVANCE
#undef QUILLON_IN_PLACE_SUBTRACT
#undef QUILLON_IN_PLACE_ADD
#undef QUILLON_SEPARATE_CHAIN
#undef QUILLON_SEPARATE_ADVANCE
#undef QUILLON_SEPARATE_SUBTRACT
#undef QUILLON_SEPARATE_ADD
#undef QUILLON_CHAIN_OFFSETS
#undef QUILLON_CHAIN
#undef QUILLON_JUMP_IF_COUNT_ZERO

// destination[0 .. count) += operand[0 .. count) for 1 <= count <= 4, the
// carry returned: one add-with-carry chain straight through, dec (which
// leaves the carry flag) counting the limbs. Each limb is added into
// destination in memory, so the arrays may be the same or separate.
inline Limb addShortArrays(Limb* destination, const Limb* operand, Word count) noexcept {
    Limb value;
    asm volatile(
        "mov (%[operand]), %[value]\n\t"
        "add %[value], (%[destination])\n\t"
        "dec %[count]\n\t"
        "jz 1f\n\t"
        "mov %c[one](%[operand]), %[value]\n\t"
        "adc %[value], %c[one](%[destination])\n\t"
        "dec %[count]\n\t"
        "jz 1f\n\t"
        "mov %c[two](%[operand]), %[value]\n\t"
        "adc %[value], %c[two](%[destination])\n\t"
        "dec %[count]\n\t"
        "jz 1f\n\t"
        "mov %c[three](%[operand]), %[value]\n\t"
        "adc %[value], %c[three](%[destination])\n"
        "1:\n\t"
        "sbb %[value], %[value]\n\t" /* 0 or all ones, from the flag */
        : [value] "=&r"(value), [count] "+&r"(count)
        : [destination] "r"(destination), [operand] "r"(operand), [one] "i"(sizeof(Limb)),
          [two] "i"(2 * sizeof(Limb)), [three] "i"(3 * sizeof(Limb))
        : "cc", "memory");
    return value & 1;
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

inline Limb addArrays(Limb*, const Limb*, const Limb*, Word) noexcept { return 0; }
inline Limb addShortArrays(Limb*, const Limb*, Word) noexcept { return 0; }
inline Limb subtractArrays(Limb*, const Limb*, const Limb*, Word) noexcept { return 0; }
inline Limb addArraysInPlace(Limb*, const Limb*, Word) noexcept { return 0; }
inline Limb subtractArraysInPlace(Limb*, const Limb*, Word) noexcept { return 0; }

}  // namespace fast
#endif

// The product rows, on processors that have the flag-preserving multiply
// (mulx) and two independent carry chains (adcx on the carry flag, adox on
// the overflow flag), checked once at run time: one chain adds the high
// limb of the previous product, the other the row's limb, so that neither
// waits for the other. Without them, or in the portable build, the
// availability checks are false and the product rows take their portable
// loops.
//
// quotientRowBlocks (both widths) takes blocks of four limbs; productRow
// and productRowStored (both widths) take a whole row of any length, so
// that a schoolbook product has nothing but the row between two rows.
namespace fast {

#ifdef QUILLON_WHOLE_ROWS
inline bool detectProductRows() noexcept {
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    const unsigned bmi2 = 1u << 8;
    const unsigned adx = 1u << 19;
    return (ebx & bmi2) != 0 && (ebx & adx) != 0;
}

// Detected once, while the library loads, so that a test on a hot path is
// one load and sets up no guard (whose call would give every export that
// inlines the test a frame). A read before the library's initialisers have
// run sees false and takes the portable loops, which give the same results.
inline const bool productRowsDetected = detectProductRows();

inline bool wholeRowsAvailable() noexcept { return productRowsDetected; }

// The registers of the rows. A 64-bit process has registers to spare; a
// 32-bit one needs all seven, so the rows save ebx and ebp on the stack
// around their loops.
#ifdef __x86_64__
#define QUILLON_ROW_LOW "%%r9"
#define QUILLON_ROW_HIGH "%%r10"
#define QUILLON_ROW_COUNT "%%rcx"
#define QUILLON_ROW_JUMP_IF_DONE "jrcxz"
#define QUILLON_ROW_ENTER ""
#define QUILLON_ROW_LEAVE ""
#define QUILLON_ROW_CLOBBERS "r9", "r10", "cc", "memory"
#else
#define QUILLON_ROW_LOW "%%ebp"
#define QUILLON_ROW_HIGH "%%ebx"
#define QUILLON_ROW_COUNT "%%ecx"
#define QUILLON_ROW_JUMP_IF_DONE "jecxz"
#define QUILLON_ROW_ENTER "push %%ebp\n\tpush %%ebx\n\t"
#define QUILLON_ROW_LEAVE "pop %%ebx\n\tpop %%ebp\n\t"
#define QUILLON_ROW_CLOBBERS "cc", "memory"
#endif

// One limb of the rows' blocks at a byte offset from both pointers: the
// pending high limb comes in one register and the product's goes out in the
// other. The added row's limb takes both chains: the carry chain (CF) adds
// the product's low limb to the previous one's high limb, the overflow
// chain (OF) adds the row's limb; lea leaves both alone. The stored row's
// limb takes only the carry chain.
#define QUILLON_ROW_STEP_ADDED(offset, in, out)                             \
    "mulx " offset "(%[operand]), " QUILLON_ROW_LOW ", " out "\n\t"         \
    "adcx " in ", " QUILLON_ROW_LOW "\n\t"                                  \
    "adox " offset "(%[row]), " QUILLON_ROW_LOW "\n\t"                      \
    "mov " QUILLON_ROW_LOW ", " offset "(%[row])\n\t"
#define QUILLON_ROW_STEP_STORED(offset, in, out)                            \
    "mulx " offset "(%[operand]), " QUILLON_ROW_LOW ", " out "\n\t"         \
    "adcx " in ", " QUILLON_ROW_LOW "\n\t"                                  \
    "mov " QUILLON_ROW_LOW ", " offset "(%[row])\n\t"

#define QUILLON_ROW_OFFSETS                                                                 \
    [one] "i"(sizeof(Limb)), [two] "i"(2 * sizeof(Limb)), [three] "i"(3 * sizeof(Limb)), \
        [four] "i"(4 * sizeof(Limb)), [five] "i"(5 * sizeof(Limb)), [six] "i"(6 * sizeof(Limb)),  \
        [seven] "i"(7 * sizeof(Limb)), [eight] "i"(8 * sizeof(Limb))

// The whole rows run in blocks of eight limbs, and a row whose length is
// not a multiple of eight enters its first block part-way: both pointers
// are moved back by the limbs it skips (in bytes, in %[carry] until the
// entry clears it), and a short tree of compares picks the step to start
// at (the rows of one schoolbook product all take the same branches), each
// leaf clearing %[carry] and both carry flags with its xor. Both pending
// high limbs start at zero, whichever register the entry step reads. The
// blocks' loop starts on a 64-byte line. Against blocks of four with the
// count % 4 limbs one at a time before them, this took about a tenth less
// time per limb product at every row length from 8 to 200 in 64-bit
// processes, and the 32-bit products of 16 to 4096 limbs about a twelfth
// less on the scoreboard. Measured slower on the same processor: two
// factors per pass (each operand limb times both, the row read and written
// once per two factors: its carries take three additions per limb product
// where these rows take two, about 14 % more time at every length), one
// index register for both arrays (about 1.4 times the time), and the entry
// step's place read from a table for one indirect jump (about a sixth more
// time where consecutive products alternate between two lengths, as the
// leaves of the Toom splits do).
#define QUILLON_ROW_ENTRY                                                   \
    QUILLON_ROW_ENTER                                                       \
    "sub %[carry], %[operand]\n\t"                                          \
    "sub %[carry], %[row]\n\t"                                              \
    "mov $0, " QUILLON_ROW_HIGH "\n\t"                                      \
    "test %[carry], %[carry]\n\t"                                           \
    "jz 20f\n\t"                                                            \
    "cmp $%c[four], %[carry]\n\t"                                           \
    "ja 35f\n\t"                                                            \
    "je 34f\n\t"                                                            \
    "cmp $%c[two], %[carry]\n\t"                                            \
    "ja 33f\n\t"                                                            \
    "je 32f\n\t"                                                            \
    "xor %k[carry], %k[carry]\n\t"                                          \
    "jmp 21f\n"                                                              \
    "35:\n\t"                                                               \
    "cmp $%c[six], %[carry]\n\t"                                            \
    "ja 37f\n\t"                                                            \
    "je 36f\n\t"                                                            \
    "xor %k[carry], %k[carry]\n\t"                                          \
    "jmp 25f\n"                                                              \
    "37:\n\t"                                                               \
    "xor %k[carry], %k[carry]\n\t"                                          \
    "jmp 27f\n"                                                              \
    "36:\n\t"                                                               \
    "xor %k[carry], %k[carry]\n\t"                                          \
    "jmp 26f\n"                                                              \
    "34:\n\t"                                                               \
    "xor %k[carry], %k[carry]\n\t"                                          \
    "jmp 24f\n"                                                              \
    "33:\n\t"                                                               \
    "xor %k[carry], %k[carry]\n\t"                                          \
    "jmp 23f\n"                                                              \
    "32:\n\t"                                                               \
    "xor %k[carry], %k[carry]\n\t"                                          \
    "jmp 22f\n"

#define QUILLON_ROW_EIGHT(step)                                             \
    ".p2align 6\n"                                                           \
    "20:\n\t" step("", "%[carry]", QUILLON_ROW_HIGH)                         \
    "21:\n\t" step("%c[one]", QUILLON_ROW_HIGH, "%[carry]")                  \
    "22:\n\t" step("%c[two]", "%[carry]", QUILLON_ROW_HIGH)                  \
    "23:\n\t" step("%c[three]", QUILLON_ROW_HIGH, "%[carry]")                \
    "24:\n\t" step("%c[four]", "%[carry]", QUILLON_ROW_HIGH)                 \
    "25:\n\t" step("%c[five]", QUILLON_ROW_HIGH, "%[carry]")                 \
    "26:\n\t" step("%c[six]", "%[carry]", QUILLON_ROW_HIGH)                  \
    "27:\n\t" step("%c[seven]", QUILLON_ROW_HIGH, "%[carry]")                \
    "lea %c[eight](%[operand]), %[operand]\n\t"                              \
    "lea %c[eight](%[row]), %[row]\n\t"                                      \
    "lea -1(" QUILLON_ROW_COUNT "), " QUILLON_ROW_COUNT "\n\t"               \
    QUILLON_ROW_JUMP_IF_DONE " 2f\n\t"                                       \
    "jmp 20b\n"                                                               \
    "2:\n\t"

// The bytes a row skips in its first block, and its blocks.
inline Limb rowEntryBack(Word count) noexcept {
    return static_cast<Limb>(((-count) & 7) * static_cast<Word>(sizeof(Limb)));
}
inline Word rowBlocks(Word count) noexcept { return (count + 7) >> 3; }

#define QUILLON_EIGHT_ROW_OPERANDS                                                                   \
    : [carry] "+&a"(carry), [operand] "+&S"(operand), [row] "+&D"(row), [blocks] "+&c"(blocks) \
    : "d"(factor), QUILLON_ROW_OFFSETS                                                            \
    : QUILLON_ROW_CLOBBERS

// row[0 .. count) += operand[0 .. count) * factor (count >= 1); returns the
// limb that belongs above the row.
inline Limb productRow(Limb* row, const Limb* operand, Word count, Limb factor) noexcept {
    Limb carry = rowEntryBack(count);
    Word blocks = rowBlocks(count);
    asm volatile(
        QUILLON_ROW_ENTRY
        QUILLON_ROW_EIGHT(QUILLON_ROW_STEP_ADDED)
        "mov $0, " QUILLON_ROW_LOW "\n\t"  // mov leaves the flags alone
        "adcx " QUILLON_ROW_LOW ", %[carry]\n\t"  // the two pending carries; the sum fits
        "adox " QUILLON_ROW_LOW ", %[carry]\n\t"
        QUILLON_ROW_LEAVE
        QUILLON_EIGHT_ROW_OPERANDS);
    return carry;
}

// row[0 .. count) := operand[0 .. count) * factor (count >= 1), the first
// row of a product, stored rather than added: one carry chain; returns the
// limb above the row.
inline Limb productRowStored(Limb* row, const Limb* operand, Word count, Limb factor) noexcept {
    Limb carry = rowEntryBack(count);
    Word blocks = rowBlocks(count);
    asm volatile(
        QUILLON_ROW_ENTRY
        QUILLON_ROW_EIGHT(QUILLON_ROW_STEP_STORED)
        "mov $0, " QUILLON_ROW_LOW "\n\t"
        "adcx " QUILLON_ROW_LOW ", %[carry]\n\t"
        QUILLON_ROW_LEAVE
        QUILLON_EIGHT_ROW_OPERANDS);
    return carry;
}

// product[0 .. 2 count) := 2 product[0 .. 2 count) + the sum of the squares
// operand[i]^2 at limb 2 i (count >= 1), the last pass of a schoolbook
// square over its cross products: the carry chain doubles each limb (adds
// it to itself, taking the bit shifted out of the limb below), the
// overflow chain adds the squares. Both chains end clear, the result
// fitting its limbs. (Two limbs a pass measured no faster.)
inline void addDoubledSquares(Limb* product, const Limb* operand, Word count) noexcept {
    Limb value, square;
    asm volatile(
        QUILLON_ROW_ENTER
        "xor %[value], %[value]\n\t"  // both flags clear
        "1:\n\t"
        "mov (%[operand]), %[square]\n\t"
        "mulx %[square], " QUILLON_ROW_LOW ", " QUILLON_ROW_HIGH "\n\t"
        "mov (%[product]), %[value]\n\t"
        "adcx %[value], %[value]\n\t"
        "adox " QUILLON_ROW_LOW ", %[value]\n\t"
        "mov %[value], (%[product])\n\t"
        "mov %c[one](%[product]), %[value]\n\t"
        "adcx %[value], %[value]\n\t"
        "adox " QUILLON_ROW_HIGH ", %[value]\n\t"
        "mov %[value], %c[one](%[product])\n\t"
        "lea %c[one](%[operand]), %[operand]\n\t"
        "lea %c[two](%[product]), %[product]\n\t"
        "lea -1(%[count]), %[count]\n\t"
        QUILLON_ROW_JUMP_IF_DONE " 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        QUILLON_ROW_LEAVE
        : [value] "=&a"(value), [square] "=&d"(square), [operand] "+&S"(operand), [product] "+&D"(product),
          [count] "+&c"(count)
        : QUILLON_ROW_OFFSETS
        : QUILLON_ROW_CLOBBERS);
}

#undef QUILLON_EIGHT_ROW_OPERANDS
#undef QUILLON_ROW_EIGHT
#undef QUILLON_ROW_ENTRY
#else
inline bool wholeRowsAvailable() noexcept { return false; }
inline Limb productRow(Limb*, const Limb*, Word, Limb) noexcept { return 0; }
inline Limb productRowStored(Limb*, const Limb*, Word, Limb) noexcept { return 0; }
inline void addDoubledSquares(Limb*, const Limb*, Word) noexcept {}
#endif

#ifdef QUILLON_PRODUCT_ROWS
inline bool productRowsAvailable() noexcept { return wholeRowsAvailable(); }

// product[0 .. 8) := first[0 .. 4) * second[0 .. 4), straight-line, the
// product's limbs in registers: a window of five registers holds the limbs
// that rows still add to. The first row is stored on the carry chain; every
// later row adds its products' low limbs on the overflow chain and their
// high limbs, one limb up, on the carry chain into the window's new top
// register, then stores the window's bottom limb, which no later row
// reaches, and the register becomes the next row's top.
#define QUILLON_FOUR_ROW(offset, x0, x1, x2, x3, x4)  \
    "mov " #offset "(%[second]), %%rdx\n\t"         \
    "xor %[" #x4 "], %[" #x4 "]\n\t"               \
    "mulx (%[first]), %[low], %[high]\n\t"          \
    "adox %[low], %[" #x0 "]\n\t"                   \
    "adcx %[high], %[" #x1 "]\n\t"                  \
    "mulx 8(%[first]), %[low], %[high]\n\t"         \
    "adox %[low], %[" #x1 "]\n\t"                   \
    "adcx %[high], %[" #x2 "]\n\t"                  \
    "mulx 16(%[first]), %[low], %[high]\n\t"        \
    "adox %[low], %[" #x2 "]\n\t"                   \
    "adcx %[high], %[" #x3 "]\n\t"                  \
    "mulx 24(%[first]), %[low], %[high]\n\t"        \
    "adox %[low], %[" #x3 "]\n\t"                   \
    "adcx %[high], %[" #x4 "]\n\t"                  \
    "mov $0, %[low]\n\t" /* mov leaves the flags alone */ \
    "adox %[low], %[" #x4 "]\n\t"                   \
    "mov %[" #x0 "], " #offset "(%[product])\n\t"

inline void productOfFours(Limb* product, const Limb* first, const Limb* second) noexcept {
    Limb t0, t1, t2, t3, t4, low, high;
    asm volatile(
        "mov (%[second]), %%rdx\n\t"
        "mulx (%[first]), %[t0], %[t1]\n\t"
        "mulx 8(%[first]), %[low], %[t2]\n\t"
        "add %[low], %[t1]\n\t"
        "mulx 16(%[first]), %[low], %[t3]\n\t"
        "adc %[low], %[t2]\n\t"
        "mulx 24(%[first]), %[low], %[t4]\n\t"
        "adc %[low], %[t3]\n\t"
        "adc $0, %[t4]\n\t"
        "mov %[t0], (%[product])\n\t"
        QUILLON_FOUR_ROW(8, t1, t2, t3, t4, t0)
        QUILLON_FOUR_ROW(16, t2, t3, t4, t0, t1)
        QUILLON_FOUR_ROW(24, t3, t4, t0, t1, t2)
        "mov %[t4], 32(%[product])\n\t"
        "mov %[t0], 40(%[product])\n\t"
        "mov %[t1], 48(%[product])\n\t"
        "mov %[t2], 56(%[product])\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [low] "=&r"(low),
          [high] "=&r"(high)
        : [product] "r"(product), [first] "r"(first), [second] "r"(second)
        : "rdx", "cc", "memory");
}
#undef QUILLON_FOUR_ROW

// The division's row row[0 .. 4 blocks) -= operand[0 .. 4 blocks) * factor +
// carry, returning the limb still to be subtracted above the row. One chain
// adds the high limbs of the products; the other adds the complement of
// each product limb to the row with a carry in of 1, which is subtracting
// it (a subtraction with borrow would disturb the first chain's flag), so
// that its final carry out is 1 when nothing is owed. The loop starts on a
// 64-byte line, so that its speed does not follow the placement of the
// division around it.
inline Limb quotientRowBlocks(Limb* row, const Limb* operand, Word blocks, Limb factor, Limb carry) noexcept {
    asm volatile(
        "xor %%eax, %%eax\n\t"
        "stc\n\t"
        ".p2align 6\n"
        "1:\n\t"
        "mulx (%[operand]), %%r9, %%r10\n\t"
        "adox %[carry], %%r9\n\t"
        "not %%r9\n\t"
        "adcx (%[row]), %%r9\n\t"
        "mov %%r9, (%[row])\n\t"
        "mulx 8(%[operand]), %%r9, %[carry]\n\t"
        "adox %%r10, %%r9\n\t"
        "not %%r9\n\t"
        "adcx 8(%[row]), %%r9\n\t"
        "mov %%r9, 8(%[row])\n\t"
        "mulx 16(%[operand]), %%r9, %%r10\n\t"
        "adox %[carry], %%r9\n\t"
        "not %%r9\n\t"
        "adcx 16(%[row]), %%r9\n\t"
        "mov %%r9, 16(%[row])\n\t"
        "mulx 24(%[operand]), %%r9, %[carry]\n\t"
        "adox %%r10, %%r9\n\t"
        "not %%r9\n\t"
        "adcx 24(%[row]), %%r9\n\t"
        "mov %%r9, 24(%[row])\n\t"
        "lea 32(%[operand]), %[operand]\n\t"
        "lea 32(%[row]), %[row]\n\t"
        "lea -1(%[blocks]), %[blocks]\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "adox %%rax, %[carry]\n\t"  // pending carry of the products
        "cmc\n\t"                  // pending borrow of the row: 1 - carry
        "adc %%rax, %[carry]\n\t"
        : [carry] "+&r"(carry), [operand] "+&r"(operand), [row] "+&r"(row), [blocks] "+&c"(blocks)
        : "d"(factor)
        : "rax", "r9", "r10", "cc", "memory");
    return carry;
}

inline bool quotientRowsAvailable() noexcept { return productRowsAvailable(); }
#else
inline bool productRowsAvailable() noexcept { return false; }
inline void productOfFours(Limb*, const Limb*, const Limb*) noexcept {}
#endif

// The division's row in 32-bit processes, on processors with the
// flag-preserving multiply and the two carry chains: the same two chains as
// quotientRowBlocks above on 32-bit limbs. The eight registers of the width
// leave none spare, so the frame register holds one of the pending high
// limbs and is saved around the loop.
#if defined(QUILLON_WHOLE_ROWS) && defined(__i386__)
inline bool quotientRowsAvailable() noexcept { return wholeRowsAvailable(); }

inline Limb quotientRowBlocks(Limb* row, const Limb* operand, Word blocks, Limb factor, Limb carry) noexcept {
    asm volatile(
        "push %%ebp\n\t"
        "xor %%eax, %%eax\n\t"
        "stc\n"
        "1:\n\t"
        "mulx (%[operand]), %%eax, %%ebp\n\t"
        "adox %[carry], %%eax\n\t"
        "not %%eax\n\t"
        "adcx (%[row]), %%eax\n\t"
        "mov %%eax, (%[row])\n\t"
        "mulx 4(%[operand]), %%eax, %[carry]\n\t"
        "adox %%ebp, %%eax\n\t"
        "not %%eax\n\t"
        "adcx 4(%[row]), %%eax\n\t"
        "mov %%eax, 4(%[row])\n\t"
        "mulx 8(%[operand]), %%eax, %%ebp\n\t"
        "adox %[carry], %%eax\n\t"
        "not %%eax\n\t"
        "adcx 8(%[row]), %%eax\n\t"
        "mov %%eax, 8(%[row])\n\t"
        "mulx 12(%[operand]), %%eax, %[carry]\n\t"
        "adox %%ebp, %%eax\n\t"
        "not %%eax\n\t"
        "adcx 12(%[row]), %%eax\n\t"
        "mov %%eax, 12(%[row])\n\t"
        "lea 16(%[operand]), %[operand]\n\t"
        "lea 16(%[row]), %[row]\n\t"
        "lea -1(%[blocks]), %[blocks]\n\t"
        "jecxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "mov $0, %%eax\n\t"       // mov leaves the flags alone
        "adox %%eax, %[carry]\n\t"  // pending carry of the products
        "cmc\n\t"                  // pending borrow of the row: 1 - carry
        "adc %%eax, %[carry]\n\t"
        "pop %%ebp\n\t"
        : [carry] "+&b"(carry), [operand] "+&S"(operand), [row] "+&D"(row), [blocks] "+&c"(blocks)
        : "d"(factor)
        : "eax", "cc", "memory");
    return carry;
}
#elif !defined(QUILLON_PRODUCT_ROWS)
inline bool quotientRowsAvailable() noexcept { return false; }
inline Limb quotientRowBlocks(Limb*, const Limb*, Word, Limb, Limb carry) noexcept { return carry; }
#endif

// The top limb of (high, low) shifted up by shift bits (0 < shift <
// LimbBits): the processor's double shift, where the compiler's lowering
// of the double limb's shift would also handle counts of a limb or more.
inline Limb shiftedPair(Limb high, Limb low, int shift) noexcept {
#ifdef QUILLON_CARRY_INTRINSICS
    asm("shld %%cl, %[low], %[high]" : [high] "+r"(high) : [low] "r"(low), "c"(shift) : "cc");
    return high;
#else
    return (high << shift) | (low >> (LimbBits - shift));
#endif
}

// One window of the long division by a normalised divisor of Fixed limbs
// (2 to 4) in 64-bit processes: the window x[0 .. Fixed] (x[Fixed] and
// x[Fixed - 1] not both equal to the divisor's top two limbs, the top Fixed
// limbs below the divisor) := its remainder in x[0 .. Fixed), x[Fixed] left
// undefined; returns the quotient limb. The 3/2 step of Moller and
// Granlund divides the top three limbs by the divisor's top two with the
// reciprocal v (see TwoLimbReciprocal in kernel/division.cpp): the
// estimate's candidate (q1, q0) = v u2 + (u2, u1), the remainder
// (u1 - q1 d1, u0) - q1 d0 - d at q1 + 1, which a top limb at or above q0
// turns into the remainder at q1 by adding the divisor back (conditional
// moves: the outcome is close to random); a remainder still at or above
// the divisor (rare, out of line) means one more. Then the row subtracts
// the quotient limb times the divisor's Fixed - 2 low limbs, and a borrow
// out of the top (rare, out of line) adds the divisor back once. The
// compiler would keep the step's double limbs in memory on the critical
// path from one window to the next.
#if !defined(QUILLON_PORTABLE_KERNEL) && defined(__x86_64__)
constexpr bool WindowStepsAvailable = true;

// The 3/2 step on (u2, u1, u0) by the divisor limbs at byte offsets high and
// low: the quotient limb into %[q], the remainder into (u1, u0), u2 used
// as scratch. Label 4 is where the step ends, label 5 the rare correction.
#define QUILLON_THREE_BY_TWO(u2, u1, u0, high, low)                        \
    "mov %[v], %%rax\n\t"                                                  \
    "mul %[" u2 "]\n\t"                                                    \
    "add %[" u1 "], %%rax\n\t"                                             \
    "adc %[" u2 "], %%rdx\n\t"                                             \
    "mov %%rax, %[" u2 "]\n\t" /* the fraction q0 */                       \
    "mov %%rdx, %[q]\n\t"                                                  \
    "imul " high "(%[d]), %%rdx\n\t"                                       \
    "sub %%rdx, %[" u1 "]\n\t"                                             \
    "mov " low "(%[d]), %%rax\n\t"                                         \
    "mul %[q]\n\t"                                                         \
    "sub %%rax, %[" u0 "]\n\t"                                             \
    "sbb %%rdx, %[" u1 "]\n\t"                                             \
    "sub " low "(%[d]), %[" u0 "]\n\t"                                     \
    "sbb " high "(%[d]), %[" u1 "]\n\t"                                    \
    "mov %[" u0 "], %%rax\n\t"                                             \
    "mov %[" u1 "], %%rdx\n\t"                                             \
    "add " low "(%[d]), %%rax\n\t"                                         \
    "adc " high "(%[d]), %%rdx\n\t"                                        \
    "lea 1(%[q]), %[t]\n\t"                                                \
    "cmp %[" u2 "], %[" u1 "]\n\t"                                         \
    "cmovae %%rax, %[" u0 "]\n\t"                                          \
    "cmovae %%rdx, %[" u1 "]\n\t"                                          \
    "cmovb %[t], %[q]\n\t"                                                 \
    "cmp " high "(%[d]), %[" u1 "]\n\t"                                    \
    "jae 5f\n"                                                             \
    "4:\n\t"

// The rare correction of the step, out of line: a remainder at or above the
// divisor's top two limbs loses them, and the quotient limb gains one.
#define QUILLON_THREE_BY_TWO_CORRECTION(u1, u0, high, low)                 \
    "5:\n\t"                                                               \
    "jne 6f\n\t"                                                           \
    "cmp " low "(%[d]), %[" u0 "]\n\t"                                     \
    "jb 4b\n"                                                              \
    "6:\n\t"                                                               \
    "sub " low "(%[d]), %[" u0 "]\n\t"                                     \
    "sbb " high "(%[d]), %[" u1 "]\n\t"                                    \
    "inc %[q]\n\t"                                                         \
    "jmp 4b\n"

#define QUILLON_WINDOW_OPERANDS [q] "=&r"(q), [t] "=&r"(t), [low] "=&a"(low), [high] "=&d"(high)
#define QUILLON_WINDOW_INPUTS(count) \
    [d] "r"(divisor), [v] "rm"(reciprocal), "m"(*reinterpret_cast<const Limb(*)[count]>(divisor))

template <int Fixed>
inline Limb divideWindow(Limb* x, const Limb* divisor, Limb reciprocal) noexcept;

template <>
inline Limb divideWindow<2>(Limb* x, const Limb* divisor, Limb reciprocal) noexcept {
    Limb q, t, low, high;
    asm(QUILLON_THREE_BY_TWO("x2", "x1", "x0", "8", "0")
        "jmp 9f\n"
        QUILLON_THREE_BY_TWO_CORRECTION("x1", "x0", "8", "0")
        "9:\n\t"
        : QUILLON_WINDOW_OPERANDS, [x0] "+r"(x[0]), [x1] "+r"(x[1]), [x2] "+r"(x[2])
        : QUILLON_WINDOW_INPUTS(2)
        : "cc");
    return q;
}

template <>
inline Limb divideWindow<3>(Limb* x, const Limb* divisor, Limb reciprocal) noexcept {
    Limb q, t, low, high;
    asm(QUILLON_THREE_BY_TWO("x3", "x2", "x1", "16", "8")
        "mov (%[d]), %%rax\n\t"
        "mul %[q]\n\t"
        "sub %%rax, %[x0]\n\t"
        "sbb %%rdx, %[x1]\n\t"
        "sbb $0, %[x2]\n\t"
        "jb 7f\n"
        "8:\n\t"
        "jmp 9f\n"
        QUILLON_THREE_BY_TWO_CORRECTION("x2", "x1", "16", "8")
        "7:\n\t"
        "add (%[d]), %[x0]\n\t"
        "adc 8(%[d]), %[x1]\n\t"
        "adc 16(%[d]), %[x2]\n\t"
        "dec %[q]\n\t"
        "jmp 8b\n"
        "9:\n\t"
        : QUILLON_WINDOW_OPERANDS, [x0] "+r"(x[0]), [x1] "+r"(x[1]), [x2] "+r"(x[2]), [x3] "+r"(x[3])
        : QUILLON_WINDOW_INPUTS(3)
        : "cc");
    return q;
}

template <>
inline Limb divideWindow<4>(Limb* x, const Limb* divisor, Limb reciprocal) noexcept {
    Limb q, t, low, high, product;
    asm(QUILLON_THREE_BY_TWO("x4", "x3", "x2", "24", "16")
        "mov (%[d]), %%rax\n\t"
        "mul %[q]\n\t"
        "mov %%rax, %[product]\n\t"
        "mov %%rdx, %[t]\n\t"
        "mov 8(%[d]), %%rax\n\t"
        "mul %[q]\n\t"
        "add %[t], %%rax\n\t"
        "adc $0, %%rdx\n\t"
        "sub %[product], %[x0]\n\t"
        "sbb %%rax, %[x1]\n\t"
        "sbb %%rdx, %[x2]\n\t"
        "sbb $0, %[x3]\n\t"
        "jb 7f\n"
        "8:\n\t"
        "jmp 9f\n"
        QUILLON_THREE_BY_TWO_CORRECTION("x3", "x2", "24", "16")
        "7:\n\t"
        "add (%[d]), %[x0]\n\t"
        "adc 8(%[d]), %[x1]\n\t"
        "adc 16(%[d]), %[x2]\n\t"
        "adc 24(%[d]), %[x3]\n\t"
        "dec %[q]\n\t"
        "jmp 8b\n"
        "9:\n\t"
        : QUILLON_WINDOW_OPERANDS, [product] "=&r"(product), [x0] "+r"(x[0]), [x1] "+r"(x[1]), [x2] "+r"(x[2]),
          [x3] "+r"(x[3]), [x4] "+r"(x[4])
        : QUILLON_WINDOW_INPUTS(4)
        : "cc");
    return q;
}
#undef QUILLON_WINDOW_OPERANDS
#undef QUILLON_WINDOW_INPUTS
#undef QUILLON_THREE_BY_TWO_CORRECTION
#undef QUILLON_THREE_BY_TWO
#else
constexpr bool WindowStepsAvailable = false;

template <int Fixed>
inline Limb divideWindow(Limb*, const Limb*, Limb) noexcept {
    return 0;
}
#endif

}  // namespace fast

}  // namespace quillon
