#pragma once
// A band at rest: its coefficients and, apart from them, its memory. A
// Butterworth band runs Direct Form II in double, a bell Direct Form I in
// float; each takes and gives float samples.

#include "SoundEnginePlugin/DirectFormMemory.h"
#include "SoundEnginePlugin/SectionCoefficients.h"

namespace quorbel {

template <typename T, class Memory>
struct Section {
    SectionCoefficients<T> c;
    Memory memory;

    [[gnu::always_inline]] T step(T x) { return memory.step(c, x); }
    // A sample through the section in its precision, rounded back to float.
    [[gnu::always_inline]] float stepSample(float sample) { return static_cast<float>(step(static_cast<T>(sample))); }
};

using ButterworthSection = Section<double, DirectForm2Memory<double>>;
using BellSection = Section<float, DirectForm1Memory<float>>;

}  // namespace quorbel
