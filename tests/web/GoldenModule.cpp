// The golden-render table in a wasm module of its own, built from the same
// archive as the studio module: each case goes through the record found in
// the module's g_pAKPluginList and a host session, exactly as the native
// golden test drives it, and the output is hashed the same way.
// module.test.mjs runs it under Node.js against the recorded hashes.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "SoundEnginePlugin/QuorbelFXFactory.h"
#include "hostkit/HostSession.h"
#include "tests/support/GoldenCases.h"
#include "toolkit/QuorbelPlugin.h"

// The module hosts the plug-in from the static archive: the list head is
// the host's, and the factory header above keeps the registration record in
// the link. The record joins the list when _initialize runs the constructors.
extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace {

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

// The case's signal through a host session over the module's own record,
// as the native golden test renders it: the parameter object with no block,
// SetParam for each change, the effect at the case's rate, Execute in blocks
// of `blockSize` frames. The interleaved output lands in output(). False
// when the plug-in refused a call or kept memory.
bool render(const quorbel::golden::GoldenCase& golden, AkUInt16 blockSize)
{
    static const quorbel::tool::QuorbelPlugin plugin = quorbel::tool::QuorbelPlugin::linked(g_pAKPluginList);
    quorbel::hostkit::HostSession session(&plugin.record());
    session.makeParams();
    for (const auto& [id, value] : golden.changes) session.set(id, value);
    session.makeEffect(golden.sampleRate, 2);
    output() = quorbel::golden::goldenSignal(quorbel::golden::kGoldenFrames);
    session.executeInterleaved(output().data(), quorbel::golden::kGoldenFrames, blockSize);
    session.end();
    return !session.hasProblems();
}

// A case whose settings move, as the native golden test renders it: the
// blocks cut at each move's frame, its changes sent before that block.
bool renderMoving(const quorbel::golden::MovingGoldenCase& golden, AkUInt16 blockSize)
{
    static const quorbel::tool::QuorbelPlugin plugin = quorbel::tool::QuorbelPlugin::linked(g_pAKPluginList);
    quorbel::hostkit::HostSession session(&plugin.record());
    session.makeParams();
    for (const auto& [id, value] : golden.changes) session.set(id, value);
    session.makeEffect(golden.sampleRate, 2);
    output() = quorbel::golden::goldenSignal(golden.frames);
    std::size_t done = 0;
    for (std::size_t move = 0; move <= golden.moves.size(); ++move) {
        const std::size_t until = move < golden.moves.size() ? golden.moves[move].frame : golden.frames;
        session.executeInterleaved(output().data() + 2 * done, until - done, blockSize);
        done = until;
        if (move == golden.moves.size()) break;
        for (const auto& [id, value] : golden.moves[move].changes) session.set(id, value);
    }
    session.end();
    return !session.hasProblems();
}

const quorbel::golden::MovingGoldenCase* movingCase(int index)
{
    const auto& cases = quorbel::golden::movingGoldenCases();
    return index >= 0 && index < static_cast<int>(cases.size()) ? &cases[static_cast<std::size_t>(index)] : nullptr;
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

// The cases whose settings move.
EMSCRIPTEN_KEEPALIVE int golden_moving_case_count()
{
    return static_cast<int>(quorbel::golden::movingGoldenCases().size());
}

EMSCRIPTEN_KEEPALIVE const char* golden_moving_case_name(int index)
{
    const auto* golden = movingCase(index);
    return golden ? golden->name : "";
}

EMSCRIPTEN_KEEPALIVE const char* golden_moving_case_recorded_hash(int index)
{
    const auto* golden = movingCase(index);
    return (text() = golden ? hex(golden->hash) : "").c_str();
}

// Renders a moving case; its hash, or an empty text when the plug-in refused.
EMSCRIPTEN_KEEPALIVE const char* golden_moving_case_render(int index, int blockSize)
{
    const auto* golden = movingCase(index);
    if (golden == nullptr || !renderMoving(*golden, static_cast<AkUInt16>(blockSize))) return (text() = "").c_str();
    quorbel::golden::OutputHash hash;
    for (const float sample : output()) hash.add(sample);
    return (text() = hex(hash.value())).c_str();
}

// The golden signal, interleaved stereo, kGoldenFrames frames.
EMSCRIPTEN_KEEPALIVE const float* golden_signal()
{
    static const std::vector<float> signal = quorbel::golden::goldenSignal(quorbel::golden::kGoldenFrames);
    return signal.data();
}

}  // extern "C"
