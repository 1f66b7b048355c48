// Text in the deliverable's unit for the text suites: literals are written as
// ASCII and converted to QuillonText (char16_t in the "u" builds), results
// are read back as std::string.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace qt {

using Text = std::basic_string<QuillonText>;

inline Text toText(const std::string& ascii) {
    Text text;
    for (char character : ascii) text.push_back(static_cast<QuillonText>(static_cast<unsigned char>(character)));
    return text;
}

// A text result as std::string; a unit outside ASCII shows as '?', which no
// expected text contains, so it fails the comparison.
inline std::string fromText(const QuillonText* text) {
    std::string ascii;
    if (text == nullptr) return "<null>";
    for (; *text != 0; ++text) {
        const auto unit = static_cast<unsigned>(*text) & (sizeof(QuillonText) == 1 ? 0xFFu : 0xFFFFu);
        ascii.push_back(unit < 128 ? static_cast<char>(unit) : '?');
    }
    return ascii;
}

inline std::string decimalOf(Z* z) { return fromText(Z_String_DLL(z)); }

inline Z* readNumber(Z* destination, const std::string& ascii) {
    const Text text = toText(ascii);
    return Z_Number(destination, text.c_str());
}

// Runs failuresOf(t) on `threadCount` threads at once, t = 0, 1, ...; returns
// the failure count each thread reported.
template <typename Body>
std::vector<int> failuresInThreads(int threadCount, Body failuresOf) {
    std::vector<int> failures(static_cast<size_t>(threadCount), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([t, &failures, &failuresOf] { failures[static_cast<size_t>(t)] = failuresOf(t); });
    for (auto& thread : threads) thread.join();
    return failures;
}

}  // namespace qt
