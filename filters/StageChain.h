#pragma once
// A cascade of second-order stages: built and normalised from a digital root
// layout, evaluated as a frequency response, and run in place over audio.
// The response and the normalisation are inline: the direct second-order
// designs normalise with them, with phasors known when they are compiled.

#include <cmath>
#include <cstdint>

#include "filters/ChannelState.h"
#include "filters/Complex.h"
#include "filters/ComplexDivide.h"
#include "filters/RootLayout.h"
#include "filters/SosStage.h"

namespace quorbel::filters {

// e^(-i w) at w = 2 pi f, the cosine and sine of the rounded angle. The
// designs normalise at f = 0 and f = 1/2 (DC and Nyquist): there the values
// are known, correctly rounded, without four calls into libm at every
// redesign. (Some libms are a few ulps off the sine at Nyquist, about 1e-16,
// which a magnitude taken with hypot never sees.) Constant at those angles,
// so a design that knows its point takes its phasors when it is compiled.
constexpr bool isKnownPhasorAngle(double angle) {
    return angle == 0.0 || angle == -3.141592653589793 || angle == -6.283185307179586;
}

constexpr Complex unitPhasor(double angle) {
    if (angle == 0.0) return {1.0, angle};
    if (angle == -3.141592653589793) return {-1.0, -1.2246467991473532e-16};
    if (angle == -6.283185307179586) return {1.0, 2.4492935982947064e-16};
    return {std::cos(angle), std::sin(angle)};
}

// e1 = e^(-i w) and e2 = e^(-2i w), where the response is evaluated.
struct ResponsePhasors {
    Complex e1;
    Complex e2;
};

inline constexpr double kFirstPhasorTurn = -6.283185307179586;
inline constexpr double kSecondPhasorTurn = -12.566370614359172;

constexpr ResponsePhasors responsePhasors(double normalisedFrequency) {
    return {unitPhasor(normalisedFrequency * kFirstPhasorTurn), unitPhasor(normalisedFrequency * kSecondPhasorTurn)};
}

// True when both phasors at f come from the table of unitPhasor, not libm.
constexpr bool hasKnownPhasors(double normalisedFrequency) {
    return isKnownPhasorAngle(normalisedFrequency * kFirstPhasorTurn) &&
           isKnownPhasorAngle(normalisedFrequency * kSecondPhasorTurn);
}

// 1 / (2 pi): a layout's normalW in radians per sample to cycles per sample.
inline constexpr double kCyclesPerRadian = 0.15915494309189535;

// The stages live in the design core that holds the chain.
struct StageChain {
    std::int32_t numStages = 0;
    std::int32_t maxStages = 0;
    SosStage* stages = nullptr;

    // One stage per record of the layout, then the first stage scaled so that
    // |H| at the layout's normalW equals its normalGain.
    void build(const RootLayout& layout);

    // Scales the first stage's numerator so that |H| at the phasors equals
    // normalGain; the last step of build. Needs a stage.
    void normalise(ResponsePhasors at, double normalGain) {
        const Complex h = response(at);
        const double scale = normalGain / std::hypot(h.real(), h.imag());
        stages[0].scaleNumerator(scale);
    }

    // H(e^(j 2 pi f)), f in cycles per sample. No stages: 1.
    Complex response(double normalisedFrequency) const { return response(responsePhasors(normalisedFrequency)); }

    Complex response(ResponsePhasors at) const {
        const Complex e1 = at.e1;
        const Complex e2 = at.e2;
        Complex numerator(1.0, 0.0);
        Complex denominator(1.0, 0.0);
        for (int i = 0; i < numStages; ++i) {
            const SosStage& s = stages[i];
            const Complex top((s.b0 + s.b1 * e1.real()) + s.b2 * e2.real(), s.b1 * e1.imag() + s.b2 * e2.imag());
            const Complex bottom((1.0 + s.a1 * e1.real()) + s.a2 * e2.real(), s.a1 * e1.imag() + s.a2 * e2.imag());
            numerator = complexMultiply(numerator, top);
            denominator = complexMultiply(denominator, bottom);
        }
        return complexDivide(numerator, denominator);
    }

    // Direct Form II in place, with the channel's state; all arithmetic in
    // double. A chain with no stages passes the samples through untouched
    // and leaves the state alone; so does a count of 0 or less.
    void process(int count, float* samples, ChannelState& state) const;
    void process(int count, double* samples, ChannelState& state) const;
};

}  // namespace quorbel::filters
