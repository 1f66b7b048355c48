#include "core/platform/heap.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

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

// True when the allocation about to be made must fail (test builds only).
bool injectedFailure() noexcept {
#ifdef QUILLON_FAULT_INJECTION
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    long left = failureCountdown.load(std::memory_order_relaxed);
    if (left <= 0) return false;
    if (left == 1) {
        if (!failureSticky.load(std::memory_order_relaxed)) failureCountdown.store(0);
        return true;
    }
    failureCountdown.store(left - 1, std::memory_order_relaxed);
    return false;
#else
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

void* Heap::allocate(std::size_t bytes) {
    if (sizeOverflows(bytes) || injectedFailure()) throw AllocationFailure{};
    auto* header = static_cast<Header*>(std::calloc(1, sizeof(Header) + bytes));
    if (header == nullptr) throw AllocationFailure{};
    header->bytes = bytes;
    std::lock_guard<std::mutex> lock(mutex_);
    link(header);
    return payloadOf(header);
}

void* Heap::resize(void* block, std::size_t bytes) {
    if (block == nullptr) return allocate(bytes);
    if (sizeOverflows(bytes) || injectedFailure()) throw AllocationFailure{};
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
