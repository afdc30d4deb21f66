// An LV2 host of ours on lilv: the bundle from its folder, the features DPF's
// LV2 build asks for (URID map, options with the block lengths), control
// ports found by symbol, and state saved and restored through lilv's own
// state text, as a host writes it into a session.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include "plugins/QuorbelPluginParameters.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginHosts.h"

namespace quorbel::plugintest {

namespace {

constexpr const char* kUri = "urn:quorbel:mid-side-eq";

// Turns a parameter index into a port symbol, the key under which the constructor files each port.
// After the settings and the bypass, every index other than the left peak is taken as the right
// peak, so callers must pass a known one.
std::string symbolOf(std::uint32_t index)
{
    if (index < plugins::kSettingCount) return kParams[index].name;
    if (index == plugins::kBypassParameter) return "lv2_enabled";
    return index == plugins::kOutputPeakLeft ? "outputPeakLeft" : "outputPeakRight";
}

// Keeps one plug-in instance together with the memory its control ports point at. The constructor
// does all the opening; when it fails it stores a reason and returns early, and then only valid(),
// why() and the destructor may be used. The LV2 features hold pointers to this object and its
// members, so it must stay where it was built, neither copied nor moved.
class Lv2Host final : public FormatHost {
public:
    Lv2Host(const std::string& bundlePath, double sampleRate, std::uint32_t maxFrames)
        : maxFrames_(static_cast<std::int32_t>(maxFrames))
    {
        world_ = lilv_world_new();
        LilvNode* path = lilv_new_string(world_, QUORBEL_LV2_SYSTEM_DIR);
        // Must come before lilv_world_load_all, which then searches this folder in place of the
        // usual LV2 path.
        lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
        lilv_world_load_all(world_);
        // A bundle URI has to end in a slash, since the files its manifest names are resolved
        // against it.
        LilvNode* bundle = lilv_new_file_uri(world_, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle(world_, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world_, kUri);
        // The plug-in belongs to the world: it is not freed on its own and must not be used after
        // lilv_world_free.
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
        lilv_node_free(uri);
        if (plugin_ == nullptr) {
            fail("lilv does not find the plug-in in the bundle");
            return;
        }

        map_.handle = this;
        map_.map = [](LV2_URID_Map_Handle handle, const char* text) { return static_cast<Lv2Host*>(handle)->map(text); };
        unmap_.handle = this;
        unmap_.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) -> const char* {
            const auto& uris = static_cast<Lv2Host*>(handle)->uris_;
            // Ids start at 1, so id 1 is uris_[0]; 0 and numbers not yet given out answer null.
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        };
        const LV2_URID intType = map(LV2_ATOM__Int);
        const LV2_URID floatType = map(LV2_ATOM__Float);
        rate_ = static_cast<float>(sampleRate);
        // The entries point at maxFrames_ and rate_, so both are set beforehand and must live as
        // long as the instance. The all-zero entry ends the list.
        options_ = {
            {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType, &maxFrames_},
            {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), intType,
             &maxFrames_},
            {LV2_OPTIONS_INSTANCE, 0, map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &rate_},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        // Filled in one go before features_ takes the addresses of its elements, because later
        // growth would move them. boundedBlockLength carries no data: its presence alone promises
        // that no run is longer than the maximum block length.
        featureStore_ = {{LV2_URID__map, &map_}, {LV2_URID__unmap, &unmap_}, {LV2_OPTIONS__options, options_.data()},
                         {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
        for (const LV2_Feature& feature : featureStore_) features_.push_back(&feature);
        features_.push_back(nullptr);
        instance_ = lilv_plugin_instantiate(plugin_, sampleRate, features_.data());
        if (instance_ == nullptr) {
            fail("lilv_plugin_instantiate gave nothing");
            return;
        }

        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
        LilvNode* audioClass = lilv_new_uri(world_, LV2_CORE__AudioPort);
        // Sized once, before any port is connected: the plug-in keeps the addresses of these
        // elements, and a later resize would leave it with stale ones.
        controls_.assign(ports, 0.0f);
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
        for (std::uint32_t port = 0; port < ports; ++port) {
            const LilvPort* p = lilv_plugin_get_port_by_index(plugin_, port);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, p));
            portOf_[symbol] = port;
            // lilv reports NaN for a port without a default; such a port stays at 0.
            if (!std::isnan(defaults[port])) controls_[port] = defaults[port];
            // Output controls are connected too, so the peaks the plug-in writes can be read
            // through value(). Audio ports wait for process(), which has the buffers.
            if (!lilv_port_is_a(plugin_, p, audioClass)) lilv_instance_connect_port(instance_, port, &controls_[port]);
        }
        lilv_node_free(audioClass);
        lilv_instance_activate(instance_);
        // Set only once activation is done, so the destructor never deactivates an instance that
        // was not activated.
        active_ = true;
    }

