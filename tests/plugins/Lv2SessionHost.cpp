/*
 * Plays an LV2 host that keeps the values it shows apart from the memory the plug-in's ports read.
 * The constructor opens the bundle, instantiates the plug-in, connects the control ports and fills
 * both sets with the defaults. Shown values reach the ports when render() copies them over at the
 * start of each block. save() and load() carry them either inside lilv's Turtle or as decimal
 * texts beside it. If opening fails, why_ holds the reason and the host is not fit for rendering
 * or saving.
 */
#include "tests/plugins/Lv2SessionHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>

namespace quorbel::plugintest {

Lv2SessionHost::Lv2SessionHost(const std::string& bundle, double sampleRate, std::uint32_t maxFrames)
    : maxFrames_(static_cast<std::int32_t>(maxFrames))
{
    world_ = lilv_world_new();
    LilvNode* path = lilv_new_string(world_, QUORBEL_LV2_SYSTEM_DIR);
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world_);
    LilvNode* bundleNode = lilv_new_file_uri(world_, nullptr, (bundle + "/").c_str());
    lilv_world_load_bundle(world_, bundleNode);
    lilv_node_free(bundleNode);
    LilvNode* uri = lilv_new_uri(world_, "urn:quorbel:mid-side-eq");
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (plugin_ == nullptr) {
        why_ = "lilv does not find the plug-in in " + bundle;
        return;
    }
    map_ = {this, [](LV2_URID_Map_Handle h, const char* text) { return static_cast<Lv2SessionHost*>(h)->map(text); }};
    unmap_ = {this, [](LV2_URID_Unmap_Handle h, LV2_URID urid) -> const char* {
                  const auto& uris = static_cast<Lv2SessionHost*>(h)->uris_;
                  return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
              }};
    const LV2_URID intType = map(LV2_ATOM__Int);
    // The entries point at maxFrames_ and do not copy it, so it must outlive the instance. The
    // zero entry ends the list.
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType, &maxFrames_},
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), intType, &maxFrames_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    featureStore_ = {{LV2_URID__map, &map_}, {LV2_URID__unmap, &unmap_}, {LV2_OPTIONS__options, options_.data()},
                     {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    // featureStore_ must be complete by now, because the plug-in receives pointers to its
    // elements; the null added afterwards ends the array.
    for (const LV2_Feature& feature : featureStore_) features_.push_back(&feature);
    features_.push_back(nullptr);
    instance_ = lilv_plugin_instantiate(plugin_, sampleRate, features_.data());
    if (instance_ == nullptr) {
        why_ = "lilv_plugin_instantiate gave nothing";
        return;
    }

    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
    // The size is final here: from the connect calls below on, the plug-in holds the address of
    // each element.
    connected_.assign(ports, 0.0f);
    LilvNode* audio = lilv_new_uri(world_, LILV_URI_AUDIO_PORT);
    LilvNode* input = lilv_new_uri(world_, LILV_URI_INPUT_PORT);
    LilvNode* control = lilv_new_uri(world_, LILV_URI_CONTROL_PORT);
    for (std::uint32_t port = 0; port < ports; ++port) {
        const LilvPort* p = lilv_plugin_get_port_by_index(plugin_, port);
        const bool isInput = lilv_port_is_a(plugin_, p, input);
        // Audio ports are gathered in port order, and render() takes the first of each pair as
        // left and the second as right.
        if (lilv_port_is_a(plugin_, p, audio)) {
            (isInput ? audioIn_ : audioOut_).push_back(port);
            continue;
        }
        if (!std::isnan(defaults[port])) connected_[port] = defaults[port];
        lilv_instance_connect_port(instance_, port, &connected_[port]);
        // Only input controls are shown and saved. Control outputs are connected too, as the
        // plug-in writes to them, but stay out of both maps. The two maps get the same symbols,
        // which render() counts on when it looks up each port's shown value.
        if (lilv_port_is_a(plugin_, p, control) && isInput) {
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, p));
            portOf_[symbol] = port;
            shown_[symbol] = connected_[port];
        }
    }
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(audio);
    if (audioIn_.size() != 2 || audioOut_.size() != 2) {
        why_ = "the plug-in has no stereo audio ports";
        return;
    }
    lilv_instance_activate(instance_);
}

