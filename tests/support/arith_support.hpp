// Helpers for the arithmetic suites: limb buffers fenced by guard limbs,
// conversions between limb vectors and mpz, and the special values by name.
#pragma once

#include "support/test_support.hpp"

namespace qt {

// A limb buffer with guard limbs on both sides, each filled with a
// recognisable pattern that a call must leave untouched.
class GuardedLimbs {
public:
    static constexpr size_t GuardCount = 4;
    static constexpr QuillonLimb GuardPattern = static_cast<QuillonLimb>(0xA5C3F00D5A3CE1B7ull);

    explicit GuardedLimbs(size_t count, QuillonLimb fill = 0);
    QuillonLimb* data() { return storage_.data() + GuardCount; }
    size_t size() const { return count_; }
    intptr_t bytes() const { return static_cast<intptr_t>(count_ * sizeof(QuillonLimb)); }
    Limbs contents() const;
    // Fails when a guard limb on either side has changed.
    ::testing::AssertionResult guardsIntact() const;

private:
    size_t count_;
    Limbs storage_;
};

// The value of `count` limbs as an mpz.
void limbsToMpz(mpz_t out, const QuillonLimb* limbs, size_t count);
// The magnitude of `value` in exactly `count` limbs (it must fit).
Limbs mpzToLimbs(const mpz_t value, size_t count);
intptr_t byteLength(size_t limbCount);

// The special values and small numbers the result tables are written in.
enum class Value { Error, PlusInfinity, MinusInfinity, Zero, PlusOne, MinusOne };
void store(Z* z, Value value);
const char* nameOf(Value value);

}  // namespace qt
