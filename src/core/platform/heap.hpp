// The library's two private heaps: one for the limb arrays of records with
// library storage, one for working blocks (kernel scratch, text buffers, the
// blocks handed out by MemoryArithmetic_Number).
//
// Every allocation of the library goes through this interface. Allocation is
// zero-filled, a resize zero-fills what it adds, and destroy() releases every
// block still alive. A failed allocation is reported in exactly one way: the
// allocating call throws AllocationFailure, which the export boundary turns
// into the error value or the export's failure result.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

namespace quillon {

struct ThreadCache;

struct AllocationFailure {};

class Heap {
public:
    // Each block carries a header that links it into its heap's list of
    // blocks, so that destroy() can release everything at unload.
    // Sixteen-byte alignment of the payload is kept for limbs and text alike.
    struct alignas(16) Header {
        Header* previous;
        Header* next;
        std::size_t bytes;     // the size asked for, which sizeOf reports
        std::size_t capacity;  // the payload bytes the block really has
    };

    // A heap that keeps large blocks keeps a few recently released blocks
    // beyond the size classes for the next allocations of about their size
    // (see heap.cpp).
    constexpr explicit Heap(bool keepsLargeBlocks) : keepsLargeBlocks_(keepsLargeBlocks) {}
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    void create();
    // Releases every block still alive; the heap can be created again.
    void destroy();

    // A zero-filled block of at least `bytes` bytes (a zero request gets a
    // valid block too). Throws AllocationFailure.
    void* allocate(std::size_t bytes);
    // Resizes `block` (null: allocate) keeping min(old, new) bytes and
    // zero-filling growth. On failure `block` stays valid and unchanged and
    // AllocationFailure is thrown.
    void* resize(void* block, std::size_t bytes);
    // Releases `block` (null: nothing) and returns a fresh zero-filled block
    // of `bytes` bytes, which may be the same memory. On failure `block` is
    // released all the same and AllocationFailure is thrown.
    void* replace(void* block, std::size_t bytes);
    // Releases `block`; null is ignored.
    void release(void* block) noexcept;
    // The byte size the block was last allocated or resized to.
    static std::size_t sizeOf(const void* block) noexcept { return static_cast<const Header*>(block)[-1].bytes; }
    // The bytes the block really has, at least sizeOf: its size class, or
    // for a block beyond the classes the size it was made or resized with.
    static std::size_t capacityOf(const void* block) noexcept { return static_cast<const Header*>(block)[-1].capacity; }
    // Gives the block the size `bytes` (at most its capacity), which sizeOf
    // reports from then on, without moving it. Clears nothing: the bytes
    // past the old size hold whatever they held.
    static void resizeWithinCapacity(void* block, std::size_t bytes) noexcept {
        static_cast<Header*>(block)[-1].bytes = bytes;
    }

    // The capacity of the smallest blocks: every block has at least this.
    static constexpr std::size_t SmallestBlockBytes = 16;

    // Blocks handed out and not yet released (counted in fault-injection
    // builds only; 0 otherwise).
    std::size_t liveBlocks() const noexcept;

    // Returns the blocks a thread's cache holds for this heap to the C
    // allocator (run when the thread ends).
    void flush(ThreadCache& cache) noexcept;

    // The fork handlers' steps (see heap.cpp): hold the heap's lock across
    // fork() and release it in parent and child.
    void lockForFork() noexcept;
    void unlockAfterFork() noexcept;

private:
    void* allocateFor(std::size_t bytes, const void* site);
    // The allocation itself, once the size and the failure switch passed.
    void* allocateChecked(std::size_t bytes);
    void* moveBlock(void* block, std::size_t bytes);
    ThreadCache& cacheOfThisThread() noexcept;
    static void watchThreadExit() noexcept;
    void link(Header* header) noexcept;
    void unlink(Header* header) noexcept;
    // The kept large blocks, under the lock.
    void* takeKeptBlock(std::size_t bytes) noexcept;
    bool keepBlock(Header* header) noexcept;
    void dropOldestKeptBlock() noexcept;

    static constexpr int KeptBlockSlots = 32;

    std::mutex mutex_;
    Header* first_ = nullptr;
    const bool keepsLargeBlocks_;
    // Oldest first; they stay linked in the list but are not live.
    Header* keptBlocks_[KeptBlockSlots] = {};
    int keptCount_ = 0;
    std::size_t keptBytes_ = 0;
    std::atomic<std::size_t> liveBlocks_{0};
    std::atomic<unsigned long> generation_{0};
};

// At load: the thread-exit key of the caches and the fork handlers that keep
// the heaps' locks usable in a child process.
void setUpThreadCaches() noexcept;
// Deletes the thread-exit key of the caches (at unload).
void deleteThreadExitKey() noexcept;

Heap& privateHeap() noexcept;
Heap& workingHeap() noexcept;

// Test-only failure switch (compiled in only with QUILLON_FAULT_INJECTION):
// the countdown-th allocation from now on fails, and so does every later one
// while `sticky` is set. A countdown of 0 turns the switch off.
void setAllocationFailure(long countdown, bool sticky) noexcept;
long allocationsCounted() noexcept;

}  // namespace quillon
