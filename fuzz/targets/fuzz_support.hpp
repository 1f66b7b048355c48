// What the fuzz targets share: host storage callbacks, the normal-form check
// every record must pass after every call, and a hard stop on any broken
// invariant (libFuzzer keeps the input that triggered it).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quillon.h"
#include "support/resilience_support.hpp"

namespace fuzzing {

// Reports a broken invariant and stops, so the input is kept as a crash.
[[noreturn]] inline void broken(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}
#define FUZZ_CHECK(condition, detail) \
    do {                              \
        if (!(condition)) ::fuzzing::broken(#condition, (detail)); \
    } while (0)

// Host storage: the malloc-based callbacks of the resilience tests.
using qt::host::dim;
using qt::host::reDim;
inline void freeHostLimbs(Z* z) {
    if (z->LocalStorage == 0) qt::host::freeArray(z->Limbs);
    z->Limbs = nullptr;
}

// The array a record claims to have must be really there: reading its first
// and last limb lets AddressSanitizer see an array that is short or gone
// (one block holds all limbs, so its two ends prove its size).
inline void touchLimbs(const Z& z) {
    FUZZ_CHECK(z.LastIndex >= 0, "negative LastIndex");
    FUZZ_CHECK(z.Limbs != nullptr, "record without limbs");
    volatile QuillonLimb sink = z.Limbs[0] ^ z.Limbs[z.LastIndex];
    (void)sink;
}

// A record as every operation must leave it: in normal form, or a special
// value with its single zero limb.
inline void checkNormalForm(const Z& z) {
    touchLimbs(z);
    const QuillonLimb top = z.Limbs[z.LastIndex];
    switch (z.Kind) {
    case ZKind_Error:
        FUZZ_CHECK(z.Sign == 0 && z.LastIndex == 0 && top == 0, "malformed error value");
        break;
    case ZKind_Infinity:
        FUZZ_CHECK((z.Sign == 1 || z.Sign == -1) && z.LastIndex == 0 && top == 0, "malformed infinity");
        break;
    case ZKind_Zero:
        FUZZ_CHECK(z.Sign == 0 && z.LastIndex == 0 && top == 0, "malformed zero");
        break;
    case ZKind_One:
        FUZZ_CHECK((z.Sign == 1 || z.Sign == -1) && z.LastIndex == 0 && top == 1, "malformed one");
        break;
    case ZKind_Number:
        FUZZ_CHECK(z.Sign == 1 || z.Sign == -1, "number without sign");
        FUZZ_CHECK(top != 0, "untrimmed number");
        FUZZ_CHECK(z.LastIndex > 0 || top > 1, "number that should be zero or one");
        break;
    default:
        broken("unknown kind", std::to_string(z.Kind));
    }
}

inline std::string asciiOf(const QuillonText* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) result += static_cast<char>(*text);
    return result;
}

}  // namespace fuzzing
