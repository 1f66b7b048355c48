// Sequences of arithmetic calls decoded from the input, each checked against
// a model: GMP for the finite values, and the library's tables for zero, one,
// the infinities and the error value. Four registers, two with library
// storage and two with host storage; operands may alias the destination.
//
// Division rounds the quotient toward zero and gives a non-zero remainder the
// divisor's sign (GMP's floor remainder); powers under a modulus are reduced
// by that remainder; the rest follows the special-value tables.
//
// Sizes are kept small enough that every call is fast: operands of up to 4200
// limbs (long enough for every product method), exponents up to 300, factorial and rising-factorial counts up to 300.
#include <fuzzer/FuzzedDataProvider.h>
#include <gmpxx.h>

#include <cmath>
#include <vector>

#include "fuzz_support.hpp"

namespace {

// A model value: a finite integer, an infinity of a sign, or the error value.
struct Value {
    enum Kind { Finite, Infinite, Error } kind = Finite;
    // Stays 0 for a finite value and for the error value. expect compares this field whatever the
    // kind, so a finite -5 carrying -1 here would not match the -5 that valueOf builds; its sign
    // belongs in number.
    int sign = 0;  // of an infinity
    mpz_class number;

    static Value error() { return {Error, 0, 0}; }
    static Value infinity(int sign) { return {Infinite, sign, 0}; }
    static Value finite(const mpz_class& n) { return {Finite, 0, n}; }

