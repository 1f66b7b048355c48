#include "core/platform/heap.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <pthread.h>

#include "core/platform/thread_slot.hpp"

#ifdef QUILLON_FAULT_INJECTION
#include <dlfcn.h>
#endif

namespace quillon {

// Small blocks come in size classes and are recycled through a cache per
// thread and heap: a block released into the cache stays linked in the
// heap's list (so unload still frees it) but is no longer live, and the next
// allocation of its class on that thread takes it back without a lock.
// Large blocks come from the C allocator under the heap's lock.
//
// The working heap also keeps its most recently released large blocks up to
// LargestKeptBlock, at most KeptBlockSlots of them and KeptBytesLimit bytes
// in all: a call
// allocates and releases its large scratch blocks in about the same sizes
// each time, and a block handed back to the C allocator would often go back
// to the system (the top of the C heap trimmed) and be faulted in again by
// the next call. A kept block serves a request it holds with at most a
// quarter of it to spare, cleared as a fresh block is; it stays linked in
// the heap's list, so unload frees it.
namespace {

Heap::Header* headerOf(void* block) noexcept {
    return static_cast<Heap::Header*>(block) - 1;
}
void* payloadOf(Heap::Header* header) noexcept { return header + 1; }

std::atomic<long> failureCountdown{0};
std::atomic<bool> failureSticky{false};
std::atomic<long> allocationCount{0};

#ifdef QUILLON_FAULT_INJECTION
// The distinct places (return addresses into the library) where an injected
// failure struck, so a test can tell how many allocation sites it reached.
constexpr std::size_t FailureSiteCapacity = 1024;
std::mutex failureSiteMutex;
const void* failureSites[FailureSiteCapacity];
std::size_t failureSiteCount = 0;

void recordFailureSite(const void* site) noexcept {
    std::lock_guard<std::mutex> lock(failureSiteMutex);
    for (std::size_t i = 0; i < failureSiteCount; ++i)
        if (failureSites[i] == site) return;
    if (failureSiteCount < FailureSiteCapacity) failureSites[failureSiteCount++] = site;
}
#endif

// True when the allocation about to be made at `site` must fail (test builds
// only). The countdown is decremented atomically, so concurrent callers see
// exactly one failure for a non-sticky countdown.
bool injectedFailure(const void* site) noexcept {
#ifdef QUILLON_FAULT_INJECTION
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    long left = failureCountdown.load(std::memory_order_relaxed);
    while (left > 0) {
        const bool sticky = failureSticky.load(std::memory_order_relaxed);
        const long next = left == 1 ? (sticky ? 1 : 0) : left - 1;
        if (failureCountdown.compare_exchange_weak(left, next, std::memory_order_relaxed)) {
            if (left != 1) return false;
            recordFailureSite(site);
            return true;
        }
    }
    return false;
#else
    (void)site;
    return false;
#endif
}

bool sizeOverflows(std::size_t bytes) noexcept {
    return bytes > (static_cast<std::size_t>(-1) >> 1) - sizeof(Heap::Header);
}

}  // namespace

void setAllocationFailure(long countdown, bool sticky) noexcept {
    failureSticky.store(sticky);
    failureCountdown.store(countdown);
    allocationCount.store(0);
}

long allocationsCounted() noexcept { return allocationCount.load(); }

constexpr int SizeClassCount = 12;

// The released blocks of one thread for one heap, chained through their
// first payload word. `generation` ties the cache to one life of the heap:
// after destroy() (which frees every cached block) a stale cache is dropped.
struct ThreadCache {
    void* heap;
    unsigned long generation;
    void* first[SizeClassCount];
    int count[SizeClassCount];
};

namespace {

constexpr std::size_t SizeClasses[] = {16, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024};
static_assert(sizeof(SizeClasses) / sizeof(SizeClasses[0]) == SizeClassCount, "one cache list per size class");
static_assert(SizeClasses[0] == Heap::SmallestBlockBytes, "the smallest class is the smallest block");
constexpr int CachedPerClass = 32;
constexpr int NoSizeClass = -1;

constexpr std::size_t LargestClass = SizeClasses[SizeClassCount - 1];

constexpr std::size_t KeptBytesLimit = std::size_t{1} << 20;
constexpr std::size_t LargestKeptBlock = KeptBytesLimit / 4;

bool keptBlockServes(std::size_t capacity, std::size_t bytes) noexcept {
    return capacity >= bytes && capacity - capacity / 4 <= bytes;
}

// The size class of each multiple of 16 bytes up to the largest class.
struct SizeClassTable {
    signed char classOf[LargestClass / 16 + 1];
    constexpr SizeClassTable() : classOf{} {
        int index = 0;
        for (std::size_t sixteenths = 0; sixteenths <= LargestClass / 16; ++sixteenths) {
            while (SizeClasses[index] < sixteenths * 16) ++index;
            classOf[sixteenths] = static_cast<signed char>(index);
        }
    }
};
constexpr SizeClassTable sizeClassTable;

int sizeClassOf(std::size_t bytes) noexcept {
    if (bytes > LargestClass) return NoSizeClass;
    return sizeClassTable.classOf[(bytes + 15) / 16];
}

// Clears a recycled block. Small blocks are cleared sixteen bytes at a time
// by plain stores (a string instruction or a call costs more than the
// clearing itself at these sizes); the loop is kept from becoming memset.
#if defined(__clang__)
#define QUILLON_PLAIN_STORES
#else
#define QUILLON_PLAIN_STORES __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
QUILLON_PLAIN_STORES void clearBytes(void* payload, std::size_t bytes) noexcept {
    if (bytes > 128) {
        std::memset(payload, 0, bytes);
        return;
    }
    auto* words = static_cast<std::uint64_t*>(payload);
    for (std::size_t i = 0; i < (bytes + 15) / 16; ++i) {
        words[2 * i] = 0;
        words[2 * i + 1] = 0;
    }
}

// The count of live blocks is kept for the fault-injection tests only; the
// shipped libraries spare the atomic update on every allocation.
void countLive(std::atomic<std::size_t>& liveBlocks, long change) noexcept {
#ifdef QUILLON_FAULT_INJECTION
    liveBlocks.fetch_add(static_cast<std::size_t>(change), std::memory_order_relaxed);
#else
    (void)liveBlocks;
    (void)change;
#endif
}

// Two heaps, so two caches per thread. Trivially destructible: the flush at
// thread end goes through a thread-exit key (below), and at unload the heap
// frees cached blocks itself.
thread_local ThreadCache threadCaches[2];

void*& chainOf(void* payload) noexcept { return *static_cast<void**>(payload); }

}  // namespace

ThreadCache& Heap::cacheOfThisThread() noexcept {
    ThreadCache& cache = threadCaches[this == &workingHeap() ? 1 : 0];
    const unsigned long generation = generation_.load(std::memory_order_acquire);
    if (cache.heap != this || cache.generation != generation) {
        cache = ThreadCache{this, generation, {}, {}};
        watchThreadExit();
    }
    return cache;
}

void Heap::create() {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = nullptr;
    keptCount_ = 0;
    keptBytes_ = 0;
    liveBlocks_.store(0);
    generation_.fetch_add(1, std::memory_order_release);
}

void Heap::destroy() {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_.fetch_add(1, std::memory_order_release);
    Header* header = first_;
    while (header != nullptr) {
        Header* next = header->next;
        std::free(header);
        header = next;
    }
    first_ = nullptr;
    keptCount_ = 0;
    keptBytes_ = 0;
    liveBlocks_.store(0);
}

void Heap::link(Header* header) noexcept {
    header->previous = nullptr;
    header->next = first_;
    if (first_ != nullptr) first_->previous = header;
    first_ = header;
}

void Heap::unlink(Header* header) noexcept {
    if (header->previous != nullptr) header->previous->next = header->next;
    else first_ = header->next;
    if (header->next != nullptr) header->next->previous = header->previous;
}

// The smallest kept block that serves `bytes`, taken out of the kept ones
// (null if none does). A request beyond the blocks kept sends them all back
// to the C allocator first, which may make the fresh block of them: on the
// operands where memory matters kept blocks do not raise the peak.
void* Heap::takeKeptBlock(std::size_t bytes) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes > LargestKeptBlock) {
        while (keptCount_ > 0) dropOldestKeptBlock();
        return nullptr;
    }
    int best = -1;
    for (int i = 0; i < keptCount_; ++i)
        if (keptBlockServes(keptBlocks_[i]->capacity, bytes) &&
            (best < 0 || keptBlocks_[i]->capacity < keptBlocks_[best]->capacity))
            best = i;
    if (best < 0) return nullptr;
    Header* header = keptBlocks_[best];
    keptBytes_ -= header->capacity;
    --keptCount_;
    for (int i = best; i < keptCount_; ++i) keptBlocks_[i] = keptBlocks_[i + 1];
    return payloadOf(header);
}

