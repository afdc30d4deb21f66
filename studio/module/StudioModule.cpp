// The studio module's C interface: what the page, its AudioWorklet and its
// measuring worker call. Every DSP step goes through the plug-in's own code
// (created through its registration record) and every text through the
// tool's own codecs, so the page shows, plays and writes what the game runs
// and what `quorbel` reads.
//
// Texts returned are owned by the module and stay valid until the next call
// that returns a text. Errors come back as a text; success as null.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>
#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/MidSideScale.h"
#include "SoundEnginePlugin/QuorbelFXFactory.h"
#include "studio/module/AudioFileCheck.h"
#include "toolkit/BandResponse.h"
#include "studio/module/StudioEffect.h"
#include "studio/module/StudioMonitor.h"
#include "hostkit/SettingAutomation.h"
#include "toolkit/DemoSignal.h"
#include "toolkit/QuorbelPlugin.h"
#include "toolkit/PresetCodec.h"
#include "toolkit/ResponseMeasurement.h"
#include "toolkit/SettingValue.h"
#include "toolkit/ToolError.h"
#include "toolkit/ValueNames.h"

#include <nlohmann/json.hpp>

// The module hosts the plug-in from the static archive: the list head is
// the host's, and the factory header above keeps the registration record in
// the link. The record joins the list when _initialize runs the constructors.
extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

using quorbel::ParamInfo;
using quorbel::kParams;
using quorbel::tool::ParamBlock;

namespace {

std::string& lastText()
{
    static std::string text;
    return text;
}

const char* keep(std::string text)
{
    lastText() = std::move(text);
    return lastText().c_str();
}

// The plug-in as this module links it, found once through the list head.
const quorbel::tool::QuorbelPlugin& plugin()
{
    static const quorbel::tool::QuorbelPlugin linked = quorbel::tool::QuorbelPlugin::linked(g_pAKPluginList);
    return linked;
}

const ParamInfo* paramById(int id)
{
    return id >= 0 && id < static_cast<int>(kParams.size()) ? &kParams[static_cast<std::size_t>(id)] : nullptr;
}

ParamBlock toBlock(const std::uint8_t* bytes)
{
    ParamBlock block{};
    std::memcpy(block.data(), bytes, block.size());
    return block;
}

// A setting's role by the name the page keys a band's settings with.
const char* roleName(quorbel::ParamRole role)
{
    switch (role) {
    case quorbel::ParamRole::Enabled:
        return "Enabled";
    case quorbel::ParamRole::Channel:
        return "Channel";
    case quorbel::ParamRole::GainDb:
        return "GainDb";
    case quorbel::ParamRole::FrequencyHz:
        return "FrequencyHz";
    case quorbel::ParamRole::Type:
        return "Type";
    case quorbel::ParamRole::Q:
        break;
    }
    return "Q";
}

// Frequencies, mid and side curves of the last measurement, one after another.
std::vector<double>& responseValues()
{
    static std::vector<double> values;
    return values;
}

}  // namespace

