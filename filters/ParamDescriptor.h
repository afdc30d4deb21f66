#pragma once
// What a design says about each of its parameters: tag, names, range,
// default, the mappings between native values and control positions in 0..1,
// and the display text.

#include <string>

#include "filters/ParamTag.h"
#include "filters/ValueText.h"

namespace quorbel::filters {

struct ParamDescriptor;

// What clampToRange limits a value to: the images of control positions 0
// and 1.
struct ClampBounds {
    double lowest = 0.0;
    double highest = 0.0;
};

using ControlFromNative = double (*)(const ParamDescriptor& descriptor, double nativeValue);
using NativeFromControl = double (*)(const ParamDescriptor& descriptor, double control);
using FormatValue = std::string (*)(const ParamDescriptor& descriptor, double nativeValue);

// A plain value built anew on every request; the texts are static constants.
struct ParamDescriptor {
    ParamTag tag = ParamTag::SampleRate;
    const char* shortName = "";
    const char* caption = "";
    double minimum = 0.0;
    double maximum = 0.0;
    double defaultValue = 0.0;
    ControlFromNative controlFromNative = nullptr;
    NativeFromControl nativeFromControl = nullptr;
    FormatValue formatValue = nullptr;

    // x limited to the images of control positions 0 and 1 (not to minimum
    // and maximum, which a logarithmic mapping misses in the last bits).
    // NaN gives the lower bound. Values are never made whole. A logarithmic
    // descriptor answers a value well inside its range without its bounds.
    double clampToRange(double nativeValue) const;

    // The two halves of clampToRange, for a caller that clamps often with
    // one descriptor: the bounds take two calls of nativeFromControl (for
    // the cutoff two logarithms, shared by both, and a power each), and they
    // never change.
    ClampBounds clampBounds() const;
    static double clampBetween(double nativeValue, ClampBounds bounds);
};

// m = minimum, M = maximum.
// (x - m) / (M - m)
double linearControlFromNative(const ParamDescriptor& descriptor, double nativeValue);
// (M - m) c + m
double linearNativeFromControl(const ParamDescriptor& descriptor, double control);
// floor(((M - m) c + m) + 0.5); the sum itself when NaN or beyond 64 bits
double roundedNativeFromControl(const ParamDescriptor& descriptor, double control);
// (L(x) - L(m)) / (L(M) - L(m)), L the base-1.5 logarithm
double logControlFromNative(const ParamDescriptor& descriptor, double nativeValue);
// 1.5^((L(M) - L(m)) c + L(m))
double logNativeFromControl(const ParamDescriptor& descriptor, double control);

// The four descriptors of the Butterworth designs, constants: a design hands
// them out by index many times per change of a band.
constexpr ParamDescriptor sampleRateDescriptor() {
    return {ParamTag::SampleRate, "Fs", "Sample Rate", 11025.0, 192000.0, 44100.0,
            linearControlFromNative, linearNativeFromControl, hertzText};
}

constexpr ParamDescriptor orderDescriptor() {
    return {ParamTag::Order, "Order", "Order", 1.0, 2.0, 2.0,
            linearControlFromNative, roundedNativeFromControl, integerText};
}

constexpr ParamDescriptor frequencyDescriptor() {
    return {ParamTag::Frequency, "Fc", "Cutoff Frequency", 10.0, 22040.0, 2000.0,
            logControlFromNative, logNativeFromControl, hertzText};
}

constexpr ParamDescriptor gainDescriptor() {
    return {ParamTag::Gain, "Gain", "Gain", -24.0, 24.0, -6.0,
            linearControlFromNative, linearNativeFromControl, decibelText};
}

// Stands for an index outside a design's parameters; carries no meaning.
constexpr ParamDescriptor emptyDescriptor() {
    return {ParamTag::SampleRate, "", "", 0.0, 0.0, 0.0,
            linearControlFromNative, linearNativeFromControl, integerText};
}

}  // namespace quorbel::filters
