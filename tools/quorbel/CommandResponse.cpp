// quorbel response: the plug-in's magnitude response as SVG and CSV.

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/BandSummary.h"
#include "tools/quorbel/Command.h"
#include "tools/quorbel/CommonOptions.h"
#include "tools/fileio/OutputFile.h"
#include "tools/reports/ResponseCsv.h"
#include "tools/reports/ResponseSvg.h"
#include "tools/fileio/StandardStreams.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

// Both bounds are accepted. They are long long like the parsed --rate, so the check sees the full
// value before it is narrowed to AkUInt32.
constexpr long long kLowestRate = 1000;
constexpr long long kHighestRate = 768000;
// The --help text in addResponseCommand spells out 1024 as well, so the two must change together.
constexpr std::size_t kPoints = 1024;

// CLI11 writes the parsed options straight into these fields. An empty svg, csv or plugin means
// the option was not given.
struct ResponseOptions {
    SettingsOptions settings;
    long long rate = 48000;
    std::string svg;
    std::string csv;
    std::string plugin;
};

// Checks the arguments, loads the plug-in and measures before any output is opened, so a failure
// up to that point touches no output file.
void runResponse(const ResponseOptions& options)
{
    // A --rate of -1 stops here; the cast below would turn it into 4294967295.
    if (options.rate < kLowestRate || options.rate > kHighestRate) {
        throw usageError("--rate " + std::to_string(options.rate) + ": the sample rate must lie between " +
                         std::to_string(kLowestRate) + " and " + std::to_string(kHighestRate) + " Hz");
    }
    const SessionSettings settings = resolveSettings(options.settings);
    const QuorbelPlugin plugin = QuorbelPlugin::load(resolvePluginPath(options.plugin));
    const ResponseCurves curves = measureResponse(plugin, settings, static_cast<AkUInt32>(options.rate), kPoints);
    // A warning, not an error: the curves are still written. It goes to standard error so that CSV
    // on standard output stays parseable.
    if (!curves.decayed) {
        std::cerr << "quorbel response: note: the impulse response had not died away after " << curves.impulseLength
                  << " samples; the lowest frequencies may be off\n";
    }

    if (options.svg.empty() && options.csv.empty()) {
        writeStandardOutput(responseCsv(curves));
        return;
    }
    // Both files are written, flushed and given room before either takes its
    // name, so that a failure in the second leaves the first as it was too.
    std::optional<OutputFile> svg;
    std::optional<OutputFile> csv;
    if (!options.svg.empty()) {
        // With --preset warm.json the title reads "Quorbel response of warm.json"; --set changes
        // do not show in it.
        const std::string title = "Quorbel response" + (options.settings.presetPath.empty()
                                                            ? std::string()
                                                            : " of " + options.settings.presetPath);
        svg.emplace(options.svg);
        svg->write(responseSvg(curves, summariseBands(settings.effectiveBlock()), title));
    }
    if (!options.csv.empty()) {
        csv.emplace(options.csv);
        csv->write(responseCsv(curves));
    }
    // Lists only the files asked for, so commitAll gets one or two pointers, none of them null.
    // They point into the optionals above, which must stay alive until it returns.
    std::vector<OutputFile*> outputs;
    if (svg) outputs.push_back(&*svg);
    if (csv) outputs.push_back(&*csv);
    OutputFile::commitAll(outputs);
    if (svg) std::printf("wrote %s\n", options.svg.c_str());
    if (csv) std::printf("wrote %s\n", options.csv.c_str());
}

}  // namespace

// CLI11 keeps references to the option fields and fills them when the command line is parsed,
// after this function has returned. The shared_ptr captured by the returned lambda keeps the
// struct alive for that and for the run.
Command addResponseCommand(CLI::App& app)
{
    auto options = std::make_shared<ResponseOptions>();
    CLI::App* response = app.add_subcommand(
        "response", "Measure the magnitude response of the plug-in with an impulse: the mid curve from an "
                    "impulse in left and right, the side curve from left and inverted right, both read on the "
                    "left output, 0 dB being every band off. 1024 log-spaced points from 10 Hz to Nyquist. "
                    "Without --svg or --csv the CSV goes to standard output.");
    addSettingsOptions(*response, options->settings);
    response->add_option("--rate", options->rate, "Sample rate in Hz")->type_name("HZ")->capture_default_str();
    response->add_option("--svg", options->svg, "Write the plot here")->type_name("FILE");
    response->add_option("--csv", options->csv, "Write frequency_hz,mid_db,side_db here")->type_name("FILE");
    addPluginOption(*response, options->plugin);
    response->footer("\nExamples:\n"
                     "  quorbel response --preset warm.json --svg warm.svg\n"
                     "  quorbel response --set band1Type=lowpass --set band1FrequencyHz=2000 --rate 44100 "
                     "--csv lp.csv" +
                     settingsHelpFooter());
    return {response, [options] { runResponse(*options); }};
}

}  // namespace quorbel::tool
