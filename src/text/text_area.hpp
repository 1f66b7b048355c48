// The text area in which the text-handling exports place their text results.
//
// Every thread has an area of its own (created on its first text result, or
// at load for the loading thread, and released when the thread ends), so a
// result handed to one thread can never be overwritten or moved by another
// thread's call: a text result stays valid until the SAME thread's next call
// of a text-handling export (Z_String_DLL, MemoryArithmetic_String, Z_Number,
// MemoryArithmetic_Number, Z_Debug), at least as long as the interface
// promises, and hosts may call the text exports from several threads at once.
//
// The area also serves as the thread's result slot: the text of the thread's
// last conversion and the copy handed to the caller would be the same bytes
// in a per-thread area, so the library keeps just one.
#pragma once

#include <cstddef>

#include "core/build_parameters.hpp"

namespace quillon {

// At load: the thread-local key and the loading thread's (empty) area.
void setUpTextAreas() noexcept;
// At unload: no thread-end release runs any more; the areas' blocks live in
// the heap for working blocks and go with it.
void releaseTextAreas() noexcept;

// Room for `unitCount` units plus a terminating zero unit in the calling
// thread's area. The previous result of this thread is gone afterwards.
// Throws AllocationFailure.
TextUnit* reserveResultText(std::size_t unitCount);

// The empty text, for results that need no space at all.
const TextUnit* emptyText() noexcept;

// A text argument as a call reads it. A host may hand a text result of its
// own thread straight back, and a host callback that re-enters the library
// during the call may then move or release the thread's area under the text.
// A text that lies in this thread's area is therefore copied to a block the
// call owns (released on every path out of the call); any other text is
// read in place. Throws AllocationFailure.
class ArgumentText {
public:
    explicit ArgumentText(const TextUnit* text);
    ~ArgumentText();
    ArgumentText(const ArgumentText&) = delete;
    ArgumentText& operator=(const ArgumentText&) = delete;

    const TextUnit* get() const noexcept { return text_; }

private:
    const TextUnit* text_;
    TextUnit* copy_ = nullptr;
};

}  // namespace quillon
