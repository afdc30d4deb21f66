#pragma once
// A band while it changes: a Direct Form I section whose coefficients glide
// along a line by a smooth weight that starts and ends still, and whose
// output may fade, mixed with its input by a share that moves by the same
// weight. The history is the section's last inputs and outputs, which mean
// the same to any coefficients, so a band can glide from one design to
// another, or fade in or out, without a step. Butterworth bands move in
// double, bells in float, as each runs at rest.

#include "SoundEnginePlugin/DirectFormMemory.h"
#include "SoundEnginePlugin/SampleVectors.h"
#include "SoundEnginePlugin/SectionCoefficients.h"

namespace quorbel {

// The coefficients of sample k of a glide are start + (w - origin) step,
// where w is the glide's weight (GlideWeight.h) at t = k / length:
// w = t (slope + t (curve2 + t curve3)), which rises from 0 to 1 with a slope
// of 0 at its end. It is worked out at each sample from values that never
// change during a stretch, which the loops can leave in memory, rather than
// summed up in registers. The line starts at `start` itself, the design at
// w = origin: a bell near the unit circle in float is stable by a few ulps
// only, which a line written as a far-off point plus w times a slope would
// lose to rounding.
template <typename T>
struct SectionGlide {
    SectionCoefficients<T> start;  // the stretch's line: its start
    SectionCoefficients<T> step;   // and its slope in w
    T origin;   // w where the line starts
    T samples;  // the samples the glide has gone
    T perSample;  // 1 / the glide's length in samples
    T slope;    // the weight's slope at t = 0, and its other two terms
    T curve2;
    T curve3;

    [[gnu::always_inline]] T weightAt(T s) const
    {
        const T t = s * perSample;
        return t * (slope + t * (curve2 + t * curve3));
    }
    // The weight of the next sample.
    [[gnu::always_inline]] T advance()
    {
        samples = samples + oneLike(samples);
        return weightAt(samples);
    }
    [[gnu::always_inline]] SectionCoefficients<T> at(T w) const
    {
        const T u = w - origin;
        return {start.b0 + u * step.b0, start.b1 + u * step.b1, start.b2 + u * step.b2, start.a1 + u * step.a1,
                start.a2 + u * step.a2};
    }
};

// The share of the section's output in the band's output: from + w step.
template <typename T>
struct SectionFade {
    T from;
    T step;

    [[gnu::always_inline]] T at(T w) const { return from + w * step; }
};

template <typename T>
struct MovingSection {
    SectionGlide<T> glide;
    SectionFade<T> fade;
    DirectForm1Memory<T> history;

    // One sample through the section; while fading, what the band hands on,
    // x + share (y - x). A stretch in which any band fades runs every moving
    // band's fading step.
    template <bool Fading>
    [[gnu::always_inline]] T step(T x)
    {
        const T w = glide.advance();
        if constexpr (Fading) {
            const T share = fade.at(w);
            const T y = history.stepNewestLast(glide.at(w), x);
            return x + share * (y - x);
        } else {
            return history.stepNewestLast(glide.at(w), x);
        }
    }
    template <bool Fading>
    [[gnu::always_inline]] float stepSample(float sample)
    {
        return static_cast<float>(step<Fading>(static_cast<T>(sample)));
    }

    // The coefficients and the share of the last sample.
    SectionCoefficients<T> now() const { return glide.at(glide.weightAt(glide.samples)); }
    T shareNow() const { return fade.at(glide.weightAt(glide.samples)); }

    // Standing still at `c`, its output's share `share`, until aimed.
    void holdAt(const SectionCoefficients<T>& c, T share)
    {
        glide.start = c;
        glide.step = {};
        glide.samples = T(0);
        glide.perSample = T(0);
        glide.origin = T(0);
        glide.slope = glide.curve2 = glide.curve3 = T(0);
        fade.from = share;
        fade.step = T(0);
    }

    bool fades() const { return fade.from != T(1) || fade.step != T(0); }
};

}  // namespace quorbel
