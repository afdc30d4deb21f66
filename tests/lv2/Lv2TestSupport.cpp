/*
 * Lets the LV2 tests compare the plug-in with the command-line tool. The input is written to a
 * scratch folder, the tool renders it there, and the result is read back and compared bit for bit.
 * The rest prepares the environment of child processes and prints floats without loss.
 */
#include "tests/lv2/Lv2TestSupport.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace quorbel::lv2test {

// Stored as 32-bit float, so the samples reach the tool unrounded.
std::string writeInput(const tooltest::ScratchFolder& folder, const tooltest::Audio& audio, const std::string& name)
{
    const std::string path = folder.file(name);
    tooltest::writeAudio(path, audio, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    return path;
}

// The file names are fixed, so a second call in the same folder replaces the first call's files. A
// failed run gives empty audio.
tooltest::Audio renderWithTool(const tooltest::ScratchFolder& folder, const tooltest::Audio& input,
                               const std::vector<std::string>& arguments)
{
    const std::string in = writeInput(folder, input, "tool-input.wav");
    const std::string out = folder.file("tool-output.wav");
    std::vector<std::string> command{"render", in, out};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const tooltest::ToolResult result = tooltest::runQuorbel(command);
    EXPECT_EQ(result.exitCode, 0) << tooltest::commandLine(command) << "\n" << result.err;
    if (result.exitCode != 0) return {};
    return tooltest::readAudio(out);
}

std::string firstDifference(const tooltest::Audio& expected, const tooltest::Audio& actual)
{
    if (expected.channels != actual.channels || expected.samples.size() != actual.samples.size()) {
        return "shapes differ: " + std::to_string(expected.channels) + " x " + std::to_string(expected.frames()) +
               " against " + std::to_string(actual.channels) + " x " + std::to_string(actual.frames());
    }
    for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        // Bits are compared, not values: 0.0 and -0.0 differ, while two NaNs with the same bits
        // match.
        if (std::memcmp(&expected.samples[i], &actual.samples[i], sizeof(float)) != 0) {
            char text[160];
            // Assumes stereo: sample 7 is frame 3, channel 1.
            std::snprintf(text, sizeof text, "frame %zu, channel %zu: %.9g against %.9g", i / 2, i % 2,
                          static_cast<double>(expected.samples[i]), static_cast<double>(actual.samples[i]));
            return text;
        }
    }
    return "";
}

void preloadSanitizer(tooltest::RunOptions& options)
{
#if defined(QUORBEL_SANITIZER_RUNTIME)
    // The sanitizer's runtime must be loaded before an instrumented library enters a program built
    // without it.
    options.environment.push_back(std::string("LD_PRELOAD=") + QUORBEL_SANITIZER_RUNTIME);
    options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
#else
    (void)options;
#endif
}

std::string exactText(float value)
{
    char text[40];
    // 17 digits bring back the exact value: 0.1f prints as 0.10000000149011612.
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

}  // namespace quorbel::lv2test