Lv2SessionHost::~Lv2SessionHost()
{
    if (instance_ != nullptr) {
        // When the stereo check fails, there is an instance that was never activated; it must be
        // freed but not deactivated.
        if (valid()) lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    lilv_world_free(world_);
}

tooltest::Audio Lv2SessionHost::render(const tooltest::Audio& input, std::size_t blockFrames)
{
    // The copy brings the input's format and length, and its samples are then overwritten block by
    // block. blockFrames must be at least 1 for the loop to advance, and at most the maxFrames
    // given at opening.
    tooltest::Audio out = input;
    const std::size_t frames = input.frames();
    std::vector<float> inLeft(blockFrames), inRight(blockFrames), outLeft(blockFrames), outRight(blockFrames);
    for (std::size_t first = 0; first < frames; first += blockFrames) {
        // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488.
        const std::size_t count = std::min(blockFrames, frames - first);
        for (std::size_t i = 0; i < count; ++i) {
            // Samples are interleaved, so frame 512 has its left sample at 1024 and its right one
            // at 1025.
            inLeft[i] = input.samples[2 * (first + i)];
            inRight[i] = input.samples[2 * (first + i) + 1];
        }
        // The start of a cycle: the shown values onto the ports.
        for (const auto& [symbol, port] : portOf_) connected_[port] = shown_.at(symbol);
        lilv_instance_connect_port(instance_, audioIn_[0], inLeft.data());
        lilv_instance_connect_port(instance_, audioIn_[1], inRight.data());
        lilv_instance_connect_port(instance_, audioOut_[0], outLeft.data());
        lilv_instance_connect_port(instance_, audioOut_[1], outRight.data());
        lilv_instance_run(instance_, static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            out.samples[2 * (first + i)] = outLeft[i];
            out.samples[2 * (first + i) + 1] = outRight[i];
        }
    }
    return out;
}

Session Lv2SessionHost::save(SessionText text)
{
    // lilv asks for the port values to save; the host answers with what it shows.
    LilvGetPortValueFunc shownValue = [](const char* symbol, void* data, std::uint32_t* size,
                                         std::uint32_t* type) -> const void* {
        auto* self = static_cast<Lv2SessionHost*>(data);
        const auto found = self->shown_.find(symbol);
        if (found == self->shown_.end()) return nullptr;
        *size = sizeof(float);
        *type = self->map(LV2_ATOM__Float);
        return &found->second;
    };
    Session session;
    // For Exact lilv gets no callback, so the Turtle carries the plug-in's own state without port
    // values; those go into session.ports below.
    LilvState* state = lilv_state_new_from_instance(plugin_, instance_, &map_, nullptr, nullptr, nullptr, nullptr,
                                                    text == SessionText::Lilv ? shownValue : nullptr, this,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    if (state == nullptr) return session;
    if (char* turtle = lilv_state_to_string(world_, &map_, &unmap_, state, "urn:quorbel:test-session", nullptr)) {
        session.state = turtle;
        lilv_free(turtle);
    }
    lilv_state_free(state);
    if (text == SessionText::Exact) {
        for (const auto& [symbol, value] : shown_) {
            char number[32];
            // Seventeen significant digits bring any float back unchanged: 0.1f is written as
            // 0.10000000149011612, and load() reads that as the same float.
            std::snprintf(number, sizeof number, "%.17g", static_cast<double>(value));
            session.ports.emplace_back(symbol, number);
        }
    }
    return session;
}

bool Lv2SessionHost::load(const Session& session, SessionText text)
{
    // The texts are applied before the Turtle is parsed, so they are already shown even when the
    // state turns out unreadable and the result is false.
    if (text == SessionText::Exact) {
        for (const auto& [symbol, number] : session.ports) {
            show(symbol, static_cast<float>(std::strtod(number.c_str(), nullptr)));
        }
    }
    LilvState* state = lilv_state_new_from_string(world_, &map_, session.state.c_str());
    if (state == nullptr) return false;
    auto setShown = [](const char* symbol, void* data, const void* value, std::uint32_t size, std::uint32_t type) {
        auto* self = static_cast<Lv2SessionHost*>(data);
        // The count check comes first because shown_[symbol] would otherwise add an entry for a
        // port that does not exist. Only floats are taken, the type save() hands to lilv.
        if (self->shown_.count(symbol) == 0 || size != sizeof(float) || type != self->map(LV2_ATOM__Float)) return;
        std::memcpy(&self->shown_[symbol], value, sizeof(float));
    };
    // The plug-in's own state goes straight to the instance, while port values only change what is
    // shown and wait for the next render().
    lilv_state_restore(state, instance_, setShown, this, 0, features_.data());
    lilv_state_free(state);
    return true;
}

// Numbers each new URI one higher than the last, starting at 1 since LV2 reserves 0; a known URI
// keeps its number. uris_ has to grow in step, as unmapping reads uris_[urid - 1].
LV2_URID Lv2SessionHost::map(const char* uri)
{
    const auto found = urids_.find(uri);
    if (found != urids_.end()) return found->second;
    const auto id = static_cast<LV2_URID>(urids_.size() + 1);
    urids_.emplace(uri, id);
    uris_.emplace_back(uri);
    return id;
}

}  // namespace quorbel::plugintest
