// The library's LV2 entry point, and the list head the statically linked
// plug-in registers on. The head is this library's own: the version script
// exports lv2_descriptor alone, and the library binds its references to its
// own definitions, so an engine plug-in or another Quorbel loaded into the
// same DAW keeps its own list.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "SoundEnginePlugin/LittleEndian.h"
#include "SoundEnginePlugin/QuorbelFXFactory.h"
#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "hostkit/PluginLibrary.h"
#include "lv2/QuorbelLv2.h"

extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace quorbel::lv2 {

namespace {

// The largest of the block lengths the host declares through its options
// (maximum and nominal), or 0. Options need the URID map to be read.
std::uint32_t declaredBlockFrames(const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(lv2_features_data(features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr) return 0;
    const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominalLength = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    std::uint32_t largest = 0;
    for (const LV2_Options_Option* option = options; option->key != 0; ++option) {
        if (option->context != LV2_OPTIONS_INSTANCE || option->type != intType ||
            option->size != sizeof(std::int32_t) || option->value == nullptr) {
            continue;
        }
        if (option->key != maxLength && option->key != nominalLength) continue;
        const std::int32_t frames = *static_cast<const std::int32_t*>(option->value);
        if (frames > 0 && static_cast<std::uint32_t>(frames) > largest) largest = static_cast<std::uint32_t>(frames);
    }
    return largest;
}

const AK::PluginRegistration* quorbelRecord()
{
    // Walked as the engine walks a library's list.
    hostkit::PluginLibrary list = hostkit::PluginLibrary::linked(g_pAKPluginList, "the linked plug-in list");
    return list.find(kPluginType, kCompanyID, kPluginID);
}

// An instance and what its state needs from the host's URID map.
struct Instance {
    Instance(const AK::PluginRegistration& record, AkUInt32 sampleRate, std::uint32_t declaredFrames)
        : plugin(record, sampleRate, declaredFrames)
    {
    }
    QuorbelLv2 plugin;
    LV2_URID controlsKey = 0;  // 0: the host has no map, and nothing is saved
    LV2_URID chunkType = 0;
};

LV2_Handle instantiate(const LV2_Descriptor* /*descriptor*/, double rate, const char* /*bundlePath*/,
                       const LV2_Feature* const* features)
{
    // The engine's format holds a whole number of frames per second.
    if (!(rate >= 1.0 && rate <= 4294967295.0)) return nullptr;
    const AK::PluginRegistration* record = quorbelRecord();
    if (record == nullptr) return nullptr;
    try {
        auto* instance = new Instance(*record, static_cast<AkUInt32>(std::lround(rate)), declaredBlockFrames(features));
        if (const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map))) {
            instance->controlsKey = map->map(map->handle, kControlsStateKey);
            instance->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
        }
        return instance;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Instance& instance(LV2_Handle handle) { return *static_cast<Instance*>(handle); }

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) { instance(handle).plugin.connect(port, data); }
void activate(LV2_Handle handle) { instance(handle).plugin.activate(); }
void run(LV2_Handle handle, std::uint32_t frames) { instance(handle).plugin.run(frames); }
void deactivate(LV2_Handle handle) { instance(handle).plugin.deactivate(); }
void cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                           std::uint32_t /*flags*/, const LV2_Feature* const* /*features*/)
{
    const Instance& self = instance(handle);
    if (self.controlsKey == 0) return LV2_STATE_ERR_NO_FEATURE;
    const std::array<float, kParamCount> values = self.plugin.save();
    unsigned char bytes[kControlsStateSize];
    for (std::size_t i = 0; i < kParamCount; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        writeLittleEndian32(bytes + 4 * i, bits);
    }
    return store(state, self.controlsKey, bytes, sizeof bytes, self.chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              std::uint32_t /*flags*/, const LV2_Feature* const* /*features*/)
{
    Instance& self = instance(handle);
    if (self.controlsKey == 0) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t valueFlags = 0;
    const void* data = retrieve(state, self.controlsKey, &size, &type, &valueFlags);
    // Nothing saved, or not what this plug-in saves: the ports count.
    if (data == nullptr || size != kControlsStateSize || type != self.chunkType) {
        self.plugin.forgetRestored();
        return LV2_STATE_SUCCESS;
    }
    std::array<float, kParamCount> values{};
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const std::uint32_t bits = readLittleEndian32(static_cast<const unsigned char*>(data) + 4 * i);
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    self.plugin.restore(values);
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface stateInterface{saveState, restoreState};

const void* extensionData(const char* uri)
{
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
}

const LV2_Descriptor descriptor{kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

}  // namespace

}  // namespace quorbel::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &quorbel::lv2::descriptor : nullptr;
}
