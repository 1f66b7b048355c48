#include "text/decimal_powers.hpp"

#include <mutex>
#include <new>

#include "core/platform/heap.hpp"
#include "kernel/division.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/reciprocal.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

// The long powers divide through their Newton reciprocals (kernel/reciprocal),
// computed once per table, so that each division by a power costs two
// products instead of a long division; the powers shorter than
// Tuned::ReciprocalThreshold limbs by long division (see kernel/tuning).
namespace {

// A reciprocal slot's limbs beyond the bound of its power's limbs.
constexpr Word ReciprocalSlack = ReciprocalGuardLimbs + 3;

}  // namespace

DecimalPowers::Chain DecimalPowers::chainUpTo(std::size_t topDigits) noexcept {
    constexpr std::size_t chunk = ChunkDigits;
    std::size_t top = (topDigits + chunk - 1) / chunk * chunk;
    if (top < chunk) top = chunk;
    std::size_t downward[MaximumLevels];
    int levels = 0;
    for (std::size_t digits = top; levels < MaximumLevels; digits = (digits + 2 * chunk - 1) / (2 * chunk) * chunk) {
        downward[levels++] = digits;
        if (digits == chunk) break;
    }
    Chain chain{levels, {}};
    for (int level = 0; level < levels; ++level) chain.digits[level] = downward[levels - 1 - level];
    return chain;
}

Word DecimalPowers::limbBound(std::size_t digits) noexcept { return limbsForDigits(digits); }

// A reciprocal slot holds limbBound + ReciprocalSlack limbs, as many as
// reciprocalCapacity asks for a power of up to limbBound + 1 limbs.
std::size_t DecimalPowers::blockSize(const Chain& chain, Word slack) noexcept {
    std::size_t total = 0;
    for (int level = 0; level < chain.levels; ++level)
        total += static_cast<std::size_t>(limbBound(chain.digits[level]) + slack);
    return total;
}

// Each power slot holds limbBound(digits) + 1 limbs, zero-filled as the
// product requires, which takes the square of the power below before any
// division by ChunkBase: a power below 10^d has at most floor(d c) + 1 limbs
// (c = log2(10) / LimbBits), so its square takes at most 2 floor(d c) + 2,
// while the level above, of 2d or 2d - ChunkDigits digits, gets at least
// floor((2d - ChunkDigits) c) + 3 >= floor(2 d c) + 2, as ChunkDigits c < 1.
DecimalPowers::DecimalPowers(std::size_t topDigits, Use use)
    : chain_(chainUpTo(topDigits)),
      firstReciprocal_(chain_.levels),
      powers_(blockSize(chain_, 1)),
      reciprocals_(use == Use::Dividing ? blockSize(chain_, ReciprocalSlack) : 1) {
    Word offset = 0;
    Word reciprocalOffset = 0;
    for (int level = 0; level < levels(); ++level) {
        offset_[level] = offset;
        offset += limbBound(digits(level)) + 1;
        reciprocalOffset_[level] = reciprocalOffset;
        reciprocalOffset += limbBound(digits(level)) + ReciprocalSlack;
    }
    powers_[0] = ChunkBase;
    count_[0] = 1;
    for (int level = 1; level < levels(); ++level) {
        computePower(level);
        if (use == Use::Dividing && firstReciprocal_ == levels() && count_[level] >= Tuned::ReciprocalThreshold)
            firstReciprocal_ = level;
    }
    for (int level = firstReciprocal_; level < levels(); ++level) computeReciprocal(level);
}

int DecimalPowers::splittingLevel(std::size_t digitCount) const noexcept {
    int level = 0;
    while (level + 1 < levels() && 2 * digits(level) < digitCount) ++level;
    return level;
}

void DecimalPowers::computePower(int level) {
    Limb* square = powers_.data() + offset_[level];
    const Limb* root = limbs(level - 1);
    const Word squareCount = 2 * count_[level - 1];
    multiplyLimbsTuned(square, root, count_[level - 1], root, count_[level - 1]);
    if (dropsChunk(level)) divideByLimb(square, squareCount, ChunkBase);  // exact: 10^(2d) / 10^ChunkDigits
    count_[level] = significantLimbs(square, squareCount);
}