    ~Lv2Host() override
    {
        if (active_) lilv_instance_deactivate(instance_);
        if (instance_ != nullptr) lilv_instance_free(instance_);
        // The preset nodes were made from this world, so they go before it does.
        for (LilvNode* node : owned_) lilv_node_free(node);
        lilv_world_free(world_);
    }

    bool valid() const override { return why_.empty(); }
    std::string why() const override { return why_; }

    // A control port holds one value for the whole run: the offset has no
    // place to go.
    void set(std::uint32_t index, float value, std::uint32_t /*offset*/) override
    {
        // lv2_enabled says the reverse of bypass: bypass 1 puts 0 on the port, and value() turns
        // that 0 back into 1.
        controls_[port(index)] = index == plugins::kBypassParameter ? 1.0f - value : value;
    }

    // A control port is plain memory that the plug-in reads in its next run, so a stopped plug-in
    // needs no other way to take a value.
    void setWhileStopped(std::uint32_t index, float value) override { set(index, value, 0); }

    double value(std::uint32_t index) override
    {
        const float v = controls_[port(index)];
        return index == plugins::kBypassParameter ? 1.0 - v : v;
    }

    ParameterInfo info(std::uint32_t index) override
    {
        ParameterInfo out;
        const LilvPort* p = lilv_plugin_get_port_by_index(plugin_, port(index));
        LilvNode* name = lilv_port_get_name(plugin_, p);
        out.name = lilv_node_as_string(name);
        lilv_node_free(name);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin_, p, &def, &min, &max);
        out.defaultValue = def ? lilv_node_as_float(def) : 0.0;
        out.minimum = min ? lilv_node_as_float(min) : 0.0;
        out.maximum = max ? lilv_node_as_float(max) : 0.0;
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        // LV2 marks a stepped port in one of three ways, as whole numbers, on/off or a list of
        // values, and any one of them is enough.
        out.stepped = has(p, LV2_CORE__integer) || has(p, LV2_CORE__toggled) || has(p, LV2_CORE__enumeration);
        LilvNode* enabled = lilv_new_uri(world_, LV2_CORE__enabled);
        LilvNode* designationKey = lilv_new_uri(world_, LV2_CORE__designation);
        LilvNodes* designation = lilv_port_get_value(plugin_, p, designationKey);
        // The bypass is known by its designation as lv2:enabled, not by its symbol or its name.
        out.bypass = designation != nullptr && lilv_nodes_contains(designation, enabled);
        lilv_nodes_free(designation);
        lilv_node_free(designationKey);
        lilv_node_free(enabled);
        out.unit = firstValue(p, LV2_UNITS__unit, LV2_UNITS__symbol);
        out.group = firstValue(p, LV2_PORT_GROUPS__group, LV2_CORE__name);
        return out;
    }

    // What a generic editor shows: the scale point's label, or the number.
    std::string text(std::uint32_t index, double value) override
    {
        const LilvPort* p = lilv_plugin_get_port_by_index(plugin_, port(index));
        std::string label;
        LilvScalePoints* points = lilv_port_get_scale_points(plugin_, p);
        LILV_FOREACH (scale_points, i, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            // Scale points are read as floats, so the value asked for is narrowed as well; a
            // double 0.1 would not equal the float 0.1.
            if (lilv_node_as_float(lilv_scale_point_get_value(point)) == static_cast<float>(value)) {
                label = lilv_node_as_string(lilv_scale_point_get_label(point));
            }
        }
        lilv_scale_points_free(points);
        if (!label.empty()) return label;
        char number[64];
        std::snprintf(number, sizeof number, "%g", value);
        return number;
    }

    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::uint32_t frames) override
    {
        // The buffers may change from call to call, so the audio ports are connected anew before
        // each run. frames must not exceed the maxFrames given at opening, which the plug-in was
        // told is the limit. The cast is needed because lilv takes a plain void pointer for inputs
        // and outputs alike.
        lilv_instance_connect_port(instance_, portOf_["lv2_audio_in_1"], const_cast<float*>(inLeft));
        lilv_instance_connect_port(instance_, portOf_["lv2_audio_in_2"], const_cast<float*>(inRight));
        lilv_instance_connect_port(instance_, portOf_["lv2_audio_out_1"], outLeft);
        lilv_instance_connect_port(instance_, portOf_["lv2_audio_out_2"], outRight);
        callPlugin([&] { lilv_instance_run(instance_, frames); });
    }

