// Toom-6 and Toom-8: eleven products of a sixth's size and fifteen of an
// eighth's; and Toom-6/2, seven products for a longer operand in six parts
// and a shorter one in two: one routine for a first operand in K parts and
// a second in L, K + L = 2k even.
//
//   first  = a(K-1) X^(K-1) + ... + a1 X + a0     X = 2^(LimbBits part),
//   second = b(L-1) X^(L-1) + ... + b1 X + b0     part = max(ceil(first / K),
//                                                            ceil(second / L)),
//
// the top parts shorter but not empty. The product c(X) = c(2k-2) X^(2k-2)
// + ... + c0 is evaluated at 0, infinity, the k - 2 pairs +-2^s for s = 0,
// 1, -1, 2, -2, (3) and one more point 2^-(k-2)/2 (1/2 for Toom-6/2, 1/4
// for Toom-6, 1/8 for Toom-8). A point 2^-r is taken scaled, 2^(r(K-1))
// a(2^-r) and 2^(r(L-1)) b(2^-r), so that every evaluation is an integer
// (below 2^22 X, part + 1 limbs), and their product 2^(r(2k-2)) c(2^-r).
//
// Interpolation. With y = x^2, c(x) = E(y) + x O(y): E holds the even
// coefficients c0, c2, ..., O the odd ones. A pair +-x gives
//     E(y) = (v(x) + v(-x)) / 2,   O(y) = (v(x) - v(-x)) / (2x),
// (for x = 2^-r the scaled forms 4^(r(k-1)) E(1/y) and 4^(r(k-2)) O(1/y)),
// all exact and non-negative. E without c0 and c(2k-2) (known from v0 and
// vinf), divided by y, is E' of degree k - 3, sampled at the k - 2 nodes
// y = 4^t of the pairs; O, of degree k - 2, at those and at the extra
// point's, once the even coefficients are subtracted from its value. Both
// are one interpolation (interpolateAtPowersOfFour()): a polynomial P of
// degree d with samples P(4^t) for t >= 0 and 4^(-t d) P(4^t) for the
// t < 0 down to -a. Then S(w) = 4^(a d) P(w / 4^a) has integer
// coefficients s_i = p_i 4^(a (d - i)) and the integer samples S(4^u),
// u = t + a = 0 .. d: each sample times 4^(d min(u, a)). Newton's divided
// differences at the nodes 4^u are integers (those of an integer
// polynomial at integer nodes), each step of level j a division by
// 4^u - 4^(u - j) = 4^(u - j) (4^j - 1). They are kept scaled by
// D_j = (4 - 1)(4^2 - 1) ... (4^j - 1) instead, so that a step is a
// difference shifted by 2 (u - j) bits and nothing else, and only the d
// Newton coefficients are divided, each exactly by its D_j, at the end.
// The Newton form then turns into the coefficients by multiplications by
// the nodes (shifts), and p_i = s_i / 4^(a (d - i)).
//
// Sizes. Every coefficient is below k X^2; the samples, the divided
// differences and the intermediate coefficients of S are below 2^80 X^2 in
// magnitude, the scaled differences (each step at most doubles the largest
// value of the level below) below 2^(80 + d) X^2, so all of
// it is computed modulo 2^(LimbBits wide), wide = 2 part + ExtraLimbs, in
// two's complement (the shifts towards the bottom sign-filled). v0 and vinf
// are formed straight into the product (limbs 0 to 2 part and (2k - 2)
// part up), the other coefficients added in at their places. One
// zero-filled scratch block holds the evaluations, the products and the
// work arrays, released on every path.
#include <utility>

#include "kernel/product_methods.hpp"
#include "kernel/scratch.hpp"
#include "kernel/toom_steps.hpp"

