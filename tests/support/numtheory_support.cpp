/*
 * Gives the number-theory tables one cell type for finite and special results: the same cell can
 * be stored into a record as input, compared with a record as the expected result, or printed in a
 * failure message. Each of these switches on the cell's type and reads the number for finite cells
 * alone.
 */
#include "support/numtheory_support.hpp"

namespace qt {

// The extern declarations in the header give these const objects external linkage, so the suites
// share one definition.
const Value ErrorValue{Value::ErrorValue, 0};
const Value PlusInfinity{Value::PlusInfinity, 0};
const Value MinusInfinity{Value::MinusInfinity, 0};

std::ostream& operator<<(std::ostream& out, const Value& value) {
    switch (value.type) {
    case Value::Finite: return out << value.number;
    case Value::PlusInfinity: return out << "+infinity";
    case Value::MinusInfinity: return out << "-infinity";
    default: return out << "error";
    }
}

void store(Z* z, const Value& value) {
    switch (value.type) {
    case Value::Finite: Z_Set(z, value.number); break;
    case Value::PlusInfinity: Z_Infinity(z, 1); break;
    case Value::MinusInfinity: Z_Infinity(z, -1); break;
    default: Z_Error(z); break;
    }
}

::testing::AssertionResult holds(const Z& z, const Value& value) {
    switch (value.type) {
    case Value::Finite: {
        Mpz expected(value.number);
        return holdsValue(z, expected);
    }
    case Value::PlusInfinity: return holdsKind(z, ZKind_Infinity, 1);
    case Value::MinusInfinity: return holdsKind(z, ZKind_Infinity, -1);
    default: return holdsKind(z, ZKind_Error, 0);
    }
}

}  // namespace qt
