// quorbel params encode|decode: presets and 76-byte parameter blocks.

#include <cstdio>
#include <memory>
#include <string>

#include "SoundEnginePlugin/QuorbelFXParamTable.h"
#include "tools/quorbel/Command.h"
#include "tools/fileio/OutputFile.h"
#include "toolkit/PresetFile.h"
#include "toolkit/SettingValue.h"
#include "tools/fileio/StandardStreams.h"

namespace quorbel::tool {

namespace {

// Converts in both directions between a JSON preset and the binary parameter block. Both
// subcommands fill one shared ParamsOptions, and the returned function asks the two stored parsers
// which of them was used. Encoding goes from file to file and reports on standard output; decoding
// writes the preset itself there.
struct ParamsOptions {
    CLI::App* encode = nullptr;
    CLI::App* decode = nullptr;
    std::string presetPath;
    std::string blockPath;
};

// The preset is loaded in full before the output is touched, so one that fails to load leaves an
// existing block file as it was. The string is built from a range, not a C string, so zero bytes
// in the block are kept.
void runEncode(const ParamsOptions& options)
{
    const ParamBlock block = loadPresetFile(options.presetPath);
    writeOutputFile(options.blockPath, std::string(block.begin(), block.end()));
    std::printf("wrote %s (%zu bytes)\n", options.blockPath.c_str(), block.size());
}

// Prints nothing besides the preset, so that the output can be redirected straight into a preset
// file.
void runDecode(const ParamsOptions& options) { writeStandardOutput(presetText(loadBlockFile(options.blockPath))); }

// "76-byte", from the table.
std::string blockWords() { return std::to_string(kParamsBlockSize) + "-byte"; }

}  // namespace

Command addParamsCommand(CLI::App& app)
{
    auto options = std::make_shared<ParamsOptions>();
    CLI::App* params =
        app.add_subcommand("params", "Convert between presets (JSON) and the plug-in's " + blockWords() + " parameter block");
    // Exactly one subcommand must be given, so exactly one branch of the run function below does
    // its work.
    params->require_subcommand(1);
    // Shared by both footers. The accepted words come from valueWords(), which keeps the help in
    // step with the value kinds.
    const std::string presetFormat =
        "\nA preset is a flat JSON object of setting names, for example\n"
        "  {\"band2GainDb\": -4, \"band2FrequencyHz\": 250, \"band2Channel\": \"mid\", \"band4Type\": \"highpass\"}\n"
        "Names left out take their defaults; unknown names are an error. Values are JSON numbers, true/false, or\n"
        "text: numbers (\"nan\", \"inf\"), " +
        valueWords(ValueKind::Flag) + ", " + valueWords(ValueKind::Channel) + ", " +
        valueWords(ValueKind::FilterType) + ".";

    options->encode = params->add_subcommand("encode", "Write the " + blockWords() + " parameter block of a preset");
    options->encode->add_option("PRESET", options->presetPath, "Preset file (JSON)")->required();
    options->encode->add_option("BLOCK", options->blockPath, "Block file to write")->required();
    options->encode->footer("\nExample:\n  quorbel params encode warm.json warm.bin\n" + presetFormat);

    options->decode = params->add_subcommand(
        "decode", "Print the preset of a " + blockWords() + " parameter block: every setting, in ID order");
    // Binds the same blockPath as encode, where it names the output. That is sound because the two
    // subcommands are never parsed together.
    options->decode->add_option("BLOCK", options->blockPath, "Block file to read")->required();
    options->decode->footer("\nExample:\n  quorbel params decode warm.bin > warm.json\n"
                            "Flags print as true/false, channels and types as their words where they have one,\n"
                            "floats as the shortest decimal that reads back bit for bit, non-finite floats as\n"
                            "\"nan\", \"inf\", \"-inf\"." +
                            presetFormat);

    // The lambda owns a share of the options, but the parser pointers inside them belong to `app`,
    // which must still exist when it runs.
    return {params, [options] {
                if (options->encode->parsed()) runEncode(*options);
                if (options->decode->parsed()) runDecode(*options);
            }};
}

}  // namespace quorbel::tool
