#pragma once
// The five coefficients of a second-order section, by name, a0 being 1:
// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
// The value type is double for a Butterworth band, float for a bell, or a
// short vector for two bands of one kind side by side.

namespace quorbel {

template <typename T>
struct SectionCoefficients {
    T b0;
    T b1;
    T b2;
    T a1;
    T a2;
};

}  // namespace quorbel
