// A library temporary: a record with library storage that starts as the value
// 0 with one limb held inside the temporary itself (no heap allocation until
// it receives a longer value) and releases its limbs when it goes out of
// scope, on every path out of the call.
#pragma once

#include <cstddef>

#include "core/record.hpp"

namespace quillon {

class Temporary {
public:
    Temporary() noexcept : record_{0, 0, 1, 0, &inlineLimb_} {}
    ~Temporary() { releaseLibraryLimbs(&record_); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    Z* get() noexcept { return &record_; }
    operator Z*() noexcept { return &record_; }
    Z* operator->() noexcept { return &record_; }

private:
    // The storage operations recognise the inline limb by its place, right
    // behind the record (inlineLimbOf), not by a LocalStorage value.
    Z record_;
    Limb inlineLimb_ = 0;

    static void checkLayout() noexcept;
};

inline void Temporary::checkLayout() noexcept {
    static_assert(offsetof(Temporary, inlineLimb_) == sizeof(Z), "the inline limb lies right behind the record");
}

}  // namespace quillon
