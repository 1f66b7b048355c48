// The linear limb primitives against a slow reference that works bit by bit
// or on 32-bit digits, plus the documented edge cases.
#include "support/test_support.hpp"

using namespace qt;

namespace {

// The cast keeps the low half where limbs have 32 bits, which leaves the same repeating byte.
constexpr QuillonLimb Guard = static_cast<QuillonLimb>(0x5A5A5A5A5A5A5A5Aull);

// ---- reference -------------------------------------------------------------

bool bitOf(const Limbs& a, size_t index) { return (a[index / LimbBits] >> (index % LimbBits)) & 1; }
// Writes both values explicitly, so a bit that was set before is cleared when value is false.
void putBit(Limbs& a, size_t index, bool value) {
    QuillonLimb mask = QuillonLimb{1} << (index % LimbBits);
    a[index / LimbBits] = value ? (a[index / LimbBits] | mask) : (a[index / LimbBits] & ~mask);
}

// Bitwise ripple addition of the clipped operand; returns the carry.
QuillonLimb referenceAdd(Limbs& destination, const Limbs& operand, bool subtract) {
    // Operand limbs beyond the destination are ignored, and a shorter operand reads as zero above
    // its end. The carry still runs through the whole destination.
    size_t common = std::min(destination.size(), operand.size());
    bool carry = false;
    for (size_t i = 0; i < destination.size() * LimbBits; ++i) {
        bool a = bitOf(destination, i);
        bool b = i < common * LimbBits ? bitOf(operand, i) : false;
        if (!subtract) {
            putBit(destination, i, a ^ b ^ carry);
            carry = (a && b) || (carry && (a ^ b));
        } else {
            putBit(destination, i, a ^ b ^ carry);
            // A borrow leaves this bit when b exceeds a, or when both are equal and a borrow came
            // in. For 0 - 1 the bit becomes 1 and the borrow is passed on.
            carry = (!a && b) || (carry && !(a ^ b));
        }
    }
    return carry;
}

// Shift-and-add multiplication by one limb; returns the overflow limb.
QuillonLimb referenceMultiply(Limbs& destination, QuillonLimb value) {
    // One limb more than the destination holds the full product of n limbs and one limb, so the
    // additions below cannot carry out of it.
    Limbs product(destination.size() + 1, 0);
    Limbs shifted(destination.begin(), destination.end());
    shifted.push_back(0);
    for (int bit = 0; bit < LimbBits; ++bit) {
        if ((value >> bit) & 1) referenceAdd(product, shifted, false);
        // Doubling by adding a copy moves shifted up one bit, so in round bit it equals the
        // original times 2^bit.
        Limbs doubled(shifted);
        referenceAdd(shifted, doubled, false);
    }
    // The extra top limb is what no longer fits the destination; removing it leaves the low limbs
    // as the result.
    QuillonLimb overflow = product.back();
    product.pop_back();
    destination = product;
    return overflow;
}

// Bit-by-bit long division by one limb; returns the remainder.
QuillonLimb referenceDivide(Limbs& destination, QuillonLimb divisor) {
    // The divisor must not be 0. Works in place from the top bit down: bit i of the dividend is
    // read before the quotient bit replaces it.
    QuillonLimb remainder = 0;
    for (size_t i = destination.size() * LimbBits; i-- > 0;) {
        // The shift below can push a bit out of the limb. The true remainder then exceeds any
        // divisor, so the quotient bit is 1, and the wrapping subtraction still gives the right
        // result. With 4-bit limbs, divisor 15, remainder 14 and next bit 1: 29 wraps to 13, and
        // 13 - 15 wraps to 14, which is 29 - 15.
        bool overflow = (remainder & TopBit) != 0;
        remainder = (remainder << 1) | static_cast<QuillonLimb>(bitOf(destination, i));
        bool quotientBit = overflow || remainder >= divisor;
        if (quotientBit) remainder -= divisor;
        putBit(destination, i, quotientBit);
    }
    return remainder;
}

// Limbs missing from the shorter array count as zero, so {7} equals {7, 0, 0}. The highest
// differing bit decides between 1 and -1.
int referenceCompare(const Limbs& a, const Limbs& b) {
    size_t bits = std::max(a.size(), b.size()) * LimbBits;
    for (size_t i = bits; i-- > 0;) {
        bool x = i < a.size() * LimbBits && bitOf(a, i);
        bool y = i < b.size() * LimbBits && bitOf(b, i);
        if (x != y) return x ? 1 : -1;
    }
    return 0;
}

// A positive count shifts towards higher bits, a negative one towards lower bits. Its size may not
// exceed LimbBits, since the bits pushed out must fit the one limb returned.
QuillonLimb referenceShift(Limbs& a, int count) {
    const size_t bits = a.size() * LimbBits;
    Limbs result(a.size(), 0);
    QuillonLimb out = 0;
    for (size_t i = 0; i < bits; ++i) {
        // Signed, so that positions with no source bit come out negative or past the end and stay
        // zero.
        long long from = static_cast<long long>(i) - count;
        if (from >= 0 && from < static_cast<long long>(bits)) putBit(result, i, bitOf(a, from));
    }
    // Bits leaving at the top are returned at the low end of the limb, in their order.
    if (count > 0)
        for (int k = 0; k < count; ++k) out |= static_cast<QuillonLimb>(bitOf(a, bits - count + k)) << k;
    // Bits leaving at the bottom are returned at the high end: for count -1 the lowest bit lands
    // at LimbBits - 1, the place it would have in a limb below the array.
    if (count < 0)
        for (int k = 0; k < -count; ++k) out |= static_cast<QuillonLimb>(bitOf(a, k)) << (LimbBits + count + k);
    a = result;
    return out;
}

// ---- fixtures --------------------------------------------------------------

// An array with a guard limb on each side, for functions that change it.
struct Guarded {
    // The first and last elements are the guards; the limbs under test lie between them.
    Limbs storage;
    explicit Guarded(const Limbs& limbs) : storage(limbs.size() + 2, Guard) {
        std::copy(limbs.begin(), limbs.end(), storage.begin() + 1);
    }
    QuillonLimb* data() { return storage.data() + 1; }
    // Leaves out both guards, so the function under test is told only about the limbs between
    // them.
    intptr_t bytes() const { return static_cast<intptr_t>(storage.size() - 2) * LimbBytes; }
    Limbs limbs() const { return Limbs(storage.begin() + 1, storage.end() - 1); }
    bool guardsIntact() const { return storage.front() == Guard && storage.back() == Guard; }
};

// The primitives take lengths in bytes, not in limbs.
intptr_t bytesOf(const Limbs& a) { return static_cast<intptr_t>(a.size()) * LimbBytes; }

}  // namespace

