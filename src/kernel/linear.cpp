#include "kernel/linear.hpp"

#include <cstdint>
#include <cstring>

#include "kernel/fast_paths.hpp"
#include "kernel/limb_ops.hpp"

#ifdef QUILLON_VECTOR_COPY
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace quillon {

namespace {

// Adds 1 to limbs from `index` up; returns the carry out of the top.
Limb propagateCarry(Limb* destination, Word index, Word count) noexcept {
    for (; index < count; ++index) {
        if (++destination[index] != 0) return 0;
    }
    return 1;
}

// Subtracts 1 from limbs from `index` up; returns the borrow out of the top.
Limb propagateBorrow(Limb* destination, Word index, Word count) noexcept {
    for (; index < count; ++index) {
        if (destination[index]-- != 0) return 0;
    }
    return 1;
}

// destination[0 .. count) := destination op operand, the carry (borrow)
// running from limb to limb; returns the carry (borrow) out. The fast
// kernel runs the one add-with-carry (subtract-with-borrow) chain of the
// fast paths that adds into the destination in memory; the portable step
// is the reference. Aliasing: same-or-separate.
template <typename PortableStep>
Limb portableChain(Limb* destination, const Limb* operand, Word count, PortableStep portableStep) noexcept {
    Limb carry = 0;
    for (Word i = 0; i < count; ++i) destination[i] = portableStep(destination[i], operand[i], carry);
    return carry;
}

Limb addSameLength(Limb* destination, const Limb* operand, Word count) noexcept {
    if constexpr (FastKernel) return fast::addArraysInPlace(destination, operand, count);
    return portableChain(destination, operand, count,
                         [](Limb a, Limb b, Limb& carry) { return addWithCarry(a, b, carry); });
}

Limb subtractSameLength(Limb* destination, const Limb* operand, Word count) noexcept {
    if constexpr (FastKernel) return fast::subtractArraysInPlace(destination, operand, count);
    return portableChain(destination, operand, count,
                         [](Limb a, Limb b, Limb& borrow) { return subtractWithBorrow(a, b, borrow); });
}

}  // namespace

Limb addLimbs(Limb* destination, Word destinationCount, const Limb* operand, Word operandCount) noexcept {
    Word common = operandCount < destinationCount ? operandCount : destinationCount;
    if (addSameLength(destination, operand, common) == 0) return 0;
    return propagateCarry(destination, common, destinationCount);
}

Limb subtractLimbs(Limb* destination, Word destinationCount, const Limb* operand, Word operandCount) noexcept {
    Word common = operandCount < destinationCount ? operandCount : destinationCount;
    if (subtractSameLength(destination, operand, common) == 0) return 0;
    return propagateBorrow(destination, common, destinationCount);
}

Limb addLimb(Limb* destination, Word count, Limb value) noexcept {
    if (count <= 0) return 0;
    Limb before = destination[0];
    destination[0] = before + value;
    if (destination[0] >= before) return 0;
    return propagateCarry(destination, 1, count);
}

Limb subtractLimb(Limb* destination, Word count, Limb value) noexcept {
    if (count <= 0) return 0;
    Limb before = destination[0];
    destination[0] = before - value;
    if (before >= value) return 0;
    return propagateBorrow(destination, 1, count);
}

// Four limbs per round: the products are independent of each other, so the
// multiplier starts the next one while the carry of the last settles.
Limb multiplyByLimb(Limb* destination, Word count, Limb value) noexcept {
    Limb carry = 0;
    forEachLimb(count, [&](Word i) {
        DoubleLimb product = static_cast<DoubleLimb>(destination[i]) * value + carry;
        destination[i] = static_cast<Limb>(product);
        carry = static_cast<Limb>(product >> LimbBits);
    });
    return carry;
}

Limb addProductRowPortably(Limb* destination, const Limb* operand, Word count, Limb factor) noexcept {
    Limb carry = 0;
    forEachLimb(count, [&](Word i) {
        DoubleLimb sum = static_cast<DoubleLimb>(operand[i]) * factor + destination[i] + carry;
        destination[i] = static_cast<Limb>(sum);
        carry = static_cast<Limb>(sum >> LimbBits);
    });
    return carry;
}

// The divisor is normalised (shifted up until its top bit is set) and the
// dividend shifted up with it on the fly, one limb pair at a time, which
// leaves the quotient as it is and the remainder shifted up by the same
// amount. Each quotient limb then comes from the reciprocal of the
// normalised divisor. The shifted dividend has one limb more than the
// array, the bits shifted out of its top, and that limb is below the
// normalised divisor (it has fewer bits), so every step's quotient fits.
// Writing quotient limb i never disturbs limb i - 1, still to be read.
Limb divideByLimb(Limb* destination, Word count, Limb divisor) noexcept {
    if (count <= 0) return 0;
    const int shift = leadingZeros(divisor);
    const LimbReciprocal normalised = reciprocalOf(divisor << shift);
    if (shift == 0) {
        Limb remainder = 0;
        for (Word i = count - 1; i >= 0; --i)
            destination[i] = divideByReciprocal(remainder, destination[i], normalised, remainder);
        return remainder;
    }
    const int down = LimbBits - shift;
    Limb remainder = destination[count - 1] >> down;
    for (Word i = count - 1; i > 0; --i) {
        const Limb shifted = (destination[i] << shift) | (destination[i - 1] >> down);
        destination[i] = divideByReciprocal(remainder, shifted, normalised, remainder);
    }
    destination[0] = divideByReciprocal(remainder, destination[0] << shift, normalised, remainder);
    return remainder >> shift;
}

Word compareLimbs(const Limb* first, Word firstCount, const Limb* second, Word secondCount) noexcept {
    const Limb* longer = first;
    const Limb* shorter = second;
    Word longCount = firstCount;
    Word shortCount = secondCount;
    Word sign = 1;
    if (firstCount < secondCount) {
        longer = second;
        shorter = first;
        longCount = secondCount;
        shortCount = firstCount;
        sign = -1;
    }
    for (Word i = longCount - 1; i >= shortCount && i >= 0; --i) {
        if (longer[i] != 0) return sign;
    }
    for (Word i = shortCount - 1; i >= 0; --i) {
        if (longer[i] != shorter[i]) return longer[i] > shorter[i] ? sign : -sign;
    }
    return 0;
}

Limb shiftLimbs(Limb* destination, Word count, Word bitCount) noexcept {
    if (bitCount == 0) return 0;
    Limb carry = 0;
    if (bitCount > 0) {
        const int up = static_cast<int>(bitCount);
        for (Word i = 0; i < count; ++i) {
            Limb limb = destination[i];
            destination[i] = (limb << up) | carry;
            carry = limb >> (LimbBits - up);
        }
        return carry;
    }
    const int down = static_cast<int>(-bitCount);
    for (Word i = count - 1; i >= 0; --i) {
        Limb limb = destination[i];
        destination[i] = (limb >> down) | carry;
        carry = limb << (LimbBits - down);
    }
    return carry;
}

// The arrays are little-endian, so 32-bit word w of the array is bytes 4w to
// 4w + 3 in every build; memcpy reads it without aliasing a limb.
Word getBit(const Limb* array, Word bitIndex) noexcept {
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(array) + (bitIndex >> 5) * 4, sizeof word);
    return static_cast<Word>((word >> (bitIndex & 31)) & 1u);
}

