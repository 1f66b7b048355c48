// Exports of decimal and hexadecimal text, binary records and the
// diagnostic entry point. Text results live in the calling thread's text
// area (text/text_area.hpp): valid until that thread's next text-handling
// call. A failure inside a text export never crosses the boundary.
#include "core/operand.hpp"
#include "exports/boundary.hpp"
#include "text/binary_record.hpp"
#include "text/decimal_format.hpp"
#include "text/decimal_parse.hpp"
#include "text/hexadecimal_text.hpp"
#include "text/text_area.hpp"

using namespace quillon;

Z* QUILLON_CALL Z_Number(Z* destination, const QuillonText* text) {
    // The destination's storage callbacks may re-enter the library and move
    // this thread's text area, so a text result handed straight back is
    // read from a copy.
    return writingRecords(
        [&] {
            const ArgumentText argument(text);
            return readDecimal(destination, argument.get());
        },
        destination);
}

const QuillonText* QUILLON_CALL Z_String_DLL(const Z* z) {
    // When the buffers or the text area cannot be had, the host gets the
    // empty text (a constant), like every text export that fails.
    return orFailure(emptyText(), [&] { return decimalText(OperandValue(z)); });
}

QuillonLimb* QUILLON_CALL MemoryArithmetic_Number(const QuillonText* text, intptr_t /*unused*/) {
    return orFailure(static_cast<QuillonLimb*>(nullptr), [&] { return limbsFromHexadecimal(text); });
}

const QuillonText* QUILLON_CALL MemoryArithmetic_String(const QuillonLimb* array, intptr_t arrayBytes) {
    return orFailure(emptyText(), [&] { return hexadecimalText(array, arrayBytes); });
}

intptr_t QUILLON_CALL Z_Write(intptr_t file, const Z* z) { return writeRecord(fileNamedBy(file), z); }

Z* QUILLON_CALL Z_Read(intptr_t file, Z* destination) {
    try {
        return readRecord(fileNamedBy(file), destination) ? destination : nullptr;
    } catch (...) {
        storeErrorValue(destination);
        return nullptr;
    }
}

// A diagnostic entry point without any observable effect.
intptr_t QUILLON_CALL Z_Debug(const Z* /*z*/, intptr_t /*detail*/) { return 0; }