extern "C" {

// --- the settings table --------------------------------------------------

EMSCRIPTEN_KEEPALIVE int quorbel_param_count() { return static_cast<int>(kParams.size()); }

// The bands, 0 to count - 1, as the settings' band numbers count them.
EMSCRIPTEN_KEEPALIVE int quorbel_band_count() { return quorbel::kBandCount; }

EMSCRIPTEN_KEEPALIVE const char* quorbel_param_name(int id)
{
    const ParamInfo* param = paramById(id);
    return param ? param->name : "";
}

// 0 bool, 1 int, 2 float.
EMSCRIPTEN_KEEPALIVE int quorbel_param_type(int id)
{
    const ParamInfo* param = paramById(id);
    return param ? static_cast<int>(param->type) : -1;
}

// 0 flag, 1 channel (mid/side), 2 filter type, 3 number.
EMSCRIPTEN_KEEPALIVE int quorbel_param_kind(int id)
{
    const ParamInfo* param = paramById(id);
    return param ? static_cast<int>(quorbel::tool::valueKind(*param)) : -1;
}

// The band a setting belongs to, 0 to kBandCount - 1, and what it is there: "Enabled",
// "Channel", "GainDb", "FrequencyHz", "Type" or "Q".
EMSCRIPTEN_KEEPALIVE int quorbel_param_band(int id)
{
    const ParamInfo* param = paramById(id);
    return param ? static_cast<int>(param->band) : -1;
}

EMSCRIPTEN_KEEPALIVE const char* quorbel_param_role(int id)
{
    const ParamInfo* param = paramById(id);
    return param ? roleName(param->role) : "";
}

// The channel values 0 to count - 1 and their names ("mid", "side").
EMSCRIPTEN_KEEPALIVE int quorbel_channel_count() { return static_cast<int>(quorbel::tool::kChannelNames.size()); }

EMSCRIPTEN_KEEPALIVE const char* quorbel_channel_name(int value)
{
    const auto& names = quorbel::tool::kChannelNames;
    return value >= 0 && value < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(value)] : "";
}

// The type codes offered, 0 to count - 1, each with a shape of its own.
EMSCRIPTEN_KEEPALIVE int quorbel_type_code_count()
{
    return static_cast<int>(quorbel::tool::kOfferedTypeCodes.size());
}

// The shape a Butterworth band builds for this type code, as the plug-in
// decides it: a filters::FilterShape number.
EMSCRIPTEN_KEEPALIVE int quorbel_filter_shape(int type) { return static_cast<int>(quorbel::butterworthShapeOf(type)); }

// A shape's name ("low shelf"), or "" for a number that is no shape.
EMSCRIPTEN_KEEPALIVE const char* quorbel_filter_shape_name(int shape)
{
    return quorbel::tool::shapeName(static_cast<quorbel::filters::FilterShape>(shape));
}