    bool isZero() const { return kind == Finite && number == 0; }
    bool isUnit() const { return kind == Finite && abs(number) == 1; }
    // The error value counts as 0 here, as zero does, so compare finds the two equal.
    int signum() const { return kind == Infinite ? sign : kind == Error ? 0 : sgn(number); }
    // The magnitude as the inspecting functions see it: special values are 0.
    mpz_class magnitude() const { return kind == Finite ? mpz_class(abs(number)) : mpz_class(0); }
    // The spelling must match Z_String_DLL character for character, because operation 20 compares
    // the two texts directly.
    std::string text() const {
        if (kind == Error) return "Error";
        if (kind == Infinite) return sign > 0 ? "Infinity" : "-Infinity";
        return number.get_str();
    }
};

constexpr int Registers = 4;
// models[r] mirrors registers[r] between steps. Both outlive a single input, so a step that writes
// a register must also update its model, through expect or by hand, or a later step reports a
// false mismatch.
Z registers[Registers];
Value models[Registers];

// Rebuilds the model value from the record: limbs go in least significant first, in native byte
// order. mpz_import yields a magnitude, so the sign comes from z.Sign. It trusts LastIndex and
// Limbs, hence checkNormalForm runs before it.
Value valueOf(const Z& z) {
    if (z.Kind == ZKind_Error) return Value::error();
    if (z.Kind == ZKind_Infinity) return Value::infinity(static_cast<int>(z.Sign));
    mpz_class n;
    mpz_import(n.get_mpz_t(), static_cast<size_t>(z.LastIndex + 1), -1, sizeof(QuillonLimb), 0, 0, z.Limbs);
    return Value::finite(z.Sign < 0 ? mpz_class(-n) : n);
}

// The common end of a checked step: first the record's form, then its value, and then the model
// takes over the expected value. A mismatch aborts inside broken, so models[r] is not reached with
// a wrong value.
void expect(int r, const Value& expected, const char* operation) {
    fuzzing::checkNormalForm(registers[r]);
    const Value actual = valueOf(registers[r]);
    const bool same = actual.kind == expected.kind && actual.sign == expected.sign &&
                      (actual.kind != Value::Finite || actual.number == expected.number);
    if (!same) fuzzing::broken(operation, "gave " + actual.text() + ", expected " + expected.text());
    models[r] = expected;
}

// Puts a model value into a register through the library's own calls, so the register keeps its
// kind of storage. The closing expect proves the conversion before the value serves as an operand.
void store(int r, const Value& v) {
    Z* z = &registers[r];
    if (v.kind == Value::Error) Z_Error(z);
    else if (v.kind == Value::Infinite) Z_Infinity(z, v.sign);
    else {
        // Bits rounded up to whole limbs, plus one spare. With 64-bit limbs a 65-bit number gets
        // (65 + 63) / 64 + 1 = 3 limbs, of which mpz_export fills 2. Zero counts as one bit and
        // gets 2 limbs, which stay zero.
        const size_t limbs = (mpz_sizeinbase(v.number.get_mpz_t(), 2) + 8 * sizeof(QuillonLimb) - 1) / (8 * sizeof(QuillonLimb)) + 1;
        std::vector<QuillonLimb> array(limbs, 0);
        size_t count = 0;
        mpz_export(array.data(), &count, -1, sizeof(QuillonLimb), 0, 0, v.number.get_mpz_t());
        // A borrowed view of array, marked as a plain number even for 0, 1 and -1; Z_Simplify then
        // has to find the right kind, or checkNormalForm stops. For zero mpz_export reports a
        // count of 0, and LastIndex must still be 0. array is gone by the time expect runs, so the
        // register needs limbs of its own by then.
        Z source{sgn(v.number), ZKind_Number, 0, static_cast<intptr_t>(count == 0 ? 0 : count - 1), array.data()};
        Z_Copy(z, &source);
        Z_Simplify(z);
    }
    expect(r, v, "store");
}

// A value decoded from the input: small integers, powers of two nearby, long
// runs of ones, random limbs, and the special values.
Value decodeValue(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        return Value::finite(input.ConsumeIntegralInRange<long>(-3, 3));
    case 1:
        return Value::error();
    case 2:
        return Value::infinity(input.ConsumeBool() ? 1 : -1);
    case 3: {
        // Values on both sides of a limb boundary, where carries and borrows run through the whole
        // number: 2^64 - 1 fills one 64-bit limb, 2^64 + 1 needs two. With a shift of 0 the sum
        // can be 0 or -1, so n may be negative before the sign is drawn.
        mpz_class n = 1;
        n <<= input.ConsumeIntegralInRange<unsigned>(0, 64 * 70);
        n += input.ConsumeIntegralInRange<long>(-2, 2);
        return Value::finite(input.ConsumeBool() ? mpz_class(-n) : n);
    }
    default: {
        // Mostly short, sometimes past the split thresholds, now and then
        // long enough for the transform product.
        const int reach = input.ConsumeIntegralInRange<int>(0, 15);
        // Of the 16 values of reach, 0 to 7 allow 4 limbs, 8 to 14 allow 200, and 15 alone allows
        // 2000. A product of two of the longest has at most 4000 limbs, so it still passes tooLong
        // and can be an operand again.
        const size_t longest = reach < 8 ? 4 : reach < 15 ? 200 : 2000;
        const size_t limbs = input.ConsumeIntegralInRange<size_t>(1, longest);
        std::vector<QuillonLimb> array(limbs);
        for (auto& limb : array) {
            // Zero and all-ones limbs are drawn a quarter of the time each, since random limbs
            // would rarely give long carry chains or gaps. A zero limb at the top does no harm:
            // mpz_import drops it.
            switch (input.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: limb = 0; break;
            case 1: limb = ~QuillonLimb{0}; break;
            default: limb = input.ConsumeIntegral<QuillonLimb>();
            }
        }
        mpz_class n;
        mpz_import(n.get_mpz_t(), limbs, -1, sizeof(QuillonLimb), 0, 0, array.data());
        return Value::finite(input.ConsumeBool() ? mpz_class(-n) : n);
    }
    }
}

// Measured in bits, 4200 * 64 = 268800, whatever the limb size. It limits operands, not results: a
// product may exceed it, and the steps that test it then pass over that register until something
// shorter is stored there.
bool tooLong(const Value& v) { return v.kind == Value::Finite && mpz_sizeinbase(v.number.get_mpz_t(), 2) > 4200 * 64; }
// Euclid's loop takes a division per step: its operands stay shorter.
bool tooLongForEuclid(const Value& v) { return v.kind == Value::Finite && mpz_sizeinbase(v.number.get_mpz_t(), 2) > 200 * 64; }

Value add(const Value& a, const Value& b) {
    if (a.kind == Value::Error || b.kind == Value::Error) return Value::error();
    // Infinities of one sign add up to themselves; opposite signs have no defined sum. Both must
    // be tested before the single-infinity lines, which would otherwise return a.
    if (a.kind == Value::Infinite && b.kind == Value::Infinite) return a.sign == b.sign ? a : Value::error();
    if (a.kind == Value::Infinite) return a;
    if (b.kind == Value::Infinite) return b;
    return Value::finite(a.number + b.number);
}

