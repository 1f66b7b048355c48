/*
 * Connects library records with GMP integers, so that tests can build inputs, run the library and
 * compare results with GMP's. Values enter through a temporary record that Z_Copy copies into the
 * destination, and come back by importing the limbs and applying the sign. The storage callbacks
 * append to one log shared by the whole process, and must be installed before the library has to
 * size a host record. Random patterns come from one seeded engine, so a run repeats only if its
 * draws keep their order.
 */
#include "support/test_support.hpp"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qt {

namespace {

// Appended to by both callbacks without a lock, so host records must not be resized from several
// threads at once. Entries keep the record's address for comparison, and may outlive the record.
std::vector<StorageCall> calls;

size_t arrayBytes(intptr_t upperIndex) { return static_cast<size_t>(upperIndex + 1) * sizeof(QuillonLimb); }

// The host allocator keeps the array size in a header word in front of it.
QuillonLimb* hostResize(QuillonLimb* limbs, intptr_t upperIndex, bool keep) {
    size_t oldBytes = 0;
    size_t* block = nullptr;
    if (limbs != nullptr) {
        // The header is two words long, though only the first holds the byte size.
        block = reinterpret_cast<size_t*>(limbs) - 2;
        oldBytes = block[0];
    }
    size_t newBytes = arrayBytes(upperIndex);
    if (!keep) {
        std::free(block);
        block = nullptr;
        oldBytes = 0;
    }
    // After a plain Dim the block is null here, and realloc then acts as malloc; with keep it
    // carries the old header and limbs over.
    block = static_cast<size_t*>(std::realloc(block, newBytes + 2 * sizeof(size_t)));
    // Only the added part is cleared. Growing from 2 to 5 limbs of 8 bytes clears 24 bytes from
    // offset 16; shrinking clears nothing.
    if (newBytes > oldBytes) std::memset(reinterpret_cast<char*>(block + 2) + oldBytes, 0, newBytes - oldBytes);
    block[0] = newBytes;
    return reinterpret_cast<QuillonLimb*>(block + 2);
}

void QUILLON_CALL dimCallback(Z* record, intptr_t upperIndex) {
    calls.push_back({'D', record, upperIndex});
    record->Limbs = hostResize(record->Limbs, upperIndex, false);
}

void QUILLON_CALL reDimCallback(Z* record, intptr_t upperIndex) {
    calls.push_back({'R', record, upperIndex});
    record->Limbs = hostResize(record->Limbs, upperIndex, true);
}

}  // namespace

HostZ::~HostZ() {
    // The allocation begins at the header, two words before the limbs, and free needs that
    // address.
    if (Limbs != nullptr) std::free(reinterpret_cast<size_t*>(Limbs) - 2);
}

void PrintTo(const StorageCall& call, std::ostream* out) { *out << call.kind << "(" << call.upperIndex << ")"; }

void installHostCallbacks() { Z_Init(dimCallback, reDimCallback); }
std::vector<StorageCall>& storageCalls() { return calls; }
void clearStorageCalls() { calls.clear(); }

Limbs limbsOf(const Z& z) {
    if (z.Limbs == nullptr) return {};
    return Limbs(z.Limbs, z.Limbs + z.LastIndex + 1);
}

void assignRaw(Z* destination, intptr_t sign, intptr_t kind, const Limbs& limbs) {
    // A host record whose array the test owns outright, copied by the library.
    std::vector<QuillonLimb> array(limbs);
    // The third field, 0, marks host storage. The array lives until the end of this function, long
    // enough for the copy.
    Z source{sign, kind, 0, static_cast<intptr_t>(array.size()) - 1, array.data()};
    Z_Copy(destination, &source);
}

void assign(Z* destination, const mpz_t value) {
    size_t count = 0;
    Limbs limbs((mpz_sizeinbase(value, 2) + LimbBits - 1) / LimbBits + 1, 0);
    mpz_export(limbs.data(), &count, -1, sizeof(QuillonLimb), 0, 0, value);
    // GMP exports no limbs for zero, but a record needs one, so zero keeps a single zero limb.
    limbs.resize(count == 0 ? 1 : count);
    int sign = mpz_sgn(value);
    // The comparison ignores the sign, so -1 also gets ZKind_One, with Sign -1.
    intptr_t kind = sign == 0 ? ZKind_Zero : (mpz_cmpabs_ui(value, 1) == 0 ? ZKind_One : ZKind_Number);
    assignRaw(destination, sign, kind, limbs);
}

void toMpz(mpz_t out, const Z& z) {
    if (z.Limbs == nullptr) {
        mpz_set_ui(out, 0);
        return;
    }
    mpz_import(out, static_cast<size_t>(z.LastIndex + 1), -1, sizeof(QuillonLimb), 0, 0, z.Limbs);
    if (z.Sign < 0) mpz_neg(out, out);
    // A record with Sign 0 reads as zero whatever its limbs hold, so describe can print special
    // values too.
    if (z.Sign == 0) mpz_set_ui(out, 0);
}

