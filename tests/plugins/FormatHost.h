#pragma once
// A host of ours for one plug-in format, written against the interface
// headers DPF ships (CLAP, VST3) or lilv (LV2): it loads the built plug-in,
// sets parameters as that format's hosts do, runs stereo blocks, and saves
// and restores state through the format's own calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/WavFiles.h"

namespace quorbel::plugintest {

enum class Format { Clap, Vst3, Lv2 };

const char* formatName(Format format);

// What the host reads about a parameter.
struct ParameterInfo {
    std::string name;
    std::string unit;     // empty where the format has none to show
    std::string group;    // the band's group, module or unit name
    double minimum = 0.0;
    double maximum = 0.0;
    double defaultValue = 0.0;
    bool stepped = false;  // an integer, a toggle or a list
    bool bypass = false;   // the format's designated bypass
};

// What the host reads about the plug-in itself.
struct PluginFacts {
    std::string name;
    std::string maker;
    std::string categories;  // the format's own words, joined
    std::vector<std::string> presets;
};

class FormatHost {
public:
    virtual ~FormatHost() = default;

    // False when the plug-in did not load or start; why() says what failed.
    virtual bool valid() const = 0;
    virtual std::string why() const = 0;

    // The parameter at `index` (the plug-in's own numbering) set to
    // `value`, sent with the next block at frame `offset` within it.
    virtual void set(std::uint32_t index, float value, std::uint32_t offset = 0) = 0;
    // The parameter set as a host sets it while the plug-in is not
    // processing (a bypassed or suspended plug-in): CLAP's params flush, an
    // LV2 port written with no run, VST3's controller alone.
    virtual void setWhileStopped(std::uint32_t index, float value) = 0;
    // What the host reads back as the parameter's value.
    virtual double value(std::uint32_t index) = 0;
    virtual ParameterInfo info(std::uint32_t index) = 0;
    // The host's text for a parameter's value, as its generic editor shows it.
    virtual std::string text(std::uint32_t index, double value) = 0;

    // One block of stereo audio, out of place.
    virtual void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         std::uint32_t frames) = 0;

    virtual PluginFacts facts() = 0;
    // Loads the preset of that index, as the host's preset menu does; false
    // where the format lists none.
    virtual bool loadPreset(std::size_t index) = 0;

    virtual std::vector<std::uint8_t> saveState() = 0;
    virtual bool loadState(const std::vector<std::uint8_t>& state) = 0;

    // From now on `watch` runs the plug-in's processing call, and nothing
    // of this host's own work: a test puts its heap watch around it.
    using Watch = void (*)(void (*call)(void*), void* context);
    void watchProcessing(Watch watch) { watch_ = watch; }

protected:
    template <class Call>
    void callPlugin(Call&& call)
    {
        if (watch_ == nullptr) {
            call();
            return;
        }
        watch_([](void* context) { (*static_cast<std::remove_reference_t<Call>*>(context))(); }, &call);
    }

private:
    Watch watch_ = nullptr;
};

// The plug-in of that format built beside the tests, activated at
// `sampleRate` for blocks of up to `maxFrames` (DefaultHosts.cpp).
std::unique_ptr<FormatHost> openHost(Format format, double sampleRate, std::uint32_t maxFrames);

// `input` through the host in blocks of `blockFrames`; `beforeBlock(frame)`
// runs before each block with the block's first frame.
tooltest::Audio render(FormatHost& host, const tooltest::Audio& input, std::size_t blockFrames,
                       const std::function<void(std::int64_t)>& beforeBlock = {});

}  // namespace quorbel::plugintest
