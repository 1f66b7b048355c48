// What every export does at the C boundary: no C++ exception ever crosses
// it. An allocation that fails inside an export (or any other failure) ends
// the call normally: each record the export was writing is left holding the
// error value (or the error value without limbs when not even one limb can
// be had), and exports without a record result return their failure value.
#pragma once

#include "core/record.hpp"

namespace quillon {

// Runs `body` (returning Z*) for an export that writes the given records.
template <typename Body, typename... Records>
Z* writingRecords(Body&& body, Z* destination, Records*... others) noexcept {
    try {
        return body();
    } catch (...) {
        storeErrorValue(destination);
        ((others != nullptr ? storeErrorValue(others) : void()), ...);
        return destination;
    }
}

// Runs `body` for an export whose failure shows as `failureValue`.
template <typename Result, typename Body>
Result orFailure(Result failureValue, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failureValue;
    }
}

}  // namespace quillon