TEST(LinearKernel, AddAndSubtractMatchTheReference) {
    Random random;
    for (int i = 0; i < 3000; ++i) {
        // The two lengths are drawn independently from 1 to 9 limbs, so the operand can be shorter
        // or longer than the destination.
        Limbs a = random.limbs(1 + random.below(9));
        Limbs b = random.limbs(1 + random.below(9));
        for (bool subtract : {false, true}) {
            Guarded destination(a);
            Limbs expected(a);
            QuillonLimb expectedCarry = referenceAdd(expected, b, subtract);
            intptr_t carry = subtract ? MemoryArithmetic_Subtract(destination.data(), destination.bytes(), b.data(), bytesOf(b))
                                      : MemoryArithmetic_Add(destination.data(), destination.bytes(), b.data(), bytesOf(b));
            ASSERT_EQ(static_cast<QuillonLimb>(carry), expectedCarry) << random.trace();
            ASSERT_EQ(destination.limbs(), expected) << random.trace();
            ASSERT_TRUE(destination.guardsIntact());
        }
    }
}

// Source and destination are the same memory here, so a primitive that read a limb after
// overwriting it would fail. The expected sum is worked out on separate copies.
TEST(LinearKernel, AddAndSubtractAcceptTheSameArrayTwice) {
    Random random;
    for (int i = 0; i < 300; ++i) {
        Limbs a = random.limbs(1 + random.below(6));
        Limbs doubled(a), cleared(a);
        QuillonLimb expectedCarry = referenceAdd(doubled, a, false);
        Guarded destination(a);
        EXPECT_EQ(static_cast<QuillonLimb>(MemoryArithmetic_Add(destination.data(), destination.bytes(), destination.data(),
                                                                destination.bytes())),
                  expectedCarry);
        EXPECT_EQ(destination.limbs(), doubled);
        // cleared is still a plain copy of a; subtracting the guarded array from itself must leave
        // zeros and no borrow.
        Guarded same(cleared);
        EXPECT_EQ(MemoryArithmetic_Subtract(same.data(), same.bytes(), same.data(), same.bytes()), 0);
        EXPECT_EQ(same.limbs(), Limbs(a.size(), 0));
    }
}

