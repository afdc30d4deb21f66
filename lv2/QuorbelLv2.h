#pragma once
// One instance of the DAW plug-in: the engine plug-in's own effect, found
// through the registration record on this library's list head and hosted
// through the host kit's session in the engine's call order, with every
// allocation served from memory the instance reserved when it was made.
//
// The LV2 calls map onto the engine's:
// - instantiate finds the record, reserves the memory and the block the
//   effect runs on, sized for the largest block the host declares;
// - the first run after activate makes the parameter object (its defaults),
//   sends every control through SetParam in ID order and then makes and
//   initialises the effect, as `quorbel render --set` does, so nothing
//   glides into the first settings; deactivate terms both objects, so each
//   activation starts afresh;
// - every other run sends, in ID order, the controls whose value differs
//   bit for bit from the one last sent, and then runs one Execute of the
//   run's frames. A run longer than the reserved block runs as several
//   Executes of the reserved length, the changes sent before the first.
//
// Its state (the LV2 state extension) is the 22 control values as 32-bit
// floats, bit for bit, because hosts write control values in text that
// keeps neither NaN, infinities, -0 nor every float's digits. The state
// only sharpens what the host shows, never replaces it: a host fills the
// ports inside a processing cycle alone, so a plug-in bypassed while its
// settings change saves values the host no longer shows. At the first run
// after a restore, a restored value stands in for its port only if the
// port holds what the host's text makes of it (the value itself, lilv's
// eight decimals of it, or, for a value no decimals carry, the default a
// port keeps when the host restores nothing, lilv's zero, or another value
// no decimals carry); any other port value counts, and so does a port the
// host moves after that run.

#include <array>
#include <atomic>
#include <cstdint>

#include "host/PluginRegistration.h"
#include "hostkit/HostBlock.h"
#include "hostkit/HostSession.h"
#include "lv2/Lv2Ports.h"
#include "plugins/RealTimePool.h"

namespace quorbel::lv2 {

class QuorbelLv2 {
public:
    // Blocks the instance reserves for when the host declares no length,
    // and at least whatever it declares.
    static constexpr AkUInt16 kDefaultBlockFrames = 4096;

    // `declaredFrames` is the largest block length the host declares, 0 for none.
    QuorbelLv2(const AK::PluginRegistration& record, AkUInt32 sampleRate, std::uint32_t declaredFrames);

    void connect(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t frames);
    void deactivate();

    // The state: every control's value, in ID order. save() may run while
    // run() does; restore() never does.
    std::array<float, kParamCount> save() const;
    void restore(const std::array<float, kParamCount>& values);
    // A restore with nothing saved: the ports count.
    void forgetRestored();

    AkUInt16 blockFrames() const { return block_.maxFrames(); }
    const plugins::RealTimePool& pool() const { return pool_; }
    const hostkit::HostSession& session() const { return session_; }

    // The block length reserved for a host that declares `declaredFrames`.
    static AkUInt16 blockFramesFor(std::uint32_t declaredFrames);

private:
    void start();
    void sendChangedControls();
    // What the port says, or the restored value while that holds.
    float control(std::uint32_t id);
    float port(std::uint32_t id) const;
    void process(std::uint32_t offset, AkUInt16 frames);

    AkUInt32 sampleRate_;
    // Declared before the session, which frees into it as it ends.
    plugins::RealTimePool pool_;
    hostkit::HostSession session_;
    hostkit::HostBlock block_;
    std::array<const float*, kParamCount> controls_{};
    const float* inLeft_ = nullptr;
    const float* inRight_ = nullptr;
    float* outLeft_ = nullptr;
    float* outRight_ = nullptr;
    std::array<std::uint32_t, kParamCount> sent_{};  // the bits last sent
    bool started_ = false;

    // A restored value, what a host's text makes of it, and the port's bits
    // it stands in for; save() reads them while run() may give one up.
    struct Restored {
        std::atomic<bool> holds{false};
        std::atomic<bool> portSeen{false};
        std::atomic<std::uint32_t> portBits{0};
        float value = 0.0f;
        float inText = 0.0f;     // its image in eight decimals
        bool written = false;    // false: no decimals carry it
        float defaultValue = 0.0f;
        // Whether a port holding `port` at the first run shows this value.
        bool shownBy(float port) const;
    };
    std::array<Restored, kParamCount> restored_{};
};

}  // namespace quorbel::lv2
