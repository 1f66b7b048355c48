// Scratch limb blocks for kernel routines, from the heap for working blocks.
// The block is zero-filled and released when the owner goes out of scope, on
// every path out of the routine (exceptions included).
#pragma once

#include <cstddef>
#include <cstring>

#include "core/build_parameters.hpp"
#include "core/platform/heap.hpp"

namespace quillon {

class ScratchLimbs {
public:
    explicit ScratchLimbs(std::size_t limbCount)
        : limbs_(static_cast<Limb*>(workingHeap().allocate(limbCount * sizeof(Limb)))), limbCount_(limbCount) {}
    ~ScratchLimbs() { workingHeap().release(limbs_); }
    ScratchLimbs(const ScratchLimbs&) = delete;
    ScratchLimbs& operator=(const ScratchLimbs&) = delete;

    Limb* data() noexcept { return limbs_; }
    const Limb* data() const noexcept { return limbs_; }
    std::size_t size() const noexcept { return limbCount_; }
    Limb& operator[](std::size_t index) noexcept { return limbs_[index]; }

private:
    Limb* limbs_;
    std::size_t limbCount_;
};

// Scratch limbs for routines that are often called on short arrays: up to
// InlineCount limbs live inside the object (on the caller's stack), so a
// short call allocates nothing; longer blocks come from the working heap.
// Zero-filled either way, and released with the object.
template <std::size_t InlineCount>
class ShortScratchLimbs {
public:
    explicit ShortScratchLimbs(std::size_t limbCount)
        : heapLimbs_(limbCount > InlineCount ? static_cast<Limb*>(workingHeap().allocate(limbCount * sizeof(Limb)))
                                             : nullptr) {
        if (heapLimbs_ == nullptr) std::memset(inlineLimbs_, 0, limbCount * sizeof(Limb));
    }
    ~ShortScratchLimbs() { workingHeap().release(heapLimbs_); }
    ShortScratchLimbs(const ShortScratchLimbs&) = delete;
    ShortScratchLimbs& operator=(const ShortScratchLimbs&) = delete;

    Limb* data() noexcept { return heapLimbs_ != nullptr ? heapLimbs_ : inlineLimbs_; }

private:
    Limb* heapLimbs_;
    Limb inlineLimbs_[InlineCount];
};

}  // namespace quillon
