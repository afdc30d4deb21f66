// render --out-dir: many inputs into a folder. A bad file, a read-only
// output folder and a signal among good files: the good files come out as a
// single render makes them, the others are named with their reasons, and
// nothing half-written or temporary is ever left.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"
#include "tests/tool/HandBuiltWavs.h"

namespace quorbel::tooltest {
namespace {

namespace fs = std::filesystem;

constexpr int kRuntime = 1;
constexpr int kTerminated = 128 + SIGTERM;

// Every name below `folder`, relative to it, sorted.
std::vector<std::string> namesBelow(const std::string& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool temporaryFileBelow(const std::string& folder)
{
    const std::vector<std::string> names = namesBelow(folder);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.find(".partial-") != std::string::npos; });
}

// `output` holds what a render of `input` on its own writes, sample for sample.
void expectSingleRender(const ScratchFolder& scratch, const std::string& input, const std::string& output)
{
    const std::string single = scratch.file("single.wav");
    const ToolResult run = runQuorbel({"render", input, single});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(exists(output)) << output;
    EXPECT_EQ(readAudio(output).samples, readAudio(single).samples) << output << " against a render of " << input;
    fs::remove(single);
}

int countOf(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// in/ with five good files in three formats and two folders, one bad one,
// and names a batch leaves alone (text, hidden).
class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(scratch.file("in/sub/deeper"));
        writeAudio(in("a.wav"), testAudio(2, 3000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        writeAudio(in("b.wav"), testAudio(2, 1000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        writeAudio(in("c.aiff"), testAudio(1, 700), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
        writeAudio(in("sub/d.flac"), testAudio(2, 5000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        writeAudio(in("sub/deeper/e.wav"), testAudio(2, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const std::string audio = pcm16Frames(100);
        writeText(in("sub/bad.wav"), riffWav(formatChunk() + dataChunk(200, audio.substr(0, 200)) +
                                             dataChunk(200, audio.substr(200))));
        writeText(in("notes.txt"), "not audio\n");
        writeAudio(in(".hidden.wav"), testAudio(2, 10), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }

    std::string in(const std::string& name) const { return scratch.file("in/" + name); }
    std::string out(const std::string& name) const { return scratch.file("out/" + name); }

    const std::vector<std::pair<std::string, std::string>> good{
        {"a.wav", "a.wav"}, {"b.wav", "b.wav"}, {"c.aiff", "c.wav"}, {"sub/d.flac", "sub/d.wav"},
        {"sub/deeper/e.wav", "sub/deeper/e.wav"}};
    ScratchFolder scratch;
};

TEST_F(Batch, BadFileNamedWhileTheGoodOnesRenderAsSingleRendersDo)
{
    const ToolResult run = runQuorbel({"render", scratch.file("in"), "--out-dir", scratch.file("out"), "--jobs", "3"});
    EXPECT_EQ(run.exitCode, kRuntime) << run.err;
    EXPECT_NE(run.out.find("rendered 5 of 6 files into"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 failed"), std::string::npos) << run.out;
    EXPECT_EQ(lineCount(run.err), 2) << run.err;
    EXPECT_NE(run.err.find("sub/bad.wav': it has two 'data' chunks"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 of 6 files failed"), std::string::npos) << run.err;

    const std::vector<std::string> expected{"a.wav", "b.wav", "c.wav", "sub", "sub/d.wav", "sub/deeper",
                                            "sub/deeper/e.wav"};
    EXPECT_EQ(namesBelow(scratch.file("out")), expected);
    const mode_t mask = umask(0);
    umask(mask);
    for (const auto& [input, output] : good) {
        expectSingleRender(scratch, in(input), out(output));
        // New files, made on several threads, each with the usual permissions.
        struct stat status {};
        ASSERT_EQ(stat(out(output).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << output;
    }
}

// Root reads and writes any folder: for the cases about permissions the tool
// then runs as nobody, with everything in the scratch folder readable and
// `writable` (a folder) writable by all, before `restrict` takes away what
// the case takes away.
ToolResult runUnprivileged(const ScratchFolder& scratch, const std::string& writable,
                           const std::function<void()>& restrict, const std::vector<std::string>& arguments)
{
    const bool root = geteuid() == 0;
    if (root) {
        for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
            chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        }
        chmod(scratch.path().c_str(), 0755);
        if (!writable.empty()) chmod(writable.c_str(), 0777);
    }
    restrict();
    if (!root) return runQuorbel(arguments);
    std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", QUORBEL_TOOL_PATH};
    asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/setpriv", asNobody);
}

TEST_F(Batch, ReadOnlyOutputFolderFailsItsFilesAlone)
{
    // out/ may be written, out/sub/ not.
    fs::create_directories(scratch.file("out/sub"));
    const ToolResult run =
        runUnprivileged(scratch, scratch.file("out"), [&] { chmod(scratch.file("out/sub").c_str(), 0555); },
                        {"render", scratch.file("in"), "--out-dir", scratch.file("out")});
    chmod(scratch.file("out/sub").c_str(), 0755);

    EXPECT_EQ(run.exitCode, kRuntime) << run.err;
    EXPECT_NE(run.out.find("rendered 3 of 6 files"), std::string::npos) << run.out;
    // d.wav cannot be made in out/sub, nor out/sub/deeper for e.wav; bad.wav fails by itself.
    EXPECT_EQ(countOf(run.err, "Permission denied"), 2) << run.err;
    EXPECT_NE(run.err.find("out/sub/d.wav'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("out/sub/deeper/e.wav'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("3 of 6 files failed"), std::string::npos) << run.err;
    EXPECT_EQ(namesBelow(scratch.file("out")), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "sub"}));
    for (const auto& [input, output] : good) {
        if (input.rfind("sub/", 0) != 0) expectSingleRender(scratch, in(input), out(output));
    }
}

TEST_F(Batch, UnreadableFolderStopsTheBatchBeforeAnyFile)
{
    const ToolResult run =
        runUnprivileged(scratch, scratch.path(), [&] { chmod(in("sub/deeper").c_str(), 0); },
                        {"render", scratch.file("in"), "--out-dir", scratch.file("out")});
    chmod(in("sub/deeper").c_str(), 0755);
    EXPECT_EQ(run.exitCode, kRuntime) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("cannot read the folder '" + in("sub/deeper") + "': Permission denied"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(exists(scratch.file("out")));
}

TEST_F(Batch, SignalKeepsTheFinishedAndRemovesTheUnfinished)
{
    // A last input that sends its header and first frames and then waits, as
    // a stalled network stream would: its output is unfinished when the
    // signal comes, and every other file is done.
    writeAudio(scratch.file("source.wav"), testAudio(2, 100000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(mkfifo(scratch.file("waiting.wav").c_str(), 0644), 0);
    const int waiting = open(scratch.file("waiting.wav").c_str(), O_RDWR);
    ASSERT_GE(waiting, 0);
    const std::string start = readText(scratch.file("source.wav")).substr(0, 20000);
    ASSERT_EQ(write(waiting, start.data(), start.size()), static_cast<ssize_t>(start.size()));

    RunOptions options;
    options.signal = SIGTERM;
    options.readyForSignal = [this] {
        std::error_code error;
        int done = 0;
        for (const auto& [input, output] : good) done += fs::exists(out(output), error) ? 1 : 0;
        return done == static_cast<int>(good.size()) && temporaryFileBelow(scratch.file("out"));
    };
    const ToolResult run = runQuorbel({"render", scratch.file("in"), scratch.file("waiting.wav"), "--out-dir",
                                       scratch.file("out"), "--jobs", "2"},
                                      options);
    close(waiting);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kTerminated) << run.err;
    EXPECT_NE(run.err.find("stopped by SIGTERM (terminated): 5 outputs finished and kept, 1 unfinished removed"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(temporaryFileBelow(scratch.file("out")));
    EXPECT_FALSE(exists(out("waiting.wav")));
    for (const auto& [input, output] : good) expectSingleRender(scratch, in(input), out(output));
}

// The file mode a new output gets comes from the umask, which can only be
// read by setting it: threads that read it at once can leave it at 0, and
// every output after that world-writable. Many tiny files on many threads,
// a few times over, give such a race every chance.
TEST(BatchModes, EveryNewOutputHasTheUsualModeWhateverTheThreadsDo)
{
    ScratchFolder scratch;
    fs::create_directories(scratch.file("in"));
    writeAudio(scratch.file("in/tiny.wav"), testAudio(2, 8), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (int i = 0; i < 300; ++i) {
        fs::copy_file(scratch.file("in/tiny.wav"), scratch.file("in/copy" + std::to_string(i) + ".wav"));
    }
    const mode_t mask = umask(0);
    umask(mask);
    for (int round = 0; round < 3; ++round) {
        const std::string out = scratch.file("out" + std::to_string(round));
        const ToolResult run = runQuorbel({"render", scratch.file("in"), "--out-dir", out, "--jobs", "16"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        int wrong = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            struct stat status {};
            ASSERT_EQ(stat(entry.path().c_str(), &status), 0);
            wrong += (status.st_mode & 07777) != (0666 & ~mask) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "round " << round << ": outputs without mode " << std::oct << (0666 & ~mask);
    }
}

// libsndfile keeps what went wrong with a failed open in one place for the
// whole process: files refused on many threads at once must each be told
// their own reason. Two kinds of bad file, many of each.
TEST(BatchMessages, EveryFailedFileIsToldItsOwnReason)
{
    ScratchFolder scratch;
    fs::create_directories(scratch.file("in"));
    // A 16-bit stereo PCM header with a sample rate of 0.
    const std::string format = littleEndian(1, 2) + littleEndian(2, 2) + littleEndian(0, 4) + littleEndian(0, 4) +
                               littleEndian(4, 2) + littleEndian(16, 2);
    const std::string rateZero = riffWav("fmt " + littleEndian(16, 4) + format + dataChunk(400, pcm16Frames(100)));
    constexpr int kEach = 150;
    for (int i = 0; i < kEach; ++i) {
        writeText(scratch.file("in/rate0-" + std::to_string(i) + ".wav"), rateZero);
        writeText(scratch.file("in/text-" + std::to_string(i) + ".wav"), "just some text\n");
    }
    const ToolResult run = runQuorbel({"render", scratch.file("in"), "--out-dir", scratch.file("out"), "--jobs", "16"});
    EXPECT_EQ(run.exitCode, kRuntime);
    int rateLines = 0;
    int textLines = 0;
    std::size_t start = 0;
    for (std::size_t end = run.err.find('\n'); end != std::string::npos; end = run.err.find('\n', start)) {
        const std::string line = run.err.substr(start, end - start);
        start = end + 1;
        const bool saysRate = line.find("sample rate 0 is not a sample rate") != std::string::npos;
        if (line.find("/rate0-") != std::string::npos) {
            EXPECT_TRUE(saysRate) << line;
            ++rateLines;
        } else if (line.find("/text-") != std::string::npos) {
            EXPECT_FALSE(saysRate) << line;
            ++textLines;
        }
    }
    EXPECT_EQ(rateLines, kEach);
    EXPECT_EQ(textLines, kEach);
}

TEST_F(Batch, NeverWritesOverItsInputsNorTwoInputsIntoOneOutput)
{
    // Into a folder inside its input folder, twice: the second run does not
    // take the first one's outputs for inputs.
    for (int run = 0; run < 2; ++run) {
        const ToolResult inside = runQuorbel({"render", scratch.file("in"), "--out-dir", in("sub/eq")});
        EXPECT_EQ(inside.exitCode, kRuntime) << inside.err;  // sub/bad.wav
        EXPECT_NE(inside.out.find("rendered 5 of 6 files"), std::string::npos) << inside.out;
    }
    EXPECT_FALSE(exists(in("sub/eq/sub/eq")));

    // Into its own input folder: a.wav would be rendered over itself.
    const std::string before = readText(in("a.wav"));
    const ToolResult over = runQuorbel({"render", in("a.wav"), in("c.aiff"), "--out-dir", scratch.file("in")});
    EXPECT_EQ(over.exitCode, kRuntime) << over.err;
    EXPECT_NE(over.err.find("in/a.wav': it is an input of this batch"), std::string::npos) << over.err;
    EXPECT_EQ(readText(in("a.wav")), before);
    expectSingleRender(scratch, in("c.aiff"), in("c.wav"));

    // a.wav and a.flac would both become out/a.wav: refused before anything is written.
    writeAudio(in("sub/a.flac"), testAudio(2, 100), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const ToolResult twice = runQuorbel({"render", in("a.wav"), in("sub/a.flac"), "--out-dir", scratch.file("out")});
    EXPECT_EQ(twice.exitCode, kRuntime) << twice.err;
    EXPECT_NE(twice.err.find("two inputs would be rendered into"), std::string::npos) << twice.err;
    EXPECT_FALSE(exists(scratch.file("out")));
}

}  // namespace
}  // namespace quorbel::tooltest