    PluginFacts facts() override
    {
        PluginFacts out;
        LilvNode* name = lilv_plugin_get_name(plugin_);
        out.name = lilv_node_as_string(name);
        lilv_node_free(name);
        if (LilvNode* author = lilv_plugin_get_author_name(plugin_)) {
            out.maker = lilv_node_as_string(author);
            lilv_node_free(author);
        }
        out.categories = lilv_node_as_string(lilv_plugin_class_get_label(lilv_plugin_get_class(plugin_)));
        // The list keeps the order of presets(), which loadPreset counts by. A preset without a
        // label adds no entry, so positions agree as long as each one has a label.
        for (const LilvNode* preset : presets()) {
            LilvNode* labelKey = lilv_new_uri(world_, LILV_NS_RDFS "label");
            LilvNodes* labels = lilv_world_find_nodes(world_, preset, labelKey, nullptr);
            if (labels != nullptr && lilv_nodes_size(labels) > 0) {
                out.presets.push_back(lilv_node_as_string(lilv_nodes_get_first(labels)));
            }
            lilv_nodes_free(labels);
            lilv_node_free(labelKey);
        }
        return out;
    }

    // A preset's port values, as a host's preset menu puts them on the ports.
    bool loadPreset(std::size_t index) override
    {
        const std::vector<const LilvNode*> all = presets();
        if (index >= all.size()) return false;
        // A manifest may name a preset and leave its port values in another file, so the resource
        // is loaded before the state is read from the world.
        lilv_world_load_resource(world_, all[index]);
        LilvState* state = lilv_state_new_from_world(world_, &map_, all[index]);
        if (state == nullptr) return false;
        // Port values go through setPort into controls_, and the plug-in's own state goes to the
        // instance. The new port values take effect with the next run.
        lilv_state_restore(state, instance_, setPort, this, 0, features_.data());
        lilv_state_free(state);
        return true;
    }

