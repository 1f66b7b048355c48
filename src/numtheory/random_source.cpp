// The generator is xoshiro256** (256 bits of state, period 2^256 - 1, passes
// the usual statistical batteries); its state is filled by SplitMix64, whose
// finaliser is a bijective mixer with full avalanche.
//
// Seeding. The state is four words. Three of them come from SplitMix64 run on
// the thread identifier, the millisecond tick count and the thread's serial
// number (a process-wide counter taken once per thread); the fourth is the
// mixer applied to the serial number alone. The mixer is a bijection, so two
// threads of one process always start from different states, even when their
// identifier and tick count collide, and the fourth word is never zero.
#include "numtheory/random_source.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace quillon {

namespace {

std::atomic<std::uint64_t> nextSerial{1};

constexpr std::uint64_t rotateLeft(std::uint64_t value, int count) noexcept {
    return (value << count) | (value >> (64 - count));
}

// SplitMix64's finaliser: a bijection on 64-bit words.
constexpr std::uint64_t mix(std::uint64_t value) noexcept {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) noexcept : state_(seed) {}
    std::uint64_t next() noexcept { return mix(state_ += 0x9E3779B97F4A7C15ull); }

private:
    std::uint64_t state_;
};

std::uint64_t threadIdentifier() noexcept { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

std::uint64_t millisecondTicks() noexcept {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The smallest 2^k - 1 that covers limit.
std::uint64_t coveringMask(std::uint64_t limit) noexcept {
    std::uint64_t mask = limit;
    for (int shift = 1; shift < 64; shift <<= 1) mask |= mask >> shift;
    return mask;
}

thread_local RandomSource threadSource;

// The child of a fork runs on a copy of the forking thread's state; its one
// thread seeds anew (a new thread identifier and serial number) on its next
// draw. The handler is registered once, by the first seeding in the process.
void reseedAfterFork() noexcept { threadSource.reseedOnNextDraw(); }

void registerForkHandler() noexcept {
    static const bool registered = pthread_atfork(nullptr, nullptr, reseedAfterFork) == 0;
    (void)registered;
}

}  // namespace

void RandomSource::seed() noexcept {
    registerForkHandler();
    const std::uint64_t serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
    SplitMix seeder(mix(threadIdentifier()) ^ rotateLeft(mix(millisecondTicks()), 21) ^ rotateLeft(serial, 43));
    state_[0] = seeder.next();
    state_[1] = seeder.next();
    state_[2] = seeder.next();
    state_[3] = mix(serial);
    seeded_ = true;
}

std::uint64_t RandomSource::next() noexcept {
    if (!seeded_) seed();
    const std::uint64_t result = rotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t carried = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= carried;
    state_[3] = rotateLeft(state_[3], 45);
    return result;
}

// Rejection under the covering mask: every accepted value is equally likely,
// and each attempt succeeds with probability above one half.
std::uint64_t RandomSource::draw(std::uint64_t limit) noexcept {
    const std::uint64_t mask = coveringMask(limit);
    for (;;) {
        const std::uint64_t candidate = next() & mask;
        if (candidate <= limit) return candidate;
    }
}

void RandomSource::fill(void* bytes, std::size_t length) noexcept {
    auto* out = static_cast<unsigned char*>(bytes);
    while (length > 0) {
        const std::uint64_t word = next();
        const std::size_t chunk = length < sizeof word ? length : sizeof word;
        std::memcpy(out, &word, chunk);
        out += chunk;
        length -= chunk;
    }
}

RandomSource& threadRandomSource() noexcept { return threadSource; }

}  // namespace quillon
