// The kernel's product algorithms and the one point that chooses between
// them. Each algorithm performs one level and hands its sub-products back
// to productOf(), which picks the method of each from the thresholds in
// `methods`; the documented product and the tuned one differ only in those.
// The algorithms are reachable here so that tests can call each directly
// across its whole valid domain, whatever the thresholds pick.
//
// Contract of every product routine below: product := first * second, all
// firstCount + secondCount limbs; product zero-filled on entry and separate
// from both operands; the operands same-or-separate (squaring passes one
// array twice, and the algorithms keep a square a square). Scratch comes
// from the working heap; AllocationFailure is thrown when it cannot be had.
#pragma once

#include "core/build_parameters.hpp"
#include "kernel/tuning.hpp"

namespace quillon {

// Which methods a product may use, from named thresholds on the limb
// counts of its operands.
struct ProductMethods {
    Word karatsubaThreshold;  // both operands: three-product split (Karatsuba)
    Word karatsubaSquareThreshold;  // the same for a square
    Word toom3Threshold;      // both operands, roughly balanced: Toom-3
    Word toom4Threshold;      // both operands, roughly balanced: Toom-4
    Word toom6Threshold;      // both operands, roughly balanced: Toom-6
    Word toom8Threshold;      // both operands, roughly balanced: Toom-8
    Word toom62Threshold;     // shorter operand, pieces three times its length: Toom-6/2
    Word transformThreshold;  // shorter operand: transform product, when it pays
    bool cutUnbalanced;       // longer at least twice the shorter: pieces
};

// The documented product: schoolbook rows and Karatsuba only.
extern const ProductMethods DocumentedMethods;
// For callers that see only the product's value: the thresholds of
// kernel/tuning.
extern TunedConstant<ProductMethods> TunedMethods;

// The cost of a product of these lengths by the splits, in the units of
// Tuned::TransformPointCost * transformCost(): the transform product pays
// where that is at most this.
double splitProductCost(Word shorterCount, Word longerCount) noexcept;

// One array passed twice: its square. The splits keep a square a square
// by passing their half sums and evaluations twice as well.
inline bool isSquare(const Limb* first, Word firstCount, const Limb* second, Word secondCount) noexcept {
    return first == second && firstCount == secondCount;
}

void productOf(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
               const ProductMethods& methods);

// The schoolbook product (either operand may be the longer) and square,
// the methods below every split; they take any operands of at least one limb.
void schoolbookProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second,
                       Word secondCount) noexcept;
void schoolbookSquare(Limb* product, const Limb* operand, Word count) noexcept;
// True where schoolbookProduct() writes every limb of its product, which
// then needs no zero fill (the square always does).
bool schoolbookStoresEveryLimb() noexcept;

// Karatsuba (three products), for any operands of at least two limbs on
// the longer side; see multiplication.cpp.
void karatsubaProduct(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                      const ProductMethods& methods);

// Toom-3 (five products), for operands whose shorter one has more than two
// of the longer's third-parts: see multiplication.cpp.
bool toom3Takes(Word firstCount, Word secondCount) noexcept;
void toom3Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods);

// Toom-4 (seven products), for operands whose shorter one has more than
// three quarters of the longer's quarter-parts: see toom4_product.cpp.
bool toom4Takes(Word firstCount, Word secondCount) noexcept;
void toom4Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods);

// Toom-6 and Toom-8 (eleven and fifteen products), for operands whose
// shorter one has more than five of the longer's sixth-parts (seven of its
// eighth-parts): see toom68_product.cpp.
bool toom6Takes(Word firstCount, Word secondCount) noexcept;
void toom6Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods);
bool toom8Takes(Word firstCount, Word secondCount) noexcept;
void toom8Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                  const ProductMethods& methods);

// Toom-6/2 (seven products): the longer operand in six parts, the shorter
// in two of the same length, for shapes of about three to one (both top
// parts non-empty); either operand may be the longer. See toom68_product.cpp.
bool toom62Takes(Word firstCount, Word secondCount) noexcept;
void toom62Product(Limb* product, const Limb* first, Word firstCount, const Limb* second, Word secondCount,
                   const ProductMethods& methods);

}  // namespace quillon
