// quorbel render IN OUT: an audio file through the plug-in.

#include <cstdio>
#include <memory>

#include "tools/quorbel/Command.h"
#include "tools/quorbel/CommonOptions.h"
#include "tools/quorbel/Render.h"
#include "tools/fileio/StandardStreams.h"
#include "toolkit/MessageText.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

constexpr long long kMaxBlockFrames = 65535;  // uMaxFrames is 16 bits

struct RenderOptions {
    std::string input;
    std::string output;
    SettingsOptions settings;
    long long blockSize = 1024;
    std::string plugin;
};

AkUInt16 checkedBlockSize(long long frames)
{
    if (frames < 1) throw usageError("--block-size " + std::to_string(frames) + ": a block holds at least 1 frame");
    if (frames > kMaxBlockFrames) {
        throw usageError("--block-size " + std::to_string(frames) + ": a block holds at most " +
                         std::to_string(kMaxBlockFrames) + " frames (uMaxFrames is 16 bits)");
    }
    return static_cast<AkUInt16>(frames);
}

void runRender(const RenderOptions& options)
{
    RenderRequest request;
    request.inputPath = options.input;
    request.outputPath = options.output;
    request.blockSize = checkedBlockSize(options.blockSize);
    const SessionSettings settings = resolveSettings(options.settings);
    const QuorbelPlugin plugin = QuorbelPlugin::load(resolvePluginPath(options.plugin));
    const RenderSummary summary = renderFile(plugin, settings, request);
    if (!summary.note.empty()) writeStandardErrorLine(oneLine("quorbel render: " + summary.note));
    std::printf("rendered %s -> %s: %lld frames, %d channel%s at %d Hz, %lld blocks of %u frames%s\n",
                options.input.c_str(), options.output.c_str(), static_cast<long long>(summary.frames),
                summary.channels, summary.channels == 1 ? "" : "s", summary.sampleRate,
                static_cast<long long>(summary.blocks), static_cast<unsigned>(request.blockSize),
                summary.rf64 ? ", as RF64 (more audio than a plain WAV's 32-bit sizes hold)" : "");
}

}  // namespace

Command addRenderCommand(CLI::App& app)
{
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand(
        "render", "Render an audio file through the plug-in into a 32-bit float WAV at the input's rate and "
                  "channel count (RF64, WAV with 64-bit sizes, when the audio passes 4 GiB less 64 KiB). Only "
                  "stereo is equalised; the plug-in leaves other channel counts untouched.");
    render->add_option("IN", options->input, "Input audio file, any format libsndfile reads")->required();
    render->add_option("OUT", options->output, "Output WAV file; written only when the render succeeds")->required();
    addSettingsOptions(*render, options->settings);
    addAutomationOption(*render, options->settings);
    render->add_option("--block-size", options->blockSize, "Frames per Execute call (uMaxFrames), 1 to 65535")
        ->type_name("N")
        ->capture_default_str();
    addPluginOption(*render, options->plugin);
    render->footer("\nExamples:\n"
                   "  quorbel render mix.wav mix-eq.wav --preset warm.json\n"
                   "  quorbel render in.flac out.wav --set band2GainDb=-4 --set band2Channel=mid --block-size 256\n"
                   "  quorbel render in.wav sweep.wav --set band4Type=highpass --set band4Channel=mid \\\n"
                   "      --automate band4FrequencyHz=0:60,3:600,6:60 --automate band2Enabled=0:off,2:on\n"
                   "    (band 4's high pass moves from 60 Hz up to 600 Hz over 3 s and back; band 2 comes on at 2 s)" +
                   settingsHelpFooter());
    return {render, [options] { runRender(*options); }};
}

}  // namespace quorbel::tool
