// Scratch limb blocks for kernel routines, from the heap for working blocks.
// The block is zero-filled and released when the owner goes out of scope, on
// every path out of the routine (exceptions included).
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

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
// Zero-filled either way (unless the owner writes every limb it reads and
// asks for ScratchFill::Unfilled), and released with the object.
enum class ScratchFill { Zeroed, Unfilled };

template <std::size_t InlineCount>
class ShortScratchLimbs {
public:
    explicit ShortScratchLimbs(std::size_t limbCount, ScratchFill fill = ScratchFill::Zeroed)
        : heapLimbs_(limbCount > InlineCount ? static_cast<Limb*>(workingHeap().allocate(limbCount * sizeof(Limb)))
                                             : nullptr) {
        if (heapLimbs_ == nullptr && fill == ScratchFill::Zeroed) std::memset(inlineLimbs_, 0, limbCount * sizeof(Limb));
    }
    ~ShortScratchLimbs() { workingHeap().release(heapLimbs_); }
    ShortScratchLimbs(const ShortScratchLimbs&) = delete;
    ShortScratchLimbs& operator=(const ShortScratchLimbs&) = delete;

    Limb* data() noexcept { return heapLimbs_ != nullptr ? heapLimbs_ : inlineLimbs_; }

private:
    Limb* heapLimbs_;
    Limb inlineLimbs_[InlineCount];
};

// A zero-filled block of limbs from the working heap that holds a magnitude
// and can change hands: a chain of products (each power built on the one
// before) replaces the value it builds on, and a recursion hands its parts
// down so that the level they go to can release them early.
class MagnitudeBlock {
public:
    MagnitudeBlock() noexcept = default;
    explicit MagnitudeBlock(Word count)
        : limbs_(static_cast<Limb*>(workingHeap().allocate(static_cast<std::size_t>(count) * sizeof(Limb)))) {}
    MagnitudeBlock(MagnitudeBlock&& other) noexcept : limbs_(other.limbs_), count_(other.count_) {
        other.limbs_ = nullptr;
        other.count_ = 0;
    }
    MagnitudeBlock& operator=(MagnitudeBlock&& other) noexcept {
        std::swap(limbs_, other.limbs_);
        std::swap(count_, other.count_);
        return *this;
    }
    ~MagnitudeBlock() { workingHeap().release(limbs_); }

    Limb* data() noexcept { return limbs_; }
    const Limb* data() const noexcept { return limbs_; }
    // The significant limbs, once the block holds a value.
    Word count() const noexcept { return count_; }
    void setCount(Word count) noexcept { count_ = count; }
    void release() noexcept {
        workingHeap().release(limbs_);
        limbs_ = nullptr;
        count_ = 0;
    }

private:
    Limb* limbs_ = nullptr;
    Word count_ = 0;
};

}  // namespace quillon