void DecimalPowers::computeReciprocal(int level) {
    Limb* reciprocal = reciprocals_.data() + reciprocalOffset_[level];
    reciprocalCount_[level] = quillon::computeReciprocal(reciprocal, limbs(level), count_[level]);
}

void DecimalPowers::divide(int level, Limb* quotient, Limb* remainder, const Limb* number, Word numberCount) const {
    const Word powerCount = count_[level];
    if (level < firstReciprocal_) {
        divideLimbs(quotient, number, numberCount, limbs(level), powerCount, remainder, 0);
        return;
    }
    divideByReciprocal(quotient, remainder, number, numberCount, limbs(level), powerCount,
                       reciprocals_.data() + reciprocalOffset_[level], reciprocalCount_[level]);
}

// The cache of tables.
//
// A table costs about a fifth of a conversion's time (the squarings of the
// powers and the Newton reciprocals), and a host converting many numbers of
// similar length asks for the same table again and again. So the process
// keeps one table per use (formatting needs the reciprocals, parsing only
// the powers) across calls, shared by every thread: a conversion takes the
// cached table when it reaches far enough, since any chain whose powers at
// most double from one level to the next splits every shorter conversion as
// well (its splitting level has a power of at least w / 2 and, being at most
// twice the level below, of fewer than w digits). Otherwise the call builds
// its own table, and one no larger than Tuned::DecimalPowerCacheLimbs then
// replaces a shorter cached table; longer ones, whose memory a host would
// notice, go with the call.
//
// Thread safety: a table never changes once built, so threads read it
// without a lock; the mutex guards only the slots and the count of users,
// and a table leaves memory with its last user, so one that a new table
// displaces stays valid for the calls still using it. The tables live in
// the working heap and go with the library at unload
// (releaseCachedDecimalPowers, before the working heap is destroyed).
//
// The fault-injection builds keep no table across calls: each call then
// releases every block it took, as their checks demand, and every
// allocation of building a table stays within reach of an injected failure.
struct DecimalPowersLease::Entry {
    Entry(std::size_t topDigits, DecimalPowers::Use use) : table(topDigits, use) {}
    DecimalPowers table;
    long users = 1;  // the leases, plus one while the entry is cached
};

namespace {

#ifdef QUILLON_FAULT_INJECTION
constexpr bool CachesTables = false;
#else
constexpr bool CachesTables = true;
#endif

using Entry = DecimalPowersLease::Entry;

std::mutex cacheMutex;
Entry* cachedTables[2] = {};  // by use; guarded by cacheMutex

Entry* newEntry(std::size_t topDigits, DecimalPowers::Use use) {
    void* block = workingHeap().allocate(sizeof(Entry));
    try {
        return new (block) Entry(topDigits, use);
    } catch (...) {
        workingHeap().release(block);
        throw;
    }
}

// With cacheMutex held.
void dropUser(Entry* entry) noexcept {
    if (--entry->users > 0) return;
    entry->~Entry();
    workingHeap().release(entry);
}

bool cacheable(std::size_t topDigits) noexcept {
    // The powers and the reciprocals take about twice the top power each.
    return CachesTables && 4 * limbsForDigits(topDigits) <= Tuned::DecimalPowerCacheLimbs;
}

}  // namespace

DecimalPowersLease::DecimalPowersLease(std::size_t topDigits, DecimalPowers::Use use) {
    Entry*& slot = cachedTables[static_cast<int>(use)];
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        if (slot != nullptr && slot->table.topDigits() >= topDigits) {
            ++slot->users;
            entry_ = slot;
            return;
        }
    }
    entry_ = newEntry(topDigits, use);
    if (!cacheable(topDigits)) return;
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (slot != nullptr && slot->table.topDigits() >= entry_->table.topDigits()) return;
    if (slot != nullptr) dropUser(slot);
    slot = entry_;
    ++entry_->users;
}

DecimalPowersLease::~DecimalPowersLease() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    dropUser(entry_);
}

const DecimalPowers& DecimalPowersLease::table() const noexcept { return entry_->table; }

void releaseCachedDecimalPowers() noexcept {
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (Entry*& slot : cachedTables) {
        if (slot != nullptr) dropUser(slot);
        slot = nullptr;
    }
}

}  // namespace quillon
