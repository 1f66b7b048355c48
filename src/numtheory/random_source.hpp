// The library's pseudo-random source.
//
// Every thread has a generator of its own (thread-local state), so draws on
// several threads at once never race on shared state and never repeat one
// another's stream. Each generator seeds itself on its first draw from the
// thread's identifier and the millisecond tick count, mixed with a
// process-wide serial number that makes every thread's starting state
// distinct (see random_source.cpp). A child process made by fork seeds its
// generator afresh, so it does not repeat its parent's draws. There is no way
// to seed it from outside: draws differ from run to run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillon {

class RandomSource {
public:
    // A value uniformly distributed over 0..limit inclusive.
    std::uint64_t draw(std::uint64_t limit) noexcept;
    // Fills `length` bytes at `bytes` with uniformly random bytes.
    void fill(void* bytes, std::size_t length) noexcept;
    // The next draw seeds the generator again.
    void reseedOnNextDraw() noexcept { seeded_ = false; }

    // Zero state, seeded on first use; constant-initialised so the
    // thread-local instance needs no construction or destruction step.
    constexpr RandomSource() noexcept = default;

private:
    std::uint64_t next() noexcept;
    void seed() noexcept;

    std::uint64_t state_[4] = {0, 0, 0, 0};
    bool seeded_ = false;
};

// The calling thread's generator.
RandomSource& threadRandomSource() noexcept;

}  // namespace quillon
