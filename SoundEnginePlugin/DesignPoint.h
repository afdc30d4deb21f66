#pragma once
// Where a band's design sits among the designs of its kind: the values a
// glide moves through, log frequency, gain in dB and log Q, each of which
// changes the sound about evenly along its range; and how long a glide
// between two points takes, and through how many designs.

#include <algorithm>
#include <cmath>

#include "filters/FilterShape.h"

namespace quorbel {

struct DesignPoint {
    filters::FilterShape shape = filters::FilterShape::LowPass;  // Butterworth bands; unread for bells
    double rate = 0.0;          // the rate the band designs at
    double logFrequency = 0.0;  // natural logarithms
    double gainDb = 0.0;
    double logQ = 0.0;

    static DesignPoint of(filters::FilterShape shape, double rate, double frequencyHz, double gainDb, double q)
    {
        // A bell's section is the same for -f and -Q together: the path runs
        // through magnitudes. The logarithm of 1 is 0 exactly, and 1 is the
        // Q of every Butterworth point and of most bells.
        const double logQ = q == 1.0 ? 0.0 : std::log(std::fabs(q));
        return {shape, rate, std::log(std::fabs(frequencyHz)), gainDb, logQ};
    }
    double frequencyHz() const { return std::exp(logFrequency); }
    double q() const { return std::exp(logQ); }

    // The point a share `s` of the way from `a` to `b`.
    static DesignPoint between(const DesignPoint& a, const DesignPoint& b, double s)
    {
        return {b.shape, b.rate, a.logFrequency + (b.logFrequency - a.logFrequency) * s,
                a.gainDb + (b.gainDb - a.gainDb) * s, a.logQ + (b.logQ - a.logQ) * s};
    }

    // A step's size in octaves, counting 12 dB or a factor of 2 in Q as an
    // octave; the biggest of the three. Not finite when a point is not.
    static double distance(const DesignPoint& a, const DesignPoint& b)
    {
        // The logarithms' differences times 1 / ln 2 rather than divided by
        // ln 2 (a change's bookkeeping waits on this chain); the gain keeps
        // its division, so that a step of a whole number of 4 dB takes a
        // whole number of designs.
        constexpr double kPerOctave = 1.4426950408889634;
        return std::max({std::fabs(b.logFrequency - a.logFrequency) * kPerOctave, std::fabs(b.gainDb - a.gainDb) / 12.0,
                         std::fabs(b.logQ - a.logQ) * kPerOctave});
    }
};

// The lengths of a band's motions, in samples at 48 kHz; at another rate
// they last as long in time.
struct GlideLengths {
    // A step of an octave; a smaller one, as automation sends from block to
    // block, takes this times the square root of its size in octaves, at
    // least kShortestGlide: a glide's click grows with its size and falls
    // with the square of its length.
    static constexpr int kOctaveGlide = 128;
    static constexpr int kShortestGlide = 8;
    // Each further octave of a wider step.
    static constexpr int kPerFurtherOctave = 32;
    // Beyond this many octaves a step takes no longer (10 Hz to 22 kHz is 11).
    static constexpr double kWidestStep = 16.0;
    // A fade in or out: switched on or off, moved between mid and side, a
    // new shape (a fade out, then a fade in).
    static constexpr int kFade = 128;
    // Designs per octave along a glide's path; below a third of an octave a
    // glide is one line between its ends.
    static constexpr double kDesignsPerOctave = 3.0;
    static constexpr int kMostDesigns = 48;
    // A bell stepped across more octaves than this glides out to 0 dB where
    // it is and in again from silence where it goes, rather than sweeping:
    // a boosted resonance swept fast down the octaves rings ever louder, its
    // ringing kept while each of its cycles grows longer.
    static constexpr double kBellSweep = 2.0;

    static int atRate(double samplesAt48k, double rate)
    {
        // The rate's share first, which waits on nothing: at 48 kHz it is 1
        // and the length is the one given.
        const double samples = roundedHalfAway(samplesAt48k * (rate / 48000.0));
        return static_cast<int>(std::clamp(samples, 8.0, 65536.0));
    }
    // std::round and std::ceil, which are library calls without SSE4.1,
    // done inline where the value is known to be in range: below 2^52 a
    // non-negative value minus its whole part is exact.
    static double roundedHalfAway(double x)
    {
        if (!(x >= 0.0 && x < 0x1.0p52)) return std::round(x);
        const double whole = static_cast<double>(static_cast<long long>(x));
        return x - whole >= 0.5 ? whole + 1.0 : whole;
    }
    static double roundedUp(double x)
    {
        if (!(x >= 0.0 && x < 0x1.0p52)) return std::ceil(x);
        const double whole = static_cast<double>(static_cast<long long>(x));
        return whole < x ? whole + 1.0 : whole;
    }
    static double widthOf(double octaves) { return std::isfinite(octaves) ? std::min(octaves, kWidestStep) : 0.0; }
    static int glide(double octaves, double rate)
    {
        const double width = widthOf(octaves);
        // Up to a 256th of an octave the square root gives at most 8, the
        // shortest: the steps automation sends need not wait for it.
        static_assert(kOctaveGlide == 16 * kShortestGlide, "the shortest glide is the one of a 256th of an octave");
        const double samples = width <= 0x1p-8 ? kShortestGlide
                               : width < 1.0   ? std::max<double>(kShortestGlide, kOctaveGlide * std::sqrt(width))
                                               : kOctaveGlide + kPerFurtherOctave * (width - 1.0);
        return atRate(samples, rate);
    }
    static int designs(double octaves)
    {
        return std::clamp(static_cast<int>(roundedUp(widthOf(octaves) * kDesignsPerOctave)), 1, kMostDesigns);
    }
    static int fade(double rate) { return atRate(kFade, rate); }
};

}  // namespace quorbel
