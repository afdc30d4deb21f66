#pragma once
// The four bands as plain values: which bands run, on which buffer, with
// what coefficients and memory, and how each band that changes moves from
// what it was to what it becomes. The effect keeps one chain from block to
// block, tells it what each change asks for, and runs it.
//
// At rest a Butterworth band runs Direct Form II in double and a peaking
// band Direct Form I in float, the bands' own structures. A band that
// changes runs a gliding section for kGlideSamples samples instead (a
// Direct Form I section whose coefficients move in a straight line, in the
// band's precision) with its history carried in, and its output can fade in
// from the band's input or out to it. Then it is at rest again with the new
// design, its memory the one its history gives under the new coefficients.

#include <array>

#include "SoundEnginePlugin/ButterworthKernel.h"
#include "SoundEnginePlugin/GlidingKernel.h"
#include "SoundEnginePlugin/PeakingKernel.h"
#include "SoundEnginePlugin/PeakingSection.h"
#include "filters/SosStage.h"

namespace quorbel {

struct BandChain {
    static constexpr int kBandCount = 4;
    // 1.3 ms at 48 kHz: short enough to be heard as the change itself, long
    // enough that the move of the coefficients adds nothing above the audio.
    static constexpr int kGlideSamples = 64;

    ButterworthKernel band1{};
    PeakingKernel band2{};
    PeakingKernel band3{};
    ButterworthKernel band4{};
    std::array<float*, kBandCount> buffers{};  // the mid or side buffer of each band
    unsigned running = 0;                       // bit b set: band b + 1 runs

    // Each band while it moves; a band is moving exactly while its bit is
    // set, and then it runs its gliding section rather than its kernel.
    GlidingButterworth gliding1{};
    GlidingPeaking gliding2{};
    GlidingPeaking gliding3{};
    GlidingButterworth gliding4{};
    unsigned moving = 0;
    std::array<int, kBandCount> remaining{};  // samples left of each moving band's glide
    unsigned stopping = 0;   // bit b: band b + 1 stops when its fade out ends
    unsigned switching = 0;  // and then starts afresh on the other signal
    unsigned passing = 0;    // glides out to a design that passes its input, then fades out
    unsigned onSide = 0;     // bit b: band b + 1 runs on the side signal

    static constexpr bool runsIn(unsigned running, int band) { return (running >> band & 1u) != 0; }
    bool runs(int band) const { return runsIn(running, band); }
    bool has(unsigned set, int band) const { return runsIn(set, band); }

    // The block's mid and side buffers, each band given the one it runs on.
    void useBuffers(float* mid, float* side);

    // What a change asks of band `band` (0 to 3). Every one of these is
    // heard over the next kGlideSamples samples, starting from wherever the
    // band is now, mid-glide included.
    //
    // The band glides to the design in `to` (a SosStage for bands 1 and 4,
    // a PeakingSection for 2 and 3), faded fully in.
    template <class Design>
    void glideTo(int band, const Design& to);
    // The band starts from silence with the design in `to` and fades in.
    template <class Design>
    void fadeIn(int band, const Design& to, bool side);
    // The band fades out and stops; when `to` is given it then starts
    // afresh with that design on the other signal and fades in there.
    template <class Design>
    void fadeOutAndMove(int band, const Design& to);
    void fadeOut(int band);
    // A band whose designs include one that passes its input through (a
    // bell at 0 dB) need not fade in: it starts from silence as that design,
    // whose output is then its input, and glides to `to`. Going out, it
    // glides to `through`; what its memory still holds of the old design
    // then fades out over another glide's length, and it stops.
    template <class Design>
    void glideIn(int band, const Design& through, const Design& to, bool side);
    template <class Design>
    void glideOut(int band, const Design& through);

    // The same changes, in effect at once: before any audio has been heard
    // there is nothing to glide from.
    template <class Design>
    void setAtOnce(int band, const Design& to, bool side, bool freshMemory);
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
    // A stretch in which every band in `moving` glides for all of it.
    void runMoving(int first, int count);
    // At the end of a glide: a fade out stops the band (and may move it),
    // anything else comes to rest, which for a Butterworth band means
    // finding the Direct Form II memory its history gives.
    void finishMotions();
    void enterMotion(int band);
    void aimMotion(int band, float targetWet);
    // Whether the band stops when its glide ends, starts afresh on the
    // other signal then, or first fades out from a design that passes its
    // input.
    void setEnding(int band, bool stops, bool moves, bool passes);
    void setSide(int band, bool side) { onSide = side ? onSide | 1u << band : onSide & ~(1u << band); }
    void startAfresh(int band);

    float* mid_ = nullptr;
    float* side_ = nullptr;
};

}  // namespace quorbel
