// A CLAP host of ours: the plug-in's entry, its factory's one plug-in, the
// params and state extensions, and parameter changes as events in the
// block's input list.

#include <algorithm>
#include <cstring>

#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginHosts.h"
#include "tests/plugins/SharedLibrary.h"

namespace quorbel::plugintest {

namespace {

// Holds parameter events and presents them to the plug-in as a CLAP input list. The list owns
// nothing: ctx points back at this object and get returns addresses inside the vector, so the
// object must stay put and the vector unchanged while the plug-in reads it.
struct EventList {
    std::vector<clap_event_param_value_t> events;

    clap_input_events_t input()
    {
        clap_input_events_t list{};
        list.ctx = this;
        list.size = [](const clap_input_events_t* l) {
            return static_cast<uint32_t>(static_cast<EventList*>(l->ctx)->events.size());
        };
        list.get = [](const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t* {
            return &static_cast<EventList*>(l->ctx)->events[index].header;
        };
        return list;
    }
};

// Memory behind both state streams: saveState appends to bytes, while loadState fills bytes first
// and moves read forward as the plug-in consumes them.
struct ByteStream {
    std::vector<std::uint8_t> bytes;
    std::size_t read = 0;
};

// The constructor takes the plug-in through load, entry init, creation, plug-in init, activation
// and start, stopping at the first failure. The flags and plugin_ record how far it got, so the
// destructor undoes just those steps. set only queues events; process or setWhileStopped delivers
// them and empties the queue.
class ClapHost final : public FormatHost {
public:
    ClapHost(const std::string& path, double sampleRate, std::uint32_t maxFrames) : library_(path)
    {
        // host_ is filled before create_plugin, because the plug-in is handed its address there
        // and may call back from then on. The address has to hold for the plug-in's whole life.
        host_.clap_version = CLAP_VERSION;
        host_.host_data = this;
        host_.name = "quorbel-test-clap-host";
        host_.vendor = "Quorbel";
        host_.url = "";
        host_.version = "1";
        host_.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
        host_.request_restart = [](const clap_host_t*) {};
        host_.request_process = [](const clap_host_t*) {};
        host_.request_callback = [](const clap_host_t*) {};

        if (!library_.loaded()) {
            fail(path + ": " + library_.error());
            return;
        }
        entry_ = static_cast<const clap_plugin_entry_t*>(library_.symbol("clap_entry"));
        // A failed init leaves initialised_ false, so the destructor does not call deinit.
        if (entry_ == nullptr || !entry_->init(path.c_str())) {
            fail("no clap_entry, or its init failed");
            return;
        }
        initialised_ = true;
        const auto* factory = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
        // With exactly one plug-in, index 0 below can only mean that one.
        if (factory == nullptr || factory->get_plugin_count(factory) != 1) {
            fail("not one plug-in in the factory");
            return;
        }
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
        descriptor_ = descriptor;
        plugin_ = factory->create_plugin(factory, &host_, descriptor->id);
        // When init fails plugin_ is still set, so the destructor destroys the half-made instance.
        if (plugin_ == nullptr || !plugin_->init(plugin_)) {
            fail("create_plugin or init failed");
            return;
        }
        params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
        if (params_ == nullptr || state_ == nullptr) {
            fail("no params or state extension");
            return;
        }
        // The minimum of 1 frame lets a short last block through: 9600 frames in blocks of 256 end
        // with one of 128.
        if (!plugin_->activate(plugin_, sampleRate, 1, maxFrames)) {
            fail("activate failed");
            return;
        }
        active_ = true;
        if (!plugin_->start_processing(plugin_)) {
            fail("start_processing failed");
            return;
        }
        processing_ = true;
    }

    // Undoes the start in reverse, as CLAP requires: stop, deactivate, destroy, then deinit. This
    // body runs before library_ is destroyed, so the plug-in's code is still there for these
    // calls.
    ~ClapHost() override
    {
        if (processing_) plugin_->stop_processing(plugin_);
        if (active_) plugin_->deactivate(plugin_);
        if (plugin_ != nullptr) plugin_->destroy(plugin_);
        if (initialised_) entry_->deinit();
    }

    // An empty why_ is the only sign of success, so each fail needs a non-empty text.
    bool valid() const override { return why_.empty(); }
    std::string why() const override { return why_; }

    void set(std::uint32_t index, float value, std::uint32_t offset) override
    {
        clap_event_param_value_t event{};
        event.header.size = sizeof event;
        event.header.time = offset;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        // The index doubles as the CLAP parameter id here, in value and in text, whereas get_info
        // takes it as a position. The two must agree in the plug-in.
        event.param_id = index;
        // In CLAP -1 matches any note, port, channel or key; the zeros left by the initialiser
        // would address note 0, port 0 and so on.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        pending_.events.push_back(event);
    }

    // Events still queued by earlier set calls go out in the same flush, ahead of this one.
    // Clearing afterwards keeps the next process from sending them again.
    void setWhileStopped(std::uint32_t index, float value) override
    {
        set(index, value, 0);
        const clap_input_events_t events = pending_.input();
        clap_output_events_t sink{};
        // Accepts and drops whatever the plug-in reports; false would tell it that the push had
        // failed.
        sink.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
        params_->flush(plugin_, &events, &sink);
        pending_.events.clear();
    }