Value subtract(const Value& a, const Value& b) {
    if (a.kind == Value::Error || b.kind == Value::Error) return Value::error();
    // The reverse of add: Infinity - (-Infinity) stays Infinity, while equal signs cancel to the
    // error value. A finite value minus an infinity takes the opposite sign, so 5 - Infinity is
    // -Infinity.
    if (a.kind == Value::Infinite && b.kind == Value::Infinite) return a.sign != b.sign ? a : Value::error();
    if (a.kind == Value::Infinite) return a;
    if (b.kind == Value::Infinite) return Value::infinity(-b.sign);
    return Value::finite(a.number - b.number);
}

Value multiply(const Value& a, const Value& b) {
    if (a.kind == Value::Error || b.kind == Value::Error) return Value::error();
    if (a.kind == Value::Infinite || b.kind == Value::Infinite) {
        // Zero times an infinity is undefined. Without this test the signs would multiply to 0 and
        // give an infinity with no sign.
        if (a.isZero() || b.isZero()) return Value::error();
        return Value::infinity(a.signum() * b.signum());
    }
    return Value::finite(a.number * b.number);
}

// Quotient and remainder of the division table.
std::pair<Value, Value> divide(const Value& a, const Value& b, bool sameRecord) {
    // A zero divisor has to leave here, because GMP's division functions trap on it.
    if (a.kind == Value::Error || b.kind == Value::Error || b.isZero()) return {Value::error(), Value::error()};
    if (a.kind == Value::Infinite && b.kind == Value::Infinite) return {Value::error(), Value::error()};
    if (b.kind == Value::Infinite) return {Value::finite(0), a};
    if (a.kind == Value::Infinite) return {Value::infinity(a.sign * sgn(b.number)), Value::error()};
    if (sameRecord && !a.isZero() && !b.isUnit()) return {Value::finite(1), Value::finite(0)};
    // Quotient and remainder come from two different roundings, so they need not recombine to the
    // dividend. For -7 and 2 the quotient is -3 and the remainder 1, and -3 * 2 + 1 is -5. An
    // exact division or operands of one sign do recombine.
    mpz_class q, r;
    mpz_tdiv_q(q.get_mpz_t(), a.number.get_mpz_t(), b.number.get_mpz_t());
    mpz_fdiv_r(r.get_mpz_t(), a.number.get_mpz_t(), b.number.get_mpz_t());
    return {Value::finite(q), Value::finite(r)};
}

bool odd(const Value& v) { return v.kind == Value::Finite && mpz_odd_p(v.number.get_mpz_t()); }

// The power table; `modulus` null for a plain power.
Value power(const Value& base, const Value& exponent, const Value* modulus) {
    if (modulus != nullptr && (modulus->kind == Value::Error || modulus->isZero())) return Value::error();
    // A modulus of 1 or -1 gives 1 before the operands are looked at, so even an error base or
    // exponent yields 1 here. Swapping this line with the next would change that.
    if (modulus != nullptr && modulus->isUnit()) return Value::finite(1);
    if (base.kind == Value::Error || exponent.kind == Value::Error) return Value::error();
    const bool baseIsNumber = base.kind == Value::Finite && abs(base.number) >= 2;
    // x^0 is 1 for finite x other than 0; 0^0 and an infinity to the power 0 are undefined.
    if (exponent.isZero()) return base.isZero() || base.kind == Value::Infinite ? Value::error() : Value::finite(1);
    if (exponent.signum() < 0) {
        if (base.isZero()) return Value::error();
        // The true value is a fraction below 1 in magnitude, which truncates to 0, as for 2^-3.
        // What remains below is a base of 1 or -1, where the parity of the exponent decides:
        // (-1)^-3 is -1.
        if (baseIsNumber || base.kind == Value::Infinite) return Value::finite(0);
        if (exponent.kind == Value::Infinite) return Value::error();
        return Value::finite(base.number < 0 && odd(exponent) ? -1 : 1);
    }
    if (base.isZero()) return Value::finite(0);
    // Negative exponents have returned, so this is plus infinity. A base of 2 or more grows
    // without bound; 1, negative bases and infinite bases give the error value.
    if (exponent.kind == Value::Infinite)
        return baseIsNumber && base.number > 0 ? Value::infinity(1) : Value::error();
    // The base is now 1, -1 or an infinity. An odd exponent keeps it and an even one drops its
    // sign: (-1)^4 is 1 and (-Infinity)^2 is Infinity.
    if (!baseIsNumber) {
        Value result = base;
        if (!odd(exponent)) {
            if (result.kind == Value::Infinite) result.sign = 1;
            else result.number = 1;
        }
        return result;
    }
    // get_ui keeps just the low bits of the exponent. That loses nothing, because the caller lets
    // an exponent beyond 300 through only with a finite modulus, and that case goes to mpz_powm
    // below.
    if (exponent.number == 1 || modulus == nullptr || modulus->kind == Value::Infinite) {
        mpz_class result;
        mpz_pow_ui(result.get_mpz_t(), base.number.get_mpz_t(), exponent.number.get_ui());
        return Value::finite(result);
    }
    // mpz_powm gives a result from 0 to m - 1, which a negative modulus then moves to its own
    // sign. For 3^2 under -7 the result 2 becomes 2 - 7 = -5; a result of 0 must stay 0.
    const mpz_class m = abs(modulus->number);
    mpz_class result;
    mpz_powm(result.get_mpz_t(), base.number.get_mpz_t(), exponent.number.get_mpz_t(), m.get_mpz_t());
    if (modulus->number < 0 && result != 0) result -= m;
    return Value::finite(result);
}