    // The state as a host writes it in a session: lilv's Turtle of the
    // plug-in's state and its input control values.
    std::vector<std::uint8_t> saveState() override
    {
        // The callback answers with the figure on the port itself, so lv2_enabled is saved as it
        // stands and not turned into a bypass value. A null answer means the port has no value to
        // save.
        LilvState* state = lilv_state_new_from_instance(
            plugin_, instance_, &map_, nullptr, nullptr, nullptr, nullptr,
            [](const char* symbol, void* data, uint32_t* size, uint32_t* type) -> const void* {
                auto* self = static_cast<Lv2Host*>(data);
                const auto found = self->portOf_.find(symbol);
                if (found == self->portOf_.end()) return nullptr;
                *size = sizeof(float);
                *type = self->map(LV2_ATOM__Float);
                return &self->controls_[found->second];
            },
            this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
        if (state == nullptr) return {};
        char* text = lilv_state_to_string(world_, &map_, &unmap_, state, "urn:quorbel:test-state", nullptr);
        lilv_state_free(state);
        if (text == nullptr) return {};
        std::vector<std::uint8_t> bytes(text, text + std::strlen(text));
        lilv_free(text);
        return bytes;
    }

    bool loadState(const std::vector<std::uint8_t>& bytes) override
    {
        // The saved bytes carry no terminating zero; the string supplies the one lilv's parser
        // needs.
        const std::string text(bytes.begin(), bytes.end());
        LilvState* state = lilv_state_new_from_string(world_, &map_, text.c_str());
        if (state == nullptr) return false;
        lilv_state_restore(state, instance_, setPort, this, 0, features_.data());
        lilv_state_free(state);
        return true;
    }

private:
    void fail(std::string why) { why_ = std::move(why); }

    // Receives one port value at a time during a restore, for loadPreset and loadState alike. A
    // whole number such as 5000 that arrives as an Int becomes 5000.0f. An unknown symbol, or a
    // type and size that match no branch, changes nothing.
    static void setPort(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
    {
        auto* self = static_cast<Lv2Host*>(data);
        const auto found = self->portOf_.find(symbol);
        if (found == self->portOf_.end()) return;
        // lilv hands over a preset's numbers in the type their Turtle has.
        float& port = self->controls_[found->second];
        if (type == self->map(LV2_ATOM__Float) && size == sizeof(float)) {
            std::memcpy(&port, value, sizeof(float));
        } else if (type == self->map(LV2_ATOM__Double) && size == sizeof(double)) {
            double number = 0.0;
            std::memcpy(&number, value, sizeof number);
            port = static_cast<float>(number);
        } else if (type == self->map(LV2_ATOM__Int) && size == sizeof(std::int32_t)) {
            std::int32_t number = 0;
            std::memcpy(&number, value, sizeof number);
            port = static_cast<float>(number);
        } else if (type == self->map(LV2_ATOM__Long) && size == sizeof(std::int64_t)) {
            std::int64_t number = 0;
            std::memcpy(&number, value, sizeof number);
            port = static_cast<float>(number);
        }
    }

    // The plug-in's presets, sorted by URI so that their order is fixed.
    std::vector<const LilvNode*> presets()
    {
        std::vector<const LilvNode*> out;
        LilvNode* presetClass = lilv_new_uri(world_, LV2_PRESETS__Preset);
        LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass);
        LILV_FOREACH (nodes, i, related) {
            // The collection's nodes end with lilv_nodes_free below, so copies are handed out.
            // owned_ keeps them until the destructor, which lets callers hold the pointers as long
            // as the host lives; each call adds a new set.
            out.push_back(lilv_node_duplicate(lilv_nodes_get(related, i)));
        }
        lilv_nodes_free(related);
        lilv_node_free(presetClass);
        std::sort(out.begin(), out.end(), [](const LilvNode* a, const LilvNode* b) {
            return std::strcmp(lilv_node_as_string(a), lilv_node_as_string(b)) < 0;
        });
        for (const LilvNode* node : out) owned_.push_back(const_cast<LilvNode*>(node));
        return out;
    }

    // Throws std::out_of_range when the plug-in has no port with that symbol.
    std::uint32_t port(std::uint32_t index) { return portOf_.at(symbolOf(index)); }

    // Gives a URI the same number for the life of this host, as LV2 requires. Numbering starts at
    // 1 because 0 is reserved for "no URID": in the constructor LV2_ATOM__Int gets 1,
    // LV2_ATOM__Float 2 and maxBlockLength 3. Both containers must grow together, since unmapping
    // reads uris_[id - 1].
    LV2_URID map(const char* uri)
    {
        const auto found = urids_.find(uri);
        if (found != urids_.end()) return found->second;
        const auto id = static_cast<LV2_URID>(urids_.size() + 1);
        urids_.emplace(uri, id);
        uris_.emplace_back(uri);
        return id;
    }

    bool has(const LilvPort* p, const char* property)
    {
        LilvNode* node = lilv_new_uri(world_, property);
        const bool yes = lilv_port_has_property(plugin_, p, node);
        lilv_node_free(node);
        return yes;
    }

    // The port's `predicate`, and of that the `label` predicate's value.
    std::string firstValue(const LilvPort* p, const char* predicate, const char* label)
    {
        LilvNode* key = lilv_new_uri(world_, predicate);
        LilvNodes* values = lilv_port_get_value(plugin_, p, key);
        lilv_node_free(key);
        // Stays empty when the port lacks the predicate or the node it names lacks the label;
        // HostView relies on this for settings without a unit. For a frequency port the first
        // lookup finds the unit's node and the second its symbol, "Hz".
        std::string out;
        if (values != nullptr && lilv_nodes_size(values) > 0) {
            const LilvNode* subject = lilv_nodes_get_first(values);
            LilvNode* labelKey = lilv_new_uri(world_, label);
            LilvNodes* labels = lilv_world_find_nodes(world_, subject, labelKey, nullptr);
            if (labels != nullptr && lilv_nodes_size(labels) > 0) out = lilv_node_as_string(lilv_nodes_get_first(labels));
            lilv_nodes_free(labels);
            lilv_node_free(labelKey);
        }
        lilv_nodes_free(values);
        return out;
    }

    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    bool active_ = false;
    // A signed 32-bit number because the options hand it over as an LV2_ATOM__Int.
    std::int32_t maxFrames_;
    float rate_ = 0.0f;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
    std::map<std::string, LV2_URID> urids_;
    std::vector<std::string> uris_;
    std::vector<LV2_Options_Option> options_;
    std::vector<LV2_Feature> featureStore_;
    std::vector<const LV2_Feature*> features_;
    std::vector<float> controls_;
    std::map<std::string, std::uint32_t> portOf_;
    std::vector<LilvNode*> owned_;
    std::string why_;
};

}  // namespace

// A failed opening still returns a host, so callers must ask valid() before anything else.
std::unique_ptr<FormatHost> openLv2Host(const std::string& bundle, double sampleRate, std::uint32_t maxFrames)
{
    return std::make_unique<Lv2Host>(bundle, sampleRate, maxFrames);
}

}  // namespace quorbel::plugintest
