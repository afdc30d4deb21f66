// quorbel render IN OUT: an audio file through the plug-in.

#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>

#include "tools/quorbel/Command.h"
#include "tools/quorbel/CommonOptions.h"
#include "tools/quorbel/Render.h"
#include "tools/quorbel/RenderBatch.h"
#include "tools/fileio/StandardStreams.h"
#include "toolkit/MessageText.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

// Renders audio through the plug-in, either one input to one output or, with an output folder,
// many inputs at once. runRender() picks the mode from the folder option and hands batches to
// runBatch(). Both check the numeric options first, then resolve the settings, then load the
// plug-in, and only then start on the audio, so a mistake on the command line costs no rendering.
// Results go to standard output, and failures leave as exceptions.
constexpr long long kMaxBlockFrames = 65535;  // uMaxFrames is 16 bits

// Upper bound for --jobs, checked before the value is narrowed to int.
constexpr long long kMaxJobs = 256;

// Filled by CLI11 through references. The numbers are long long so that a value out of range
// reaches the checks below, with its own message, before any narrowing.
struct RenderOptions {
    std::vector<std::string> files;  // IN OUT, or with --out-dir the inputs
    std::string outputFolder;
    long long jobs = 0;  // 0: one per core
    SettingsOptions settings;
    long long blockSize = 1024;
    std::string plugin;
};

// Both modes take their block size from here. The two checks make the final cast lossless; without
// the upper one, 65536 would wrap to 0.
AkUInt16 checkedBlockSize(long long frames)
{
    if (frames < 1) throw usageError("--block-size " + std::to_string(frames) + ": a block holds at least 1 frame");
    if (frames > kMaxBlockFrames) {
        throw usageError("--block-size " + std::to_string(frames) + ": a block holds at most " +
                         std::to_string(kMaxBlockFrames) + " frames (uMaxFrames is 16 bits)");
    }
    return static_cast<AkUInt16>(frames);
}

