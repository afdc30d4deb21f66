// quorbel render against the plug-in driven directly: the same samples, the
// same settings, the same block size must give the same output bit for bit.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tool/DirectRender.h"
#include "tests/tool/HandBuiltBlocks.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::tooltest {
namespace {

// A prime length: every block size below leaves a short last block, except 1.
constexpr std::size_t kFrames = 10007;

// Index of the first sample whose bits differ, or -1.
long long firstDifference(const Audio& a, const Audio& b)
{
    // A length mismatch counts as a difference at sample 0, so the loop below can index both
    // vectors with one bound.
    if (a.samples.size() != b.samples.size()) return 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        // The bits are compared, not the values: 0.0 and -0.0 are equal under == but differ here,
        // and a NaN matches a NaN with the same bits.
        if (std::memcmp(&a.samples[i], &b.samples[i], sizeof(float)) != 0) return static_cast<long long>(i);
    }
    return -1;
}

// The format and length checks come first and leave the helper when they fail, so samples are
// compared only between audio of the same shape. They leave only this helper, and the calling test
// goes on. The index counts interleaved samples, so in stereo sample 7 is reported as frame 3.
void expectSameBits(const Audio& rendered, const Audio& direct, const std::string& what)
{
    ASSERT_EQ(rendered.channels, direct.channels) << what;
    ASSERT_EQ(rendered.sampleRate, direct.sampleRate) << what;
    ASSERT_EQ(rendered.samples.size(), direct.samples.size()) << what;
    const long long at = firstDifference(rendered, direct);
    EXPECT_EQ(at, -1) << what << ": first differing sample " << at << " (frame "
                      << (at < 0 ? -1 : at / rendered.channels) << ")";
}

// Settings given as --set, and the SetParam calls they stand for.
struct SetArgument {
    // The text goes to the tool, the ID and value to the plug-in driven directly. Nothing derives
    // one from the other, so a change to either side of an entry needs the same change to the
    // other.
    const char* text;
    AkPluginParamID id;
    float value;
};

// IDs run on across the bands from 0: band 1 has 0 to 5, band 2 has 6 to 10, band 3 has 11 to 15,
// and band 4 starts at 16. The third setting of band 2, its gain, is therefore 8. Words stand for
// numbers, as highpass does for 2 and mid for 0.
const std::vector<SetArgument> kSetArguments{
    {"band1Type=highpass", 4, 2.0f},       {"band1FrequencyHz=200", 3, 200.0f},
    {"band1Channel=mid", 1, 0.0f},         {"band2GainDb=-6.5", 8, -6.5f},
    {"band2Channel=mid", 7, 0.0f},         {"band3GainDb=4", 13, 4.0f},
    {"band3FrequencyHz=2500", 14, 2500.0f}, {"band3Q=0.7", 15, 0.7f},
    {"band4GainDb=3", 18, 3.0f},           {"band4Enabled=on", 16, 1.0f},
};

// The parameter is the block size in frames. The fixture holds no state, so each test builds its
// own folder and input.
class RenderBlockSize : public ::testing::TestWithParam<int> {};

