#include "text/decimal_powers.hpp"

#include <mutex>
#include <new>

#include "core/platform/heap.hpp"
#include "kernel/division.hpp"
#include "kernel/limb_ops.hpp"
#include "kernel/linear.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/reciprocal.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

// The long odd parts divide through their Newton reciprocals
// (kernel/reciprocal), computed once per table, so that each division by a
// power costs two products instead of a long division; those shorter than
// Tuned::ReciprocalThreshold limbs by long division (see kernel/tuning).
namespace {

// A reciprocal slot's limbs beyond the bound of its precision.
constexpr Word ReciprocalSlack = ReciprocalGuardLimbs + 3;

// Whether the reciprocals of a table up to topDigits carry the precision of
// the powers of ten rather than of their odd parts (see divide()): tables
// small enough to be cached take it for speed; longer ones, built for one
// conversion, keep the shorter reciprocals and their shorter division
// windows, which bound the conversion's peak memory.
bool extendsReciprocals(std::size_t topDigits) noexcept { return fitsDecimalPowerCache(topDigits); }

// Whether a parsing table up to topDigits keeps its long odd parts
// transformed: the tables small enough to be cached, whose transforms then
// serve every later conversion (see transformOddParts()).
bool transformsOddParts(std::size_t topDigits, DecimalPowers::Use use) noexcept {
    return use == DecimalPowers::Use::Multiplying && fitsDecimalPowerCache(topDigits);
}

// A bound on the limbs of a transformed operand of `points` transform
// points: three primes' transforms, and their root tables (at most five
// limbs a point each) unless another's serve.
Word transformedLimbsBound(Word points, bool ownRoots) noexcept { return 3 * points + (ownRoots ? 15 * points : 0); }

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

// A limb count that holds 5^digits: digits log2(5) bits, with room to spare.
Word DecimalPowers::limbBound(std::size_t digits) noexcept {
    return static_cast<Word>(static_cast<double>(digits) * 2.3219280948873623 / LimbBits) + 2;
}

// The limbs a level's reciprocal may take: ReciprocalSlack beyond the bound
// of its precision, the odd part's limbs (limbBound + 1 at most) or the
// power's (limbsForDigits), so more than reciprocalCapacity asks for.
Word DecimalPowers::reciprocalSlot(std::size_t digits, bool extended) noexcept {
    return (extended ? limbsForDigits(digits) : limbBound(digits)) + ReciprocalSlack;
}

std::size_t DecimalPowers::powerBlockSize(const Chain& chain) noexcept {
    std::size_t total = 0;
    for (int level = 0; level < chain.levels; ++level)
        total += static_cast<std::size_t>(limbBound(chain.digits[level]) + 1);
    return total;
}

std::size_t DecimalPowers::reciprocalBlockSize(const Chain& chain, bool extended) noexcept {
    std::size_t total = 0;
    for (int level = 0; level < chain.levels; ++level)
        total += static_cast<std::size_t>(reciprocalSlot(chain.digits[level], extended));
    return total;
}

namespace {

constexpr Limb fivePower(int exponent) noexcept {
    Limb power = 1;
    for (int i = 0; i < exponent; ++i) power *= 5;
    return power;
}

// The odd part of ChunkBase, the power at the foot of every chain.
constexpr Limb ChunkFive = fivePower(ChunkDigits);

// Where the factor 2^d of a power of d digits puts its bits: whole limbs and
// the bits within the next limb.
struct PowerOfTwo {
    explicit PowerOfTwo(std::size_t exponent) noexcept
        : limbs(static_cast<Word>(exponent / LimbBits)), bits(static_cast<Word>(exponent % LimbBits)) {}
    Word limbs;
    Word bits;
};

}  // namespace

// Each odd-part slot holds limbBound(digits) + 1 limbs, zero-filled as the
// product requires, which takes the square of the odd part below before any
// division by ChunkFive: 5^d has at most floor(d c) + 1 limbs (c =
// log2(5) / LimbBits), so its square takes at most 2 floor(d c) + 2, while
// the level above, of 2d or 2d - ChunkDigits digits, gets at least
// floor((2d - ChunkDigits) c) + 3 >= floor(2 d c) + 2, as ChunkDigits c < 1.
DecimalPowers::DecimalPowers(std::size_t topDigits, Use use)
    : chain_(chainUpTo(topDigits)),
      firstReciprocal_(chain_.levels),
      extendedReciprocals_(extendsReciprocals(topDigits)),
      powers_(powerBlockSize(chain_)),
      reciprocals_(use == Use::Dividing ? reciprocalBlockSize(chain_, extendedReciprocals_) : 1) {
    Word offset = 0;
    Word reciprocalOffset = 0;
    for (int level = 0; level < levels(); ++level) {
        offset_[level] = offset;
        offset += limbBound(digits(level)) + 1;
        reciprocalOffset_[level] = reciprocalOffset;
        reciprocalOffset += reciprocalSlot(digits(level), extendedReciprocals_);
    }
    powers_[0] = ChunkFive;
    count_[0] = 1;
    for (int level = 1; level < levels(); ++level) {
        computePower(level);
        if (use == Use::Dividing && firstReciprocal_ == levels() && count_[level] >= Tuned::ReciprocalThreshold)
            firstReciprocal_ = level;
    }
    for (int level = 0; level < levels(); ++level) {
        const Word oddBits = (count_[level] - 1) * LimbBits + (LimbBits - leadingZeros(oddPart(level)[count_[level] - 1]));
        decimalCount_[level] = (oddBits + static_cast<Word>(digits(level)) + LimbBits - 1) / LimbBits;
    }
    for (int level = firstReciprocal_; level < levels(); ++level) computeReciprocal(level);
    if (transformsOddParts(topDigits, use)) transformOddParts();
}

Word DecimalPowers::scaledLimit(int level) const noexcept { return limbsForDigits(digits(level)); }

// The odd parts of at least Tuned::TransformedPowerThreshold limbs (a
// measured crossover, see kernel/tuning), from the longest down, each
// transformed for values of up to scaledLimit(level) limbs, as long as the
// powers and the transforms together stay within the cache's bound
// (Tuned::DecimalPowerCacheLimbs); the longest one built keeps the roots
// that the others share.
void DecimalPowers::transformOddParts() {
    const Word bound = Tuned::DecimalPowerCacheLimbs;
    Word used = static_cast<Word>(powerBlockSize(chain_));
    const TransformedOperand* rootsOwner = nullptr;
    for (int level = levels() - 1; level >= 0 && count_[level] >= Tuned::TransformedPowerThreshold; --level) {
        const Word limit = scaledLimit(level);
        if (!transformTakes(count_[level], limit)) continue;
        const Word limbs = transformedLimbsBound(transformLength(count_[level], limit), rootsOwner == nullptr);
        if (used + limbs > bound) continue;
        used += limbs;
        transformed_[level].emplace(oddPart(level), count_[level], limit, rootsOwner);
        if (rootsOwner == nullptr) rootsOwner = &*transformed_[level];
    }
}

int DecimalPowers::splittingLevel(std::size_t digitCount) const noexcept {
    int level = 0;
    while (level + 1 < levels() && 2 * digits(level) < digitCount) ++level;
    return level;
}

void DecimalPowers::computePower(int level) {
    Limb* square = powers_.data() + offset_[level];
    const Limb* root = oddPart(level - 1);
    const Word squareCount = 2 * count_[level - 1];
    multiplyLimbsTuned(square, root, count_[level - 1], root, count_[level - 1]);
    if (dropsChunk(level)) divideByLimb(square, squareCount, ChunkFive);  // exact: 5^(2d) / 5^ChunkDigits
    count_[level] = significantLimbs(square, squareCount);
}

void DecimalPowers::computeReciprocal(int level) {
    Limb* reciprocal = reciprocals_.data() + reciprocalOffset_[level];
    const Word precision = extendedReciprocals_ ? decimalCount_[level] : count_[level];
    reciprocalPrecision_[level] = precision;
    reciprocalCount_[level] = quillon::computeReciprocal(reciprocal, oddPart(level), count_[level], precision);
}

// quotient := floor(H / 5^d), remainder := H mod 5^d, for H the number
// (numberCount limbs, the top one not zero) shifted down by `shift` bits,
// with the sizes of divide() for the odd part's limbs. The long odd parts
// read H through the division's own shift; the short ones divide a shifted
// copy.
void DecimalPowers::divideOddPart(int level, Limb* quotient, Limb* remainder, const Limb* number, Word numberCount,
                                  Word shift) const {
    const Word oddCount = count_[level];
    const Word shiftedCount = (number[numberCount - 1] >> shift) != 0 ? numberCount : numberCount - 1;
    if (shiftedCount >= oddCount && level >= firstReciprocal_) {
        const ReciprocalLimbs reciprocal{reciprocals_.data() + reciprocalOffset_[level], reciprocalCount_[level],
                                         reciprocalPrecision_[level]};
        divideByReciprocal(quotient, remainder, number, numberCount, oddPart(level), oddCount, reciprocal,
                           static_cast<int>(shift));
        return;
    }
    if (shiftedCount < oddCount) {
        copyLimbs(remainder, number, numberCount);
        if (shift > 0) shiftLimbs(remainder, numberCount, -shift);
        return;
    }
    ShortScratchLimbs<64> shifted(static_cast<std::size_t>(numberCount));
    copyLimbs(shifted.data(), number, numberCount);
    if (shift > 0) shiftLimbs(shifted.data(), numberCount, -shift);
    divideLimbs(quotient, shifted.data(), shiftedCount, oddPart(level), oddCount, remainder, 0);
}

// With 10^d = 5^d 2^d and N = H 2^d + L (L the low d bits): H = q 5^d + s
// gives N = q 10^d + (s 2^d + L), and s 2^d + L < 10^d. So the number's
// limbs above the low d bits are divided by the odd part, read shifted down
// by d bits, and the remainder is s shifted up by d bits over the low bits
// L. The limb counts fit: floor(d / b) + ceil(k / b) <= ceil((d + k) / b)
// for 5^d of k bits, so s, written d / b limbs up, stays inside the power's
// limbs, and the quotient of H within its room. A number of a conversion
// split here is below 10^(2d), so H < 5^d 10^d and its quotient below 10^d:
// a reciprocal with the precision of 10^d's limbs divides it in one window
// (two products, the longer of the quotient's length), one with the odd
// part's precision in two (the numbers wider than 10^(2d) that a
// conversion splits at its top power take more windows).
void DecimalPowers::divide(int level, Limb* quotient, Limb* remainder, const Limb* number, Word numberCount) const {
    const PowerOfTwo shift(digits(level));
    copyLimbs(remainder, number, shift.limbs);
    const Limb lowBits = shift.bits > 0 ? number[shift.limbs] & ((Limb{1} << shift.bits) - 1) : 0;
    divideOddPart(level, quotient, remainder + shift.limbs, number + shift.limbs, numberCount - shift.limbs,
                  shift.bits);
    if (shift.bits > 0) {
        shiftLimbs(remainder + shift.limbs, decimalCount_[level] - shift.limbs, shift.bits);
        remainder[shift.limbs] |= lowBits;
    }
}

// value * 10^d = (value * 5^d) 2^d: the product with the odd part, shifted
// by the bits of 2^d that the d / b limbs of the offset leave.
Word DecimalPowers::scale(int level, Limb* product, const Limb* value, Word valueCount) const {
    const PowerOfTwo shift(digits(level));
    if (transformed_[level] && valueCount <= scaledLimit(level))
        transformed_[level]->multiply(product, value, valueCount);
    else
        multiplyLimbsLongerFirst(product, oddPart(level), count_[level], value, valueCount);
    const Word span = count_[level] + valueCount + 1;
    product[span - 1] = 0;
    if (shift.bits > 0) shiftLimbs(product, span, shift.bits);
    return significantLimbs(product, span);
}

// The cache of tables.
//
// A table costs about a fifth of a conversion's time (the squarings of the
// powers and the Newton reciprocals), and a host converting many numbers of
// similar length asks for the same table again and again. So the process
// keeps one table per use (formatting needs the reciprocals, parsing the
// powers and the transforms of the long ones) across calls, shared by
// every thread: a conversion takes the cached table when it reaches far
// enough, since any chain whose powers at most double from one level to the
// next splits every shorter conversion as well (its splitting level has a
// power of at least w / 2 and, being at most twice the level below, of
// fewer than w digits). Otherwise the call builds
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

bool cacheable(std::size_t topDigits) noexcept { return CachesTables && fitsDecimalPowerCache(topDigits); }

}  // namespace

bool fitsDecimalPowerCache(std::size_t topDigits) noexcept {
    // The powers and the reciprocals take about twice the top power each.
    return 4 * limbsForDigits(topDigits) <= Tuned::DecimalPowerCacheLimbs;
}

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
