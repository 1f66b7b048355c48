/*
 * Counts storage requests, makes a chosen one fail and checks what the call under test left
 * behind. exhaustFailures drives this: a clean run fixes the expected outcome, then one position
 * after another is armed, called, disarmed and checked, until a call makes fewer requests than the
 * armed position. Failures come either from the library's own switch or from the host callbacks
 * here, whose countdown lives in the global hostFailure, so two runs must not overlap. The request
 * count has to be read before the next arming, which resets it.
 */
#include "fault/fault_harness.hpp"

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace qt::fault {

namespace {

// The host side: arrays with their byte size in a header in front, and a
// countdown that makes the n-th storage call fail by leaving Limbs null
// (after freeing the old array, as a host whose allocator gave up would).
struct HostFailure {
    long countdown = 0;
    bool sticky = false;
    long calls = 0;
} hostFailure;

// The header is two size_t words, the first holding the array's byte size. Null maps to null,
// which free and realloc both accept.
size_t* headerOf(QuillonLimb* limbs) { return limbs == nullptr ? nullptr : reinterpret_cast<size_t*>(limbs) - 2; }

void freeHostArray(QuillonLimb* limbs) { std::free(headerOf(limbs)); }

// With countdown 3 the first two calls lower it to 1 and the third fails. A single failure then
// sets it to 0, which means off; a sticky one stays at 1, so later calls fail too. The call count
// includes the failing calls.
bool hostCallFails() {
    ++hostFailure.calls;
    if (hostFailure.countdown <= 0) return false;
    if (hostFailure.countdown == 1) {
        if (!hostFailure.sticky) hostFailure.countdown = 0;
        return true;
    }
    --hostFailure.countdown;
    return false;
}

void hostStorage(Z* record, intptr_t upperIndex, bool keep) {
    if (hostCallFails()) {
        freeHostArray(record->Limbs);
        record->Limbs = nullptr;
        return;
    }
    size_t* block = headerOf(record->Limbs);
    size_t oldBytes = block != nullptr ? block[0] : 0;
    // Without keep the old size counts as 0, so the memset below clears the whole array; with keep
    // only the limbs added by growth are cleared.
    if (!keep) {
        std::free(block);
        block = nullptr;
        oldBytes = 0;
    }
    // upperIndex is the last valid index, so 3 asks for 4 limbs.
    const size_t newBytes = static_cast<size_t>(upperIndex + 1) * sizeof(QuillonLimb);
    block = static_cast<size_t*>(std::realloc(block, newBytes + 2 * sizeof(size_t)));
    // The comparison also keeps the unsigned difference from wrapping when the array shrinks.
    if (newBytes > oldBytes) std::memset(reinterpret_cast<char*>(block + 2) + oldBytes, 0, newBytes - oldBytes);
    block[0] = newBytes;
    record->Limbs = reinterpret_cast<QuillonLimb*>(block + 2);
}

void QUILLON_CALL failingDim(Z* record, intptr_t upperIndex) { hostStorage(record, upperIndex, false); }
void QUILLON_CALL failingReDim(Z* record, intptr_t upperIndex) { hostStorage(record, upperIndex, true); }

void arm(Source source, long countdown, bool sticky) {
    hostFailure = HostFailure{};
    if (source == Source::HostCallback) {
        hostFailure.countdown = countdown;
        hostFailure.sticky = sticky;
        QuillonFault_FailAllocation(0, 0);
    } else {
        QuillonFault_FailAllocation(countdown, sticky ? 1 : 0);
    }
}

// Storage requests made since arming, by the source that was armed.
long requestsSinceArming(Source source) {
    return source == Source::HostCallback ? hostFailure.calls : QuillonFault_AllocationsCounted();
}

void disarm() {
    QuillonFault_FailAllocation(0, 0);
    hostFailure.countdown = 0;
}

// Private-heap blocks that no record of the scenario accounts for: a call
// must leave this number as it found it (its temporaries released).
long unaccountedPrivateBlocks(const Scenario& scenario) {
    // A set, because a record that is both written and an operand owns just one block and must be
    // subtracted once.
    std::set<const Z*> records(scenario.written.begin(), scenario.written.end());
    records.insert(scenario.operands.begin(), scenario.operands.end());
    long blocks = static_cast<long>(QuillonFault_LiveBlocks(0));
    for (const Z* z : records)
        if (z->LocalStorage != 0 && z->Limbs != nullptr) --blocks;
    return blocks;
}

::testing::AssertionResult holdsErrorValue(const Z& z, bool limbRequired) {
    // A null array passes only where no limb is required; an array that is present needs a zero
    // first limb in either case.
    const bool limbless = z.Limbs == nullptr && !limbRequired;
    if (z.Kind == ZKind_Error && z.Sign == 0 && z.LastIndex == 0 && (limbless || (z.Limbs != nullptr && z.Limbs[0] == 0)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << snapshot(z) << " is not the error value"
                                         << (limbRequired ? " with one zero limb" : "");
}

}  // namespace

Record::Record(Storage storage) : z_{0, 0, storage == Storage::Library ? 1 : 0, 0, nullptr}, storage_(storage) {
    Z_Zero(&z_);
}

Record::~Record() {
    if (storage_ == Storage::Host) freeHostArray(z_.Limbs);
}

void installFailingHostCallbacks() { Z_Init(failingDim, failingReDim); }

std::string snapshot(const Z& z) {
    std::ostringstream out;
    out << "{Sign " << z.Sign << ", Kind " << z.Kind << ", LastIndex " << z.LastIndex << ", limbs";
    if (z.Limbs == nullptr) {
        out << " none}";
        return out.str();
    }
    for (intptr_t i = z.LastIndex; i >= 0; --i) out << ' ' << std::hex << z.Limbs[i] << std::dec;
    out << '}';
    return out.str();
}

std::vector<size_t> failureSites() {
    // The first call asks for the number of sites; the second fills the buffer, and its result
    // sets the final length.
    std::vector<size_t> sites(QuillonFault_FailureSites(nullptr, 0));
    sites.resize(QuillonFault_FailureSites(sites.data(), sites.size()));
    return sites;
}

// Returns 4 for a correct call that makes 4 requests: positions 1 to 4 fail, and position 5 is not
// reached, which ends the loop.
long exhaustFailures(const Scenario& scenario, Source source, bool sticky) {
    installFailingHostCallbacks();
    disarm();
    scenario.prepare();
    const bool cleanSucceeded = scenario.call();
    const std::string expected = scenario.observe();
    EXPECT_TRUE(cleanSucceeded) << scenario.name << " fails with memory available";

    long position = 1;
    for (;; ++position) {
        SCOPED_TRACE(scenario.name + ": storage request " + std::to_string(position) + " fails" +
                     (sticky ? ", and every later one" : "") +
                     (source == Source::HostCallback ? " (host callback)" : " (library heap)"));
        scenario.prepare();
        std::vector<std::string> operandsBefore;
        for (const Z* z : scenario.operands) operandsBefore.push_back(snapshot(*z));
        const long privateBefore = unaccountedPrivateBlocks(scenario);
        const long workingBefore = static_cast<long>(QuillonFault_LiveBlocks(1));

        arm(source, position, sticky);
        const bool succeeded = scenario.call();
        const long requests = requestsSinceArming(source);
        // The checks below and the repeated call need memory available, so the switch goes off
        // first.
        disarm();

        if (requests < position) {
            // Nothing failed: the call must have done its whole work.
            EXPECT_TRUE(succeeded);
            EXPECT_EQ(scenario.observe(), expected);
            break;
        }
        if (scenario.reportsFailure) {
            EXPECT_FALSE(succeeded) << "the failure value was not returned";
        }
        // Without a sticky failure, storage for one limb can always be had
        // again after the failing request, so the error value has its limb.
        for (const Z* z : scenario.written) {
            EXPECT_TRUE(holdsErrorValue(*z, !sticky));
        }
        // An operand that is also written may change, so only the purely read ones are compared
        // with their earlier snapshots.
        for (size_t i = 0; i < scenario.operands.size(); ++i) {
            bool alsoWritten = false;
            for (const Z* z : scenario.written) alsoWritten |= z == scenario.operands[i];
            if (!alsoWritten) {
                EXPECT_EQ(snapshot(*scenario.operands[i]), operandsBefore[i]) << "operand " << i << " changed";
            }
        }
        EXPECT_EQ(unaccountedPrivateBlocks(scenario), privateBefore) << "private-heap blocks leaked";
        EXPECT_EQ(static_cast<long>(QuillonFault_LiveBlocks(1)), workingBefore) << "working blocks leaked";

        // The library keeps working: the same call with memory available.
        scenario.prepare();
        // Counted after prepare, so that blocks prepare itself leaves alive do not enter the
        // comparison.
        const long workingAgain = static_cast<long>(QuillonFault_LiveBlocks(1));
        EXPECT_TRUE(scenario.call());
        EXPECT_EQ(scenario.observe(), expected) << "the call differs after a failure";
        EXPECT_EQ(static_cast<long>(QuillonFault_LiveBlocks(1)), workingAgain + scenario.workingBlocksKept);
        // HasFailure covers the whole current test, so a failure recorded before this loop also
        // ends it after one failing position.
        if (::testing::Test::HasFailure()) break;
    }
    return position - 1;
}

}  // namespace qt::fault
