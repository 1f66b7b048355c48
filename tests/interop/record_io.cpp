// Writes or reads a file of binary number records with one deliverable, so
// that files can pass between builds of both widths:
//
//   record_io write FILE SEED COUNT   writes COUNT values made from SEED
//   record_io read FILE SEED COUNT    reads them back and checks each value
//
// The values depend only on SEED, never on the limb width: magnitudes are
// drawn as byte strings (runs of 0x00 and 0xFF bytes among random ones, and
// lengths around every multiple of 4 and 8), with a random sign, plus the
// special values. A record written by the other width may carry a zero top
// limb: Z_Read must drop it, and the record read must act as its value (a
// finite value taken modulo the record read gives 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quillon.h"

namespace {

struct SplitMix {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t bound) { return next() % bound; }
};

// A value as a kind, a sign and the bytes of its magnitude (least
// significant first, no zero bytes on top).
struct Value {
    intptr_t kind;
    intptr_t sign;
    std::vector<unsigned char> magnitude;
};

Value drawValue(SplitMix& random) {
    switch (random.below(10)) {
    case 0: return {ZKind_Error, 0, {}};
    case 1: return {ZKind_Infinity, random.below(2) ? 1 : -1, {}};
    case 2: return {ZKind_Zero, 0, {}};
    case 3: return {ZKind_One, random.below(2) ? 1 : -1, {1}};
    default: break;
    }
    const size_t length = random.below(3) == 0 ? 1 + random.below(12) : 1 + random.below(300);
    std::vector<unsigned char> bytes(length);
    for (auto& byte : bytes) {
        const uint64_t pick = random.below(4);
        byte = pick == 0 ? 0 : pick == 1 ? 0xFF : static_cast<unsigned char>(random.next());
    }
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    if (bytes.empty() || (bytes.size() == 1 && bytes[0] <= 1)) bytes = {2, 0, 0, 0, 0, 1};
    return {ZKind_Number, random.below(2) ? 1 : -1, bytes};
}

// The value as a record of this build, through a host-owned array and Z_Copy.
void store(Z* z, const Value& value) {
    if (value.kind == ZKind_Error) Z_Error(z);
    else if (value.kind == ZKind_Infinity) Z_Infinity(z, value.sign);
    else if (value.kind == ZKind_Zero) Z_Zero(z);
    else if (value.kind == ZKind_One) Z_One(z, value.sign);
    else {
        std::vector<QuillonLimb> limbs((value.magnitude.size() + sizeof(QuillonLimb) - 1) / sizeof(QuillonLimb), 0);
        std::memcpy(limbs.data(), value.magnitude.data(), value.magnitude.size());
        Z source{value.sign, ZKind_Number, 0, static_cast<intptr_t>(limbs.size()) - 1, limbs.data()};
        Z_Copy(z, &source);
    }
}

std::string mismatch(const Z& z, const Value& expected) {
    std::vector<unsigned char> magnitude(reinterpret_cast<const unsigned char*>(z.Limbs),
                                         reinterpret_cast<const unsigned char*>(z.Limbs + z.LastIndex + 1));
    while (!magnitude.empty() && magnitude.back() == 0) magnitude.pop_back();
    const bool topLimbSet = z.Limbs[z.LastIndex] != 0 || z.LastIndex == 0;
    if (z.Kind == expected.kind && z.Sign == expected.sign && magnitude == expected.magnitude && topLimbSet) return "";
    char text[160];
    std::snprintf(text, sizeof text, "kind %ld sign %ld, %zu magnitude bytes, LastIndex %ld; expected kind %ld sign %ld, %zu bytes",
                  static_cast<long>(z.Kind), static_cast<long>(z.Sign), magnitude.size(), static_cast<long>(z.LastIndex),
                  static_cast<long>(expected.kind), static_cast<long>(expected.sign), expected.magnitude.size());
    return text;
}

// The value made natively in this build, modulo the record read, is 0.
bool dividesItsOwnValue(Z* read, const Value& value) {
    Z native{0, 0, 1, 0, nullptr};
    store(&native, value);
    Z_Modulo(&native, read);
    return native.Kind == ZKind_Zero;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s write|read FILE SEED COUNT\n", argv[0]);
        return 2;
    }
    const bool writing = std::strcmp(argv[1], "write") == 0;
    SplitMix random{std::strtoull(argv[3], nullptr, 0)};
    const long count = std::strtol(argv[4], nullptr, 0);
    FILE* file = std::fopen(argv[2], writing ? "wb" : "rb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 2;
    }
    Z z{0, 0, 1, 0, nullptr};
    int failures = 0;
    for (long i = 0; i < count; ++i) {
        const Value value = drawValue(random);
        if (writing) {
            store(&z, value);
            const intptr_t expected = (z.LastIndex + 1) * static_cast<intptr_t>(sizeof(QuillonLimb)) + 6;
            if (Z_Write(reinterpret_cast<intptr_t>(file), &z) != expected) {
                std::fprintf(stderr, "record %ld: Z_Write did not report %ld bytes\n", i, static_cast<long>(expected));
                ++failures;
            }
            continue;
        }
        if (Z_Read(reinterpret_cast<intptr_t>(file), &z) != &z) {
            std::fprintf(stderr, "record %ld: Z_Read came up short\n", i);
            return 1;
        }
        const std::string problem = mismatch(z, value);
        if (!problem.empty()) {
            std::fprintf(stderr, "record %ld: %s\n", i, problem.c_str());
            ++failures;
        }
        if (value.kind == ZKind_Number && !dividesItsOwnValue(&z, value)) {
            std::fprintf(stderr, "record %ld: its value modulo the record read is not 0\n", i);
            ++failures;
        }
    }
    if (!writing && std::fgetc(file) != EOF) {
        std::fprintf(stderr, "bytes left after the last record\n");
        ++failures;
    }
    std::fclose(file);
    return failures == 0 ? 0 : 1;
}
