#pragma once
// One pole/zero record of a root layout.

#include "filters/Complex.h"
#include "filters/UnorderedEqual.h"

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

// A record is single when all four parts of pole2 and zero2 are zero; a NaN
// part counts as zero, so a NaN record still yields a first-order stage.
inline bool holdsSingleRealRoot(const RootPair& pair) {
    return unorderedEqual(pair.pole2.real(), 0.0) && unorderedEqual(pair.pole2.imag(), 0.0) &&
           unorderedEqual(pair.zero2.real(), 0.0) && unorderedEqual(pair.zero2.imag(), 0.0);
}

}  // namespace quorbel::filters
