#pragma once
// A peaking band as the band chain runs it at rest: the section's
// coefficients and its history.

#include <cmath>

#include "SoundEnginePlugin/PeakingSection.h"

namespace quorbel {

// The section's recursion, generic over the value type: float for one band,
// a vector for two bands side by side, each lane doing exactly what the
// float does.
template <typename T>
struct PeakingRecursion {
    T b0;
    T b1;
    T b2;
    T a1;
    T a2;
    T x1;  // previous input
    T x2;  // the input before x1
    T y1;  // previous output
    T y2;  // the output before y1

    // One sample, Direct Form I in float: the products rounded to float and
    // summed left to right, as the section's own loop does.
    T step(T x)
    {
        const T y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct PeakingKernel : PeakingRecursion<float> {
    static PeakingKernel of(const PeakingSection& section)
    {
        const PeakingHistory& h = section.histories[0];
        return {{section.b0, section.b1, section.b2, section.a1, section.a2, h.x1, h.x2, h.y1, h.y2}};
    }

    void setCoefficients(const PeakingSection& section)
    {
        b0 = section.b0;
        b1 = section.b1;
        b2 = section.b2;
        a1 = section.a1;
        a2 = section.a2;
    }

    void clearMemory() { x1 = x2 = y1 = y2 = 0.0f; }


    // A history that a NaN or an infinity reached becomes silence.
    void clearNonFiniteMemory()
    {
        if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) {
            x1 = x2 = y1 = y2 = 0.0f;
        }
    }
};

}  // namespace quorbel
