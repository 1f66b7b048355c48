// Table helpers for the number-theory suites: a cell of a table is either a
// finite value or one of the special values.
#pragma once

#include "support/test_support.hpp"

namespace qt {

struct Value {
    enum Type { Finite, PlusInfinity, MinusInfinity, ErrorValue };
    Type type;
    long number;
};

inline Value integer(long number) { return {Value::Finite, number}; }
extern const Value ErrorValue;
extern const Value PlusInfinity;
extern const Value MinusInfinity;

std::ostream& operator<<(std::ostream& out, const Value& value);

// Stores the value (Z_Set, Z_Infinity or Z_Error).
void store(Z* z, const Value& value);
// The record holds the value in normal form.
::testing::AssertionResult holds(const Z& z, const Value& value);

}  // namespace qt
