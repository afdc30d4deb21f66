#pragma once
// A small LV2 host on lilv, for the tests: the bundle loaded from the build
// folder by itself (with the LV2 specifications Debian installs), one
// instance with the features and block-length options a test chooses, and
// blocks of a chosen length run over a stereo file, with the controls set
// before each block the way a DAW's automation sets them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "tests/support/WavFiles.h"

namespace quorbel::lv2test {

inline constexpr const char* kPluginUri = "urn:quorbel:mid-side-eq";
inline constexpr std::uint32_t kControls = 22;
inline constexpr std::uint32_t kInLeft = 22, kInRight = 23, kOutLeft = 24, kOutRight = 25;

// The lilv world every test shares: the bundle and the specifications.
class Lv2World {
public:
    static Lv2World& get();
    // Frees the nodes and the world, so that a leak check at exit sees nothing kept.
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;
    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    // A node for a URI, freed with the world.
    const LilvNode* uri(const std::string& text);

private:
    Lv2World();
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    std::unordered_map<std::string, LilvNode*> nodes_;
};

// What the host offers at instantiate.
struct HostFeatures {
    bool urid = false;                 // urid:map
    std::int32_t maxBlockLength = 0;   // offered as an option when not 0 (needs urid)
    std::int32_t nominalBlockLength = 0;
};

class Lv2Instance {
public:
    Lv2Instance(double sampleRate, HostFeatures features = {});
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool valid() const { return instance_ != nullptr; }
    LilvInstance* instance() { return instance_; }
    // The host's URID map and unmap, which the instance's state is written with.
    LV2_URID_Map* uridMap() { return &urid_; }
    LV2_URID_Unmap* uridUnmap() { return &unmap_; }

    // The control values, connected to the control ports; the table's defaults at first.
    std::array<float, kControls> controls{};

    void activate() { lilv_instance_activate(instance_); }
    void deactivate() { lilv_instance_deactivate(instance_); }
    // The audio ports on these buffers, then run(frames).
    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::uint32_t frames);

    // The whole of `input` (stereo) in blocks of `blockFrames`; before each
    // block `beforeBlock(firstFrame)` may change the controls. In place
    // (outputs on the inputs' buffers) when `inPlace`.
    using BeforeBlock = std::function<void(std::int64_t firstFrame)>;
    tooltest::Audio render(const tooltest::Audio& input, std::size_t blockFrames, const BeforeBlock& beforeBlock = {},
                           bool inPlace = false);

private:
    LV2_URID map(const char* uri);
    static LV2_URID mapThrough(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapThrough(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    std::unordered_map<std::string, LV2_URID> urids_;
    std::vector<std::string> uris_;  // by URID - 1
    LV2_URID_Map urid_{};
    LV2_URID_Unmap unmap_{};
    std::vector<LV2_Options_Option> options_;
    std::vector<LV2_Feature> featureStore_;
    std::vector<const LV2_Feature*> features_;
    LilvInstance* instance_ = nullptr;
};

// The control values of a preset of the bundle, by its URI, through lilv's state.
std::array<float, kControls> presetControls(const std::string& presetUri);

// The table's defaults.
std::array<float, kControls> defaultControls();

}  // namespace quorbel::lv2test
