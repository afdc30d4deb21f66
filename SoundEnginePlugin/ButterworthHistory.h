#pragma once
// A Butterworth band's Direct Form II memory and the Direct Form I history
// (its last two inputs and outputs) that a moving band runs on: the one from
// the other. The inputs are the band's inputs with the bias added, which is
// what its recursion takes.

#include "SoundEnginePlugin/DirectFormMemory.h"
#include "SoundEnginePlugin/Section.h"

namespace quorbel {

// The inputs and outputs the memory came from, under the section's
// coefficients: x[n] = w[n] + a1 w[n-1] + a2 w[n-2],
// y[n] = b0 w[n] + b1 w[n-1] + b2 w[n-2].
DirectForm1Memory<double> historyOf(const ButterworthSection& band);

// The memory that gives back `h` under the section's coefficients, so that
// the band goes on exactly as a Direct Form I section with that history
// would. False, with the memory untouched, when no memory of moderate size
// does: numerator and denominator (nearly) share a root, as in a shelf at
// 0 dB, whose Direct Form II memory cannot hold a history whose outputs
// differ from its inputs.
bool takeHistory(ButterworthSection& band, const DirectForm1Memory<double>& h);

// The memory that gives back all four values of `h`, when one does.
bool solveHistory(ButterworthSection& band, const DirectForm1Memory<double>& h);

}  // namespace quorbel
