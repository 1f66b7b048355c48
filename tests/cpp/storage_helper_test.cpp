// The storage helper: its C99 scenarios, records crossing between the C and
// the C++ translation units, and memory that stays flat while a host drops
// host-storage temporaries.
#include <unistd.h>

#include <cstdio>

#include "cpp/storage_helper_scenarios.h"
#include "quillon.hpp"
#include "support/test_support.hpp"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in quarantine, so resident memory
// grows although nothing leaks; its live heap size is the measure there.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

TEST(StorageHelper, C99Scenarios) {
    qt::Random random;
    EXPECT_EQ(storage_initialisers(), nullptr);
    const char* arithmetic = storage_heap_arithmetic(static_cast<unsigned long>(random.seed()));
    EXPECT_EQ(arithmetic, nullptr) << random.trace();
    EXPECT_EQ(storage_release_and_reuse(), nullptr);
    EXPECT_EQ(storage_refused_callback(), nullptr);
}

TEST(StorageHelper, RecordsCrossTranslationUnits) {
    // Dimensioned through the C unit's callbacks, used and released by C++.
    Z record = quillon_host_record();
    ASSERT_EQ(storage_fill_host_record(&record), nullptr);
    const quillon::Integer factor = quillon::Integer::tenToThe(100);
    Z_Multiply(&record, factor.record());
    qt::Mpz expected;
    mpz_ui_pow_ui(expected, 10, 200);
    EXPECT_TRUE(qt::holdsValue(record, expected));
    quillon_release(&record);
    EXPECT_EQ(record.Limbs, nullptr);
}

// Resident memory, or the sanitizer's live heap, in bytes.
size_t memoryInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    long totalPages = 0;
    long residentPages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &totalPages, &residentPages) != 2) residentPages = 0;
    std::fclose(statm);
    return static_cast<size_t>(residentPages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

constexpr long DroppedTemporaries = 200000;
// 200,000 values of 10^1000 take over 80 MB when kept; a flat loop stays
// far below this bound, which leaves room for the allocator's own caches.
constexpr size_t FlatBound = 8u << 20;

TEST(StorageHelper, DroppedTemporariesStayFlatInC) {
    storage_drop_temporaries(1000);
    const size_t before = memoryInUse();
    storage_drop_temporaries(DroppedTemporaries);
    const size_t after = memoryInUse();
    EXPECT_LT(after, before + FlatBound) << "grew from " << before << " to " << after << " bytes";
}

TEST(StorageHelper, DroppedTemporariesStayFlatInCxx) {
    const quillon::Integer ten(10);
    auto dropTemporaries = [&](long count) {
        quillon::Integer total;
        for (long index = 0; index < count; ++index) total = pow(ten, 1000) / (ten + 3) % 7 + total;
        return total;
    };
    dropTemporaries(1000);
    const size_t before = memoryInUse();
    const quillon::Integer total = dropTemporaries(DroppedTemporaries);
    const size_t after = memoryInUse();
    EXPECT_LT(after, before + FlatBound) << "grew from " << before << " to " << after << " bytes";
    qt::Mpz expected;
    mpz_ui_pow_ui(expected, 10, 1000);
    mpz_tdiv_q_ui(expected, expected, 13);
    mpz_tdiv_r_ui(expected, expected, 7);
    mpz_mul_ui(expected, expected, DroppedTemporaries);
    EXPECT_TRUE(qt::holdsValue(*total.record(), expected));
}

}  // namespace
