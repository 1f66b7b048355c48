// The harness of the allocation failure tests.
//
// A scenario is one export call on prepared records. The harness runs it once
// with every allocation allowed to learn the outcome, then again and again,
// making the 1st, 2nd, 3rd ... storage request of the call fail, until a run
// completes without reaching the failing request. After each failed run it
// checks what a host relies on: the call returned normally with its failure
// value, every record it was writing holds the error value, the operands are
// untouched, no library heap block was left behind, and the same call made
// again with memory available gives the outcome of the first run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.hpp"

extern "C" {
// The failure switch of the fault-injection libraries: the countdown-th heap
// allocation from now on fails (and every later one while `sticky`); 0 turns
// it off. Arming resets the allocation count.
void QuillonFault_FailAllocation(long countdown, int sticky);
long QuillonFault_AllocationsCounted(void);
size_t QuillonFault_LiveBlocks(int workingHeap);
size_t QuillonFault_FailureSites(size_t* offsets, size_t capacity);
}

namespace qt::fault {

enum class Storage { Library, Host };

// Where the failing storage request comes from: the library's heaps (limb
// arrays of library records, temporaries, scratch, text buffers), or the
// host's callbacks, which then leave Limbs null.
enum class Source { Heap, HostCallback };

// A record with either kind of storage. Host arrays come from the harness's
// callbacks and are freed here; library arrays go with the private heap.
class Record {
public:
    explicit Record(Storage storage);
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    Z* get() { return &z_; }
    operator Z*() { return &z_; }
    Storage storage() const { return storage_; }

private:
    Z z_;
    Storage storage_;
};

// Registers the harness's host callbacks, which can be told to fail.
void installFailingHostCallbacks();

// One export call under test.
struct Scenario {
    std::string name;
    // Records the export writes, and records it must only read.
    std::vector<Z*> written;
    std::vector<Z*> operands;
    // Gives every record its starting value (runs with memory available).
    std::function<void()> prepare;
    // Makes the call; false when the export returned its failure value
    // (null, 0, an empty text). Exports that only write records return true.
    std::function<bool()> call;
    // Everything observable after the call: result and written records.
    std::function<std::string()> observe;
    // Whether a failed call must return its failure value. False for exports
    // that only write records (their failure is the error value in them) and
    // for those whose interface has none (MemoryArithmetic_Multiplication).
    bool reportsFailure = true;
    // Working-heap blocks a successful call leaves alive (the block
    // MemoryArithmetic_Number returns).
    long workingBlocksKept = 0;
};

// Runs the scenario under every failing position of `source`; returns the
// number of failing positions tried.
long exhaustFailures(const Scenario& scenario, Source source, bool sticky);

// The distinct library sites where an injected failure struck so far.
std::vector<size_t> failureSites();

// The observable state of a record, for comparisons.
std::string snapshot(const Z& z);

}  // namespace qt::fault
