// quorbel demo and quorbel info.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::tooltest {
namespace {

// Runs the demo once and checks its files and the printed report. The ASSERT on the exit code
// stops the test on failure, as the reads below need the files.
TEST(Demo, WritesItsFilesAndReportsTheLevels)
{
    ScratchFolder folder;
    const std::string out = folder.file("demo");
    const ToolResult run = runQuorbel({"demo", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const Audio input = readAudio(out + "/input.wav");
    const Audio output = readAudio(out + "/output.wav");
    EXPECT_EQ(input.channels, 2);
    EXPECT_EQ(input.sampleRate, 48000);
    // Six seconds at 48000 Hz, 288000 frames. The output must have as many, so the render may
    // neither trim nor add a tail.
    EXPECT_EQ(input.frames(), 6u * 48000u);
    EXPECT_EQ(output.frames(), input.frames());
    EXPECT_NE(output.samples, input.samples) << "the showcase preset changed nothing";

    // The preset uses all four bands, on mid and on side.
    const nlohmann::json preset = nlohmann::json::parse(readText(out + "/preset.json"));
    int mid = 0;
    int side = 0;
    for (int band = 1; band <= 4; ++band) {
        const std::string prefix = "band" + std::to_string(band);
        EXPECT_EQ(preset[prefix + "Enabled"], true) << prefix;
        (preset[prefix + "Channel"] == "side" ? side : mid) += 1;
    }
    // Whatever is not "side" was counted as mid, so four bands on side leave mid at 0 and fail.
    EXPECT_GT(mid, 0);
    EXPECT_GT(side, 0);

    EXPECT_NE(readText(out + "/response.svg").find("<svg"), std::string::npos);
    // rfind with position 0 can match only at the start, so this pins the header as the first
    // line.
    EXPECT_EQ(readText(out + "/response.csv").rfind("frequency_hz,mid_db,side_db\n", 0), 0u);
    for (const char* name : {"input.wav", "output.wav", "preset.json", "response.svg", "response.csv", "before",
                             "after"}) {
        EXPECT_NE(run.out.find(name), std::string::npos) << name << " not in\n" << run.out;
    }
}

// Looks for each text anywhere in the output, so order and layout may change but the IDs, the
// build version and these setting names may not.
TEST(Info, ShowsTheRecordAndEverySetting)
{
    const ToolResult run = runQuorbel({"info"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* part : {"type 3", "company 64", "plug-in 25568", "build version 517889", "in place yes",
                             "band1Enabled", "band2FrequencyHz", "band4Q", "lowshelf (3)", "5000"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " not in\n" << run.out;
    }
}

}  // namespace
}  // namespace quorbel::tooltest
