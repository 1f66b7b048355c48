// A C++ host of Quillon: quillon::Integer (quillon.hpp), a value type whose
// storage follows the live values. Builds with any of the four libraries
// (QUILLON_TEXT16 comes with the u targets and pkg-config files).
#include <quillon.hpp>

#include <iostream>

int main() {
    using quillon::Integer;
    using namespace quillon::literals;

    std::cout << "2^200 = " << quillon::pow(2, 200) << '\n';
    std::cout << "100! has " << to_string(quillon::factorial(100)).size() << " digits\n";
    std::cout << "gcd(2^64 + 3, 2^70) = " << quillon::gcd((Integer(1) << 64) + 3, Integer(1) << 70) << '\n';
    std::cout << "powmod(4, 13, 497) = " << quillon::powmod(4, 13, 497) << '\n';

    Integer big = 123456789012345678901234567890_z;
    std::cout << "123456789012345678901234567890^2 = " << big * big << '\n';

    // / and % follow the built-in integers (toward zero); flooredDivision and
    // mod give the pair whose remainder takes the divisor's sign.
    Integer a = -7, b = 2;
    std::cout << "-7 / 2 = " << a / b << ", -7 % 2 = " << a % b << '\n';
    quillon::DivisionResult floored = quillon::flooredDivision(a, b);
    std::cout << "floored: " << floored.quotient << ", " << floored.remainder << '\n';

    // No operation throws on an undefined step: it gives the error value.
    Integer undefined = a / 0;
    std::cout << "-7 / 0 = " << undefined << (undefined.isError() ? " (error value)" : "") << '\n';
    return 0;
}
