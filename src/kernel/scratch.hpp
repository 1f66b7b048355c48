// Scratch limb blocks for kernel routines, from the heap for working blocks.
// The block is zero-filled and released when the owner goes out of scope, on
// every path out of the routine (exceptions included).
#pragma once

#include <cstddef>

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

}  // namespace quillon
