#include "text/text_area.hpp"

#include <cstdint>
#include <cstring>

#include "core/platform/heap.hpp"
#include "core/platform/thread_slot.hpp"
#include "text/text_units.hpp"

namespace quillon {

namespace {

// One thread's area: a block of the heap for working blocks that grows to
// the longest text of a call and is reused from call to call.
struct ThreadTextArea {
    TextUnit* units;
    std::size_t capacity;  // units, the terminating zero included
};

// An area this much larger than what a call needs, and at least this large,
// is given back, so one huge text does not pin its memory for the rest of a
// long-lived thread.
constexpr std::size_t ShrinkFactor = 4;
constexpr std::size_t KeptUnits = 64 * 1024;

ThreadSlotKey areaKey;

void releaseArea(void* slot) {
    auto* area = static_cast<ThreadTextArea*>(slot);
    workingHeap().release(area->units);
    workingHeap().release(area);
}

ThreadTextArea* createArea() {
    auto* area = static_cast<ThreadTextArea*>(workingHeap().allocate(sizeof(ThreadTextArea)));
    if (!areaKey.set(area)) {
        workingHeap().release(area);
        throw AllocationFailure{};
    }
    return area;
}

ThreadTextArea& currentArea() {
    if (!areaKey.created()) throw AllocationFailure{};
    auto* area = static_cast<ThreadTextArea*>(areaKey.get());
    return area != nullptr ? *area : *createArea();
}

bool needsNewBlock(const ThreadTextArea& area, std::size_t units) noexcept {
    if (area.capacity < units) return true;
    return area.capacity > KeptUnits && area.capacity / ShrinkFactor > units;
}

const TextUnit emptyUnits[1] = {0};

}  // namespace

void setUpTextAreas() noexcept {
    if (!areaKey.create(releaseArea)) return;
    try {
        createArea();
    } catch (...) {
        // The loading thread then gets its area on its first text result.
    }
}

void releaseTextAreas() noexcept { areaKey.destroy(); }

TextUnit* reserveResultText(std::size_t unitCount) {
    ThreadTextArea& area = currentArea();
    const std::size_t units = unitCount + 1;
    if (units < unitCount || units > static_cast<std::size_t>(-1) / sizeof(TextUnit)) throw AllocationFailure{};
    if (needsNewBlock(area, units)) {
        // The old text is not kept, so a fresh block avoids copying it.
        auto* block = static_cast<TextUnit*>(workingHeap().allocate(units * sizeof(TextUnit)));
        workingHeap().release(area.units);
        area.units = block;
        area.capacity = units;
    }
    area.units[unitCount] = 0;
    return area.units;
}

const TextUnit* emptyText() noexcept { return emptyUnits; }

namespace {

bool liesInThisThreadsArea(const TextUnit* text) noexcept {
    if (!areaKey.created()) return false;
    const auto* area = static_cast<const ThreadTextArea*>(areaKey.get());
    if (area == nullptr || area->units == nullptr) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    const auto start = reinterpret_cast<std::uintptr_t>(area->units);
    return address >= start && address < start + area->capacity * sizeof(TextUnit);
}

}  // namespace

ArgumentText::ArgumentText(const TextUnit* text) : text_(text) {
    if (text == nullptr || !liesInThisThreadsArea(text)) return;
    const std::size_t units = textLength(text) + 1;
    copy_ = static_cast<TextUnit*>(workingHeap().allocate(units * sizeof(TextUnit)));
    std::memcpy(copy_, text, units * sizeof(TextUnit));
    text_ = copy_;
}

ArgumentText::~ArgumentText() { workingHeap().release(copy_); }

}  // namespace quillon