// Inserts commas from the right, so each insertion leaves the positions still to come unchanged:
// 1234567 becomes 1234,567 at index 4, then 1,234,567 at index 1. The index is signed because it
// goes below zero for short numbers: "12" starts at -1 and the loop is skipped. `count` must not
// be negative.
std::string thousands(std::int64_t count)
{
    std::string digits = std::to_string(count);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

// One set of settings and one loaded plug-in serve the whole batch. The inputs are planned after
// both are ready, so bad settings or a plug-in that does not load stop the command before the file
// list is worked out.
void runBatch(const RenderOptions& options)
{
    if (options.jobs < 0 || options.jobs > kMaxJobs) {
        throw usageError("--jobs " + std::to_string(options.jobs) + ": from 1 to " + std::to_string(kMaxJobs) +
                         " renders at a time (0 or none: one per core)");
    }
    BatchRequest request;
    request.blockSize = checkedBlockSize(options.blockSize);
    request.outputFolder = options.outputFolder;
    // The range check above has already bounded the value, so the cast to int keeps it.
    request.jobs = options.jobs == 0 ? availableCores() : static_cast<int>(options.jobs);
    const SessionSettings settings = resolveSettings(options.settings);
    const QuorbelPlugin plugin = QuorbelPlugin::load(resolvePluginPath(options.plugin));
    request.files = planBatch(options.files, options.outputFolder);
    const BatchSummary summary = renderBatch(plugin, settings, request);
    // Files that failed count too, so the report reads "rendered 3 of 5 files" when two failed.
    const std::int64_t total = summary.rendered + summary.failed;
    // The number shown as "at a time" is capped by the number of files: 8 jobs over 3 files print
    // 3, and an empty batch prints 1. The temporary strings behind the c_str() calls live until
    // the printf statement ends.
    std::printf("rendered %s of %s file%s into %s: %s frames, %d at a time, blocks of %u frames%s\n",
                thousands(summary.rendered).c_str(), thousands(total).c_str(), total == 1 ? "" : "s",
                inQuotes(options.outputFolder).c_str(), thousands(summary.frames).c_str(),
                std::min<int>(request.jobs, static_cast<int>(std::max<std::int64_t>(total, 1))),
                static_cast<unsigned>(request.blockSize),
                summary.failed == 0 ? "" : ("; " + thousands(summary.failed) + " failed").c_str());
    // Thrown only after the summary line is printed, so a partly failed batch still reports what
    // it rendered and then ends as a failure.
    if (summary.failed > 0) {
        throw runtimeError(thousands(summary.failed) + " of " + thousands(total) + " file" + (total == 1 ? "" : "s") +
                           " failed; each is named above with its reason");
    }
}

void runRender(const RenderOptions& options)
{
    // With a folder given, the file list may have any length, so the two-file checks below must
    // not be reached.
    if (!options.outputFolder.empty()) return runBatch(options);
    if (options.files.size() < 2) {
        throw usageError("render IN OUT: OUT is missing (or give --out-dir DIR to render inputs into a folder)");
    }
    if (options.files.size() > 2) {
        throw usageError(
            "render IN OUT takes one input and its output; several inputs go into a folder with --out-dir DIR");
    }
    // 0 is also the default, so an explicit --jobs 0 passes here as if it had not been given.
    if (options.jobs != 0) throw usageError("--jobs is for a batch, with --out-dir DIR");
    const std::string& input = options.files[0];
    const std::string& output = options.files[1];
    RenderRequest request;
    request.inputPath = input;
    request.outputPath = output;
    request.blockSize = checkedBlockSize(options.blockSize);
    const SessionSettings settings = resolveSettings(options.settings);
    const QuorbelPlugin plugin = QuorbelPlugin::load(resolvePluginPath(options.plugin));
    const RenderSummary summary = renderFile(plugin, settings, request);
    // Goes to standard error, which keeps the result line the only thing this function prints on
    // standard output.
    if (!summary.note.empty()) writeStandardErrorLine(oneLine("quorbel render: " + summary.note));
    std::printf("rendered %s -> %s: %lld frames, %d channel%s at %d Hz, %lld blocks of %u frames%s\n",
                input.c_str(), output.c_str(), static_cast<long long>(summary.frames),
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
    // One list takes both forms of the command line, so the parser can only insist on at least one
    // entry. runRender() checks for exactly two when no folder is given.
    render
        ->add_option("IN OUT", options->files,
                     "IN: an audio file, any format libsndfile reads; OUT: the WAV file to write, only when the "
                     "render succeeds. With --out-dir: any number of inputs, files or folders")
        ->required();
    render->add_option("--out-dir", options->outputFolder,
                       "Render every input into this folder (made if missing): a file under its own name, a "
                       "folder's audio files under their paths below it, each ending in .wav. A file that fails is "
                       "named with its reason while the others render; the exit code is 1 if any failed")
        ->type_name("DIR");
    render->add_option("--jobs", options->jobs, "With --out-dir: files rendered at a time (default: one per core)")
        ->type_name("N");
    addSettingsOptions(*render, options->settings);
    // Automation goes into the same SettingsOptions as the plain settings, so resolveSettings()
    // sees both together.
    addAutomationOption(*render, options->settings);
    // The default shown in the help is read from the field at this point, so it follows the
    // initial value in RenderOptions.
    render->add_option("--block-size", options->blockSize, "Frames per Execute call (uMaxFrames), 1 to 65535")
        ->type_name("N")
        ->capture_default_str();
    addPluginOption(*render, options->plugin);
    render->footer("\nExamples:\n"
                   "  quorbel render mix.wav mix-eq.wav --preset warm.json\n"
                   "  quorbel render in.flac out.wav --set band2GainDb=-4 --set band2Channel=mid --block-size 256\n"
                   "  quorbel render in.wav sweep.wav --set band4Type=highpass --set band4Channel=mid \\\n"
                   "      --automate band4FrequencyHz=0:60,3:600,6:60 --automate band2Enabled=0:off,2:on\n"
                   "    (band 4's high pass moves from 60 Hz up to 600 Hz over 3 s and back; band 2 comes on at 2 s)\n"
                   "  quorbel render sounds/ extra/door.flac --out-dir rendered/ --preset warm.json --jobs 8\n"
                   "    (every audio file below sounds/ into rendered/, sounds/ui/click.aif as rendered/ui/click.wav)" +
                   settingsHelpFooter());
    // The lambda's share keeps the options alive after this function returns. CLI11 writes into
    // them during parsing, so they must be read only when the lambda runs, not here.
    return {render, [options] { runRender(*options); }};
}

}  // namespace quorbel::tool
