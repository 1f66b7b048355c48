// A C++ host of Quillon: a few exact results through the C interface.
// Builds with any of the four libraries (QUILLON_TEXT16 comes with the u
// targets and pkg-config files).
#include <quillon.h>

#include <cstdint>
#include <iostream>
#include <string>

namespace {

// A record whose limbs the library owns (LocalStorage non-zero): no storage
// callbacks are needed.
struct Number : Z {
    explicit Number(int64_t value = 0) : Z{0, ZKind_Zero, 1, 0, nullptr} { Z_Set(this, value); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
};

// Decimal text is ASCII in both text widths.
std::string decimal(Z& z) {
    std::string digits;
    for (const QuillonText* text = Z_String_DLL(&z); *text != 0; ++text) digits += static_cast<char>(*text);
    return digits;
}

}  // namespace

int main() {
    // Every operation writes its first record: base := base^exponent.
    Number power(2), exponent(200);
    Z_Power(&power, &exponent, nullptr);
    std::cout << "2^200 = " << decimal(power) << '\n';

    Number factorial(100);
    Z_Factorial(&factorial);
    std::cout << "100! has " << decimal(factorial).size() << " digits\n";

    Number first(1), second(1), divisor;
    Z_Shift(&first, 64);
    Number three(3);
    Z_Add(&first, &three);
    Z_Shift(&second, 70);
    Z_GreatestCommonDivisor(&divisor, &first, &second);
    std::cout << "gcd(2^64 + 3, 2^70) = " << decimal(divisor) << '\n';

    Number base(4), power13(13), modulus(497);
    Z_PowerModulo(&base, &power13, &modulus);
    std::cout << "powmod(4, 13, 497) = " << decimal(base) << '\n';
    return 0;
}
