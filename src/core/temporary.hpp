// A library temporary: a record with library storage that starts as the value
// 0 with one limb held inside the temporary itself (no heap allocation until
// it receives a longer value) and releases its limbs when it goes out of
// scope, on every path out of the call.
#pragma once

#include "core/record.hpp"

namespace quillon {

class Temporary {
public:
    Temporary() noexcept : record_{0, 0, InlineStorage, 0, &inlineLimb_} {}
    ~Temporary() { releaseLibraryLimbs(&record_); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    Z* get() noexcept { return &record_; }
    operator Z*() noexcept { return &record_; }
    Z* operator->() noexcept { return &record_; }

private:
    Z record_;
    Limb inlineLimb_ = 0;
};

}  // namespace quillon
