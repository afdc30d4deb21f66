/*
 * Plays the host's part for the LV2 tests. A single lilv world, built on first use, loads the
 * specifications and the bundle, and each instance is made from the plug-in found there. An
 * instance first assembles its URID map, options and feature list, since the plug-in sees them
 * only while it is instantiated, and then connects its control ports to its own array. From then
 * on a test changes a control by writing to that array, and audio is passed block by block with
 * the audio ports connected anew each time. Presets are read through lilv's state functions
 * without any instance.
 */
#include "tests/lv2/Lv2TestHost.h"

#include <cstring>

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

namespace quorbel::lv2test {

// Built at the first call and destroyed when the program exits, so the tests share one load of the
// bundle.
Lv2World& Lv2World::get()
{
    static Lv2World world;
    return world;
}

Lv2World::Lv2World()
{
    // The specifications, and nothing a user installed: LV2_PATH names only
    // the system's folder, and the bundle under test is loaded by its path.
    world_ = lilv_world_new();
    LilvNode* path = lilv_new_string(world_, QUORBEL_LV2_SYSTEM_DIR);
    // Must be set before lilv_world_load_all, which searches the path in force when it is called.
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world_);
    // A bundle's URI names a folder and has to end in a slash, hence the "/" added to the path.
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, QUORBEL_LV2_BUNDLE "/");
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world_);
    // Null when the bundle did not load or names another URI. Tests therefore check plugin()
    // before they use it, and Lv2Instance stays invalid.
    plugin_ = lilv_plugins_get_by_uri(plugins, uri(kPluginUri));
}

// The nodes go first, because they belong to the world and must not outlive it.
Lv2World::~Lv2World()
{
    for (auto& entry : nodes_) lilv_node_free(entry.second);
    lilv_world_free(world_);
}

// Makes a node once per URI and hands out the same one afterwards. The caller must not free it; it
// stays valid as long as the world.
const LilvNode* Lv2World::uri(const std::string& text)
{
    auto found = nodes_.find(text);
    if (found != nodes_.end()) return found->second;
    LilvNode* node = lilv_new_uri(world_, text.c_str());
    nodes_.emplace(text, node);
    return node;
}

std::array<float, kControls> defaultControls()
{
    std::array<float, kControls> values{};
    for (const ParamInfo& param : kParams) values[param.id] = param.defaultValue;
    return values;
}

// Numbers start at 1, since LV2 keeps 0 for "no URID", and a URI keeps its number once it has one.
// Both containers grow together: the first URI gets 1 and sits at uris_[0], where unmapThrough
// finds it.
LV2_URID Lv2Instance::map(const char* uri)
{
    const auto found = urids_.find(uri);
    if (found != urids_.end()) return found->second;
    const auto id = static_cast<LV2_URID>(urids_.size() + 1);
    urids_.emplace(uri, id);
    uris_.emplace_back(uri);
    return id;
}

// 0 and numbers not yet given out yield null instead of reading outside the vector.
const char* Lv2Instance::unmapThrough(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& uris = static_cast<Lv2Instance*>(handle)->uris_;
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

LV2_URID Lv2Instance::mapThrough(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Lv2Instance*>(handle)->map(uri);
}

// Leaves valid() false when the plug-in is not in the world or refuses to instantiate, for example
// because of the sample rate. A test has to check that before it activates or runs anything.
Lv2Instance::Lv2Instance(double sampleRate, HostFeatures features)
{
    controls = defaultControls();
    urid_.handle = this;
    urid_.map = mapThrough;
    unmap_.handle = this;
    unmap_.unmap = unmapThrough;
    if (features.urid) featureStore_.push_back({LV2_URID__map, &urid_});
    const LV2_URID intType = map(LV2_ATOM__Int);
    // The option points into the by-value parameter, which lives until the constructor returns and
    // so covers the instantiate call.
    if (features.maxBlockLength != 0) {
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
                            intType, &features.maxBlockLength});
    }
    if (features.nominalBlockLength != 0) {
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t),
                            intType, &features.nominalBlockLength});
    }
    if (!options_.empty()) {
        // An entry of zeros ends the options array. It is added before data() is taken below,
        // because a later push_back could move the array.
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        featureStore_.push_back({LV2_OPTIONS__options, options_.data()});
        featureStore_.push_back({LV2_BUF_SIZE__boundedBlockLength, nullptr});
    }
    // Pointers are taken only now that featureStore_ is complete; while it was still growing, its
    // elements could have moved. The null after them ends the list, as LV2 requires.
    for (const LV2_Feature& feature : featureStore_) features_.push_back(&feature);
    features_.push_back(nullptr);
    const LilvPlugin* plugin = Lv2World::get().plugin();
    if (plugin == nullptr) return;
    // The options are read at instantiate only; their values may go afterwards.
    instance_ = lilv_plugin_instantiate(plugin, sampleRate, features_.data());
    options_.clear();
    if (instance_ == nullptr) return;
    // The ports keep pointing into this object's array, so a value written there is what the next
    // run reads. The audio ports are left to run().
    for (std::uint32_t port = 0; port < kControls; ++port) {
        lilv_instance_connect_port(instance_, port, &controls[port]);
    }
}

