#pragma once
// One pole/zero record of a root layout.

#include "filters/Complex.h"

namespace quorbel::filters {

// A conjugate pair holds the conjugates of pole1 and zero1 in pole2 and
// zero2. A single real root has pole2 and zero2 exactly (0, 0); only the
// last record of a layout can be single.
struct RootPair {
    Complex pole1;
    Complex pole2;
    Complex zero1;
    Complex zero2;
};

}  // namespace quorbel::filters
