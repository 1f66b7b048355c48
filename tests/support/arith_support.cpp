/*
 * Fences limb buffers with a known pattern so that a write past either end shows up, and converts
 * between limb arrays and GMP integers, least significant limb first. A test passes the buffer's
 * inner part to a call, then compares the contents and checks the guards. The named special values
 * are turned into records through the library's own setters.
 */
#include "support/arith_support.hpp"

namespace qt {

GuardedLimbs::GuardedLimbs(size_t count, QuillonLimb fill)
    : count_(count), storage_(count + 2 * GuardCount, GuardPattern) {
    for (size_t i = 0; i < count; ++i) storage_[GuardCount + i] = fill;
}

Limbs GuardedLimbs::contents() const {
    return Limbs(storage_.begin() + GuardCount, storage_.begin() + GuardCount + count_);
}

::testing::AssertionResult GuardedLimbs::guardsIntact() const {
    for (size_t i = 0; i < GuardCount; ++i) {
        if (storage_[i] != GuardPattern)
            return ::testing::AssertionFailure() << "guard limb " << i << " below the buffer was overwritten";
        // The upper guards start right after the payload: with 3 payload limbs the storage has 11,
        // the payload is 4 to 6 and these are 7 to 10.
        if (storage_[GuardCount + count_ + i] != GuardPattern)
            return ::testing::AssertionFailure() << "guard limb " << i << " above the buffer was overwritten";
    }
    return ::testing::AssertionSuccess();
}

void limbsToMpz(mpz_t out, const QuillonLimb* limbs, size_t count) {
    mpz_import(out, count, -1, sizeof(QuillonLimb), 0, 0, limbs);
}

Limbs mpzToLimbs(const mpz_t value, size_t count) {
    // mpz_export writes every limb the value needs without knowing the buffer's size, so the
    // buffer has room for those as well as for count. The zero fill becomes the high padding when
    // the value is shorter than count.
    Limbs result(count + (mpz_sizeinbase(value, 2) + LimbBits - 1) / LimbBits + 1, 0);
    size_t written = 0;
    mpz_export(result.data(), &written, -1, sizeof(QuillonLimb), 0, 0, value);
    result.resize(count);
    return result;
}

intptr_t byteLength(size_t limbCount) { return static_cast<intptr_t>(limbCount * sizeof(QuillonLimb)); }

void store(Z* z, Value value) {
    switch (value) {
    case Value::Error: Z_Error(z); break;
    case Value::PlusInfinity: Z_Infinity(z, 1); break;
    case Value::MinusInfinity: Z_Infinity(z, -1); break;
    case Value::Zero: Z_Zero(z); break;
    case Value::PlusOne: Z_One(z, 1); break;
    case Value::MinusOne: Z_One(z, -1); break;
    }
}

const char* nameOf(Value value) {
    switch (value) {
    case Value::Error: return "error";
    case Value::PlusInfinity: return "+infinity";
    case Value::MinusInfinity: return "-infinity";
    case Value::Zero: return "0";
    case Value::PlusOne: return "1";
    case Value::MinusOne: return "-1";
    }
    return "?";
}

}  // namespace qt
