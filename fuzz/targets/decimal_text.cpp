// Z_Number on arbitrary bytes, checked against a model of the scanner, then
// the round trip through Z_String_DLL.
//
// The model walks the text as the scanner does: every "-" sets the sign, a
// digit run (never starting with "0") replaces the mantissa, an exponent
// marker after a mantissa switches to the exponent, whose first digit run
// ends the scan; "err" and "inf" in any case end it with the error value or
// an infinity. Exponents above MaximumExponent are not run: they would only
// measure the power's speed (the hostile-size tests cover huge exponents).
#include <gmpxx.h>

#include <vector>

#include "fuzz_support.hpp"

namespace {

constexpr long MaximumExponent = 20000;

struct Expected {
    enum { Number, Error, Infinity, TooLarge } kind = Number;
    int sign = 1;
    mpz_class value;
};

bool startsWithWord(const std::string& text, size_t at, const char* word) {
    for (size_t i = 0; i < 3; ++i) {
        if (at + i >= text.size()) return false;
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

Expected scan(const std::string& text) {
    Expected result;
    int sign = 1;
    size_t runLength = 0;
    bool exponentMode = false;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '-') {
            sign = -1;
            ++at;
        } else if ((c == 'e' || c == 'E') && startsWithWord(text, at, "err")) {
            result.kind = Expected::Error;
            return result;
        } else if (c == 'e' || c == 'E') {
            if (runLength != 0) {
                exponentMode = true;
                runLength = 0;
            }
            ++at;
        } else if ((c == 'i' || c == 'I') && startsWithWord(text, at, "inf")) {
            result.kind = Expected::Infinity;
            result.sign = sign;
            return result;
        } else if (c >= '1' && c <= '9') {
            size_t end = at;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            const std::string run = text.substr(at, end - at);
            if (exponentMode) {
                if (run.size() > 6 || std::stol(run) > MaximumExponent) {
                    result.kind = Expected::TooLarge;
                    return result;
                }
                mpz_class power;
                mpz_ui_pow_ui(power.get_mpz_t(), 10, std::stoul(run));
                result.value *= power;
                return result;
            }
            runLength = run.size();
            result.value = mpz_class(run);
            if (sign < 0) result.value = -result.value;
            at = end;
        } else {
            ++at;
        }
    }
    return result;
}

mpz_class valueOf(const Z& z) {
    mpz_class value;
    mpz_import(value.get_mpz_t(), static_cast<size_t>(z.LastIndex + 1), -1, sizeof(QuillonLimb), 0, 0, z.Limbs);
    return z.Sign < 0 ? mpz_class(-value) : value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Z_Init(fuzzing::hostDim, fuzzing::hostReDim);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text ends at the first zero byte, as a host's would.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    const Expected expected = scan(text);
    if (expected.kind == Expected::TooLarge) return 0;

    std::vector<QuillonText> units(text.begin(), text.end());
    units.push_back(0);
    // Library storage lives until unload, so the same records serve every
    // input (fresh ones per input would look like a leak to the fuzzer).
    static Z library{0, 0, 1, 0, nullptr};
    static Z back{0, 0, 1, 0, nullptr};
    Z host{0, 0, 0, 0, nullptr};
    for (Z* z : {&library, &host}) {
        Z_Number(z, units.data());
        fuzzing::checkNormalForm(*z);
        switch (expected.kind) {
        case Expected::Error:
            FUZZ_CHECK(z->Kind == ZKind_Error, text);
            break;
        case Expected::Infinity:
            FUZZ_CHECK(z->Kind == ZKind_Infinity && z->Sign == expected.sign, text);
            break;
        default:
            FUZZ_CHECK(z->Kind >= 0 && valueOf(*z) == expected.value, text);
        }

        // The decimal text reads back as the same record.
        const std::string decimal = fuzzing::asciiOf(Z_String_DLL(z));
        if (z->Kind >= 0) FUZZ_CHECK(decimal == expected.value.get_str(), text + " printed as " + decimal);
        std::vector<QuillonText> again(decimal.begin(), decimal.end());
        again.push_back(0);
        Z_Number(&back, again.data());
        fuzzing::checkNormalForm(back);
        FUZZ_CHECK(back.Kind == z->Kind && back.Sign == z->Sign && back.LastIndex == z->LastIndex &&
                       std::memcmp(back.Limbs, z->Limbs, (z->LastIndex + 1) * sizeof(QuillonLimb)) == 0,
                   decimal);
    }
    fuzzing::freeHostLimbs(&host);
    return 0;
}