    double value(std::uint32_t index) override
    {
        double v = 0.0;
        params_->get_value(plugin_, index, &v);
        return v;
    }

    ParameterInfo info(std::uint32_t index) override
    {
        clap_param_info_t clap{};
        ParameterInfo out;
        // A refused index gives the default ParameterInfo, with an empty name and a range of 0 to
        // 0. unit stays empty on success too.
        if (!params_->get_info(plugin_, index, &clap)) return out;
        out.name = clap.name;
        out.group = clap.module;
        out.minimum = clap.min_value;
        out.maximum = clap.max_value;
        out.defaultValue = clap.default_value;
        out.stepped = (clap.flags & CLAP_PARAM_IS_STEPPED) != 0;
        out.bypass = (clap.flags & CLAP_PARAM_IS_BYPASS) != 0;
        return out;
    }

    std::string text(std::uint32_t index, double value) override
    {
        char display[256] = {};
        if (!params_->value_to_text(plugin_, index, value, display, sizeof display)) return "";
        return display;
    }

    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::uint32_t frames) override
    {
        // CLAP's buffer type has non-const channel pointers even for inputs, hence the casts.
        float* in[2] = {const_cast<float*>(inLeft), const_cast<float*>(inRight)};
        float* out[2] = {outLeft, outRight};
        clap_audio_buffer_t input{in, nullptr, 2, 0, 0};
        clap_audio_buffer_t output{out, nullptr, 2, 0, 0};
        // CLAP wants events in time order, while set may be called in any. Offsets 100, 0, 100
        // become 0, 100, 100, and stability keeps the two at 100 in the order they were set.
        std::stable_sort(pending_.events.begin(), pending_.events.end(),
                         [](const auto& a, const auto& b) { return a.header.time < b.header.time; });
        const clap_input_events_t events = pending_.input();
        clap_output_events_t sink{};
        sink.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
        // transport stays null, which in CLAP means a free-running host without a timeline.
        clap_process_t process{};
        process.steady_time = position_;
        process.frames_count = frames;
        process.audio_inputs = &input;
        process.audio_outputs = &output;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &events;
        process.out_events = &sink;
        // Only the plug-in's call goes through the watch; the sort, which may allocate, is done
        // before it.
        callPlugin([&] { plugin_->process(plugin_, &process); });
        // Offsets count from the start of their block, so an event kept for the next one would
        // land at the wrong time.
        pending_.events.clear();
        position_ += frames;
    }

    PluginFacts facts() override
    {
        PluginFacts out;
        out.name = descriptor_->name;
        out.maker = descriptor_->vendor;
        // The feature array ends with a null pointer. Entries are joined by single spaces, with
        // none before the first.
        for (const char* const* feature = descriptor_->features; feature != nullptr && *feature != nullptr; ++feature) {
            out.categories += std::string(out.categories.empty() ? "" : " ") + *feature;
        }
        return out;
    }

    // DPF 1.6 gives CLAP no preset extension.
    bool loadPreset(std::size_t) override { return false; }

    std::vector<std::uint8_t> saveState() override
    {
        ByteStream stream;
        clap_ostream_t out{};
        out.ctx = &stream;
        // Takes each piece whole and appends it, so the plug-in may write its state in as many
        // calls as it likes.
        out.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
            auto* bytes = static_cast<const std::uint8_t*>(buffer);
            auto& target = static_cast<ByteStream*>(s->ctx)->bytes;
            target.insert(target.end(), bytes, bytes + size);
            return static_cast<int64_t>(size);
        };
        if (!state_->save(plugin_, &out)) return {};
        return stream.bytes;
    }

    bool loadState(const std::vector<std::uint8_t>& state) override
    {
        ByteStream stream{state, 0};
        clap_istream_t in{};
        in.ctx = &stream;
        // As much as asked for, as hosts hand over a session's bytes held in
        // memory: DPF 1.6 misreads a state handed over in short pieces.
        in.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
            auto& source = *static_cast<ByteStream*>(s->ctx);
            // Never reads past the end: of 10 bytes, requests of 8 yield 8, then 2, then 0, which
            // CLAP takes as end of stream.
            const std::size_t count = std::min<std::size_t>(size, source.bytes.size() - source.read);
            std::memcpy(buffer, source.bytes.data() + source.read, count);
            source.read += count;
            return static_cast<int64_t>(count);
        };
        return state_->load(plugin_, &in);
    }

private:
    void fail(std::string why) { why_ = std::move(why); }

    clap_host_t host_{};
    SharedLibrary library_;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_descriptor_t* descriptor_ = nullptr;
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    bool initialised_ = false;
    bool active_ = false;
    bool processing_ = false;
    EventList pending_;
    std::int64_t position_ = 0;
    std::string why_;
};

}  // namespace

// Returns a host even when loading failed, so callers check valid() before using it.
std::unique_ptr<FormatHost> openClapHost(const std::string& path, double sampleRate, std::uint32_t maxFrames)
{
    return std::make_unique<ClapHost>(path, sampleRate, maxFrames);
}

}  // namespace quorbel::plugintest
