#pragma once
// The bands of the table (BandKinds.h) as plain values: which run, on which
// buffer, with what coefficients and memory, and how each band that changes
// moves from what it was to what it becomes. The effect keeps one chain
// from block to block, tells it what each change asks for, and runs it.
//
// At rest a Butterworth band runs Direct Form II in double and a bell
// Direct Form I in float, the bands' own structures. A band that
// changes runs its moving section instead (a Direct Form I section whose
// coefficients move through designs between the old and the new, in the
// band's precision) with its history carried in, and its output can fade in
// from the band's input or out to it. Then it is at rest again with the new
// design, its memory the one its history gives under the new coefficients.

#include <array>

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/BandKinds.h"
#include "SoundEnginePlugin/ChainBand.h"
#include "SoundEnginePlugin/DesignPoint.h"
#include "SoundEnginePlugin/GlideWeight.h"
#include "SoundEnginePlugin/SectionCoefficients.h"

namespace quorbel {

struct BandChain {
    static constexpr int kBandCount = quorbel::kBandCount;
    // A Butterworth band whose history no Direct Form II memory holds yet
    // tries again this many samples (at 48 kHz) later.
    static constexpr int kRetrySamples = 64;

    // Each band of the table, what it runs at rest and while it moves.
    ChainBands bands{};
    std::array<float*, kBandCount> buffers{};  // the mid or side buffer of each band
    unsigned running = 0;                       // bit b set: band b runs
    // The host's rate, which the motions' lengths follow.
    double rate = 48000.0;
    // Where each band's own design sits among its kind's designs.
    std::array<DesignPoint, kBandCount> points{};

    // A band is moving exactly while its bit is set, and then it runs its
    // moving section rather than its section at rest.
    unsigned moving = 0;

    // A moving band's path: from where it was to the design it now
    // holds, through `designs` designs spaced evenly in log frequency, gain
    // and log Q (the last its own), with a straight line between
    // each two, travelled by the weight.
    struct Motion {
        int length = 0;   // samples of the whole motion
        int done = 0;     // samples gone
        int designs = 1;
        int line = 0;     // the line the band is on, 0 to designs - 1
        GlideWeight weight{};
        DesignPoint from{};
        DesignPoint to{};
        // Kept for a path of more than one design only.
        SectionCoefficients<double> start{};      // the coefficients it started from
        SectionCoefficients<double> end{};        // and those it ends on
        SectionCoefficients<double> lineStart{};  // the ends of its line
        SectionCoefficients<double> lineEnd{};
    };
    std::array<Motion, kBandCount> motions{};
    std::array<int, kBandCount> remaining{};  // samples left on each moving band's line
    unsigned stopping = 0;   // bit b: band b stops when its fade out ends
    unsigned switching = 0;  // and then starts afresh, on the signal in nextSide
    unsigned reentering = 0; // a bell that then glides in from 0 dB
    unsigned onSide = 0;     // bit b: band b runs on the side signal
    unsigned nextSide = 0;

    template <int Band>
    auto& at() { return std::get<Band>(bands); }
    template <int Band>
    const auto& at() const { return std::get<Band>(bands); }

    static constexpr bool runsIn(unsigned running, int band) { return (running >> band & 1u) != 0; }
    bool runs(int band) const { return runsIn(running, band); }
    bool has(unsigned set, int band) const { return runsIn(set, band); }

    // The block's mid and side buffers, each band given the one it runs on.
    void useBuffers(float* mid, float* side);

    // What a change asks of band `band`, `to` being the design it takes
    // (in double for a Butterworth band, in float for a bell), with where
    // that design sits. Every one of these starts at the next sample, from
    // wherever the band is and at the speed it moves, mid-glide included;
    // see GlideLengths for how long each takes.
    //
    // The band glides to the design, faded fully in. A design bit for bit
    // the one the band runs, or glides to, starts nothing.
    template <typename T>
    void glideTo(int band, const BandDesign<T>& to);
    // The band starts from silence with the design and fades in.
    template <typename T>
    void fadeIn(int band, const BandDesign<T>& to, bool side);
    // The band fades out, its coefficients held, and then starts afresh with
    // the design on the signal `side` and fades in (a move between mid and
    // side, a new shape).
    template <typename T>
    void fadeOutAndRestart(int band, const BandDesign<T>& to, bool side);
    void fadeOut(int band);
    // A band whose designs include one that passes its input through (a
    // bell at 0 dB) need not fade in: it starts from silence as that design,
    // whose output is then its input, and glides to `to`. Going out, it
    // glides to `through` while it fades out, and stops.
    template <typename T>
    void glideIn(int band, const BandDesign<T>& through, const BandDesign<T>& to, bool side);
    template <typename T>
    void glideOut(int band, const BandDesign<T>& through);

    // The same changes, in effect at once: before any audio has been heard
    // there is nothing to glide from.
    template <typename T>
    void setAtOnce(int band, const BandDesign<T>& to, bool side, bool freshMemory);
    void stopAtOnce(int band);

    // Every glide and fade brought to its end, and every memory cleared; the
    // biases go on.
    void settleAndClear();

    // A running band's memory that a NaN or an infinity reached becomes
    // silence, so that the next block of finite input comes out finite.
    void clearNonFiniteMemory();

    // Every running band over samples 0 to count - 1 of its buffer. Each band
    // takes the samples in order, and bands on the same buffer take each
    // sample in band order, so the result is that of running the bands one
    // after another over the whole buffer. A count of 0 or less does nothing.
    void run(int count);

private:
    // Bands at rest only, the fast loops; `first` is where in the buffers.
    void runAtRest(int first, int count);
    // A stretch in which every band in `moving` stays on its line.
    void runMoving(int first, int count);
    // At the end of a line, the next one; at the end of a motion: a fade out
    // stops the band (and may start it afresh), anything else comes to rest,
    // which for a Butterworth band means finding the Direct Form II memory
    // its history gives.
    void finishMotions();
    // Where the band is and how fast it moves; a band at rest starts to
    // move, its history taken from its memory at rest.
    struct Now;
    Now enterMotion(int band);
    // A band standing at its own design with a share `wet` of the output.
    Now still(int band, double wet);
    // A motion from `now` to `end`, which sits at `at`, and to a share `wet`
    // of the output, over `length` samples through `designs` designs.
    void startMotion(int band, const Now& now, double wet, int length, int designs,
                     const SectionCoefficients<double>& end, const DesignPoint& at);
    void glideFrom(int band, const Now& now, double wet);
    // A bell's wide step: out to 0 dB where it is, then in from silence.
    void glideOutAndIn(int band, const Now& now);
    void fadeFrom(int band, const Now& now, double wet);
    void setLine(int band);
    SectionCoefficients<double> designOnPath(int band, int k) const;
    void setEnding(int band, bool stops, bool restarts);
    void setSide(int band, bool side) { onSide = side ? onSide | 1u << band : onSide & ~(1u << band); }
    void startAfresh(int band);

    float* mid_ = nullptr;
    float* side_ = nullptr;
};

}  // namespace quorbel