TEST(LinearKernel, SingleLimbOperationsMatchTheReference) {
    Random random;
    for (int i = 0; i < 3000; ++i) {
        Limbs a = random.limbs(1 + random.below(8));
        // The random right shift, by 0 to LimbBits - 1, yields small values as well as full-width
        // ones, and 0 can occur.
        QuillonLimb value = random.limbs(1)[0] >> random.below(LimbBits);
        // The largest limb gives the longest carries and makes the reference division meet
        // remainders that overflow the limb.
        if (i % 7 == 0) value = AllOnes;

        for (bool subtract : {false, true}) {
            Guarded destination(a);
            Limbs expected(a);
            QuillonLimb expectedCarry = referenceAdd(expected, Limbs{value}, subtract);
            intptr_t carry = subtract ? MemoryArithmetic_SubtractInteger(destination.data(), destination.bytes(), value)
                                      : MemoryArithmetic_AddInteger(destination.data(), destination.bytes(), value);
            ASSERT_EQ(static_cast<QuillonLimb>(carry), expectedCarry) << random.trace();
            ASSERT_EQ(destination.limbs(), expected) << random.trace();
            ASSERT_TRUE(destination.guardsIntact());
        }

        Guarded product(a);
        Limbs expectedProduct(a);
        QuillonLimb expectedOverflow = referenceMultiply(expectedProduct, value);
        ASSERT_EQ(MemoryArithmetic_MultiplyInteger(product.data(), product.bytes(), value), expectedOverflow);
        ASSERT_EQ(product.limbs(), expectedProduct) << random.trace();
        ASSERT_TRUE(product.guardsIntact());

        // Division is the last step of the round, so skipping it for a zero divisor loses no other
        // check.
        if (value == 0) continue;
        Guarded quotient(a);
        Limbs expectedQuotient(a);
        QuillonLimb expectedRemainder = referenceDivide(expectedQuotient, value);
        ASSERT_EQ(MemoryArithmetic_DivideInteger(quotient.data(), quotient.bytes(), value), expectedRemainder);
        ASSERT_EQ(quotient.limbs(), expectedQuotient) << random.trace();
        ASSERT_TRUE(quotient.guardsIntact());
    }
}