namespace quillon {

namespace {

constexpr int MostParts = 8;
constexpr Word ExtraLimbs = (96 + LimbBits - 1) / LimbBits + 1;

// The exponent s of the evaluation point 2^s at `index`: 0, 1, -1, 2, -2, 3, -3.
int exponentAt(int index) noexcept { return index % 2 == 1 ? (index + 1) / 2 : -(index / 2); }

// destination[0 .. part] := the sum of parts[order[i]] 2^(step (count - 1 - i)),
// by Horner's rule: one pass a part after the first (the first two in one).
void hornerSum(Limb* destination, const Limb* const* parts, const int* order, int count, Word part,
               int step) noexcept {
    if (count == 1) {
        copyLimbs(destination, parts[order[0]], part);
        destination[part] = 0;
        return;
    }
    destination[part] = step == 0 ? sumOf(destination, parts[order[1]], parts[order[0]], part)
                                  : sumShifted(destination, parts[order[1]], parts[order[0]], part, step);
    for (int i = 2; i < count; ++i) {
        const Limb top = destination[part];
        if (step == 0) {
            destination[part] = top + sumOf(destination, parts[order[i]], destination, part);
        } else {
            const Limb out = sumShifted(destination, parts[order[i]], destination, part, step);
            destination[part] = (top << step) + out;
        }
    }
}

// The evaluations of one operand: at +-2^s of each pair (the value at -2^s
// a magnitude and its sign) and at the extra point, part + 1 limbs each.
struct Evaluations {
    Limb* atPlus[MostParts];
    Limb* atMinus[MostParts];
    bool minusNegative[MostParts];
    Limb* atExtra;
};

// The weight (in bits) of part i of partCount at 2^s: s i, and at 2^-s for
// s < 0 (the value scaled by 2^(-s (partCount - 1))) -s (partCount - 1 - i).
int weightOf(int i, int partCount, int s) noexcept { return s >= 0 ? s * i : -s * (partCount - 1 - i); }

// The evaluations of an operand of `count` limbs in partCount parts at the
// points of `pairs` pairs and the extra point, with `work` (2 (part + 1)
// limbs) and `paddedTop` (part limbs: the top part zero-filled to a whole
// part). At each pair the even-indexed and the odd-indexed parts are summed
// apart, each by Horner's rule from its heaviest part, then shifted by the
// weight of its lightest; their sum and difference are the values at +-2^s.
void evaluate(Evaluations& e, const Limb* operand, Word count, int partCount, int pairs, Word part, Limb* work,
              Limb* paddedTop) noexcept {
    const Word evaluation = part + 1;
    const Limb* parts[MostParts];
    for (int i = 0; i < partCount; ++i) parts[i] = operand + i * part;
    const Word topCount = count - (partCount - 1) * part;
    copyLimbs(paddedTop, parts[partCount - 1], topCount);
    clearLimbs(paddedTop + topCount, part - topCount);
    parts[partCount - 1] = paddedTop;

    Limb* sums[2] = {work, work + evaluation};  // the even-indexed parts, the odd-indexed
    for (int pair = 0; pair < pairs; ++pair) {
        const int s = exponentAt(pair);
        const int r = s < 0 ? -s : s;
        for (int parity = 0; parity < 2; ++parity) {
            int order[MostParts];
            int terms = 0;
            for (int i = parity; i < partCount; i += 2) order[terms++] = i;
            if (s >= 0)
                for (int i = 0; i < terms / 2; ++i) std::swap(order[i], order[terms - 1 - i]);
            hornerSum(sums[parity], parts, order, terms, part, 2 * r);
            shiftBy(sums[parity], evaluation, weightOf(order[terms - 1], partCount, s));
        }
        sumOf(e.atPlus[pair], sums[0], sums[1], evaluation);
        e.minusNegative[pair] = absoluteDifference(e.atMinus[pair], sums[0], evaluation, sums[1], evaluation);
    }
    int all[MostParts];
    for (int i = 0; i < partCount; ++i) all[i] = i;
    hornerSum(e.atExtra, parts, all, partCount, part, -exponentAt(pairs));
}

// The shift that turns the sample at node u into S(4^u).
int shiftToS(int u, int d, int a) noexcept { return 2 * d * (u < a ? u : a); }

// f[j] := f[j] / D_j for j = 1 .. d, D_j = (4 - 1)(4^2 - 1) ... (4^j - 1),
// each array `wide` limbs: all of them in one pass of Hensel's division
// where every D_j fits a limb (those of 64-bit limbs do), otherwise a
// first pass by the longest leading product of each that fits and a
// second by what is left (32-bit limbs: D_6 = D_5 (4^6 - 1)).
void divideByOddProducts(Limb* const* f, int d, Word wide) noexcept {
    Limb* arrays[MostParts];
    Limb divisors[MostParts];
    Limb rest[MostParts];
    for (int j = 1; j <= d; ++j) {
        Limb product = 1;
        Limb left = 1;
        for (int i = 1; i <= j; ++i) {
            const Limb odd = (Limb{1} << (2 * i)) - 1;
            if (left == 1 && product <= static_cast<Limb>(~Limb{0}) / odd) product *= odd;
            else left *= odd;
        }
        arrays[j - 1] = f[j];
        divisors[j - 1] = product;
        rest[j - 1] = left;
    }
    divideEachExactly(arrays, divisors, d, wide);
    int restCount = 0;
    for (int j = 0; j < d; ++j) {
        if (rest[j] == 1) continue;
        arrays[restCount] = arrays[j];
        divisors[restCount++] = rest[j];
    }
    divideEachExactly(arrays, divisors, restCount, wide);
}

// f[0 .. d] (wide limbs each): the samples S(4^u) of a polynomial P of
// degree d, sampled at 4^(u - a), in (see the file's head); its
// coefficients p_0 .. p_d out. The scaled divided differences level by
// level and the divisions of the Newton coefficients, then the Newton form
// turned into coefficients (each step subtracts a coefficient times a
// node, a shift), then s_i / 4^(a (d - i)).
void interpolateAtPowersOfFour(Limb* const* f, int d, int a, Word wide) noexcept {
    for (int j = 1; j <= d; ++j)
        for (int u = d; u >= j; --u) storeShiftedDifference(f[u], f[u], f[u - 1], wide, 2 * (u - j));
    divideByOddProducts(f, d, wide);
    for (int j = d - 1; j >= 0; --j)
        for (int i = j; i < d; ++i) subtractShiftedBy(f[i], wide, f[i + 1], wide, 2 * j);
    for (int i = 0; i <= d; ++i) shiftBy(f[i], wide, -2 * a * (d - i));
}

// The part length of a split of first into K parts and second into L.
Word partFor(int K, int L, Word firstCount, Word secondCount) noexcept {
    const Word forFirst = (firstCount + K - 1) / K;
    const Word forSecond = (secondCount + L - 1) / L;
    return forFirst > forSecond ? forFirst : forSecond;
}

// Both top parts non-empty.
bool toomTakes(int K, int L, Word firstCount, Word secondCount) noexcept {
    if (firstCount < K || secondCount < L) return false;
    const Word part = partFor(K, L, firstCount, secondCount);
    return firstCount > (K - 1) * part && secondCount > (L - 1) * part;
}

// first in K parts times second in L (K + L even, at most 16, K and L at
// most MostParts): the product's degree D = K + L - 2, and k = D / 2 + 1 as
// in the file's head (the pairs, the extra point and the interpolation
// depend on D alone; each operand's evaluations on its own parts).
void toomProduct(int K, int L, Limb* product, const Limb* first, Word firstCount, const Limb* second,
                 Word secondCount, const ProductMethods& methods) {
    const int k = (K + L) / 2;
    const Word part = partFor(K, L, firstCount, secondCount);
    const Word productCount = firstCount + secondCount;
    const Word evaluation = part + 1;
    const Word wide = 2 * part + ExtraLimbs;
    const int pairs = k - 2;
    const int degree = 2 * k - 2;
    const bool square = K == L && isSquare(first, firstCount, second, secondCount);
    const int operands = square ? 1 : 2;

    ScratchLimbs scratch(static_cast<std::size_t>(operands * (2 * pairs + 1) * evaluation +
                                                  (2 * pairs + 1) * wide + 2 * evaluation + part));
    Limb* area = scratch.data();
    auto take = [&area](Word count) {
        Limb* block = area;
        area += count;
        return block;
    };
    Evaluations a{};
    Evaluations b{};
    for (Evaluations* e : {&a, &b}) {
        if (e == &b && square) break;
        for (int pair = 0; pair < pairs; ++pair) {
            e->atPlus[pair] = take(evaluation);
            e->atMinus[pair] = take(evaluation);
        }
        e->atExtra = take(evaluation);
    }
    Limb* plus[MostParts];
    Limb* minus[MostParts];
    for (int pair = 0; pair < pairs; ++pair) {
        plus[pair] = take(wide);
        minus[pair] = take(wide);
    }
    Limb* extra = take(wide);
    Limb* work = take(2 * evaluation);
    Limb* paddedTop = take(part);

    evaluate(a, first, firstCount, K, pairs, part, work, paddedTop);
    if (square) b = a;
    else evaluate(b, second, secondCount, L, pairs, part, work, paddedTop);

    for (int pair = 0; pair < pairs; ++pair) {
        productOf(plus[pair], a.atPlus[pair], evaluation, b.atPlus[pair], evaluation, methods);
        productOf(minus[pair], a.atMinus[pair], evaluation, b.atMinus[pair], evaluation, methods);
    }
    productOf(extra, a.atExtra, evaluation, b.atExtra, evaluation, methods);
    const Limb* low = product;  // c0 = v0
    const Limb* high = product + degree * part;  // c(2k-2) = vinf
    const Word highCount = productCount - degree * part;
    productOf(product, first, part, second, part, methods);
    productOf(product + degree * part, first + (K - 1) * part, firstCount - (K - 1) * part,
              second + (L - 1) * part, secondCount - (L - 1) * part, methods);

    // The even part E' into plus[], the odd part O into minus[], each pair
    // at the index of its node in the interpolation below.
    const int evenDegree = k - 3;
    const int evenLowest = (k - 3) / 2;  // a of E': the pairs reach down to 4^-a
    const int oddDegree = k - 2;
    const int oddLowest = (k - 2) / 2;  // a of O: the extra point's 4^-a
    Limb* evenSamples[MostParts] = {};
    Limb* oddSamples[MostParts] = {};
    for (int pair = 0; pair < pairs; ++pair) {
        const int s = exponentAt(pair);
        const int r = s < 0 ? -s : s;
        Limb* even = plus[pair];
        Limb* odd = minus[pair];
        // even := v(x) + v(-x), odd := v(x) - v(-x) = even - 2 v(-x).
        if (a.minusNegative[pair] != b.minusNegative[pair]) {
            differenceOf(even, even, odd, wide);
            sumShifted(odd, even, odd, wide, 1);
        } else {
            sumOf(even, even, odd, wide);
            differenceShifted(odd, even, odd, wide, 1);
        }
        // 2 E(y) - 2 c0 - 2 c(2k-2) y^(k-1) = 2 y E'(y), and at 2^-r the
        // same with c0 and c(2k-2) the other way round.
        subtractShiftedBy(even, wide, low, 2 * part, 1 + (s < 0 ? 2 * r * (k - 1) : 0));
        subtractShiftedBy(even, wide, high, highCount, 1 + (s > 0 ? 2 * r * (k - 1) : 0));
        shiftBy(even, wide, shiftToS(s + evenLowest, evenDegree, evenLowest) - (1 + 2 * r));
        shiftBy(odd, wide, shiftToS(s + oddLowest, oddDegree, oddLowest) - (1 + r));
        evenSamples[s + evenLowest] = even;
        oddSamples[s + oddLowest] = odd;
    }
    interpolateAtPowersOfFour(evenSamples, evenDegree, evenLowest, wide);
    Limb* coefficients[2 * MostParts - 1] = {};
    for (int i = 0; i <= evenDegree; ++i) coefficients[2 * i + 2] = evenSamples[i];

    // The extra point 2^-r weighs c_i by 2^(r (2k - 2 - i)): without the even
    // coefficients, 2^r 4^(r (k - 2)) O(4^-r).
    const int r = oddLowest;
    subtractShiftedBy(extra, wide, low, 2 * part, r * degree);
    for (int i = 2; i < degree; i += 2) subtractShiftedBy(extra, wide, coefficients[i], wide, r * (degree - i));
    subtractShiftedBy(extra, wide, high, highCount, 0);
    shiftBy(extra, wide, -r);
    oddSamples[0] = extra;
    interpolateAtPowersOfFour(oddSamples, oddDegree, oddLowest, wide);
    for (int i = 0; i <= oddDegree; ++i) coefficients[2 * i + 1] = oddSamples[i];

    for (int i = 1; i < degree; ++i)
        addLimbs(product + i * part, productCount - i * part, coefficients[i], wide);
}

}  // namespace

bool toom6Takes(Word firstCount, Word secondCount) noexcept { return toomTakes(6, 6, firstCount, secondCount); }
bool toom8Takes(Word firstCount, Word secondCount) noexcept { return toomTakes(8, 8, firstCount, secondCount); }

bool toom62Takes(Word firstCount, Word secondCount) noexcept {
    return firstCount >= secondCount ? toomTakes(6, 2, firstCount, secondCount)
                                     : toomTakes(6, 2, secondCount, firstCount);
}

void toom6Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods) {
    toomProduct(6, 6, product, first, firstCount, second, secondCount, methods);
}

void toom8Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods) {
    toomProduct(8, 8, product, first, firstCount, second, secondCount, methods);
}

void toom62Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                   const ProductMethods& methods) {
    if (firstCount >= secondCount) toomProduct(6, 2, product, first, firstCount, second, secondCount, methods);
    else toomProduct(6, 2, product, second, secondCount, first, firstCount, methods);
}

}  // namespace quillon
