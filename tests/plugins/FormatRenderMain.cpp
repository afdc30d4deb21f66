// quorbel_plugin_render: one format's module rendered through a host of
// ours, the same program built for Linux and for Windows, so that the
// Windows DLL under Wine can be held to the Linux module's bits.
//
//     quorbel_plugin_render clap|vst3 MODULE
//
// renders 9600 frames of a signal made from integers alone (no maths library
// whose last bits could differ between the two systems) at 48 kHz in
// 256-frame blocks, with settings and eight moving lanes, and prints the
// FNV-1a hash of every output sample's bits.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostkit/SettingAutomation.h"
#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginHosts.h"

namespace {

using namespace quorbel;

constexpr std::uint32_t kFrames = 9600;
constexpr std::uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

AkPluginParamID idOf(const char* name)
{
    for (const ParamInfo& p : kParams) {
        if (std::strcmp(p.name, name) == 0) return p.id;
    }
    return 0;
}

// A saw, a triangle and a little noise, each sample an exact float.
tooltest::Audio testSignal()
{
    tooltest::Audio audio;
    audio.sampleRate = static_cast<int>(kRate);
    audio.channels = 2;
    audio.samples.resize(2 * kFrames);
    std::uint32_t noise = 12345;
    for (std::uint32_t n = 0; n < kFrames; ++n) {
        noise = noise * 1664525u + 1013904223u;
        const float grain = static_cast<float>(static_cast<std::int32_t>(noise >> 8) - (1 << 23)) / (1 << 27);
        const float saw = static_cast<float>(static_cast<std::int32_t>((n * 211u) % 1024u) - 512) / 1024.0f;
        const std::int32_t phase = static_cast<std::int32_t>((n * 37u) % 2048u);
        const float triangle = static_cast<float>(phase < 1024 ? phase - 512 : 1536 - phase) / 1024.0f;
        audio.samples[2 * n] = 0.8f * saw + grain;
        audio.samples[2 * n + 1] = 0.6f * triangle - grain;
    }
    return audio;
}

hostkit::AutomationPlayer lanes()
{
    using hostkit::AutomationShape;
    std::vector<hostkit::SettingAutomation> automation;
    automation.emplace_back(idOf("band1Type"), AutomationShape::Step,
                            std::vector<hostkit::AutomationPoint>{{0.0, 1}, {0.06, 2}});
    automation.emplace_back(idOf("band2GainDb"), AutomationShape::Linear,
                            std::vector<hostkit::AutomationPoint>{{0.0, 0}, {0.1, 12}});
    automation.emplace_back(idOf("band2Q"), AutomationShape::Linear,
                            std::vector<hostkit::AutomationPoint>{{0.0, 1}, {0.05, 1}, {0.13, 4}});
    automation.emplace_back(idOf("band3Enabled"), AutomationShape::Step,
                            std::vector<hostkit::AutomationPoint>{{0.0, 1}, {0.03, 0}, {0.08, 1}});
    automation.emplace_back(idOf("band3GainDb"), AutomationShape::Linear,
                            std::vector<hostkit::AutomationPoint>{{0.0, 0}, {0.02, -9}});
    automation.emplace_back(idOf("band4Channel"), AutomationShape::Step,
                            std::vector<hostkit::AutomationPoint>{{0.0, 1}, {0.09, 0}});
    automation.emplace_back(idOf("band4FrequencyHz"), AutomationShape::Linear,
                            std::vector<hostkit::AutomationPoint>{{0.0, 120}, {0.12, 900}});
    automation.emplace_back(idOf("band4GainDb"), AutomationShape::Linear,
                            std::vector<hostkit::AutomationPoint>{{0.0, 0}, {0.04, 6}});
    return hostkit::AutomationPlayer(std::move(automation));
}

std::uint64_t fnv1a(const std::vector<float>& samples)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const float sample : samples) {
        unsigned char bytes[sizeof sample];
        std::memcpy(bytes, &sample, sizeof sample);
        for (const unsigned char byte : bytes) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorbel::plugintest;
    if (argc != 3 || (std::strcmp(argv[1], "clap") != 0 && std::strcmp(argv[1], "vst3") != 0)) {
        std::fprintf(stderr, "usage: quorbel_plugin_render clap|vst3 MODULE\n");
        return 2;
    }
    const bool clap = std::strcmp(argv[1], "clap") == 0;
    const auto host = clap ? openClapHost(argv[2], kRate, kBlock) : openVst3Host(argv[2], kRate, kBlock);
    if (!host->valid()) {
        std::fprintf(stderr, "quorbel_plugin_render: %s\n", host->why().c_str());
        return 1;
    }
    host->set(idOf("band1Channel"), 0);
    host->set(idOf("band1FrequencyHz"), 2500);
    host->set(idOf("band3Channel"), 0);
    host->set(idOf("band3FrequencyHz"), 140.5f);
    hostkit::AutomationPlayer automation = lanes();
    const tooltest::Audio output = render(*host, testSignal(), kBlock, [&](std::int64_t frame) {
        automation.beforeBlock(frame, kRate, [&](AkPluginParamID id, float value) { host->set(id, value); });
    });
    std::printf("%s: %u frames, output hash %016llx\n", argv[1], kFrames,
                static_cast<unsigned long long>(fnv1a(output.samples)));
    return 0;
}
