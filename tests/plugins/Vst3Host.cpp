// A VST3 host of ours, written against the interface headers DPF ships
// (travesty): the module's entry, the factory's component and its edit
// controller (one object, or two when the plug-in has an editor), the
// processor fed with parameter change queues, and state through a byte
// stream given to the component and then to the controller, as a host
// restores a project.
//
// Parameter IDs are read from the controller: DPF puts parameters of its
// own ahead of ours, more of them when there is an editor.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <travesty/audio_processor.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>

#include "plugins/QuorbelPluginParameters.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginHosts.h"
#include "tests/plugins/SharedLibrary.h"

namespace quorbel::plugintest {

namespace {

// Narrows a UTF-16 string to bytes, keeping the low eight bits of each unit, so the result is
// right for plain ASCII text alone. It reads at most 128 units, the size of a v3_str_128, and so
// stops even when a title fills the array with no terminating zero.
std::string ascii(const int16_t* text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

v3_result V3_API noInterface(void*, const v3_tuid, void** obj)
{
    *obj = nullptr;
    return static_cast<v3_result>(V3_NO_INTERFACE);
}
// Stands for both ref and unref. The objects are members or locals of the host and end with their
// C++ scope, so a count would decide nothing; a plug-in that kept a pointer past that scope would
// hold a dangling one.
uint32_t V3_API oneReference(void*) { return 1; }

// One parameter's points in a block. Objects of ours are a vtable pointer
// followed by their data, as the interface's callers expect.
struct Queue {
    // Must stay the first member: the plug-in gets the address of the Queue and reads a pointer to
    // the function table there. Anything placed ahead of it would be taken for that table.
    const v3_param_value_queue_cpp* vtable;
    v3_param_id id = 0;
    std::vector<std::pair<int32_t, double>> points;

    static const v3_param_value_queue_cpp* functions()
    {
        static const v3_param_value_queue_cpp table = [] {
            v3_param_value_queue_cpp t{};
            t.query_interface = noInterface;
            t.ref = oneReference;
            t.unref = oneReference;
            t.queue.get_param_id = [](void* self) { return static_cast<Queue*>(self)->id; };
            t.queue.get_point_count = [](void* self) {
                return static_cast<int32_t>(static_cast<Queue*>(self)->points.size());
            };
            t.queue.get_point = [](void* self, int32_t index, int32_t* offset, double* value) -> v3_result {
                auto& points = static_cast<Queue*>(self)->points;
                // The sign is tested before the cast, since -1 as a size_t would be a huge index.
                // With three points, 0 to 2 pass, while -1 and 3 leave the out values untouched.
                if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return static_cast<v3_result>(V3_INVALID_ARG);
                *offset = points[index].first;
                *value = points[index].second;
                return V3_OK;
            };
            t.queue.add_point = [](void* self, int32_t offset, double value, int32_t* index) -> v3_result {
                auto& points = static_cast<Queue*>(self)->points;
                points.emplace_back(offset, value);
                if (index != nullptr) *index = static_cast<int32_t>(points.size() - 1);
                return V3_OK;
            };
            return t;
        }();
        return &table;
    }
};

// A block's parameter changes, one queue per parameter.
struct Changes {
    const v3_param_changes_cpp* vtable;
    std::vector<Queue> queues;

    // The reserve keeps queue addresses steady: queueFor, get_param_data and add_param_data hand
    // out references or pointers into the vector, and a reallocation would leave them dangling.
    // That holds up to 4096 queues, and clear keeps the capacity.
    Changes() : vtable(functions()) { queues.reserve(4096); }

    // Finds the queue for an ID or appends an empty one, so an ID has one queue however often it
    // is asked for. The search is linear, and the returned reference holds until the queues are
    // cleared or outgrow the reserve.
    Queue& queueFor(v3_param_id id)
    {
        for (Queue& queue : queues) {
            if (queue.id == id) return queue;
        }
        queues.push_back(Queue{Queue::functions(), id, {}});
        return queues.back();
    }

    static const v3_param_changes_cpp* functions()
    {
        static const v3_param_changes_cpp table = [] {
            v3_param_changes_cpp t{};
            t.query_interface = noInterface;
            t.ref = oneReference;
            t.unref = oneReference;
            t.changes.get_param_count = [](void* self) {
                return static_cast<int32_t>(static_cast<Changes*>(self)->queues.size());
            };
            t.changes.get_param_data = [](void* self, int32_t index) -> v3_param_value_queue** {
                auto& queues = static_cast<Changes*>(self)->queues;
                if (index < 0 || static_cast<std::size_t>(index) >= queues.size()) return nullptr;
                return reinterpret_cast<v3_param_value_queue**>(&queues[index]);
            };
            t.changes.add_param_data = [](void* self, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
                auto* changes = static_cast<Changes*>(self);
                Queue& queue = changes->queueFor(*id);
                // The position comes from pointer distance: the fourth queue in the vector gives
                // 3.
                if (index != nullptr) *index = static_cast<int32_t>(&queue - changes->queues.data());
                return reinterpret_cast<v3_param_value_queue**>(&queue);
            };
            return t;
        }();
        return &table;
    }
};

// A byte stream over a vector, read as much as asked for, as hosts hand over
// a project's bytes held in memory (DPF 1.6 misreads a state handed over in
// short pieces).
struct ByteStream {
    // The base comes first in memory, so the table reads as the three functions of v3_funknown
    // followed by the stream's own, the layout the interface's callers index into.
    struct Table : v3_funknown {
        v3_bstream stream;
    };
    const Table* vtable;
    std::vector<std::uint8_t> bytes;
    // Kept between 0 and bytes.size() by read and seek. The subtraction in read relies on that, as
    // an unsigned difference would wrap if the position passed the end.
    std::size_t position = 0;

    ByteStream() : vtable(functions()) {}

    static const Table* functions()
    {
        static const Table table = [] {
            Table t{};
            t.query_interface = noInterface;
            t.ref = oneReference;
            t.unref = oneReference;
            t.stream.read = [](void* self, void* buffer, int32_t size, int32_t* read) -> v3_result {
                auto* s = static_cast<ByteStream*>(self);
                // Held to what is left, with a negative size taken as 0. With 10 bytes and the
                // position at 7, a request for 8 copies 3 and moves to 10; the next read reports 0
                // bytes and still returns V3_OK, so the end shows in the count, not in the result.
                const std::size_t count =
                    std::min<std::size_t>(static_cast<std::size_t>(std::max(size, 0)), s->bytes.size() - s->position);
                std::memcpy(buffer, s->bytes.data() + s->position, count);
                s->position += count;
                if (read != nullptr) *read = static_cast<int32_t>(count);
                return V3_OK;
            };
            t.stream.write = [](void* self, void* buffer, int32_t size, int32_t* written) -> v3_result {
                auto* s = static_cast<ByteStream*>(self);
                const auto* bytes = static_cast<const std::uint8_t*>(buffer);
                s->bytes.insert(s->bytes.end(), bytes, bytes + size);
                if (written != nullptr) *written = size;
                return V3_OK;
            };
            t.stream.seek = [](void* self, int64_t pos, int32_t mode, int64_t* result) -> v3_result {
                auto* s = static_cast<ByteStream*>(self);
                // Where the offset counts from: the start, the current position, or the end for
                // the remaining mode. With 10 bytes, an offset of -4 from the end lands on 6.
                const int64_t base = mode == V3_SEEK_SET ? 0
                                     : mode == V3_SEEK_CUR ? static_cast<int64_t>(s->position)
                                                           : static_cast<int64_t>(s->bytes.size());
                const int64_t target = base + pos;
                if (target < 0 || target > static_cast<int64_t>(s->bytes.size())) return static_cast<v3_result>(V3_INVALID_ARG);
                s->position = static_cast<std::size_t>(target);
                if (result != nullptr) *result = target;
                return V3_OK;
            };
            t.stream.tell = [](void* self, int64_t* pos) -> v3_result {
                *pos = static_cast<int64_t>(static_cast<ByteStream*>(self)->position);
                return V3_OK;
            };
            return t;
        }();
        return &table;
    }

    v3_bstream** pointer() { return reinterpret_cast<v3_bstream**>(this); }
};

// What the controller calls on the host: an edit goes to the processor with
// the next block, and a restart for changed values (a program loaded on the
// controller) sends the processor every value the controller now holds.
struct Handler {
    struct Table : v3_funknown {
        v3_component_handler handler;
    };
    const Table* vtable;
    // Both callbacks must be set before the controller gets this handler, as calling an empty
    // std::function throws. The host's constructor fills them first.
    std::function<void(v3_param_id, double)> edit;
    std::function<void()> valuesChanged;

    Handler() : vtable(functions()) {}

    static const Table* functions()
    {
        static const Table table = [] {
            Table t{};
            t.query_interface = noInterface;
            t.ref = oneReference;
            t.unref = oneReference;
            t.handler.begin_edit = [](void*, v3_param_id) -> v3_result { return V3_OK; };
            t.handler.perform_edit = [](void* self, v3_param_id id, double normalised) -> v3_result {
                static_cast<Handler*>(self)->edit(id, normalised);
                return V3_OK;
            };
            t.handler.end_edit = [](void*, v3_param_id) -> v3_result { return V3_OK; };
            t.handler.restart_component = [](void* self, int32_t flags) -> v3_result {
                if ((flags & V3_RESTART_PARAM_VALUES_CHANGED) != 0) static_cast<Handler*>(self)->valuesChanged();
                return V3_OK;
            };
            return t;
        }();
        return &table;
    }

    v3_component_handler** pointer() { return reinterpret_cast<v3_component_handler**>(this); }
};

// Loads one module and drives it from entry to exit. Between the two, set and the handler gather
// points in input_, and process hands them to the processor and passes output values back to a
// separate controller. The methods that talk to the plug-in use controller_, component_ and
// processor_ unchecked, so call them after valid() has returned true.
class Vst3Host final : public FormatHost {
public:
    // A failed step records a reason and returns instead of throwing. The constructor therefore
    // completes, the destructor runs, and the flags and null pointers tell it how far the start
    // got.
    Vst3Host(const std::string& path, double sampleRate, std::uint32_t maxFrames) : library_(path)
    {
        if (!library_.loaded()) {
            fail(path + ": " + library_.error());
            return;
        }
        // The module's entry: ModuleEntry with the library's handle on Linux,
        // InitDll on Windows.
        using GetFactory = v3_plugin_factory** (V3_API*)();
        const auto getFactory = reinterpret_cast<GetFactory>(library_.symbol("GetPluginFactory"));
#if defined(_WIN32)
        const auto entry = reinterpret_cast<bool (V3_API*)()>(library_.symbol("InitDll"));
        const bool entered = entry != nullptr && entry();
#else
        const auto entry = reinterpret_cast<bool (*)(void*)>(library_.symbol("ModuleEntry"));
        const bool entered = entry != nullptr && entry(library_.handle());
#endif
        if (getFactory == nullptr || !entered) {
            fail("no module entry or GetPluginFactory, or the entry failed");
            return;
        }
        entered_ = true;
        factory_ = getFactory();
        if (factory_ == nullptr) {
            fail("GetPluginFactory gave nothing");
            return;
        }

        v3_class_info info{};
        if (v3_cpp_obj(factory_)->get_class_info(factory_, 0, &info) != V3_OK) {
            fail("no class 0");
            return;
        }
        void* object = nullptr;
        if (v3_cpp_obj(factory_)->create_instance(factory_, info.class_id, v3_component_iid, &object) != V3_OK ||
            object == nullptr) {
            {
            fail("create_instance of the component failed");
            return;
        }
        }
        component_ = static_cast<v3_component**>(object);
        if (v3_cpp_obj_initialize(component_, nullptr) != V3_OK) {
            fail("component initialize failed");
            return;
        }
        // Set after success, so that the destructor calls terminate only on a component that was
        // initialised.
        componentInitialised_ = true;
        // The processor is another interface of the same component. The query adds a reference,
        // which the destructor gives back apart from the component's own.
        if (v3_cpp_obj_query_interface(component_, v3_audio_processor_iid, &processor_) != V3_OK ||
            processor_ == nullptr) {
            {
            fail("no audio processor");
            return;
        }
        }
        // The controller: the component itself, or an object of its own class.
        if (v3_cpp_obj_query_interface(component_, v3_edit_controller_iid, &controller_) != V3_OK ||
            controller_ == nullptr) {
            // The component offers no edit controller itself, so it names the class to make one
            // from, and the factory creates it as a second object with its own initialize and
            // terminate.
            v3_tuid controllerClass{};
            if (v3_cpp_obj(component_)->get_controller_class_id(component_, controllerClass) != V3_OK) {
                {
            fail("no controller class");
            return;
        }
            }
            object = nullptr;
            if (v3_cpp_obj(factory_)->create_instance(factory_, controllerClass, v3_edit_controller_iid, &object) !=
                    V3_OK ||
                object == nullptr) {
                {
            fail("create_instance of the controller failed");
            return;
        }
            }
            controller_ = static_cast<v3_edit_controller**>(object);
            // From here on, values and state must be carried to the controller by hand, in process
            // and loadState. When the component is its own controller, this flag and
            // controllerInitialised_ stay false, and the one object is terminated once, through
            // component_.
            separateController_ = true;
            if (v3_cpp_obj_initialize(controller_, nullptr) != V3_OK) {
            fail("controller initialize failed");
            return;
        }
            controllerInitialised_ = true;
        }
        if (!findIds()) {
            fail("the controller lists no \"Band 1 on\"");
            return;
        }
        const int32_t count = v3_cpp_obj(controller_)->get_parameter_count(controller_);
        // Makes the output queues ahead of the first block, with room for four points each, so
        // that adding up to four points to one of them does not allocate while processing. The IDs
        // are taken to run from 0 to count - 1.
        for (int32_t id = 0; id < count; ++id) output_.queueFor(static_cast<v3_param_id>(id)).points.reserve(4);
        handler_.edit = [this](v3_param_id id, double normalised) {
            input_.queueFor(id).points.emplace_back(0, normalised);
        };
        handler_.valuesChanged = [this] {
            // Runs from "Band 1 on" up to and including kBypassParameter, hence the + 1; the
            // parameters DPF puts ahead are left out. The values are read back from the
            // controller, as the restart call carries none.
            for (std::uint32_t index = 0; index < plugins::kBypassParameter + 1; ++index) {
                const v3_param_id id = firstId_ + index;
                input_.queueFor(id).points.emplace_back(
                    0, v3_cpp_obj(controller_)->get_parameter_normalised(controller_, id));
            }
        };
        v3_cpp_obj(controller_)->set_component_handler(controller_, handler_.pointer());

        // The order matters to VST3: bus arrangement and processing setup are for an inactive
        // component, set_active comes next and set_processing last. The destructor goes back the
        // other way.
        v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
        v3_cpp_obj(processor_)->set_bus_arrangements(processor_, &stereo, 1, &stereo, 1);
        // maxFrames is the largest block promised to the plug-in, so process must not be called
        // with more frames.
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, static_cast<int32_t>(maxFrames), sampleRate};
        if (v3_cpp_obj(processor_)->setup_processing(processor_, &setup) != V3_OK) {
            fail("setup_processing failed");
            return;
        }
        v3_cpp_obj(component_)->activate_bus(component_, V3_AUDIO, V3_INPUT, 0, true);
        v3_cpp_obj(component_)->activate_bus(component_, V3_AUDIO, V3_OUTPUT, 0, true);
        if (v3_cpp_obj(component_)->set_active(component_, true) != V3_OK) {
            fail("set_active failed");
            return;
        }
        active_ = true;
        v3_cpp_obj(processor_)->set_processing(processor_, true);
        processing_ = true;
        sampleRate_ = sampleRate;
    }

    // Each step is guarded by its flag or pointer, since the constructor may have stopped
    // anywhere. Interfaces are released before the module's exit function runs, and library_ is a
    // member, so it outlives this body and the symbol lookup at its end.
    ~Vst3Host() override
    {
        // Cut first, so that the controller is not left with a pointer to handler_ while the host
        // is taken down.
        if (controller_ != nullptr) v3_cpp_obj(controller_)->set_component_handler(controller_, nullptr);
        if (processing_) v3_cpp_obj(processor_)->set_processing(processor_, false);
        if (active_) v3_cpp_obj(component_)->set_active(component_, false);
        if (processor_ != nullptr) v3_cpp_obj_unref(processor_);
        if (controllerInitialised_) v3_cpp_obj_terminate(controller_);
        if (controller_ != nullptr) v3_cpp_obj_unref(controller_);
        if (componentInitialised_) v3_cpp_obj_terminate(component_);
        if (component_ != nullptr) v3_cpp_obj_unref(component_);
        if (factory_ != nullptr) v3_cpp_obj_unref(factory_);
        if (entered_) {
#if defined(_WIN32)
            const char* exitName = "ExitDll";
#else
            const char* exitName = "ModuleExit";
#endif
            if (const auto exit = reinterpret_cast<bool (V3_API*)()>(library_.symbol(exitName))) exit();
        }
    }

    bool valid() const override { return why_.empty(); }
    std::string why() const override { return why_; }

    // As a host plays automation: the normalised value the controller gives
    // for the plain one, queued for the processor, and the controller told.
    void set(std::uint32_t index, float value, std::uint32_t offset) override
    {
        const v3_param_id id = firstId_ + index;
        const double normalised = v3_cpp_obj(controller_)->plain_parameter_to_normalised(controller_, id, value);
        // Queued, not yet heard: the point reaches the processor with the next process call. Calls
        // for one parameter should come in rising offset order, since the points stay in call
        // order.
        input_.queueFor(id).points.emplace_back(static_cast<int32_t>(offset), normalised);
        v3_cpp_obj(controller_)->set_parameter_normalised(controller_, id, normalised);
    }

    void setWhileStopped(std::uint32_t index, float value) override
    {
        // Tells the controller and queues nothing itself, unlike set, so the processor learns of
        // the value only if something else carries it there, such as an edit the controller
        // reports through handler_.
        const v3_param_id id = firstId_ + index;
        const double normalised = v3_cpp_obj(controller_)->plain_parameter_to_normalised(controller_, id, value);
        v3_cpp_obj(controller_)->set_parameter_normalised(controller_, id, normalised);
    }

    double value(std::uint32_t index) override
    {
        const v3_param_id id = firstId_ + index;
        const double normalised = v3_cpp_obj(controller_)->get_parameter_normalised(controller_, id);
        return v3_cpp_obj(controller_)->normalised_parameter_to_plain(controller_, id, normalised);
    }

    ParameterInfo info(std::uint32_t index) override
    {
        v3_param_info vst{};
        ParameterInfo out;
        // This call takes a position in the list, while the other calls take an ID. The sum
        // firstId_ + index serves as both, which needs IDs equal to their positions. If the call
        // fails, a default ParameterInfo goes back.
        if (v3_cpp_obj(controller_)->get_parameter_info(controller_, static_cast<int32_t>(firstId_ + index), &vst) !=
            V3_OK) {
            return out;
        }
        out.name = ascii(vst.title);
        out.unit = ascii(vst.units);
        out.stepped = vst.step_count > 0;
        out.bypass = (vst.flags & V3_PARAM_IS_BYPASS) != 0;
        const v3_param_id id = firstId_ + index;
        out.minimum = v3_cpp_obj(controller_)->normalised_parameter_to_plain(controller_, id, 0.0);
        out.maximum = v3_cpp_obj(controller_)->normalised_parameter_to_plain(controller_, id, 1.0);
        out.defaultValue = v3_cpp_obj(controller_)->normalised_parameter_to_plain(controller_, id,
                                                                                 vst.default_normalised_value);
        return out;
    }

    std::string text(std::uint32_t index, double value) override
    {
        const v3_param_id id = firstId_ + index;
        const double normalised = v3_cpp_obj(controller_)->plain_parameter_to_normalised(controller_, id, value);
        v3_str_128 text{};
        if (v3_cpp_obj(controller_)->get_parameter_string_for_value(controller_, id, normalised, text) != V3_OK) return "";
        return ascii(text);
    }

    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::uint32_t frames) override
    {
        float* in[2] = {const_cast<float*>(inLeft), const_cast<float*>(inRight)};
        float* out[2] = {outLeft, outRight};
        v3_audio_bus_buffers inputs{};
        inputs.num_channels = 2;
        inputs.channel_buffers_32 = in;
        v3_audio_bus_buffers outputs{};
        outputs.num_channels = 2;
        outputs.channel_buffers_32 = out;
        // Room for every parameter's output points, made before the call.
        for (Queue& queue : output_.queues) queue.points.clear();
        v3_process_data data{};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = static_cast<int32_t>(frames);
        data.num_input_buses = 1;
        data.num_output_buses = 1;
        data.inputs = &inputs;
        data.outputs = &outputs;
        data.input_params = reinterpret_cast<v3_param_changes**>(&input_);
        data.output_params = reinterpret_cast<v3_param_changes**>(&output_);
        callPlugin([&] { v3_cpp_obj(processor_)->process(processor_, &data); });
        input_.queues.clear();
        // The processor's output values (the meter) to the controller, as a
        // host passes them on.
        if (separateController_) {
            // The last point of a queue is the value at the end of the block, which is what the
            // controller should show. With a single object there is no second one to tell.
            for (const Queue& queue : output_.queues) {
                if (!queue.points.empty()) {
                    v3_cpp_obj(controller_)->set_parameter_normalised(controller_, queue.id, queue.points.back().second);
                }
            }
        }
    }