void setBit(Limb* array, Word bitIndex, Word bitValue) noexcept {
    unsigned char* address = reinterpret_cast<unsigned char*>(array) + (bitIndex >> 5) * 4;
    std::uint32_t word;
    std::memcpy(&word, address, sizeof word);
    const unsigned position = static_cast<unsigned>(bitIndex & 31);
    word &= ~(std::uint32_t{1} << position);
    word |= static_cast<std::uint32_t>(static_cast<std::uint64_t>(bitValue) << position);
    std::memcpy(address, &word, sizeof word);
}

Word highestBit(const Limb* array, Word count) noexcept {
    for (Word i = count - 1; i >= 0; --i) {
        if (array[i] != 0) return i * LimbBits + (LimbBits - 1 - leadingZeros(array[i]));
    }
    return -1;
}

#ifdef QUILLON_VECTOR_COPY
namespace {

// AVX2 in the processor (cpuid leaf 7) and the 256-bit registers saved by
// the operating system (OSXSAVE, then XCR0's SSE and AVX state bits).
bool detectAvx2() noexcept {
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const unsigned osSavesVectors = 1u << 27;
    const unsigned avx = 1u << 28;
    if ((ecx & osSavesVectors) == 0 || (ecx & avx) == 0) return false;
    unsigned savedLow, savedHigh;
    asm("xgetbv" : "=a"(savedLow), "=d"(savedHigh) : "c"(0));
    const unsigned vectorState = 0x6;  // the 128- and 256-bit register halves
    if ((savedLow & vectorState) != vectorState) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    const unsigned avx2 = 1u << 5;
    return (ebx & avx2) != 0;
}

// Detected once, while the library loads, like the product rows' check
// (kernel/fast_paths.hpp), so that a copy asks without a guard; a read
// before the library's initialisers have run sees false and takes memcpy
// or the scalar transform, which give the same results.
const bool avx2Detected = detectAvx2();

}  // namespace

bool avx2Available() noexcept { return avx2Detected; }

// The head and tail vectors are loaded first and stored last, unaligned;
// between them every store is aligned to 32 bytes of the destination, four
// vectors at a time.
[[gnu::target("avx2")]] void copyThroughVectors(Limb* destination, const Limb* source, Word count) noexcept {
    constexpr std::size_t vector = 32;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Limb);
    char* to = reinterpret_cast<char*>(destination);
    const char* from = reinterpret_cast<const char*>(source);
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + bytes - vector));
    std::size_t i = vector - (reinterpret_cast<std::uintptr_t>(to) & (vector - 1));
    for (; i + 4 * vector <= bytes; i += 4 * vector) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + vector));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 2 * vector));
        const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 3 * vector));
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + i), v0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + i + vector), v1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + i + 2 * vector), v2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + i + 3 * vector), v3);
    }
    for (; i + vector <= bytes; i += vector)
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + i),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), head);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + bytes - vector), tail);
}

#else

bool avx2Available() noexcept { return false; }
void copyThroughVectors(Limb* destination, const Limb* source, Word count) noexcept {
    std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(Limb));
}

#endif

}  // namespace quillon
