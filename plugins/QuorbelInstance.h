#pragma once
// One instance of the DAW plug-in, whatever the format: the engine plug-in's
// own effect, found through a registration record and hosted through the
// host kit's session in the engine's call order, with every allocation
// served from memory the instance reserved when it was made.
//
// - activate() only marks the instance: the first run after it makes the
//   parameter object (its defaults), sends every setting through SetParam in
//   ID order and then makes and initialises the effect, as
//   `quorbel render --set` does, so nothing glides into the first settings;
//   deactivate() terms both objects, so each activation starts afresh.
// - Every other run sends, in ID order, the settings whose value differs bit
//   for bit from the one last sent, then runs one Execute of the run's
//   frames. A run longer than the reserved block runs as several Executes of
//   the reserved length, the changes sent before the first.
// - The channel and type settings go to the effect rounded to the nearest
//   whole number (a host's linear lane sends 0.016 on its way from mid to
//   side); the value the host set is the one the instance reports back.
// - The bypass sends every band's on/off as off, so the effect's own fades
//   take the bands out and bring them back.

#include <array>
#include <atomic>
#include <cstdint>

#include "host/PluginRegistration.h"
#include "hostkit/HostBlock.h"
#include "hostkit/HostSession.h"
#include "plugins/QuorbelPluginParameters.h"
#include "plugins/RealTimePool.h"

namespace quorbel::plugins {

class QuorbelInstance {
public:
    // Blocks the instance reserves for when the host declares no length,
    // and at least whatever it declares.
    static constexpr AkUInt16 kDefaultBlockFrames = 4096;

    // `declaredFrames` is the largest block length the host declares, 0 for none.
    QuorbelInstance(const AK::PluginRegistration& record, AkUInt32 sampleRate, std::uint32_t declaredFrames);

    // A setting (index = its ID) or the bypass; anything else is ignored.
    // Safe to call from another thread than run's.
    void setValue(std::uint32_t index, float value);
    // What was set (the defaults at first), or the meter for its outputs.
    float value(std::uint32_t index) const;

    // Only while deactivated.
    void setSampleRate(AkUInt32 sampleRate) { sampleRate_ = sampleRate; }
    void activate();
    void deactivate();
    // Both inputs are read before either output is written, so an output
    // may share an input's buffer.
    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);

    AkUInt16 blockFrames() const { return block_.maxFrames(); }
    const RealTimePool& pool() const { return pool_; }
    const hostkit::HostSession& session() const { return session_; }

    // The block length reserved for a host that declares `declaredFrames`.
    static AkUInt16 blockFramesFor(std::uint32_t declaredFrames);
    // The value a setting's parameter sends to the effect for `value`.
    static float effectValue(std::uint32_t id, float value);

private:
    void start();
    void sendChangedSettings();
    float sentValue(std::uint32_t id) const;
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t offset,
                 AkUInt16 frames);
    void meter(std::uint32_t frames);

    AkUInt32 sampleRate_;
    // Declared before the session, which frees into it as it ends.
    RealTimePool pool_;
    hostkit::HostSession session_;
    hostkit::HostBlock block_;
    std::array<std::atomic<float>, kSettingCount> values_;
    std::atomic<float> bypass_{0.0f};
    std::array<std::uint32_t, kSettingCount> sent_{};  // the bits last sent
    bool started_ = false;
    // Linear peaks the meter holds, and the dB it shows.
    std::array<float, 2> held_{};
    std::array<std::atomic<float>, 2> peakDb_;
};

}  // namespace quorbel::plugins