// Signs decide first, magnitudes after. An infinity has magnitude 0 here, so two infinities of one
// sign are equal and 5 against Infinity gives 1. cmp promises just a sign, so the last line
// reduces it to -1, 0 or 1, which the check against Z_Compare needs.
int compare(const Value& a, const Value& b) {
    const int sa = a.signum(), sb = b.signum();
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    const int order = cmp(a.magnitude(), b.magnitude());
    return sa > 0 ? (order > 0) - (order < 0) : (order < 0) - (order > 0);
}

// Saturates: values outside the 64-bit range and the infinities give the nearest end, the error
// value gives 0.
int64_t get(const Value& v) {
    if (v.kind == Value::Error) return 0;
    if (v.kind == Value::Infinite) return v.sign < 0 ? INT64_MIN : INT64_MAX;
    if (v.number > mpz_class("9223372036854775807")) return INT64_MAX;
    if (v.number < mpz_class("-9223372036854775808")) return INT64_MIN;
    // Must start at 0, since mpz_export writes nothing for a zero value.
    int64_t result = 0;
    mpz_class magnitude = abs(v.number);
    mpz_export(&result, nullptr, -1, sizeof result, 0, 0, magnitude.get_mpz_t());
    // Negated as unsigned because the magnitude of -2^63 does not fit in int64_t; the unsigned
    // subtraction gives the right bit pattern without signed overflow.
    return v.number < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(result)) : result;
}

Value rising(const Value& x, long count) {
    // Counts of 1 and below, negative ones included, leave x as it is. Otherwise x is multiplied
    // by its successors: 3 with a count of 4 gives 3 * 4 * 5 * 6 = 360.
    if (x.kind == Value::Error || x.isZero() || count <= 1) return x;
    // Minus infinity stays negative for an odd number of factors and turns positive for an even
    // one.
    if (x.kind == Value::Infinite) return Value::infinity(x.sign > 0 || count % 2 == 0 ? 1 : -1);
    mpz_class product = x.number;
    for (long i = 1; i < count; ++i) product *= x.number + i;
    return Value::finite(product);
}

// Euclid's loop as the library runs it, on floor remainders.
Value greatestCommonDivisor(const Value& a, const Value& b) {
    // mpz_gcd would not do, since it never returns a negative result and this loop can. For -4 and
    // -6 the larger, -4, is the first dividend; the remainders are -4, -2 and 0, and the result is
    // -2. Special values carry number 0, so callers must leave them out.
    mpz_class dividend = compare(a, b) < 0 ? b.number : a.number;
    mpz_class divisor = compare(a, b) < 0 ? a.number : b.number;
    while (divisor != 0) {
        mpz_class remainder;
        mpz_fdiv_r(remainder.get_mpz_t(), dividend.get_mpz_t(), divisor.get_mpz_t());
        dividend = divisor;
        divisor = remainder;
    }
    return Value::finite(dividend);
}

}  // namespace

// FUZZ_TRACE=1 prints every step, for reading a crash input.
bool trace = false;

