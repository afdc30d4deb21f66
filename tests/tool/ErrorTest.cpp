// Every bad input: one line on stderr naming the problem and the file or
// setting, the documented exit code, and nothing left behind.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::tooltest {
namespace {

// Feeds the command-line tool a table of mistakes and holds its exit code, its stderr line and the
// folder it ran on against each row. A row is two functions over a scratch folder plus what to
// expect: the first fills the folder, the second builds the arguments, which can name real paths
// because the folder exists by then. The folder is listed between those two steps and again after
// the run, so a stray or lost name shows up. Two further tests cover what the table cannot: the
// content of an older output after a failed render, and help as a success.
constexpr int kRuntime = 1;
// The code depends on where a mistake is made, not on its kind: a value that does not parse gives
// 2 after --set but 1 inside a preset file.
constexpr int kUsage = 2;

using Prepare = std::function<void(const ScratchFolder&)>;
using Arguments = std::function<std::vector<std::string>(const ScratchFolder&)>;

// One row. The test calls prepare and arguments unconditionally, and an empty std::function throws
// when called, so a row that needs no files names `nothing`. The messageParts are looked up one by
// one, in no particular order.
struct ErrorCase {
    const char* name;
    Prepare prepare;
    Arguments arguments;
    int exitCode;
    std::vector<std::string> messageParts;
};

// The good input for rows whose fault lies elsewhere, so that a missing in.wav cannot be the error
// reported in its place.
void stereoInput(const ScratchFolder& folder)
{
    writeAudio(folder.file("in.wav"), testAudio(2, 1000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// 1000 frames of 16-bit stereo announced, half of them present.
void truncatedInput(const ScratchFolder& folder)
{
    // The full file is written first, so its header announces 1000 frames; the cut below takes
    // only from the end and leaves that number standing.
    writeAudio(folder.file("in.wav"), testAudio(2, 1000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 44 bytes of plain WAV header, then 500 frames of 2 channels at 2 bytes each: 2000 bytes.
    std::filesystem::resize_file(folder.file("in.wav"), 44 + 2000);
}

// A longer file in another format, cut to a third of its length.
Prepare truncatedFile(const char* name, int format)
{
    // The lambda keeps the pointer, not the text, so `name` has to outlive the table; string
    // literals do.
    return [name, format](const ScratchFolder& folder) {
        writeAudio(folder.file(name), testAudio(2, 20000), format);
        // The third is taken from the size on disk, because the length of a compressed file such
        // as FLAC does not follow from its frame count.
        std::filesystem::resize_file(folder.file(name), std::filesystem::file_size(folder.file(name)) / 3);
    };
}

void headerOnlyInput(const ScratchFolder& folder)
{
    writeAudio(folder.file("in.wav"), testAudio(2, 1000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Byte 30 lies inside the 'fmt ' chunk, whose 16 bytes of fields run from offset 20 to 36, so
    // the file ends before its format is complete.
    std::filesystem::resize_file(folder.file("in.wav"), 30);
}

// Writes the text first and then runs `also`, which is how a preset row gets its in.wav beside
// p.json.
Prepare withFile(const char* name, std::string content, Prepare also = nullptr)
{
    return [name, content, also](const ScratchFolder& folder) {
        writeText(folder.file(name), content);
        if (also) also(folder);
    };
}

// The extra words are passed on as they are: "@name" is not expanded here. A row whose options
// name a scratch file uses command() instead, while "--preset nowhere.json" stays a relative path.
Arguments render(std::vector<std::string> extra = {})
{
    return [extra](const ScratchFolder& folder) {
        std::vector<std::string> arguments{"render", folder.file("in.wav"), folder.file("out.wav")};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
}

// Arguments with "@name" standing for that file in the scratch folder.
Arguments command(std::vector<std::string> words)
{
    return [words](const ScratchFolder& folder) {
        std::vector<std::string> arguments;
        // Looks at the first character, so no word may be empty. "@missing/out.wav" becomes a path
        // in a subfolder that nobody creates; an empty word list gives an empty command line.
        for (const std::string& w : words) arguments.push_back(w.front() == '@' ? folder.file(w.substr(1)) : w);
        return arguments;
    };
}

// Stands in for an empty Prepare, which would throw when the test calls it.
void nothing(const ScratchFolder&) {}

// Built on the first call and kept for the rest of the run. The order of the rows does not matter,
// since each one is run in a folder of its own.
const std::vector<ErrorCase>& cases()
{
    static const std::vector<ErrorCase> all{
        // Input files.
        {"missing input", nothing, render(), kRuntime, {"cannot read", "in.wav"}},
        {"input is a folder", [](const ScratchFolder& f) { std::filesystem::create_directory(f.file("in.wav")); },
         render(), kRuntime, {"in.wav"}},
        {"truncated input", truncatedInput, render(), kRuntime, {"in.wav", "truncated"}},
        {"truncated AIFF input", truncatedFile("in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16),
         command({"render", "@in.aiff", "@out.wav"}), kRuntime, {"in.aiff", "truncated"}},
        {"truncated FLAC input", truncatedFile("in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
         command({"render", "@in.flac", "@out.wav"}), kRuntime, {"in.flac"}},
        {"input cut inside its header", headerOnlyInput, render(), kRuntime, {"cannot read", "in.wav"}},
        {"input in no audio format", withFile("in.wav", "just some text\n"), render(), kRuntime,
         {"cannot read", "in.wav"}},

        // Settings on the command line.
        {"unknown setting", stereoInput, render({"--set", "band9GainDb=3"}), kUsage,
         {"unknown setting 'band9GainDb'"}},
        {"value that does not parse", stereoInput, render({"--set", "band2GainDb=loud"}), kUsage,
         {"band2GainDb", "'loud'"}},
        {"word of another kind of setting", stereoInput, render({"--set", "band1Type=side"}), kUsage,
         {"band1Type", "'side'"}},
        {"number beyond float", stereoInput, render({"--set", "band3FrequencyHz=1e39"}), kUsage,
         {"band3FrequencyHz", "'1e39'"}},
        {"--set without a value", stereoInput, render({"--set", "band2GainDb"}), kUsage,
         {"--set band2GainDb", "NAME=VALUE"}},
        {"block size 0", stereoInput, render({"--block-size", "0"}), kUsage, {"--block-size 0"}},
        {"block size beyond 16 bits", stereoInput, render({"--block-size", "65536"}), kUsage,
         {"--block-size 65536", "65535"}},

        // Outputs.
        {"output folder missing", stereoInput, command({"render", "@in.wav", "@missing/out.wav"}), kRuntime,
         {"cannot write", "missing/out.wav"}},
        {"output is a folder", [](const ScratchFolder& f) {
             // With a good input in place, the folder sitting at OUT's name is the one thing
             // wrong.
             stereoInput(f);
             std::filesystem::create_directory(f.file("out.wav"));
         },
         render(), kRuntime, {"cannot write", "out.wav", "is a directory"}},

        // Presets.
        {"missing preset", stereoInput, render({"--preset", "nowhere.json"}), kRuntime,
         {"cannot read", "nowhere.json"}},
        {"preset with unknown names", withFile("p.json", R"({"band2Gain": 1, "volume": 2, "band1Q": 1})", stereoInput),
         command({"render", "@in.wav", "@out.wav", "--preset", "@p.json"}), kRuntime,
         {"p.json", "unknown settings", "'band2Gain'", "'volume'"}},
        {"preset that is not JSON", withFile("p.json", R"({"band1Q": 1,)", stereoInput),
         command({"render", "@in.wav", "@out.wav", "--preset", "@p.json"}), kRuntime, {"p.json", "not valid JSON"}},
        {"preset value that does not parse", withFile("p.json", R"({"band4Type": "bandpass"})", stereoInput),
         command({"render", "@in.wav", "@out.wav", "--preset", "@p.json"}), kRuntime,
         {"p.json", "band4Type", "'bandpass'"}},
        {"preset that is not an object", withFile("p.json", "[1, 2]", stereoInput),
         command({"render", "@in.wav", "@out.wav", "--preset", "@p.json"}), kRuntime, {"p.json", "array"}},
        {"preset int that is not whole", withFile("p.json", R"({"band1Channel": 0.5})"),
         command({"params", "encode", "@p.json", "@b.bin"}), kRuntime, {"p.json", "band1Channel", "0.5"}},

        // Parameter blocks.
        {"block of 75 bytes", withFile("b.bin", std::string(75, '\0')), command({"params", "decode", "@b.bin"}),
         kRuntime, {"b.bin", "75 bytes", "76"}},
        {"block of 77 bytes", withFile("b.bin", std::string(77, '\0')), command({"params", "decode", "@b.bin"}),
         kRuntime, {"b.bin", "77 bytes", "76"}},
        {"missing block", nothing, command({"params", "decode", "@b.bin"}), kRuntime, {"cannot read", "b.bin"}},
        {"block that cannot be written", withFile("p.json", "{}"),
         command({"params", "encode", "@p.json", "@missing/b.bin"}), kRuntime, {"cannot write", "missing/b.bin"}},

        // The plug-in library.
        {"missing library", stereoInput, render({"--plugin", "/nonexistent/Quorbel.so"}), kRuntime,
         {"/nonexistent/Quorbel.so"}},
        {"library that is not a library", withFile("fake.so", "not a library", stereoInput),
         command({"render", "@in.wav", "@out.wav", "--plugin", "@fake.so"}), kRuntime, {"cannot load", "fake.so"}},
        {"library without a plug-in list", stereoInput, render({"--plugin", QUORBEL_STAND_IN_NO_LIST_PATH}),
         kRuntime, {"does not export g_pAKPluginList"}},
        {"library without the record", stereoInput, render({"--plugin", QUORBEL_STAND_IN_OTHER_PATH}), kRuntime,
         {"no plug-in record with type 3, company 64, plug-in 25568"}},
        {"factories that create nothing", stereoInput, render({"--plugin", QUORBEL_STAND_IN_REFUSING_PATH}),
         kRuntime, {"created no parameter object"}},
        {"info on a library without the record", nothing, command({"info", "--plugin", QUORBEL_STAND_IN_OTHER_PATH}),
         kRuntime, {"no plug-in record"}},

        // Response and demo.
        {"response at a rate too low", nothing, command({"response", "--rate", "10"}), kUsage, {"--rate 10"}},
        {"response plot that cannot be written", nothing, command({"response", "--svg", "@missing/r.svg"}),
         kRuntime, {"cannot write", "missing/r.svg"}},
        {"demo folder that is a file", withFile("demo", "a file"), command({"demo", "--out", "@demo"}), kRuntime,
         {"demo"}},

        // The command line itself.
        {"no command", nothing, command({}), kUsage, {"subcommand"}},
        {"unknown command", nothing, command({"mix"}), kUsage, {"mix"}},
        {"unknown option", stereoInput, render({"--gain", "3"}), kUsage, {"--gain"}},
        {"render without OUT", stereoInput, command({"render", "@in.wav"}), kUsage, {"OUT"}},
        {"block size that is not a number", stereoInput, render({"--block-size", "big"}), kUsage, {"big"}},
    };
    return all;
}

// Checks with EXPECT throughout, so a failing row does not hide the rows after it; `what` puts the
// row's name and command line into each message.
TEST(Errors, EachNamesItsProblemExitsWithItsCodeAndLeavesNothing)
{
    for (const ErrorCase& c : cases()) {
        ScratchFolder folder;
        c.prepare(folder);
        // Listed after the preparation, so the row's own files count as already there and a
        // difference can come only from the run. These are names, not contents.
        const std::vector<std::string> before = folder.entries();
        const std::vector<std::string> arguments = c.arguments(folder);
        const ToolResult run = runQuorbel(arguments);
        const std::string what = std::string(c.name) + " (" + commandLine(arguments) + ")";

        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << what << ": stderr was\n" << run.err;
        // rfind with position 0 can match only at the very start, which makes this a "begins with"
        // test.
        EXPECT_EQ(run.err.rfind("quorbel", 0), 0u) << what << ": " << run.err;
        for (const std::string& part : c.messageParts) {
            EXPECT_NE(run.err.find(part), std::string::npos) << what << ": no '" << part << "' in\n" << run.err;
        }
        EXPECT_EQ(folder.entries(), before) << what << ": the folder changed";
    }
}

// The table compares names alone, so a tool that emptied or overwrote an existing OUT before it
// noticed the bad input would pass there. This test reads the old text back.
TEST(Errors, FailedRenderKeepsTheOldOutput)
{
    ScratchFolder folder;
    truncatedInput(folder);
    writeText(folder.file("out.wav"), "the previous output");
    const ToolResult run = runQuorbel({"render", folder.file("in.wav"), folder.file("out.wav")});
    EXPECT_EQ(run.exitCode, kRuntime) << run.err;
    EXPECT_EQ(readText(folder.file("out.wav")), "the previous output");
    // The exact list also rules out a temporary file left beside the two.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Help belongs on stdout with exit code 0. "render --help" gives neither IN nor OUT, so help has
// to win over the complaint about missing arguments that the row "render without OUT" expects.
TEST(Errors, HelpIsNoError)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"render", "--help"}, {"response", "--help"}, {"params", "encode", "--help"},
             {"params", "decode", "--help"}, {"info", "--help"}, {"demo", "--help"}}) {
        const ToolResult run = runQuorbel(arguments);
        EXPECT_EQ(run.exitCode, 0) << commandLine(arguments);
        EXPECT_NE(run.out.find("Usage:"), std::string::npos) << commandLine(arguments);
        EXPECT_EQ(run.err, "") << commandLine(arguments);
    }
}

}  // namespace
}  // namespace quorbel::tooltest
