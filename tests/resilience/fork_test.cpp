// fork() beside threads that keep the library's heaps busy: the child,
// which inherits only the forking thread, must find every lock of the
// library free and finish its own arithmetic. A child that hangs is killed
// at a deadline, so the test fails instead of waiting for ever.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

using namespace qt;

namespace {

// Blocks above the heaps' size classes go to the C allocator under the
// heap's lock, so copies and products of a few hundred limbs take and drop
// that lock all the time.
void keepHeapsBusy(const std::atomic<bool>& stop, uint64_t seed) {
    std::mt19937_64 engine(seed);
    Limbs limbs(300);
    for (auto& limb : limbs) limb = static_cast<QuillonLimb>(engine());
    limbs.back() |= 1;
    Z source{1, ZKind_Number, 0, static_cast<intptr_t>(limbs.size()) - 1, limbs.data()};
    LibraryZ a, b, c;
    Z_Copy(&a, &source);
    while (!stop.load(std::memory_order_relaxed)) {
        Z_Copy(&b, &a);
        Z_Copy(&c, &a);
        Z_Multiply(&c, &b);
    }
}

constexpr long Base = 1000000007;
constexpr unsigned Squarings = 10;
constexpr long Modulus = 999983;

// The child's work through both heaps: Base^(2^Squarings) mod Modulus.
[[noreturn]] void childWork(int64_t expected) {
    LibraryZ value(Base), modulus(Modulus);
    for (unsigned i = 0; i < Squarings; ++i) Z_Multiply(&value, &value);
    Z_Modulo(&value, &modulus);
    _exit(Z_Get(&value) == expected ? 0 : 1);
}

// Waits for the child up to the deadline and kills it on expiry.
bool finishesWithin(pid_t child, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (std::chrono::steady_clock::now() >= end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST(Fork, ChildOfBusyThreadsFindsTheLibraryUsable) {
    Mpz expected(Base);
    {
        Mpz exponent, modulus(Modulus);
        mpz_ui_pow_ui(exponent, 2, Squarings);
        mpz_powm(expected, expected, exponent, modulus);
    }
    const int64_t expectedValue = static_cast<int64_t>(mpz_get_si(expected));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (uint64_t seed = 1; seed <= 6; ++seed) threads.emplace_back(keepHeapsBusy, std::cref(stop), seed);
    int failed = 0;
    for (int round = 0; round < 60 && failed == 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) childWork(expectedValue);
        if (!finishesWithin(child, std::chrono::seconds(20))) ++failed;
        EXPECT_EQ(failed, 0) << "child " << round << " hung or computed a wrong value";
    }
    stop = true;
    for (auto& thread : threads) thread.join();
}
