#pragma once
// The four Butterworth designs of order 2, straight from the prototype's one
// record into the digital record and the one stage.

#include "filters/ButterworthPrototype.h"
#include "filters/ButterworthShelfPrototype.h"
#include "filters/RootLayout.h"
#include "filters/StageChain.h"

namespace quorbel::filters {

// Each performs the floating-point operations of its map and of the chain's
// build in the same order, so the digital record, the layout's normalisation
// target and the stage come out bit for bit as the general path gives them
// (NaN settings included). What it leaves out is the general path's
// bookkeeping: the loops over records and stages, the single-root tests of
// records whose kind is known, and the response phasors of a normalisation
// point that is known when the code is compiled. The prototype must hold its
// order-2 roots; fc is the bounded normalised cutoff.
void designSecondOrderLowPass(const ButterworthPrototype& analog, double fc, RootLayout& digital, StageChain& chain);
void designSecondOrderHighPass(const ButterworthPrototype& analog, double fc, RootLayout& digital, StageChain& chain);
void designSecondOrderLowShelf(const ButterworthShelfPrototype& analog, double fc, RootLayout& digital,
                               StageChain& chain);
void designSecondOrderHighShelf(const ButterworthShelfPrototype& analog, double fc, RootLayout& digital,
                                StageChain& chain);

}  // namespace quorbel::filters