TEST(LinearKernel, CompareShiftAndHighestBitMatchTheReference) {
    Random random;
    for (int i = 0; i < 3000; ++i) {
        Limbs a = random.limbs(1 + random.below(8));
        // Independent random arrays would hardly ever be equal, so about a third of the rounds
        // compare a copy.
        Limbs b = random.below(3) == 0 ? a : random.limbs(1 + random.below(8));
        // Appending up to two zero limbs changes the length but not the value, and the comparison
        // must not notice.
        if (random.below(3) == 0) b.resize(b.size() + random.below(3), 0);
        ASSERT_EQ(MemoryArithmetic_Compare(a.data(), bytesOf(a), b.data(), bytesOf(b)), referenceCompare(a, b))
            << random.trace();

        // Gives -(LimbBits - 1) to LimbBits - 1: with 64-bit limbs, 0 to 126 less 63 is -63 to 63.
        int count = static_cast<int>(random.below(2 * LimbBits - 1)) - (LimbBits - 1);
        Guarded shifted(a);
        Limbs expected(a);
        QuillonLimb expectedOut = referenceShift(expected, count);
        ASSERT_EQ(MemoryArithmetic_Shift(shifted.data(), shifted.bytes(), count), expectedOut) << count;
        ASSERT_EQ(shifted.limbs(), expected) << count << " " << random.trace();
        ASSERT_TRUE(shifted.guardsIntact());

        // Clears the limbs from a random index up, so the search has to pass zero top limbs. Index
        // 0 clears the whole array, where the answer is -1.
        if (random.below(4) == 0) std::fill(a.begin() + static_cast<long>(random.below(a.size())), a.end(), 0);
        intptr_t highest = -1;
        for (size_t bit = 0; bit < a.size() * LimbBits; ++bit)
            if (bitOf(a, bit)) highest = static_cast<intptr_t>(bit);
        ASSERT_EQ(MemoryArithmetic_SearchHighestBit(a.data(), bytesOf(a)), highest);
    }
}

TEST(LinearKernel, BitsAreAddressedThroughThirtyTwoBitWords) {
    Random random;
    Limbs a = random.limbs(4);
    for (intptr_t index = 0; index < 4 * LimbBits; ++index) {
        ASSERT_EQ(MemoryArithmetic_GetBit(a.data(), index), bitOf(a, static_cast<size_t>(index)) ? 1 : 0);
        Guarded changed(a);
        // Writes the opposite of the present bit, so a SetBit that did nothing would be caught.
        // Comparing the whole array also shows that no other bit moved.
        intptr_t value = 1 - MemoryArithmetic_GetBit(a.data(), index);
        ASSERT_EQ(MemoryArithmetic_SetBit(changed.data(), index, value), 0);
        Limbs expected(a);
        putBit(expected, static_cast<size_t>(index), value == 1);
        ASSERT_EQ(changed.limbs(), expected) << index;
        ASSERT_TRUE(changed.guardsIntact());
    }
}

