#include "core/operand.hpp"

#include "kernel/linear.hpp"

namespace quillon {

namespace {

bool hasNoLimbs(const Z* z) noexcept { return z->Limbs == nullptr || z->LastIndex < 0; }

// The limb count of the value: up to the highest non-zero limb, at least one.
Word valueLimbCount(const Z* z) noexcept {
    const Word count = significantLimbs(z->Limbs, z->LastIndex + 1);
    return count > 0 ? count : 1;
}

}  // namespace

void trimStorage(Z* z) {
    if (hasNoLimbs(z)) {
        dimLimbs(z, 1, z->Sign, z->Kind);
        return;
    }
    reDimLimbs(z, valueLimbCount(z));
}

const Z* OperandValue::trimmedView(const Z* z) noexcept {
    view_ = *z;
    if (hasNoLimbs(z)) {
        // Only read, never written: the view goes on as a const record.
        view_.Limbs = const_cast<Limb*>(&ZeroLimb);
        view_.LastIndex = 0;
    } else {
        view_.LastIndex = valueLimbCount(z) - 1;
    }
    return &view_;
}

}  // namespace quillon