    PluginFacts facts() override
    {
        PluginFacts out;
        v3_factory_info info{};
        v3_cpp_obj(factory_)->get_factory_info(factory_, &info);
        out.maker = info.vendor;
        // Name and categories come with the second version of the factory interface, so they stay
        // at their defaults when the query fails. Success adds a reference, given back below.
        v3_plugin_factory_2** second = nullptr;
        if (v3_cpp_obj_query_interface(factory_, v3_plugin_factory_2_iid, &second) == V3_OK && second != nullptr) {
            v3_class_info_2 classInfo{};
            v3_cpp_obj(second)->get_class_info_2(second, 0, &classInfo);
            out.name = classInfo.name;
            out.categories = classInfo.sub_categories;
            v3_cpp_obj_unref(second);
        }
        // The programs: the strings of the program parameter's steps.
        if (programId_ >= 0) {
            // A parameter with n steps has n + 1 values, hence the <=. With programSteps_ at 3,
            // the values asked for are 0, 1/3, 2/3 and 1, giving four names; with 0 steps there is
            // one program, at 0.
            for (int32_t step = 0; step <= programSteps_; ++step) {
                v3_str_128 text{};
                const double normalised = programSteps_ > 0 ? static_cast<double>(step) / programSteps_ : 0.0;
                v3_cpp_obj(controller_)->get_parameter_string_for_value(controller_, static_cast<v3_param_id>(programId_),
                                                                          normalised, text);
                out.presets.push_back(ascii(text));
            }
        }
        return out;
    }

