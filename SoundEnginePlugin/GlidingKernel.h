#pragma once
// A band while it changes: a Direct Form I section whose coefficients move
// along a line, by a smooth weight that starts and ends still, and whose
// output may be mixed with its input by a share that moves by the same
// weight. The history is the
// section's last inputs and outputs, which mean the same to any
// coefficients, so a band can glide from one design to another, or fade in
// or out, without a step. Butterworth bands glide in double, peaking bands
// in float, as each runs at rest.
//
// A stretch in which no band fades runs the steady step, which leaves the
// mix out; a stretch in which any band fades runs the fading step for every
// gliding band (BandKernelSets.h pairs them so).

#include <cmath>

#include "SoundEnginePlugin/ButterworthKernel.h"
#include "SoundEnginePlugin/SampleVectors.h"

namespace quorbel {

// Five coefficients, as the gliding section holds them.
template <typename T>
struct SectionCoefficients {
    T b0;
    T b1;
    T b2;
    T a1;
    T a2;
};

// Generic over the value type: double for bands 1 and 4, float for 2 and 3.
template <typename T>
struct GlidingRecursion {
    // The coefficients of sample k of a glide are from + (w - origin) delta,
    // and the share of the section's output wetFrom + w wetDelta, where w is
    // the glide's weight (GlideWeight.h) at t = k / length:
    // w = t (slope + t (curve2 + t curve3)), which rises from 0 to 1 with a
    // slope of 0 at its end. Worked out at each sample from values that never
    // change during a stretch, which the loops can leave in memory, rather
    // than summed up in registers. The line starts at `from` itself, the
    // design at w = origin: a bell near the unit circle in float is stable by
    // a few ulps only, which a line written as a far-off point plus w times a
    // slope would lose to rounding.
    SectionCoefficients<T> from;   // the stretch's line: its start
    SectionCoefficients<T> delta;  // and its slope in w
    T origin;    // w where the line starts
    T steps;     // the samples the glide has gone
    T perStep;   // 1 / the glide's length in samples
    T slope;     // the weight's slope at t = 0, and its other two terms
    T curve2;
    T curve3;
    T x1;        // previous input of the section
    T x2;        // the input before x1
    T y1;        // previous output of the section
    T y2;        // the output before y1
    T wetFrom;   // the share of the section's output in the band's output
    T wetDelta;

    [[gnu::always_inline]] T weight(T s) const
    {
        const T t = s * perStep;
        return t * (slope + t * (curve2 + t * curve3));
    }

    // One sample through the section, its output.
    [[gnu::always_inline]] T advance(T x)
    {
        steps = steps + oneLike(steps);
        return advanceAt(x, weight(steps) - origin);
    }
    [[gnu::always_inline]] T advanceAt(T x, T w)
    {
        const T b0 = from.b0 + w * delta.b0;
        const T b1 = from.b1 + w * delta.b1;
        const T b2 = from.b2 + w * delta.b2;
        const T a1 = from.a1 + w * delta.a1;
        const T a2 = from.a2 + w * delta.a2;
        // The newest output's term last: it is the one the next sample waits for.
        const T y = (((b0 * x + b1 * x1) + b2 * x2) - a2 * y2) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // The coefficients of the last sample.
    SectionCoefficients<T> now() const
    {
        const T w = weight(steps) - origin;
        return {from.b0 + w * delta.b0, from.b1 + w * delta.b1, from.b2 + w * delta.b2, from.a1 + w * delta.a1,
                from.a2 + w * delta.a2};
    }
    T wetNow() const { return wetFrom + weight(steps) * wetDelta; }

    // Standing still at `c`, its output's share `wet`, until aimed.
    void holdAt(const SectionCoefficients<T>& c, T wet)
    {
        from = c;
        delta = {};
        steps = T(0);
        perStep = T(0);
        origin = T(0);
        slope = curve2 = curve3 = T(0);
        wetFrom = wet;
        wetDelta = T(0);
    }

    // The same, and what the band hands on: x + wet (y - x).
    [[gnu::always_inline]] T advanceFading(T x)
    {
        steps = steps + oneLike(steps);
        const T w = weight(steps);
        const T wet = wetFrom + w * wetDelta;
        const T y = advanceAt(x, w - origin);
        return x + wet * (y - x);
    }

    bool fades() const { return wetFrom != T(1) || wetDelta != T(0); }
    bool finiteHistory() const { return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2); }
};

// The section takes the band's input as it is: the alternating bias, a
// guard against subnormals that flushing already gives while the effect
// runs, is left out of a glide and only flipped once per sample after it.
struct GlidingButterworth : GlidingRecursion<double> {
    double bias;

    [[gnu::always_inline]] float step(float sample) { return static_cast<float>(advance(static_cast<double>(sample))); }

    SectionHistory history() const { return {x1, x2, y1, y2}; }
    void setHistory(const SectionHistory& h)
    {
        x1 = h.x1;
        x2 = h.x2;
        y1 = h.y1;
        y2 = h.y2;
    }
    void clearNonFiniteMemory()
    {
        if (!finiteHistory()) x1 = x2 = y1 = y2 = 0.0;
    }
};

struct FadingButterworth : GlidingButterworth {
    [[gnu::always_inline]] float step(float sample) { return static_cast<float>(advanceFading(static_cast<double>(sample))); }
};

struct GlidingPeaking : GlidingRecursion<float> {
    [[gnu::always_inline]] float step(float sample) { return advance(sample); }

    void clearNonFiniteMemory()
    {
        if (!finiteHistory()) x1 = x2 = y1 = y2 = 0.0f;
    }
};

struct FadingPeaking : GlidingPeaking {
    [[gnu::always_inline]] float step(float sample) { return advanceFading(sample); }
};

}  // namespace quorbel