// Keeps a released large block, making room by freeing the oldest kept
// ones; false for a block this heap does not keep. Under the lock.
bool Heap::keepBlock(Header* header) noexcept {
    if (!keepsLargeBlocks_ || header->capacity > LargestKeptBlock) return false;
    while (keptCount_ == KeptBlockSlots || keptBytes_ + header->capacity > KeptBytesLimit) dropOldestKeptBlock();
    keptBlocks_[keptCount_++] = header;
    keptBytes_ += header->capacity;
    return true;
}

void Heap::dropOldestKeptBlock() noexcept {
    Header* oldest = keptBlocks_[0];
    keptBytes_ -= oldest->capacity;
    --keptCount_;
    for (int i = 0; i < keptCount_; ++i) keptBlocks_[i] = keptBlocks_[i + 1];
    unlink(oldest);
    std::free(oldest);
}

void* Heap::allocate(std::size_t bytes) { return allocateFor(bytes, __builtin_return_address(0)); }

void* Heap::allocateFor(std::size_t bytes, const void* site) {
    if (sizeOverflows(bytes) || injectedFailure(site)) throw AllocationFailure{};
    return allocateChecked(bytes);
}

void* Heap::allocateChecked(std::size_t bytes) {
    const int sizeClass = sizeClassOf(bytes);
    if (sizeClass != NoSizeClass) {
        ThreadCache& cache = cacheOfThisThread();
        if (void* payload = cache.first[sizeClass]) {
            cache.first[sizeClass] = chainOf(payload);
            --cache.count[sizeClass];
            clearBytes(payload, bytes < sizeof(void*) ? sizeof(void*) : bytes);
            headerOf(payload)->bytes = bytes;
            countLive(liveBlocks_, 1);
            return payload;
        }
    } else if (keepsLargeBlocks_) {
        if (void* payload = takeKeptBlock(bytes)) {
            std::memset(payload, 0, bytes);
            headerOf(payload)->bytes = bytes;
            countLive(liveBlocks_, 1);
            return payload;
        }
    }
    const std::size_t capacity = sizeClass != NoSizeClass ? SizeClasses[sizeClass] : bytes;
    auto* header = static_cast<Header*>(std::calloc(1, sizeof(Header) + capacity));
    if (header == nullptr) throw AllocationFailure{};
    header->bytes = bytes;
    header->capacity = capacity;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        link(header);
    }
    countLive(liveBlocks_, 1);
    return payloadOf(header);
}