TEST_P(RenderBlockSize, SetArgumentsEqualDirectSetParam)
{
    // The largest size in the suite, 65535, is also the largest value AkUInt16 holds, so the cast
    // loses nothing.
    const auto blockSize = static_cast<AkUInt16>(GetParam());
    ScratchFolder folder;
    const Audio input = testAudio(2, kFrames);
    // A float file stores the samples of testAudio without rounding, so the tool starts from the
    // same bits as renderDirect, which gets the audio from memory.
    writeAudio(folder.file("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    std::vector<std::string> arguments{"render", folder.file("in.wav"), folder.file("out.wav"), "--block-size",
                                       std::to_string(blockSize)};
    DirectSettings direct;
    // One loop fills both lists, which keeps the --set arguments and the direct changes in the
    // same order.
    for (const SetArgument& set : kSetArguments) {
        arguments.insert(arguments.end(), {"--set", set.text});
        direct.changes.emplace_back(set.id, set.value);
    }
    const ToolResult run = runQuorbel(arguments);
    ASSERT_EQ(run.exitCode, 0) << commandLine(arguments) << "\n" << run.err;
    // A successful render must also be silent on standard error, so a warning fails the test even
    // when the samples match.
    EXPECT_EQ(run.err, "") << "block size " << blockSize;

    expectSameBits(readAudio(folder.file("out.wav")), renderDirect(input, direct, blockSize),
                   "block size " + std::to_string(blockSize));
}

TEST_P(RenderBlockSize, PresetEqualsDirectInitWithItsBlock)
{
    const auto blockSize = static_cast<AkUInt16>(GetParam());
    ScratchFolder folder;
    const Audio input = testAudio(2, kFrames);
    writeAudio(folder.file("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeText(folder.file("preset.json"), kFullPresetJson);

    // The preset first, then the --set on top of it.
    const std::vector<std::string> arguments{"render", folder.file("in.wav"), folder.file("out.wav"),
                                             "--preset", folder.file("preset.json"), "--set",
                                             "band3Enabled=true", "--block-size", std::to_string(blockSize)};
    const ToolResult run = runQuorbel(arguments);
    ASSERT_EQ(run.exitCode, 0) << commandLine(arguments) << "\n" << run.err;

    DirectSettings direct;
    direct.initBlock = &kFullPresetBlock;
    // ID 11 is band3Enabled, which the preset has as false. Turning it on brings in that band's
    // gain of -4.25 dB, so a --set that was ignored, or overwritten by the preset, would show in
    // the samples.
    direct.changes.emplace_back(11, 1.0f);
    expectSameBits(readAudio(folder.file("out.wav")), renderDirect(input, direct, blockSize),
                   "block size " + std::to_string(blockSize));
}

// With 10007 frames the last block has 23 frames at size 64, 7 at 1000, 791 at 1024 and 1815 at
// 4096. At 65535 the whole input is one short block, and at 1 each frame is a block of its own.
// The generated names must stay unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BlockSizes, RenderBlockSize, ::testing::Values(1, 64, 1000, 1024, 4096, 65535),
                         [](const auto& info) { return "block_" + std::to_string(info.param); });

TEST(Render, OutputIsFloatWavAtTheInputsRateAndChannels)
{
    // Container, sample format and rate all change from row to row, while the expected output
    // format stays the same for each.
    struct Case {
        const char* name;
        int format;
        int sampleRate;
    };
    const Case cases[] = {
        {"16-bit WAV at 44100 Hz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
        {"24-bit FLAC at 96000 Hz", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000},
        {"float AIFF at 32000 Hz", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 32000},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        // The file name has no extension, so it gives no hint of the container. At 256 frames a
        // block, 3001 frames make 11 full blocks and one of 185.
        writeAudio(folder.file("in"), testAudio(2, 3001, c.sampleRate), c.format);
        // The reference reads the input the way the tool does: libsndfile, as floats.
        const Audio input = readAudio(folder.file("in"));
        const std::vector<std::string> arguments{"render", folder.file("in"), folder.file("out.wav"), "--set",
                                                 "band2GainDb=5", "--block-size", "256"};
        const ToolResult run = runQuorbel(arguments);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(fileFormat(folder.file("out.wav")), SF_FORMAT_WAV | SF_FORMAT_FLOAT) << c.name;
        DirectSettings direct;
        // ID 8 is band2GainDb, the same setting as the --set above.
        direct.changes.emplace_back(8, 5.0f);
        expectSameBits(readAudio(folder.file("out.wav")), renderDirect(input, direct, 256), c.name);
    }
}

TEST(Render, MonoAndMultichannelFilesPassUntouched)
{
    // The settings ask for a 12 dB boost on mid, which would alter the samples if it were applied.
    // The input itself is the reference here, so no direct render is needed.
    for (const int channels : {1, 3, 6}) {
        ScratchFolder folder;
        const Audio input = testAudio(channels, 5000);
        writeAudio(folder.file("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const ToolResult run = runQuorbel({"render", folder.file("in.wav"), folder.file("out.wav"), "--set",
                                           "band2GainDb=12", "--set", "band2Channel=mid", "--block-size", "512"});
        ASSERT_EQ(run.exitCode, 0) << channels << " channels: " << run.err;
        expectSameBits(readAudio(folder.file("out.wav")), input, std::to_string(channels) + " channels");
    }
}

TEST(Render, EmptyInputGivesEmptyOutput)
{
    ScratchFolder folder;
    // A file of zero frames still has a header, and the two channels it declares must reach the
    // output although no audio follows.
    writeAudio(folder.file("in.wav"), testAudio(2, 0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const ToolResult run = runQuorbel({"render", folder.file("in.wav"), folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Audio output = readAudio(folder.file("out.wav"));
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.frames(), 0u);
}

TEST(Render, LeavesNoTemporaryFileBehind)
{
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), testAudio(2, 2000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const ToolResult run = runQuorbel({"render", folder.file("in.wav"), folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole listing is compared, so a leftover under any name fails, not just one with a known
    // suffix.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Past what a plain WAV holds the output is RF64. The switch is moved down to
// the size of a small render here (QUORBEL_TEST_PLAIN_WAV_LIMIT, in bytes of
// audio): one byte less than the render's audio gives RF64, exactly as much a
// plain WAV, and both hold the same samples, which the tool reads back as an
// input. The default limit itself is checked in WavLimitTest.
TEST(Render, AudioPastThePlainWavLimitIsWrittenAsRf64)
{
    constexpr std::size_t kRf64Frames = 3001;
    constexpr std::size_t kAudioBytes = kRf64Frames * 2 * 4;  // 24008
    const struct {
        std::size_t limit;
        int format;
        bool saysRf64;
    } cases[] = {
        {kAudioBytes - 1, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, true},
        {kAudioBytes, SF_FORMAT_WAV | SF_FORMAT_FLOAT, false},
    };
    // Both rows share the folder, so the second render has to replace the RF64 file of the first
    // with a plain WAV under the same name.
    ScratchFolder folder;
    const Audio input = testAudio(2, kRf64Frames);
    writeAudio(folder.file("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    DirectSettings direct;
    direct.changes.emplace_back(8, 5.0f);
    // The limit changes only the container, so one direct render serves as the reference for both
    // rows.
    const Audio expected = renderDirect(input, direct, 256);
    for (const auto& c : cases) {
        const std::string what = "limit " + std::to_string(c.limit);
        RunOptions options;
        // The limit travels in the environment of this one run. The second render below is started
        // without it.
        options.environment = {"QUORBEL_TEST_PLAIN_WAV_LIMIT=" + std::to_string(c.limit)};
        const ToolResult run = runQuorbel({"render", folder.file("in.wav"), folder.file("out.wav"), "--set",
                                           "band2GainDb=5", "--block-size", "256"},
                                          options);
        ASSERT_EQ(run.exitCode, 0) << what << ": " << run.err;
        // Both sides are booleans, so the plain WAV row also fails if the tool reports RF64.
        EXPECT_EQ(run.out.find("as RF64") != std::string::npos, c.saysRf64) << what << ": " << run.out;
        EXPECT_NE(run.out.find(": 3001 frames, 2 channels"), std::string::npos) << what << ": " << run.out;
        EXPECT_EQ(fileFormat(folder.file("out.wav")), c.format) << what;
        expectSameBits(readAudio(folder.file("out.wav")), expected, what);

        // Read back as an input, with the length its header declares.
        const ToolResult again = runQuorbel({"render", folder.file("out.wav"), folder.file("again.wav")});
        ASSERT_EQ(again.exitCode, 0) << what << ": " << again.err;
        // This render is given none of the settings, so its samples are not compared with the
        // expected ones. The length alone shows that the header was read correctly.
        EXPECT_EQ(readAudio(folder.file("again.wav")).frames(), kRf64Frames) << what;
    }
}

// An input whose length is not known until it ends (Ogg Vorbis read from a
// FIFO, which libsndfile cannot measure ahead) is written as RF64 while it
// renders and ends as a plain WAV, since it stayed small; the tool says so
// and the samples are those of the same file read with its length known.
TEST(Render, AnInputOfUnknownLengthEndsAsAPlainWav)
{
    ScratchFolder folder;
    writeAudio(folder.file("known.ogg"), testAudio(2, 3001), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const std::string bytes = readText(folder.file("known.ogg"));
    ASSERT_EQ(mkfifo(folder.file("in.ogg").c_str(), 0644), 0);
    std::thread feeder([&] {
        const int fifo = open(folder.file("in.ogg").c_str(), O_WRONLY);
        if (fifo < 0) return;
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t wrote = write(fifo, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) break;
            done += static_cast<std::size_t>(wrote);
        }
        close(fifo);
    });
    const ToolResult run = runQuorbel({"render", folder.file("in.ogg"), folder.file("out.wav"), "--set",
                                       "band2GainDb=5", "--block-size", "256"});
    // A tool that never opened the FIFO leaves the feeder waiting for a reader.
    const int unblock = open(folder.file("in.ogg").c_str(), O_RDONLY | O_NONBLOCK);
    feeder.join();
    if (unblock >= 0) close(unblock);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("RF64"), std::string::npos) << run.out;
    // libsndfile's downgrade keeps the extensible format header.
    EXPECT_EQ(readText(folder.file("out.wav")).substr(0, 4), "RIFF");
    const int format = fileFormat(folder.file("out.wav"));
    EXPECT_TRUE((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV || (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX)
        << std::hex << format;
    EXPECT_EQ(format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT) << std::hex << format;

    const ToolResult known = runQuorbel({"render", folder.file("known.ogg"), folder.file("known.wav"), "--set",
                                         "band2GainDb=5", "--block-size", "256"});
    ASSERT_EQ(known.exitCode, 0) << known.err;
    const Audio expected = readAudio(folder.file("known.wav"));
    EXPECT_GT(expected.frames(), 3000u);
    expectSameBits(readAudio(folder.file("out.wav")), expected, "unknown length");
}

}  // namespace
}  // namespace quorbel::tooltest
