// The golden-render table in a wasm module of its own, built from the same
// plug-in objects as the studio module: each case goes through the record
// found in the module's g_pAKPluginList exactly as the native golden test
// drives the loaded library (parameter Init with no block, SetParam for each
// change, effect Init, Execute per block), and the output is hashed the same
// way. golden-module.test.mjs runs it under Node.js against the recorded
// hashes.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "SoundEnginePlugin/QuorbelFXFactory.h"
#include "host/IAkPlugin.h"
#include "host/IAkPluginParam.h"
#include "tests/golden/GoldenCases.h"
#include "tools/hostkit/TrackingAllocator.h"
#include "tools/quorbel/LoadedPlugin.h"

// The module hosts the plug-in from the static archive: the list head is
// the host's, and the factory header above keeps the registration record in
// the link. The record joins the list when _initialize runs the constructors.
extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace {

class Context final : public AK::IAkEffectPluginContext {};

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

std::string& text()
{
    static std::string kept;
    return kept;
}

std::vector<float>& output()
{
    static std::vector<float> samples;
    return samples;
}

// The case's signal through a new parameter object and effect, in blocks of
// `blockSize` frames; the interleaved output lands in output(). Empty when
// the plug-in refused a call.
bool render(const quorbel::golden::GoldenCase& golden, AkUInt16 blockSize)
{
    static const quorbel::tool::LoadedPlugin plugin("");
    const AK::PluginRegistration& record = plugin.record();
    quorbel::hostkit::TrackingAllocator allocator;
    Context context;
    AK::IAkPluginParam* params = record.pCreateParamFunc(&allocator);
    bool ok = params != nullptr && params->Init(&allocator, nullptr, 0) == AK_Success;
    for (const auto& [id, value] : golden.changes) ok = ok && params->SetParam(id, &value, sizeof value) == AK_Success;
    auto* effect = ok ? static_cast<AK::IAkInPlaceEffectPlugin*>(record.pCreateFunc(&allocator)) : nullptr;
    AkAudioFormat format;
    format.uSampleRate = golden.sampleRate;
    format.channelConfig.uNumChannels = 2;
    ok = ok && effect != nullptr && effect->Init(&allocator, &context, params, format) == AK_Success;

    const std::vector<float> signal = quorbel::golden::goldenSignal(quorbel::golden::kGoldenFrames);
    output().assign(signal.size(), 0.0f);
    std::vector<float> planes(2 * static_cast<std::size_t>(blockSize));
    AkAudioBuffer buffer;
    buffer.pData = planes.data();
    buffer.channelConfig.uNumChannels = 2;
    buffer.uMaxFrames = blockSize;
    for (std::size_t start = 0; ok && start < quorbel::golden::kGoldenFrames; start += blockSize) {
        const std::size_t frames = std::min<std::size_t>(blockSize, quorbel::golden::kGoldenFrames - start);
        for (std::size_t i = 0; i < frames; ++i) {
            planes[i] = signal[2 * (start + i)];
            planes[blockSize + i] = signal[2 * (start + i) + 1];
        }
        buffer.uValidFrames = static_cast<AkUInt16>(frames);
        effect->Execute(&buffer);
        for (std::size_t i = 0; i < frames; ++i) {
            output()[2 * (start + i)] = planes[i];
            output()[2 * (start + i) + 1] = planes[blockSize + i];
        }
    }
    if (effect != nullptr) ok = effect->Term(&allocator) == AK_Success && ok;
    if (params != nullptr) ok = params->Term(&allocator) == AK_Success && ok;
    return ok && allocator.liveCount() == 0;
}

const quorbel::golden::GoldenCase* goldenCase(int index)
{
    const auto& cases = quorbel::golden::goldenCases();
    return index >= 0 && index < static_cast<int>(cases.size()) ? &cases[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int golden_case_count() { return static_cast<int>(quorbel::golden::goldenCases().size()); }

EMSCRIPTEN_KEEPALIVE const char* golden_case_name(int index)
{
    const auto* golden = goldenCase(index);
    return golden ? golden->name : "";
}

EMSCRIPTEN_KEEPALIVE int golden_case_rate(int index)
{
    const auto* golden = goldenCase(index);
    return golden ? static_cast<int>(golden->sampleRate) : 0;
}

// The changes of a case as SetParam receives them: id and value pairs.
EMSCRIPTEN_KEEPALIVE int golden_case_change_count(int index)
{
    const auto* golden = goldenCase(index);
    return golden ? static_cast<int>(golden->changes.size()) : 0;
}

EMSCRIPTEN_KEEPALIVE int golden_case_change_id(int index, int change)
{
    return goldenCase(index)->changes[static_cast<std::size_t>(change)].first;
}

EMSCRIPTEN_KEEPALIVE float golden_case_change_value(int index, int change)
{
    return goldenCase(index)->changes[static_cast<std::size_t>(change)].second;
}

EMSCRIPTEN_KEEPALIVE const char* golden_case_recorded_hash(int index)
{
    const auto* golden = goldenCase(index);
    return (text() = golden ? hex(golden->hash) : "").c_str();
}

EMSCRIPTEN_KEEPALIVE int golden_block_size_count()
{
    return static_cast<int>(sizeof quorbel::golden::kGoldenBlockSizes / sizeof quorbel::golden::kGoldenBlockSizes[0]);
}

EMSCRIPTEN_KEEPALIVE int golden_block_size(int index) { return quorbel::golden::kGoldenBlockSizes[index]; }

EMSCRIPTEN_KEEPALIVE int golden_frames() { return static_cast<int>(quorbel::golden::kGoldenFrames); }

// Renders a case; its hash, or an empty text when the plug-in refused.
// golden_output() then holds the interleaved output.
EMSCRIPTEN_KEEPALIVE const char* golden_case_render(int index, int blockSize)
{
    const auto* golden = goldenCase(index);
    if (golden == nullptr || !render(*golden, static_cast<AkUInt16>(blockSize))) return (text() = "").c_str();
    quorbel::golden::OutputHash hash;
    for (const float sample : output()) hash.add(sample);
    return (text() = hex(hash.value())).c_str();
}

EMSCRIPTEN_KEEPALIVE const float* golden_output() { return output().data(); }

// The golden signal, interleaved stereo, kGoldenFrames frames.
EMSCRIPTEN_KEEPALIVE const float* golden_signal()
{
    static const std::vector<float> signal = quorbel::golden::goldenSignal(quorbel::golden::kGoldenFrames);
    return signal.data();
}

}  // extern "C"
