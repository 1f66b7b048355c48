// What the fuzz targets share: host storage callbacks, the normal-form check
// every record must pass after every call, and a hard stop on any broken
// invariant (libFuzzer keeps the input that triggered it).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quillon.h"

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

// Host callbacks on malloc, zero-filling growth; the array size lives in a
// header word in front of the limbs.
inline size_t* hostHeader(QuillonLimb* limbs) { return limbs == nullptr ? nullptr : reinterpret_cast<size_t*>(limbs) - 1; }
inline void hostResize(Z* z, intptr_t upperIndex, bool keep) {
    size_t* block = hostHeader(z->Limbs);
    size_t oldBytes = block != nullptr ? block[0] : 0;
    if (!keep) {
        std::free(block);
        block = nullptr;
        oldBytes = 0;
    }
    const size_t bytes = static_cast<size_t>(upperIndex + 1) * sizeof(QuillonLimb);
    block = static_cast<size_t*>(std::realloc(block, bytes + sizeof(size_t)));
    if (block == nullptr) std::abort();
    if (bytes > oldBytes) std::memset(reinterpret_cast<char*>(block + 1) + oldBytes, 0, bytes - oldBytes);
    block[0] = bytes;
    z->Limbs = reinterpret_cast<QuillonLimb*>(block + 1);
}
inline void QUILLON_CALL hostDim(Z* z, intptr_t upperIndex) { hostResize(z, upperIndex, false); }
inline void QUILLON_CALL hostReDim(Z* z, intptr_t upperIndex) { hostResize(z, upperIndex, true); }
inline void freeHostLimbs(Z* z) {
    if (z->LocalStorage == 0) std::free(hostHeader(z->Limbs));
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