void* Heap::resize(void* block, std::size_t bytes) {
    const void* site = __builtin_return_address(0);
    if (block == nullptr) return allocateFor(bytes, site);
    if (sizeOverflows(bytes) || injectedFailure(site)) throw AllocationFailure{};
    Header* old = headerOf(block);
    const std::size_t oldBytes = old->bytes;
    // Within the block's own size class the block stays where it is.
    const int sizeClass = sizeClassOf(bytes);
    if (sizeClass != NoSizeClass && SizeClasses[sizeClass] == old->capacity) {
        if (bytes > oldBytes) std::memset(static_cast<char*>(block) + oldBytes, 0, bytes - oldBytes);
        old->bytes = bytes;
        return block;
    }
    if (sizeClass != NoSizeClass || sizeClassOf(old->capacity) != NoSizeClass) return moveBlock(block, bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    // The block leaves the list while realloc may move it; on failure the
    // old block is still valid and goes back in.
    unlink(old);
    auto* header = static_cast<Header*>(std::realloc(old, sizeof(Header) + bytes));
    if (header == nullptr) {
        link(old);
        throw AllocationFailure{};
    }
    header->bytes = bytes;
    header->capacity = bytes;
    if (bytes > oldBytes) std::memset(static_cast<char*>(payloadOf(header)) + oldBytes, 0, bytes - oldBytes);
    link(header);
    return payloadOf(header);
}

// A resize into or out of the size classes: a fresh block, the kept bytes
// copied over, the old block released (it stays valid if allocation fails).
void* Heap::moveBlock(void* block, std::size_t bytes) {
    const std::size_t oldBytes = headerOf(block)->bytes;
    void* moved = allocateChecked(bytes);
    std::memcpy(moved, block, oldBytes < bytes ? oldBytes : bytes);
    release(block);
    return moved;
}

void* Heap::replace(void* block, std::size_t bytes) {
    const void* site = __builtin_return_address(0);
    if (block != nullptr) {
        Header* header = headerOf(block);
        const int sizeClass = sizeClassOf(bytes);
        // Decided before the release: the header is not ours afterwards.
        const bool sameClass = sizeClass != NoSizeClass && SizeClasses[sizeClass] == header->capacity;
        if (sameClass && !sizeOverflows(bytes) && !injectedFailure(site)) {
            clearBytes(block, bytes < sizeof(void*) ? sizeof(void*) : bytes);
            header->bytes = bytes;
            return block;
        }
        release(block);
        if (sameClass) throw AllocationFailure{};
    }
    return allocateFor(bytes, site);
}

void Heap::release(void* block) noexcept {
    if (block == nullptr) return;
    Header* header = headerOf(block);
    countLive(liveBlocks_, -1);
    const int sizeClass = sizeClassOf(header->capacity);
    if (sizeClass != NoSizeClass && SizeClasses[sizeClass] == header->capacity) {
        ThreadCache& cache = cacheOfThisThread();
        if (cache.count[sizeClass] < CachedPerClass) {
            chainOf(block) = cache.first[sizeClass];
            cache.first[sizeClass] = block;
            ++cache.count[sizeClass];
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (header->capacity > LargestClass && keepBlock(header)) return;
        unlink(header);
    }
    std::free(header);
}

// Frees the blocks of a thread's cache (at thread end).
void Heap::flush(ThreadCache& cache) noexcept {
    if (cache.heap != this || cache.generation != generation_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int sizeClass = 0; sizeClass < SizeClassCount; ++sizeClass) {
        void* payload = cache.first[sizeClass];
        while (payload != nullptr) {
            void* next = chainOf(payload);
            Header* header = headerOf(payload);
            unlink(header);
            std::free(header);
            payload = next;
        }
        cache.first[sizeClass] = nullptr;
        cache.count[sizeClass] = 0;
    }
}


std::size_t Heap::liveBlocks() const noexcept { return liveBlocks_.load(); }

namespace {
Heap privateHeapInstance{false};
Heap workingHeapInstance{true};
}  // namespace

Heap& privateHeap() noexcept { return privateHeapInstance; }
Heap& workingHeap() noexcept { return workingHeapInstance; }

namespace {

// A thread that used a cache gets this key set, so its cached blocks go back
// to the C allocator when it ends. The key is created at load and lives as
// long as the library.
ThreadSlotKey threadExitKey;

void flushThreadCaches(void*) {
    privateHeapInstance.flush(threadCaches[0]);
    workingHeapInstance.flush(threadCaches[1]);
}

// fork() copies only the calling thread: a lock that another thread held at
// that moment would stay taken in the child for ever, and the child's first
// allocation would wait on it. So the prepare step takes every lock of the
// heaps (the fault switch's too) and the parent and the child each release
// them afterwards; in the child the forking thread owns them, so plain
// unlocking is valid. The caches need nothing: each belongs to one thread,
// and the child's one thread finds its own as it left it (the blocks cached
// by the threads that did not survive stay linked, so unload still frees
// them).
void lockForFork() noexcept {
#ifdef QUILLON_FAULT_INJECTION
    failureSiteMutex.lock();
#endif
    privateHeapInstance.lockForFork();
    workingHeapInstance.lockForFork();
}

void unlockAfterFork() noexcept {
    workingHeapInstance.unlockAfterFork();
    privateHeapInstance.unlockAfterFork();
#ifdef QUILLON_FAULT_INJECTION
    failureSiteMutex.unlock();
#endif
}

}  // namespace

void Heap::lockForFork() noexcept { mutex_.lock(); }
void Heap::unlockAfterFork() noexcept { mutex_.unlock(); }

void Heap::watchThreadExit() noexcept { threadExitKey.set(&threadExitKey); }

void setUpThreadCaches() noexcept {
    threadExitKey.create(flushThreadCaches);
    // Registered once per load; the C library drops the handlers of a
    // shared library when it is unloaded.
    pthread_atfork(lockForFork, unlockAfterFork, unlockAfterFork);
}

void deleteThreadExitKey() noexcept { threadExitKey.destroy(); }

}  // namespace quillon

#ifdef QUILLON_FAULT_INJECTION
// The failure switch as the fault-injection tests reach it. These entry
// points exist only in libraries built with the switch; the shipped
// libraries neither contain nor export them.
#define QUILLON_FAULT_HOOK extern "C" __attribute__((visibility("default")))

QUILLON_FAULT_HOOK void QuillonFault_FailAllocation(long countdown, int sticky) {
    quillon::setAllocationFailure(countdown, sticky != 0);
}

QUILLON_FAULT_HOOK long QuillonFault_AllocationsCounted() { return quillon::allocationsCounted(); }

QUILLON_FAULT_HOOK std::size_t QuillonFault_LiveBlocks(int workingHeap) {
    return workingHeap != 0 ? quillon::workingHeap().liveBlocks() : quillon::privateHeap().liveBlocks();
}

// Copies up to `capacity` distinct failure sites, as offsets from the
// library's load address, and returns how many there are in all.
QUILLON_FAULT_HOOK std::size_t QuillonFault_FailureSites(std::size_t* offsets, std::size_t capacity) {
    using namespace quillon;
    Dl_info library{};
    dladdr(reinterpret_cast<void*>(&QuillonFault_FailureSites), &library);
    std::lock_guard<std::mutex> lock(failureSiteMutex);
    for (std::size_t i = 0; i < failureSiteCount && i < capacity; ++i)
        offsets[i] = static_cast<std::size_t>(static_cast<const char*>(failureSites[i]) -
                                              static_cast<const char*>(library.dli_fbase));
    return failureSiteCount;
}
#endif
