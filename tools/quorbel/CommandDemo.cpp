// quorbel demo: a test signal through a showcase preset, with its response.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "tools/fileio/AudioFileReader.h"
#include "tools/fileio/AudioFileWriter.h"
#include "tools/reports/AudioLevels.h"
#include "toolkit/BandSummary.h"
#include "tools/quorbel/Command.h"
#include "tools/quorbel/CommonOptions.h"
#include "toolkit/DemoSignal.h"
#include "tools/fileio/OutputFile.h"
#include "toolkit/PresetFile.h"
#include "tools/quorbel/Render.h"
#include "tools/reports/ResponseCsv.h"
#include "tools/reports/ResponseSvg.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

struct DemoOptions {
    std::string folder = "demo-out";
    std::string plugin;
};

// The file must be stereo, as the buffer holds two floats per frame: 1000 frames need 2000 floats.
std::vector<float> readStereo(const std::string& path)
{
    AudioFileReader reader(path);
    std::vector<float> samples(static_cast<std::size_t>(reader.frames()) * 2);
    const std::size_t frames = reader.read(samples.data(), static_cast<std::size_t>(reader.frames()));
    reader.checkComplete();
    // Cuts the buffer to the frames actually read, so that a caller may take size() / 2 as the
    // frame count.
    samples.resize(frames * 2);
    return samples;
}

// The strings from dbfs are temporaries that live until printf returns, which keeps their c_str()
// pointers valid. The column widths match the heading that runDemo prints, so change both
// together.
void printLevels(const char* label, const StereoLevels& levels)
{
    std::printf("  %-8s %7s %7s %7s %7s   %7s %7s\n", label, dbfs(levels.left.rms).c_str(),
                dbfs(levels.right.rms).c_str(), dbfs(levels.mid.rms).c_str(), dbfs(levels.side.rms).c_str(),
                dbfs(levels.left.peak).c_str(), dbfs(levels.right.peak).c_str());
}

void runDemo(const DemoOptions& options)
{
    namespace fs = std::filesystem;
    // Loaded before the folder is created, so that a throw here leaves no new folder behind.
    const QuorbelPlugin plugin = QuorbelPlugin::load(resolvePluginPath(options.plugin));
    std::error_code error;
    // A folder that is already there is not an error: the call returns false with the error code
    // clear, which is why the code and the file type are tested and the return value is not.
    fs::create_directories(options.folder, error);
    if (error || !fs::is_directory(options.folder)) {
        throw runtimeError("cannot create the folder " + inQuotes(options.folder) + ": " +
                           (error ? error.message() : "a file has that name"));
    }
    const auto file = [&](const char* name) { return (fs::path(options.folder) / name).string(); };

    const nlohmann::json preset = nlohmann::json::parse(showcasePresetJson());
    SessionSettings settings;
    // This one block is the source for preset.json, the render, the response curves and the band
    // lines, so they all describe the same settings.
    settings.initBlock = presetToBlock(preset, "the showcase preset");

    // All five files are written before any takes its name, so that a
    // failure or a signal on the way leaves every earlier demo file as it was.
    const std::vector<float> input = synthesiseDemoSignal(kDemoSampleRate, kDemoSeconds);
    // The signal is interleaved stereo, two samples to a frame.
    const std::size_t frames = input.size() / 2;
    OutputFile inputFile(file("input.wav"), AudioFileWriter::kAccess);
    writeFloatWav(inputFile, input.data(), frames, kDemoSampleRate, 2);
    OutputFile presetFile(file("preset.json"));
    presetFile.write(presetText(*settings.initBlock));

    RenderRequest request;
    // input.wav has not taken its name yet, so the render reads the pending content. The final
    // path would give a file from an earlier demo, or none.
    request.inputPath = inputFile.contentPath();
    request.outputPath = file("output.wav");
    // Declared out here and filled by renderInto, so that the rendered file stays uncommitted
    // after the call and can take its name together with the other four. The code below
    // dereferences it without a test, so renderInto must have set it by the time it returns.
    std::optional<OutputFile> outputFile;
    const RenderSummary summary = renderInto(plugin, settings, request, outputFile);

    const ResponseCurves curves = measureResponse(plugin, settings, kDemoSampleRate, 1024);
    const std::vector<BandSummary> bands = summariseBands(*settings.initBlock);
    OutputFile svgFile(file("response.svg"));
    svgFile.write(responseSvg(curves, bands, "Quorbel response of the demo preset"));
    OutputFile csvFile(file("response.csv"));
    csvFile.write(responseCsv(curves));
    // Read back before the commit, again through the pending content, so that a failure here still
    // leaves the earlier demo files alone.
    const std::vector<float> output = readStereo(outputFile->contentPath());
    OutputFile::commitAll({&inputFile, &presetFile, &*outputFile, &svgFile, &csvFile});

    // The report starts only after the commit, so a failure up to that point prints none of it.
    std::printf("quorbel demo: the plug-in %s, in blocks of %u frames\n", plugin.path().c_str(),
                static_cast<unsigned>(request.blockSize));
    std::printf("  %-26s %.1f s of stereo at %d Hz: pink noise, a log sine sweep, a wide stereo part\n",
                file("input.wav").c_str(), static_cast<double>(frames) / kDemoSampleRate, kDemoSampleRate);
    std::printf("  %-26s the showcase preset: every band on, two on mid and two on side\n",
                file("preset.json").c_str());
    for (const BandSummary& band : bands) std::printf("  %-26s   %s\n", "", describeBand(band).c_str());
    std::printf("  %-26s the input through the plug-in, %lld blocks\n", file("output.wav").c_str(),
                static_cast<long long>(summary.blocks));
    std::printf("  %-26s mid and side magnitude response of the preset\n", file("response.svg").c_str());
    std::printf("  %-26s the same curves as numbers\n", file("response.csv").c_str());

    std::printf("\nLevels in dBFS    RMS: left   right     mid    side   peak: left   right\n");
    // Both rows count in frames, not samples, hence the division of the output's size by two.
    printLevels("before", measureStereoLevels(input.data(), frames));
    printLevels("after", measureStereoLevels(output.data(), output.size() / 2));
}

}  // namespace

Command addDemoCommand(CLI::App& app)
{
    // The parser writes into these fields when it parses, after this function has returned. The
    // lambda's copy of the shared pointer keeps them alive until then and through the run.
    auto options = std::make_shared<DemoOptions>();
    CLI::App* demo = app.add_subcommand(
        "demo", "Synthesise 6 s of stereo test signal, render it through a showcase preset that uses all four "
                "bands on mid and side, and write input.wav, output.wav, preset.json, response.svg and "
                "response.csv; prints the levels before and after");
    demo->add_option("--out", options->folder, "Folder for the demo files (created if missing)")
        ->type_name("DIR")
        ->capture_default_str();
    addPluginOption(*demo, options->plugin);
    demo->footer("\nExample:\n  quorbel demo --out /tmp/quorbel-demo");
    return {demo, [options] { runDemo(*options); }};
}

}  // namespace quorbel::tool