    // A host's program menu sets the program parameter on the controller.
    bool loadPreset(std::size_t index) override
    {
        if (programId_ < 0 || static_cast<int32_t>(index) > programSteps_) return false;
        const double normalised = programSteps_ > 0 ? static_cast<double>(index) / programSteps_ : 0.0;
        // The processor is not told here. A controller that answers with a restart for changed
        // values makes valuesChanged queue them, and the next process call brings the program
        // over.
        return v3_cpp_obj(controller_)->set_parameter_normalised(controller_, static_cast<v3_param_id>(programId_),
                                                                 normalised) == V3_OK;
    }

    // A project's save: the component's state; its load: that state given
    // to the component and, when it is a separate object, to the controller.
    std::vector<std::uint8_t> saveState() override
    {
        ByteStream stream;
        if (v3_cpp_obj(component_)->get_state(component_, stream.pointer()) != V3_OK) return {};
        return stream.bytes;
    }

    bool loadState(const std::vector<std::uint8_t>& state) override
    {
        ByteStream stream;
        stream.bytes = state;
        if (v3_cpp_obj(component_)->set_state(component_, stream.pointer()) != V3_OK) return false;
        if (separateController_) {
            // A fresh stream, because the component's reading has moved the position of the first
            // one on.
            ByteStream again;
            again.bytes = state;
            if (v3_cpp_obj(controller_)->set_component_state(controller_, again.pointer()) != V3_OK) return false;
        }
        return true;
    }

private:
    void fail(std::string why) { why_ = std::move(why); }