Lv2Instance::~Lv2Instance()
{
    if (instance_ != nullptr) lilv_instance_free(instance_);
}

// Needs a valid instance. The audio ports are connected on each call because the buffers move on
// with every block.
void Lv2Instance::run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      std::uint32_t frames)
{
    lilv_instance_connect_port(instance_, kInLeft, const_cast<float*>(inLeft));
    lilv_instance_connect_port(instance_, kInRight, const_cast<float*>(inRight));
    lilv_instance_connect_port(instance_, kOutLeft, outLeft);
    lilv_instance_connect_port(instance_, kOutRight, outRight);
    lilv_instance_run(instance_, frames);
}

// Needs stereo input and a blockFrames above 0, or the loop would never advance. The last block
// may be shorter: 10 frames in blocks of 4 run as 4, 4 and 2. Activating is left to the caller.
tooltest::Audio Lv2Instance::render(const tooltest::Audio& input, std::size_t blockFrames,
                                    const BeforeBlock& beforeBlock, bool inPlace)
{
    const std::size_t frames = input.frames();
    std::vector<float> left(frames), right(frames), outLeft(frames), outRight(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        left[n] = input.samples[2 * n];
        right[n] = input.samples[2 * n + 1];
    }
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        const auto count = static_cast<std::uint32_t>(std::min(blockFrames, frames - start));
        if (beforeBlock) beforeBlock(static_cast<std::int64_t>(start));
        if (inPlace) {
            run(&left[start], &right[start], &left[start], &right[start], count);
        } else {
            run(&left[start], &right[start], &outLeft[start], &outRight[start], count);
        }
    }
    tooltest::Audio output;
    output.sampleRate = input.sampleRate;
    output.channels = 2;
    output.samples.resize(2 * frames);
    // After an in-place render the result has replaced the input in left and right.
    const std::vector<float>& l = inPlace ? left : outLeft;
    const std::vector<float>& r = inPlace ? right : outRight;
    for (std::size_t n = 0; n < frames; ++n) {
        output.samples[2 * n] = l[n];
        output.samples[2 * n + 1] = r[n];
    }
    return output;
}

namespace {

// `seen` tells a control that the preset sets to 0 from one it does not set at all.
struct PresetValues {
    std::array<float, kControls> values{};
    std::array<bool, kControls> seen{};
};

// lilv calls this once for each port value in the preset. A wrong size returns from ASSERT_EQ
// before anything is copied, and a symbol missing from the table is reported as a failure.
void takePortValue(const char* symbol, void* data, const void* value, std::uint32_t size, std::uint32_t type)
{
    auto& preset = *static_cast<PresetValues*>(data);
    (void)type;
    for (const ParamInfo& param : kParams) {
        if (std::strcmp(param.name, symbol) != 0) continue;
        ASSERT_EQ(size, sizeof(float)) << symbol;
        std::memcpy(&preset.values[param.id], value, sizeof(float));
        preset.seen[param.id] = true;
        return;
    }
    ADD_FAILURE() << "a preset sets the unknown port " << symbol;
}

}  // namespace

std::array<float, kControls> presetControls(const std::string& presetUri)
{
    Lv2World& world = Lv2World::get();
    LV2_URID_Map map{};
    std::unordered_map<std::string, LV2_URID> urids;
    map.handle = &urids;
    map.map = [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
        auto& table = *static_cast<std::unordered_map<std::string, LV2_URID>*>(handle);
        // emplace leaves an existing entry alone, so a known URI gets its old number back and a
        // new one gets the table's size plus 1.
        return table.emplace(uri, static_cast<LV2_URID>(table.size() + 1)).first->second;
    };
    PresetValues preset;
    // A preset's data is read when it is asked for, as a DAW asks.
    lilv_world_load_resource(world.world(), world.uri(presetUri));
    LilvState* state = lilv_state_new_from_world(world.world(), &map, world.uri(presetUri));
    EXPECT_NE(state, nullptr) << presetUri;
    // The failure is already recorded; the caller gets zeros.
    if (state == nullptr) return preset.values;
    // With a null instance lilv only passes the port values to takePortValue.
    lilv_state_restore(state, nullptr, takePortValue, &preset, 0, nullptr);
    lilv_state_free(state);
    for (const ParamInfo& param : kParams) EXPECT_TRUE(preset.seen[param.id]) << presetUri << " sets no " << param.name;
    return preset.values;
}

}  // namespace quorbel::lv2test