TEST(LinearKernel, DocumentedEdgeCases) {
    Limbs one{AllOnes};
    Limbs unit{1};
    EXPECT_EQ(MemoryArithmetic_Add(one.data(), LimbBytes, unit.data(), LimbBytes), 1);
    EXPECT_EQ(one, Limbs{0});

    // The carry passes through two full limbs and ends in the third, 5 + 1 = 6, so none is
    // returned.
    Limbs three{AllOnes, AllOnes, 5};
    EXPECT_EQ(MemoryArithmetic_Add(three.data(), 3 * LimbBytes, unit.data(), LimbBytes), 0);
    EXPECT_EQ(three, (Limbs{0, 0, 6}));

    // Only the operand's first limb counts here, 7 + 1 = 8; the 9 lies beyond the destination.
    Limbs shortDestination{7};
    Limbs longOperand{1, 9};
    EXPECT_EQ(MemoryArithmetic_Add(shortDestination.data(), LimbBytes, longOperand.data(), 2 * LimbBytes), 0);
    EXPECT_EQ(shortDestination, Limbs{8});

    Limbs zeros{0, 0};
    EXPECT_EQ(MemoryArithmetic_Subtract(zeros.data(), 2 * LimbBytes, unit.data(), LimbBytes), 1);
    EXPECT_EQ(zeros, (Limbs{AllOnes, AllOnes}));

    Limbs power{0, 1};
    EXPECT_EQ(MemoryArithmetic_SubtractInteger(power.data(), 2 * LimbBytes, 1), 0);
    EXPECT_EQ(power, (Limbs{AllOnes, 0}));

    // With B as the limb base, (B - 1) * (B - 1) = (B - 2) * B + 1, hence overflow AllOnes - 1 and
    // limb 1.
    Limbs square{AllOnes};
    EXPECT_EQ(MemoryArithmetic_MultiplyInteger(square.data(), LimbBytes, AllOnes), AllOnes - 1);
    EXPECT_EQ(square, Limbs{1});
    Limbs cleared{5, 6};
    EXPECT_EQ(MemoryArithmetic_MultiplyInteger(cleared.data(), 2 * LimbBytes, 0), 0u);
    EXPECT_EQ(cleared, (Limbs{0, 0}));

    // The limb base is a power of 4 and so leaves 1 modulo 3; the quotient is (base - 1) / 3.
    Limbs radix{0, 1};
    EXPECT_EQ(MemoryArithmetic_DivideInteger(radix.data(), 2 * LimbBytes, 3), 1u);
    EXPECT_EQ(radix, (Limbs{AllOnes / 3, 0}));

    Limbs seven{7}, sevenLong{7, 0, 0}, sevenHigh{7, 0, 1};
    EXPECT_EQ(MemoryArithmetic_Compare(seven.data(), LimbBytes, sevenLong.data(), 3 * LimbBytes), 0);
    EXPECT_EQ(MemoryArithmetic_Compare(seven.data(), LimbBytes, sevenHigh.data(), 3 * LimbBytes), -1);
    EXPECT_EQ(MemoryArithmetic_Compare(sevenHigh.data(), 3 * LimbBytes, seven.data(), LimbBytes), 1);

    // The top bit of the low limb moves into bit 0 of the next, 2 * 1 + 1 = 3, and nothing leaves
    // the array.
    Limbs left{TopBit, 1};
    EXPECT_EQ(MemoryArithmetic_Shift(left.data(), 2 * LimbBytes, 1), 0u);
    EXPECT_EQ(left, (Limbs{0, 3}));
    // The low limb becomes 1 plus the top bit taken from the limb above, and the bit that drops
    // out returns as TopBit.
    Limbs right{3, 1};
    EXPECT_EQ(MemoryArithmetic_Shift(right.data(), 2 * LimbBytes, -1), TopBit);
    EXPECT_EQ(right, (Limbs{TopBit + 1, 0}));
    EXPECT_EQ(MemoryArithmetic_Shift(right.data(), 2 * LimbBytes, 0), 0u);
    EXPECT_EQ(right, (Limbs{TopBit + 1, 0}));

    Limbs empty{0, 0};
    EXPECT_EQ(MemoryArithmetic_SearchHighestBit(empty.data(), 2 * LimbBytes), -1);
    EXPECT_EQ(MemoryArithmetic_SearchHighestBit(empty.data(), 0), -1);
    // power still holds {AllOnes, 0} from the subtraction above, so its highest bit is the top one
    // of the first limb.
    EXPECT_EQ(MemoryArithmetic_SearchHighestBit(power.data(), 2 * LimbBytes), LimbBits - 1);
    Limbs high{0, 1};
    EXPECT_EQ(MemoryArithmetic_SearchHighestBit(high.data(), 2 * LimbBytes), LimbBits);

    // Two limbs, so that bit 32 exists at either width: it lies in the first limb of 64 bits, but
    // is the lowest bit of the second limb of 32 bits.
    Limbs word{0, 0};
    MemoryArithmetic_SetBit(word.data(), 32, 1);
    EXPECT_EQ(MemoryArithmetic_GetBit(word.data(), 32), 1);
    // The inner condition keeps the shift count below the limb width in the branch that 32-bit
    // limbs do not take.
    EXPECT_EQ(word, LimbBits == 64 ? (Limbs{QuillonLimb(1) << (LimbBits == 64 ? 32 : 0), 0}) : (Limbs{0, 1}));
    // The bit was 1 before this call, so the 0 returned is not the previous value.
    EXPECT_EQ(MemoryArithmetic_SetBit(word.data(), 32, 0), 0);
    EXPECT_EQ(word, (Limbs{0, 0}));
}