    // Walks the list once, noting the program parameter on the way and stopping at "Band 1 on". A
    // program parameter listed after that title would not be seen, and programId_ would stay -1.
    bool findIds()
    {
        const int32_t count = v3_cpp_obj(controller_)->get_parameter_count(controller_);
        for (int32_t i = 0; i < count; ++i) {
            v3_param_info info{};
            if (v3_cpp_obj(controller_)->get_parameter_info(controller_, i, &info) != V3_OK) continue;
            if ((info.flags & V3_PARAM_PROGRAM_CHANGE) != 0) {
                programId_ = static_cast<int32_t>(info.param_id);
                programSteps_ = info.step_count;
            }
            if (ascii(info.title) == "Band 1 on") {
                firstId_ = info.param_id;
                // Our parameters must fit in what is left of the list: with 30 listed and the
                // title at position 5, 25 remain to hold kParameterCount.
                return static_cast<std::uint32_t>(count) - static_cast<std::uint32_t>(i) >= plugins::kParameterCount;
            }
        }
        return false;
    }

    SharedLibrary library_;
    bool entered_ = false;
    v3_plugin_factory** factory_ = nullptr;
    v3_component** component_ = nullptr;
    v3_audio_processor** processor_ = nullptr;
    v3_edit_controller** controller_ = nullptr;
    bool separateController_ = false;
    bool componentInitialised_ = false;
    bool controllerInitialised_ = false;
    bool active_ = false;
    bool processing_ = false;
    double sampleRate_ = 48000.0;
    v3_param_id firstId_ = 0;
    // Stays -1 while no program parameter has been found, as 0 is a usable ID.
    int32_t programId_ = -1;
    int32_t programSteps_ = 0;
    Changes input_;
    Changes output_;
    Handler handler_;
    std::string why_;
};

}  // namespace

std::unique_ptr<FormatHost> openVst3Host(const std::string& path, double sampleRate, std::uint32_t maxFrames)
{
    // Gives a host even when the plug-in could not be opened; the caller learns that from valid()
    // and why().
    return std::make_unique<Vst3Host>(path, sampleRate, maxFrames);
}

}  // namespace quorbel::plugintest