std::string decimal(const mpz_t value) {
    char* text = mpz_get_str(nullptr, 10, value);
    std::string result(text);
    void (*freeFunction)(void*, size_t);
    // GMP allocated the text with its current allocator, which need not be malloc, so it is
    // released through the matching function with its full size, terminator included.
    mp_get_memory_functions(nullptr, nullptr, &freeFunction);
    freeFunction(text, std::strlen(text) + 1);
    return result;
}

std::string describe(const Z& z) {
    std::ostringstream out;
    out << "{Sign " << z.Sign << ", Kind " << z.Kind << ", LastIndex " << z.LastIndex << ", value ";
    Mpz value;
    toMpz(value, z);
    std::string digits = decimal(value);
    // Long values keep their first 40 and last 20 characters, enough to tell them apart in a
    // failure message.
    out << (digits.size() > 80 ? digits.substr(0, 40) + "..." + digits.substr(digits.size() - 20) : digits) << "}";
    return out.str();
}

::testing::AssertionResult holdsValue(const Z& z, const mpz_t expected) {
    int sign = mpz_sgn(expected);
    intptr_t kind = sign == 0 ? ZKind_Zero : (mpz_cmpabs_ui(expected, 1) == 0 ? ZKind_One : ZKind_Number);
    if (z.Limbs == nullptr) return ::testing::AssertionFailure() << "record without limbs";
    if (z.Kind != kind || z.Sign != sign)
        return ::testing::AssertionFailure() << describe(z) << " has the wrong kind or sign; expected " << decimal(expected);
    // The comparison of values below cannot see a leading zero limb, so the normal form is checked
    // separately.
    if (z.LastIndex > 0 && z.Limbs[z.LastIndex] == 0)
        return ::testing::AssertionFailure() << describe(z) << " is not trimmed";
    Mpz actual;
    toMpz(actual, z);
    if (mpz_cmp(actual, expected) != 0)
        return ::testing::AssertionFailure() << describe(z) << " differs from expected " << decimal(expected);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult holdsKind(const Z& z, intptr_t kind, intptr_t sign) {
    // The null test comes before the limb is read. Negative kinds are the special values, whose
    // single limb must be 0.
    if (z.Kind != kind || z.Sign != sign || z.LastIndex != 0 || z.Limbs == nullptr ||
        (kind < 0 && z.Limbs[0] != 0))
        return ::testing::AssertionFailure() << describe(z) << " is not kind " << kind << " sign " << sign;
    return ::testing::AssertionSuccess();
}

Random::Random() {
    const char* text = std::getenv("QUILLON_TEST_SEED");
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal; text that is no number gives
    // seed 0.
    seed_ = text != nullptr ? std::strtoull(text, nullptr, 0) : 20261222u;
    engine_.seed(seed_);
}

std::string Random::trace() const {
    std::ostringstream out;
    out << "seed " << seed_ << " (reproduce with QUILLON_TEST_SEED=" << seed_ << " and the same --gtest_filter)";
    return out.str();
}

Limbs Random::limbs(size_t count) {
    Limbs result(count, 0);
    if (count == 0) return result;
    switch (below(6)) {
    case 0:  // uniform
        for (auto& limb : result) limb = this->limb();
        break;
    case 1: {  // long runs of one bits and zero bits
        bool ones = below(2) == 1;
        size_t bit = 0;
        const size_t totalBits = count * LimbBits;
        while (bit < totalBits) {
            // With 64-bit limbs a run has 1 to 130 bits, so it can cover whole limbs and carry
            // across their borders. The inner loop cuts the last run at the top of the array.
            size_t run = 1 + below(2 * LimbBits + 2);
            for (size_t i = bit; i < bit + run && i < totalBits; ++i)
                if (ones) result[i / LimbBits] |= QuillonLimb{1} << (i % LimbBits);
            bit += run;
            ones = !ones;
        }
        break;
    }
    case 2:  // all ones
        for (auto& limb : result) limb = AllOnes;
        break;
    case 3:  // a power of two at the top, perhaps plus or minus a little
        result[count - 1] = TopBit >> below(LimbBits);
        if (below(2) == 1) result[0] |= 1 + below(4);
        break;
    case 4:  // sparse limbs
        for (auto& limb : result) limb = below(4) == 0 ? this->limb() : 0;
        break;
    default:  // alternating all-ones and zero limbs
        for (size_t i = 0; i < count; ++i) result[i] = (i % 2 == 0) ? AllOnes : 0;
        break;
    }
    // A zero top limb would make the number shorter than requested. The alternating pattern with
    // two limbs ends in 0, for example, and gets a top limb from 1 to 1000 instead.
    if (result[count - 1] == 0) result[count - 1] = 1 + below(AllOnes > 1000 ? 1000 : 2);
    return result;
}

void Random::number(mpz_t out, size_t limbCount, bool allowNegative) {
    Limbs pattern = limbs(limbCount);
    mpz_import(out, pattern.size(), -1, sizeof(QuillonLimb), 0, 0, pattern.data());
    // The sign draw is skipped when negatives are not allowed, so changing that argument shifts
    // every later draw from the same source.
    if (allowNegative && below(2) == 1) mpz_neg(out, out);
}

}  // namespace qt