// The callbacks must be registered before the first Z_Zero on a register with host storage.
// Registers 0 and 2 use library storage, 1 and 3 host storage, and Z_Zero gives each one a valid
// record for the store calls that follow.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trace = std::getenv("FUZZ_TRACE") != nullptr;
    Z_Init(fuzzing::dim, fuzzing::reDim);
    for (int r = 0; r < Registers; ++r) {
        registers[r] = Z{0, 0, r % 2 == 0 ? 1 : 0, 0, nullptr};
        Z_Zero(&registers[r]);
    }
    return 0;
}

// Each step decodes an operation and three register numbers, runs the library call and compares it
// with the model. The numbers may coincide, which is how aliased operands arise. A step whose
// operands are too large or outside the operation's model is skipped but still counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Registers keep their contents from the previous input. Clearing them makes a result depend
    // on this input alone, so a saved crash input can be replayed by itself.
    for (int r = 0; r < Registers; ++r) store(r, Value::finite(0));
    for (int step = 0; step < 24 && input.remaining_bytes() > 0; ++step) {
        const int operation = input.ConsumeIntegralInRange<int>(0, 22);
        const int a = input.ConsumeIntegralInRange<int>(0, Registers - 1);
        const int b = input.ConsumeIntegralInRange<int>(0, Registers - 1);
        const int c = input.ConsumeIntegralInRange<int>(0, Registers - 1);
        Z* za = &registers[a];
        Z* zb = &registers[b];
        // Copies, not references: expect overwrites the models, and with aliased registers the
        // operand's old value would be lost before the expected result is computed.
        const Value va = models[a], vb = models[b], vc = models[c];
        if (trace)
            std::fprintf(stderr, "step %d: operation %d on r%d=%s r%d=%s r%d=%s\n", step, operation, a, va.text().c_str(), b,
                         vb.text().c_str(), c, vc.text().c_str());
        switch (operation) {
        case 0: case 1:
            store(a, decodeValue(input));
            break;
        case 2:
            if (tooLong(va) || tooLong(vb)) break;
            Z_Add(za, zb);
            expect(a, add(va, vb), "Z_Add");
            break;
        case 3:
            if (tooLong(va) || tooLong(vb)) break;
            Z_Subtract(za, zb);
            expect(a, a == b && va.kind == Value::Finite ? Value::finite(0) : subtract(va, vb), "Z_Subtract");
            break;
        case 4:
            if (tooLong(va) || tooLong(vb)) break;
            Z_Multiply(za, zb);
            expect(a, multiply(va, vb), "Z_Multiply");
            break;
        case 5: {
            // The remainder needs a record other than the quotient's, so with a == c none is
            // requested. c may still equal b: the divisor's register then receives the remainder,
            // and vb holds its old value.
            if (a == c) {
                Z_Divide(za, zb, nullptr);
                expect(a, divide(va, vb, a == b).first, "Z_Divide");
            } else {
                const auto [quotient, remainder] = divide(va, vb, a == b);
                Z_Divide(za, zb, &registers[c]);
                expect(c, remainder, "Z_Divide remainder");
                expect(a, quotient, "Z_Divide quotient");
            }
            break;
        }
        case 6: {
            Z_Modulo(za, zb);
            Value expected = divide(va, vb, a == b).second;
            if (vb.kind == Value::Infinite && va.kind == Value::Finite) expected = va;
            if (va.kind == Value::Finite && vb.isUnit()) expected = Value::finite(0);
            expect(a, expected, "Z_Modulo");
            break;
        }
        case 7: {
            const intptr_t count = input.ConsumeIntegralInRange<intptr_t>(-3000, 3000);
            if (tooLong(va)) break;
            Z_Shift(za, count);
            // The magnitude is shifted and the sign put back, so right shifts round toward zero:
            // -5 shifted by -1 gives -2, not -3. An infinity or the error value has magnitude 0
            // and is expected to become the finite 0.
            mpz_class magnitude = va.magnitude();
            if (count >= 0) magnitude <<= count;
            else magnitude >>= -count;
            expect(a, Value::finite(va.kind == Value::Finite && va.number < 0 ? mpz_class(-magnitude) : magnitude), "Z_Shift");
            break;
        }
        case 8: {
            Z_Neg(za);
            Value expected = va;
            if (va.kind == Value::Infinite) expected.sign = -va.sign;
            else if (va.kind == Value::Finite) expected.number = -va.number;
            expect(a, expected, "Z_Neg");
            break;
        }
        case 9: {
            Z_Abs(za);
            Value expected = va;
            if (va.kind == Value::Infinite) expected.sign = 1;
            else if (va.kind == Value::Finite) expected.number = abs(va.number);
            expect(a, expected, "Z_Abs");
            break;
        }
        case 10:
            FUZZ_CHECK(Z_Compare(za, zb) == compare(va, vb), va.text() + " <=> " + vb.text());
            FUZZ_CHECK(Z_Get(za) == get(va), "Z_Get of " + va.text());
            FUZZ_CHECK(Z_IsZero(za) == (va.magnitude() == 0), "Z_IsZero of " + va.text());
            FUZZ_CHECK(Z_Sign(za) == va.signum(), "Z_Sign of " + va.text());
            // The bound is on the magnitude, so -2^63 does not count as a quad even though Z_Get
            // returns it exactly.
            FUZZ_CHECK(Z_IsQuad(za) == (va.magnitude() < mpz_class("9223372036854775808")), "Z_IsQuad of " + va.text());
            break;
        case 11: case 12: {
            // Exponents up to 300 for long bases, any two-limb exponent under a
            // modulus of up to 40 limbs.
            const Value* modulus = operation == 12 && c != a ? &vc : nullptr;
            const bool bounded = vb.kind != Value::Finite || (modulus != nullptr && modulus->kind == Value::Finite &&
                                                             !tooLong(*modulus) && mpz_sizeinbase(modulus->number.get_mpz_t(), 2) <= 40 * 64 &&
                                                             mpz_sizeinbase(vb.number.get_mpz_t(), 2) <= 128) ||
                                 abs(vb.number) <= 300;
            // A base of at most 256 bits raised to 300 stays within 76800 bits, well under the
            // limit of tooLong.
            if (!bounded || tooLong(va) || (va.kind == Value::Finite && mpz_sizeinbase(va.number.get_mpz_t(), 2) > 4 * 64))
                break;
            // Whether a base raised to 1 is reduced by a modulus is the
            // library's own choice; it is not checked.
            if (modulus != nullptr && modulus->kind == Value::Finite && vb.kind == Value::Finite && vb.number == 1) break;
            const Value expected = power(va, vb, modulus);
            if (operation == 12) Z_PowerModulo(za, zb, modulus != nullptr ? &registers[c] : nullptr);
            else Z_Power(za, zb, nullptr);
            expect(a, expected, "Z_Power");
            break;
        }
        case 13: {
            const int64_t exponent = input.ConsumeIntegralInRange<int64_t>(-5, 2000);
            Z_Ten(za, exponent);
            // Starts at 0, which is the expected result for negative exponents: 10^-3 truncates to
            // 0.
            mpz_class ten;
            if (exponent >= 0) mpz_ui_pow_ui(ten.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
            expect(a, Value::finite(ten), "Z_Ten");
            break;
        }
        case 14:
            if (va.kind != Value::Finite || vb.kind != Value::Finite || tooLongForEuclid(va) || tooLongForEuclid(vb) ||
                va.isZero() || vb.isZero())
                break;
            // Here c may be a or b, so the destination can overwrite an operand; the least common
            // multiple below requires a separate register.
            Z_GreatestCommonDivisor(&registers[c], za, zb);
            expect(c, greatestCommonDivisor(va, vb), "Z_GreatestCommonDivisor");
            break;
        case 15: {
            if (va.kind != Value::Finite || vb.kind != Value::Finite || tooLongForEuclid(va) || tooLongForEuclid(vb) ||
                va.isZero() || vb.isZero() || c == a || c == b)
                break;
            Z_LeastCommonMultiple(&registers[c], za, zb);
            fuzzing::checkNormalForm(registers[c]);
            const Value actual = valueOf(registers[c]);
            mpz_class expected;
            mpz_lcm(expected.get_mpz_t(), va.number.get_mpz_t(), vb.number.get_mpz_t());
            // Only the magnitude is compared, as mpz_lcm is never negative. The model then takes
            // the library's value, sign included, or later steps on this register would fail.
            FUZZ_CHECK(actual.kind == Value::Finite && abs(actual.number) == expected, "Z_LeastCommonMultiple of " + va.text() + ", " + vb.text());
            models[c] = actual;
            break;
        }
        case 16: {
            const intptr_t count = input.ConsumeIntegralInRange<intptr_t>(-2, 300);
            // The base is held to 192 bits, so 300 factors give roughly 57600 bits. A count of 0
            // is not checked.
            if (count == 0 || (va.kind == Value::Finite && mpz_sizeinbase(va.number.get_mpz_t(), 2) > 3 * 64)) break;
            Z_Pochhammer(za, count);
            expect(a, rising(va, count), "Z_Pochhammer");
            break;
        }
        case 17: {
            // get saturates, so plus infinity exceeds 300 and is skipped. Negative numbers, minus
            // infinity and the error value (0) fall below 2 and expect 1.
            const int64_t n = get(va);
            if (n > 300 && va.kind != Value::Error) break;
            Z_Factorial(za);
            mpz_class factorial = 1;
            if (n >= 2) mpz_fac_ui(factorial.get_mpz_t(), static_cast<unsigned long>(n));
            expect(a, Value::finite(factorial), "Z_Factorial");
            break;
        }
        case 18: {
            if (c == b) break;
            Z_Random(&registers[c], zb);
            fuzzing::checkNormalForm(registers[c]);
            const Value drawn = valueOf(registers[c]);
            // The value cannot be predicted, so its range is checked: the bound itself is allowed,
            // and a non-zero draw has the bound's sign. An infinite or error bound has magnitude 0
            // and permits just 0. The model then adopts the draw.
            FUZZ_CHECK(drawn.kind == Value::Finite && abs(drawn.number) <= vb.magnitude() &&
                           (drawn.number == 0 || sgn(drawn.number) == vb.signum()),
                       "Z_Random " + drawn.text() + " for bound " + vb.text());
            models[c] = drawn;
            break;
        }
        case 19: {
            const double log = Z_Log(za);
            if (va.magnitude() == 0) {
                FUZZ_CHECK(std::isinf(log) && log < 0, "Z_Log of zero magnitude");
            } else {
                long exponent2 = 0;
                // Splitting into mantissa and power of two keeps numbers far beyond the range of
                // double usable: 1000 is 0.9765625 * 2^10, whose logarithms add up to 3. The
                // tolerance is relative above 1 and absolute below.
                const double mantissa = mpz_get_d_2exp(&exponent2, va.magnitude().get_mpz_t());
                const double expected = std::log10(mantissa) + exponent2 * std::log10(2.0);
                FUZZ_CHECK(std::fabs(log - expected) <= 1e-9 * std::fmax(1.0, std::fabs(expected)), "Z_Log of " + va.text());
            }
            break;
        }
        case 20: {
            // The decimal text and back.
            if (tooLong(va)) break;
            // asciiOf copies the text, so Z_Number does not read from the buffer Z_String_DLL
            // returned, even when a and b are the same register.
            const std::string text = fuzzing::asciiOf(Z_String_DLL(za));
            FUZZ_CHECK(text == va.text(), "Z_String_DLL gave " + text + " for " + va.text());
            std::vector<QuillonText> units(text.begin(), text.end());
            units.push_back(0);
            Z_Number(zb, units.data());
            expect(b, va, "Z_Number of Z_String_DLL");
            break;
        }
        case 21: {
            // Stored as a binary record and read back into another register.
            if (tooLong(va)) break;
            // A memory stream writes a terminating zero byte over its last
            // byte when full, so it gets room to spare.
            const intptr_t recordBytes = (registers[a].LastIndex + 1) * static_cast<intptr_t>(sizeof(QuillonLimb)) + 6;
            std::vector<unsigned char> bytes(static_cast<size_t>(recordBytes) + 16);
            FILE* file = fmemopen(bytes.data(), bytes.size(), "w+b");
            FUZZ_CHECK(Z_Write(reinterpret_cast<intptr_t>(file), za) == recordBytes, "Z_Write count");
            // C requires a repositioning between writing and reading on one stream, and the record
            // has to be read from its start.
            std::rewind(file);
            FUZZ_CHECK(Z_Read(reinterpret_cast<intptr_t>(file), zb) == zb, "Z_Read of a record just written");
            std::fclose(file);
            expect(b, va, "Z_Read of Z_Write");
            break;
        }
        default:
            // With a == b this is a copy onto itself, which must leave the value unchanged.
            Z_Copy(za, zb);
            expect(a, vb, "Z_Copy");
        }
    }
    return 0;
}
