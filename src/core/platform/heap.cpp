#include "core/platform/heap.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef QUILLON_FAULT_INJECTION
#include <dlfcn.h>
#endif

namespace quillon {

// Each block carries a header that links it into its heap's list of live
// blocks, so that destroy() can release everything at unload. Sixteen-byte
// alignment of the payload is kept for limbs and text alike.
struct alignas(16) Heap::Header {
    Header* previous;
    Header* next;
    std::size_t bytes;
};

namespace {

Heap::Header* headerOf(void* block) noexcept {
    return static_cast<Heap::Header*>(block) - 1;
}
const Heap::Header* headerOf(const void* block) noexcept {
    return static_cast<const Heap::Header*>(block) - 1;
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

void Heap::create() {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = nullptr;
    liveBlocks_ = 0;
}

void Heap::destroy() {
    std::lock_guard<std::mutex> lock(mutex_);
    Header* header = first_;
    while (header != nullptr) {
        Header* next = header->next;
        std::free(header);
        header = next;
    }
    first_ = nullptr;
    liveBlocks_ = 0;
}

void Heap::link(Header* header) noexcept {
    header->previous = nullptr;
    header->next = first_;
    if (first_ != nullptr) first_->previous = header;
    first_ = header;
    ++liveBlocks_;
}

void Heap::unlink(Header* header) noexcept {
    if (header->previous != nullptr) header->previous->next = header->next;
    else first_ = header->next;
    if (header->next != nullptr) header->next->previous = header->previous;
    --liveBlocks_;
}

void* Heap::allocate(std::size_t bytes) { return allocateFor(bytes, __builtin_return_address(0)); }

void* Heap::allocateFor(std::size_t bytes, const void* site) {
    if (sizeOverflows(bytes) || injectedFailure(site)) throw AllocationFailure{};
    auto* header = static_cast<Header*>(std::calloc(1, sizeof(Header) + bytes));
    if (header == nullptr) throw AllocationFailure{};
    header->bytes = bytes;
    std::lock_guard<std::mutex> lock(mutex_);
    link(header);
    return payloadOf(header);
}

void* Heap::resize(void* block, std::size_t bytes) {
    const void* site = __builtin_return_address(0);
    if (block == nullptr) return allocateFor(bytes, site);
    if (sizeOverflows(bytes) || injectedFailure(site)) throw AllocationFailure{};
    Header* old = headerOf(block);
    std::size_t oldBytes = old->bytes;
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
    if (bytes > oldBytes) std::memset(static_cast<char*>(payloadOf(header)) + oldBytes, 0, bytes - oldBytes);
    link(header);
    return payloadOf(header);
}

void Heap::release(void* block) noexcept {
    if (block == nullptr) return;
    Header* header = headerOf(block);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unlink(header);
    }
    std::free(header);
}

std::size_t Heap::sizeOf(const void* block) noexcept { return headerOf(block)->bytes; }

std::size_t Heap::liveBlocks() const noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return liveBlocks_;
}

namespace {
Heap privateHeapInstance;
Heap workingHeapInstance;
}  // namespace

Heap& privateHeap() noexcept { return privateHeapInstance; }
Heap& workingHeap() noexcept { return workingHeapInstance; }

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