// 1 when a band of this shape uses its gain (the shelves), else 0.
EMSCRIPTEN_KEEPALIVE int quorbel_filter_shape_uses_gain(int shape)
{
    return quorbel::tool::shapeUsesGain(static_cast<quorbel::filters::FilterShape>(shape)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE float quorbel_param_default(int id)
{
    const ParamInfo* param = paramById(id);
    return param ? param->defaultValue : 0.0f;
}

EMSCRIPTEN_KEEPALIVE int quorbel_block_size() { return static_cast<int>(quorbel::kParamsBlockSize); }

// --- blocks, presets and typed values --------------------------------------

EMSCRIPTEN_KEEPALIVE void quorbel_block_defaults(std::uint8_t* block)
{
    const ParamBlock defaults = quorbel::tool::defaultParamBlock();
    std::memcpy(block, defaults.data(), defaults.size());
}

// What the parameter object holds after SetParam(id, value).
EMSCRIPTEN_KEEPALIVE void quorbel_block_store(std::uint8_t* block, int id, float value)
{
    const ParamInfo* param = paramById(id);
    if (param == nullptr) return;
    ParamBlock updated = toBlock(block);
    quorbel::tool::storeHostValue(updated, *param, value);
    std::memcpy(block, updated.data(), updated.size());
}

// A setting of the block as a float: a flag's byte, an int's value (exact
// up to 2^24), a float's bits.
EMSCRIPTEN_KEEPALIVE float quorbel_block_value(const std::uint8_t* block, int id)
{
    const ParamInfo* param = paramById(id);
    if (param == nullptr) return 0.0f;
    const ParamBlock copy = toBlock(block);
    switch (param->type) {
    case quorbel::ParamType::Bool:
        return static_cast<float>(quorbel::tool::readFlag(copy, *param));
    case quorbel::ParamType::Int:
        return static_cast<float>(quorbel::tool::readInt(copy, *param));
    case quorbel::ParamType::Float:
        return quorbel::tool::readFloat(copy, *param);
    }
    return 0.0f;
}

// The preset text `quorbel params decode` prints for this block.
EMSCRIPTEN_KEEPALIVE const char* quorbel_block_to_preset(const std::uint8_t* block)
{
    try {
        return keep(quorbel::tool::presetText(toBlock(block)));
    } catch (const std::exception& error) {
        return keep(std::string("{\"error\": \"") + error.what() + "\"}");
    }
}

// The block of a preset text, as `render --preset` and `params encode` make
// it, every number read from its digits. `source` names the file in the
// message. The block is written only on success.
EMSCRIPTEN_KEEPALIVE const char* quorbel_preset_to_block(const char* text, const char* source, std::uint8_t* block)
{
    try {
        const ParamBlock encoded = quorbel::tool::presetTextToBlock(text, std::string("'") + source + "'");
        std::memcpy(block, encoded.data(), encoded.size());
        return nullptr;
    } catch (const std::exception& error) {
        return keep(error.what());
    }
}

// A block file's bytes: exactly 76 of them, copied into `block`.
EMSCRIPTEN_KEEPALIVE const char* quorbel_block_import(const std::uint8_t* bytes, int size, const char* source,
                                                      std::uint8_t* block)
{
    if (size != static_cast<int>(quorbel::kParamsBlockSize)) {
        return keep(std::string("'") + source + "' holds " + std::to_string(size) +
                    " bytes; a parameter block is exactly " + std::to_string(quorbel::kParamsBlockSize));
    }
    std::memcpy(block, bytes, quorbel::kParamsBlockSize);
    return nullptr;
}

// The float a host sends for the typed text, as `--set NAME=TEXT` reads it.
EMSCRIPTEN_KEEPALIVE const char* quorbel_parse_value(int id, const char* text, float* value)
{
    const ParamInfo* param = paramById(id);
    if (param == nullptr) return keep("no setting with ID " + std::to_string(id));
    std::string problem;
    if (!quorbel::tool::parseSettingValue(*param, text, *value, problem)) {
        return keep(std::string(param->name) + ": " + problem);
    }
    return nullptr;
}

// --- live and offline effects ---------------------------------------------

// A new effect at `sampleRate`, its parameter object initialised with the
// block (or, with null, its own defaults). Null when the plug-in refuses.
EMSCRIPTEN_KEEPALIVE quorbel::studio::StudioEffect* quorbel_effect_create(std::uint32_t sampleRate,
                                                                          const std::uint8_t* block)
{
    try {
        const ParamBlock copy = block ? toBlock(block) : ParamBlock{};
        auto effect = std::make_unique<quorbel::studio::StudioEffect>(plugin().record(), sampleRate,
                                                                      block ? &copy : nullptr);
        return effect->failed() ? nullptr : effect.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE void quorbel_effect_destroy(quorbel::studio::StudioEffect* effect) { delete effect; }

EMSCRIPTEN_KEEPALIVE int quorbel_effect_set(quorbel::studio::StudioEffect* effect, int id, float value)
{
    return effect->set(static_cast<AkPluginParamID>(id), value);
}

EMSCRIPTEN_KEEPALIVE int quorbel_effect_load_block(quorbel::studio::StudioEffect* effect, const std::uint8_t* block,
                                                   int size)
{
    return effect->loadBlock(block, static_cast<AkUInt32>(size));
}

EMSCRIPTEN_KEEPALIVE int quorbel_effect_reset(quorbel::studio::StudioEffect* effect) { return effect->reset(); }

// Left at the returned address, right quorbel_effect_max_frames() floats later.
EMSCRIPTEN_KEEPALIVE float* quorbel_effect_samples(quorbel::studio::StudioEffect* effect)
{
    return effect->samples();
}

EMSCRIPTEN_KEEPALIVE int quorbel_effect_max_frames() { return quorbel::studio::StudioEffect::kMaxFrames; }

// Automation due at `startFrame` (a whole number of frames), then Execute on
// the first `frames` frames of both channels, in place.
EMSCRIPTEN_KEEPALIVE void quorbel_effect_process(quorbel::studio::StudioEffect* effect, int frames, double startFrame)
{
    effect->process(static_cast<AkUInt16>(frames), static_cast<std::int64_t>(startFrame));
}

// The breakpoints of one setting (times in seconds, values as sent through
// SetParam); a count of 0 removes its automation. Returns what is wrong with
// the breakpoints, or null.
EMSCRIPTEN_KEEPALIVE const char* quorbel_effect_automate(quorbel::studio::StudioEffect* effect, int id,
                                                         const double* times, const float* values, int count)
{
    const ParamInfo* param = paramById(id);
    if (param == nullptr) return keep("no setting with ID " + std::to_string(id));
    std::vector<quorbel::hostkit::AutomationPoint> points;
    for (int i = 0; i < count; ++i) points.push_back({times[i], values[i]});
    if (count > 0) {
        const std::string problem = quorbel::hostkit::automationProblem(points);
        if (!problem.empty()) return keep(std::string(param->name) + ": " + problem);
    }
    effect->automate(*param, std::move(points));
    return nullptr;
}

// What is wrong with breakpoints for a setting, or null when they can drive it.
EMSCRIPTEN_KEEPALIVE const char* quorbel_automation_problem(const double* times, const float* values, int count,
                                                            int id)
{
    const ParamInfo* param = paramById(id);
    if (param == nullptr) return keep("no setting with ID " + std::to_string(id));
    std::vector<quorbel::hostkit::AutomationPoint> points;
    for (int i = 0; i < count; ++i) points.push_back({times[i], values[i]});
    const std::string problem = quorbel::hostkit::automationProblem(points);
    return problem.empty() ? nullptr : keep(std::string(param->name) + ": " + problem);
}

// The value the automation of a setting gives at `timeSeconds`, or NaN when
// the setting is not automated.
EMSCRIPTEN_KEEPALIVE float quorbel_automation_value(const double* times, const float* values, int count, int id,
                                                    double timeSeconds)
{
    const ParamInfo* param = paramById(id);
    if (param == nullptr || count <= 0) return __builtin_nanf("");
    std::vector<quorbel::hostkit::AutomationPoint> points;
    for (int i = 0; i < count; ++i) points.push_back({times[i], values[i]});
    if (!quorbel::hostkit::automationProblem(points).empty()) return __builtin_nanf("");
    return quorbel::tool::automationOf(*param, std::move(points)).valueAt(timeSeconds);
}

// Peak levels of a stereo block: left, right, mid and side, the last two
// with the plug-in's mid-side scale.
EMSCRIPTEN_KEEPALIVE void quorbel_peak_levels(const float* left, const float* right, int frames, float* levels)
{
    constexpr float k = quorbel::kMidSideScale;
    float peaks[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < frames; ++i) {
        const float values[4] = {left[i], right[i], (left[i] + right[i]) * k, (left[i] - right[i]) * k};
        for (int c = 0; c < 4; ++c) {
            const float magnitude = values[c] < 0.0f ? -values[c] : values[c];
            if (magnitude > peaks[c]) peaks[c] = magnitude;
        }
    }
    std::memcpy(levels, peaks, sizeof peaks);
}

// --- response and demo ---------------------------------------------------

// The mid and side response of the block's settings at `sampleRate`,
// measured as `quorbel response` measures it. Returns the point count (0 on
// failure); then quorbel_response_values() holds the frequencies in Hz, the
// mid and the side curve in dB, `count` doubles each.
EMSCRIPTEN_KEEPALIVE int quorbel_response_measure(const std::uint8_t* block, std::uint32_t sampleRate, int points)
{
    try {
        quorbel::tool::SessionSettings settings;
        settings.initBlock = toBlock(block);
        const quorbel::tool::ResponseCurves curves =
            quorbel::tool::measureResponse(plugin(), settings, sampleRate, static_cast<std::size_t>(points));
        std::vector<double>& values = responseValues();
        values.assign(curves.frequencyHz.begin(), curves.frequencyHz.end());
        values.insert(values.end(), curves.midDb.begin(), curves.midDb.end());
        values.insert(values.end(), curves.sideDb.begin(), curves.sideDb.end());
        return points;
    } catch (const std::exception&) {
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE const double* quorbel_response_values() { return responseValues().data(); }

// The signal of `quorbel demo`, interleaved stereo, at `sampleRate`. The
// caller frees it with free(); the frame count goes to *frames.
EMSCRIPTEN_KEEPALIVE float* quorbel_demo_signal(int sampleRate, int* frames)
{
    try {
        const std::vector<float> signal =
            quorbel::tool::synthesiseDemoSignal(sampleRate, quorbel::tool::kDemoSeconds);
        auto* copy = static_cast<float*>(std::malloc(signal.size() * sizeof(float)));
        if (copy == nullptr) return nullptr;
        std::memcpy(copy, signal.data(), signal.size() * sizeof(float));
        *frames = static_cast<int>(signal.size() / 2);
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE const char* quorbel_demo_preset() { return quorbel::tool::showcasePresetJson(); }

// --- the curve from the coefficients ---------------------------------------

// The response of the block's settings from the coefficients the effect runs
// at `sampleRate`, at the frequencies `quorbel response` uses. Returns a JSON
// text of the bands' states, [{"enabled", "side", "runs", "reason"}, ...];
// quorbel_response_values() then holds the frequencies, each band's own
// curve, the mid and the side curve, `points` doubles each.
EMSCRIPTEN_KEEPALIVE const char* quorbel_band_response(const std::uint8_t* block, double sampleRate, int points)
{
    try {
        const quorbel::tool::BandResponses responses =
            quorbel::tool::bandResponses(toBlock(block), sampleRate, static_cast<std::size_t>(points));
        std::vector<double>& values = responseValues();
        values.assign(responses.frequencyHz.begin(), responses.frequencyHz.end());
        for (const auto& curve : responses.bandDb) values.insert(values.end(), curve.begin(), curve.end());
        values.insert(values.end(), responses.midDb.begin(), responses.midDb.end());
        values.insert(values.end(), responses.sideDb.begin(), responses.sideDb.end());
        nlohmann::json bands = nlohmann::json::array();
        for (const auto& band : responses.bands) {
            bands.push_back({{"enabled", band.enabled}, {"side", band.side}, {"runs", band.runs}, {"reason", band.reason}});
        }
        return keep(bands.dump());
    } catch (const std::exception& error) {
        return keep(std::string("{\"error\": ") + nlohmann::json(error.what()).dump() + "}");
    }
}

// --- listening -------------------------------------------------------------

EMSCRIPTEN_KEEPALIVE quorbel::studio::StudioMonitor* quorbel_monitor_create(double sampleRate)
{
    return new (std::nothrow) quorbel::studio::StudioMonitor(sampleRate);
}

EMSCRIPTEN_KEEPALIVE void quorbel_monitor_destroy(quorbel::studio::StudioMonitor* monitor) { delete monitor; }

EMSCRIPTEN_KEEPALIVE float* quorbel_monitor_dry(quorbel::studio::StudioMonitor* monitor) { return monitor->dry(); }

// The output of the effect without band `band` (1 to 4): left, then right.
EMSCRIPTEN_KEEPALIVE float* quorbel_monitor_alternative(quorbel::studio::StudioMonitor* monitor, int band)
{
    return monitor->alternative(band);
}

EMSCRIPTEN_KEEPALIVE float* quorbel_monitor_analysis(quorbel::studio::StudioMonitor* monitor)
{
    return monitor->analysis();
}

// solo: 0 for none, else the band; listen: 0 stereo, 1 mid only, 2 side only.
EMSCRIPTEN_KEEPALIVE void quorbel_monitor_set(quorbel::studio::StudioMonitor* monitor, int bypass, int matched,
                                              int solo, int listen, float trimDb)
{
    quorbel::studio::StudioMonitor::Setting setting;
    setting.bypass = bypass != 0;
    setting.matched = matched != 0;
    setting.solo = solo;
    setting.listen = listen == 1   ? quorbel::studio::Listen::Mid
                     : listen == 2 ? quorbel::studio::Listen::Side
                                   : quorbel::studio::Listen::Stereo;
    setting.trim = quorbel::studio::StudioMonitor::trimGain(trimDb);
    monitor->set(setting);
}

EMSCRIPTEN_KEEPALIVE void quorbel_monitor_process(quorbel::studio::StudioMonitor* monitor, float* wetLeft,
                                                  float* wetRight, int frames, float* outLeft, float* outRight)
{
    monitor->process(wetLeft, wetRight, frames, outLeft, outRight);
}

EMSCRIPTEN_KEEPALIVE double quorbel_monitor_match_db(const quorbel::studio::StudioMonitor* monitor)
{
    return monitor->matchDb();
}

// Four float peaks at `peaks`, the overs as a double at `overs`.
EMSCRIPTEN_KEEPALIVE void quorbel_monitor_take_levels(quorbel::studio::StudioMonitor* monitor, float* peaks,
                                                      double* overs)
{
    monitor->takeLevels(peaks, overs);
}

// The peak and the samples past 1 of a stereo signal: two doubles at `out`.
EMSCRIPTEN_KEEPALIVE void quorbel_clip_report(const float* left, const float* right, double frames, double* out)
{
    const quorbel::studio::ClipReport report = quorbel::studio::clipReport(left, right, static_cast<std::int64_t>(frames));
    out[0] = report.peak;
    out[1] = static_cast<double>(report.overs);
}

// --- audio files -------------------------------------------------------------

// What `quorbel render` would refuse in the file's bytes, as its message for
// `name`, or null. *channels gets the header's channel count (0 for a format
// the check does not read). `decodedFrames`: the frames the browser decoded,
// or -1 before decoding.
EMSCRIPTEN_KEEPALIVE const char* quorbel_audio_check(const std::uint8_t* bytes, double size, const char* name,
                                                     double decodedFrames, int* channels)
{
    const quorbel::studio::AudioFileFacts facts = quorbel::studio::checkAudioFile(
        bytes, static_cast<std::int64_t>(size), static_cast<std::int64_t>(decodedFrames));
    *channels = facts.channels;
    if (!facts.problem) return nullptr;
    return keep("cannot read " + quorbel::tool::inQuotes(name) + ": " + *facts.problem);
}

// The studio's demo: the signal of `quorbel demo` with its wide part laid
// over the rest, so that mid and side both sound from the first moment and a
// band on either changes what is heard at once. Interleaved stereo, freed
// by the caller; the frame count goes to *frames.
EMSCRIPTEN_KEEPALIVE float* quorbel_studio_demo_signal(int sampleRate, int* frames)
{
    try {
        const std::vector<float> demo = quorbel::tool::synthesiseDemoSignal(sampleRate, quorbel::tool::kDemoSeconds);
        const std::size_t count = demo.size() / 2;
        // The wide part is the last third.
        const std::size_t shift = count * 2 / 3;
        auto* mix = static_cast<float*>(std::malloc(demo.size() * sizeof(float)));
        if (mix == nullptr) return nullptr;
        constexpr float kEach = 0.70710677f;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t j = (i + shift) % count;
            mix[2 * i] = (demo[2 * i] + demo[2 * j]) * kEach;
            mix[2 * i + 1] = (demo[2 * i + 1] + demo[2 * j + 1]) * kEach;
        }
        *frames = static_cast<int>(count);
        return mix;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // extern "C"
