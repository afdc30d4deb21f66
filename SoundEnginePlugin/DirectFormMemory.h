#pragma once
// What a section remembers of its signal, apart from its coefficients, and
// the step that runs one sample through it: Direct Form II for a Butterworth
// band at rest, Direct Form I for a bell at rest and for any band while it
// moves. Each step does the operations of the band's own structure in its
// order; a vector lane does exactly what the scalar does.

#include <cmath>

#include "SoundEnginePlugin/SectionCoefficients.h"

namespace quorbel {

template <typename T>
struct DirectForm2Memory {
    T w1;    // intermediate value of the previous sample
    T w2;    // and of the one before it
    T w3;    // and the two before those: with w1 and w2 they give back the
    T w4;    // last two inputs and outputs, which a change of coefficients needs
    T bias;  // the alternating bias, with its current sign

    // The operations of the stage chain's own loop, in its order, with the
    // bias flipped first.
    [[gnu::always_inline]] T step(const SectionCoefficients<T>& c, T x)
    {
        bias = -bias;
        const T w = ((x - c.a1 * w1) - c.a2 * w2) + bias;
        const T y = (c.b1 * w1 + c.b0 * w) + c.b2 * w2;
        w4 = w3;
        w3 = w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    // The bias is no memory of the signal and goes on.
    void clear() { w1 = w2 = w3 = w4 = T(0); }
    bool finite() const { return std::isfinite(w1) && std::isfinite(w2) && std::isfinite(w3) && std::isfinite(w4); }
};

template <typename T>
struct DirectForm1Memory {
    T x1;  // previous input
    T x2;  // the input before x1
    T y1;  // previous output
    T y2;  // the output before y1

    // A bell at rest: the products rounded and summed left to right, as the
    // peaking section's own loop does.
    [[gnu::always_inline]] T step(const SectionCoefficients<T>& c, T x)
    {
        return push(x, c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2);
    }

    // A moving band: the newest output's term last, the one the next
    // sample waits for.
    [[gnu::always_inline]] T stepNewestLast(const SectionCoefficients<T>& c, T x)
    {
        return push(x, (((c.b0 * x + c.b1 * x1) + c.b2 * x2) - c.a2 * y2) - c.a1 * y1);
    }

    void clear() { x1 = x2 = y1 = y2 = T(0); }
    bool finite() const { return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2); }

private:
    [[gnu::always_inline]] T push(T x, T y)
    {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace quorbel
