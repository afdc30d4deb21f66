// The tool against bad, hostile and awkward input, one table: missing,
// malformed and truncated files, bad settings, presets, blocks, libraries
// and command lines; what OUT is (a new name, a plain file, links, hard
// links, FIFOs, devices, sockets, folders, long names), failures and signals
// during a run and at each step of the commit of one or several outputs, a
// refused allocation, a write that takes nothing, full and closed outputs,
// endless, huge and deep presets and blocks, a looping registration list,
// truncated audio in every format whose header declares its length, and what
// the messages say. Each case states the input, the exit code, pieces of the
// one stderr line, and what must hold of the files afterwards; no case may
// leave a temporary file or a core file behind.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "tests/tool/HandBuiltBlocks.h"
#include "tests/tool/HandBuiltWavs.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WavFiles.h"

namespace quorbel::tooltest {
namespace {

// Exit code when the command line was fine but a file, preset, library or write failed; a run
// ended by signal n gives 128 + n instead.
constexpr int kRuntime = 1;
// Exit code when the command line itself is refused. The same bad value is a usage error after
// --set and a runtime error inside a preset file.
constexpr int kUsage = 2;
// Default length on both sides, in stereoInput() for the input and in wav() for the output, so a
// plain case names no count. The stalled-write case spells it out in its message as "0 of 1000
// frames written", so the two change together.
constexpr std::size_t kInputFrames = 1000;
// Plain text, not a WAV file, so an old output left in place cannot pass for a rendered one, and a
// changed file always differs from it.
constexpr const char* kPreviousOutput = "the previous output";

// A case's scratch folder and what must stay alive while the tool runs.
class Scene {
public:
    Scene() = default;
    // Runs after the tool has ended. A std::thread destroyed while still joinable ends the whole
    // process, and the reader appends to fifoBytes_, so it is joined here, before the members go.
    // The join takes at most as long as the reader's own deadline.
    ~Scene()
    {
        for (const int descriptor : descriptors_) close(descriptor);
        if (reader_.joinable()) reader_.join();
    }
    // A copy would close every kept descriptor a second time, and the reader thread holds the
    // address of this very scene.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A name in the scratch folder; absolute names stay as they are.
    std::string file(const std::string& name) const { return name.front() == '/' ? name : folder_.file(name); }
    const ScratchFolder& folder() const { return folder_; }

    // The scene takes the descriptor over and closes it in its destructor, so it stays open for as
    // long as the tool runs.
    void keepOpen(int descriptor) { descriptors_.push_back(descriptor); }

    // Reads the FIFO `name` to its end on a thread of its own, as a consumer
    // of the tool's output would.
    void readFifo(const std::string& name)
    {
        // The path is worked out before the thread starts. Assigning over a thread that is still
        // joinable ends the process, so a scene has one FIFO reader at a time.
        reader_ = std::thread([this, path = file(name)] {
            // Without O_NONBLOCK this open would wait until a writer turns up, and would hang for
            // good if the tool fails before it opens the FIFO. The deadline below could not end
            // that wait.
            const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            if (descriptor < 0) return;
            // Bounds the thread when the tool never writes, so that the joins in fifoBytes() and
            // in the destructor return.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // A read from a FIFO nobody has opened for writing gives 0, just as the end of the
            // stream does. So 0 counts as the end once some bytes have come; before that the loop
            // goes on waiting. A writer that closes without sending anything is therefore waited
            // out until the deadline.
            bool writerSeen = false;
            char buffer[4096];
            while (std::chrono::steady_clock::now() < deadline) {
                pollfd in{descriptor, POLLIN, 0};
                // Sleeps up to 20 ms while there is nothing to read, so that the loop does not
                // spin. The result is not needed: with a writer connected but no bytes yet, the
                // read gives -1 and the loop goes round again.
                poll(&in, 1, 20);
                const ssize_t got = read(descriptor, buffer, sizeof buffer);
                if (got > 0) {
                    // Appended without a lock. That holds because the test's own thread looks at
                    // the string after joining this one.
                    fifoBytes_.append(buffer, static_cast<std::size_t>(got));
                    writerSeen = true;
                } else if (got == 0 && writerSeen) {
                    break;
                }
            }
            close(descriptor);
        });
    }

    // What the FIFO reader got, once the writer closed it.
    const std::string& fifoBytes()
    {
        // The join both waits for the last bytes and makes them visible to this thread. A second
        // call finds nothing to join and returns the same bytes.
        if (reader_.joinable()) reader_.join();
        return fifoBytes_;
    }

    // Set by a preparation that needs what this run does not have.
    std::string skipReason;
    // Set by a preparation that knows a number the case checks.
    std::int64_t declaredFrames = -1;

private:
    // Declared first and so destroyed last, after the thread and the descriptors that refer to
    // names inside it.
    ScratchFolder folder_;
    std::vector<int> descriptors_;
    std::thread reader_;
    std::string fifoBytes_;
};

// Missing is a kind like the others, so that "no such file afterwards" is checked by the same
// comparison as every other expectation.
enum class Kind { Missing, Regular, Symlink, Fifo, CharDevice, Socket, Directory };

// Puts a kind into words for failure messages. The "?" after the switch serves a value that is
// none of the enumerators, and gives every path a return value.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Missing:
        return "missing";
    case Kind::Regular:
        return "plain file";
    case Kind::Symlink:
        return "symbolic link";
    case Kind::Fifo:
        return "FIFO";
    case Kind::CharDevice:
        return "character device";
    case Kind::Socket:
        return "socket";
    case Kind::Directory:
        return "directory";
    }
    return "?";
}

// Uses lstat, which does not follow links: a symbolic link is reported as a link even when it
// dangles, where stat would call it missing. A failing lstat counts as Missing for whatever
// reason, and a type not tested for here ends up as Regular.
Kind kindOf(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return Kind::Missing;
    if (S_ISLNK(status.st_mode)) return Kind::Symlink;
    if (S_ISFIFO(status.st_mode)) return Kind::Fifo;
    if (S_ISCHR(status.st_mode)) return Kind::CharDevice;
    if (S_ISSOCK(status.st_mode)) return Kind::Socket;
    if (S_ISDIR(status.st_mode)) return Kind::Directory;
    return Kind::Regular;
}

// What must hold of one name after the run.
struct Expect {
    // Unchanged and Changed compare with a snapshot taken before the run, which the test takes for
    // these two alone. Wav and Streamed are judged by the result by itself, and Any looks at the
    // kind and the optional fields below.
    enum class Content { Any, Unchanged, Changed, Wav, Streamed };

    std::string name;
    Kind kind = Kind::Regular;
    Content content = Content::Any;
    std::size_t frames = 0;  // Wav: a 32-bit float WAV of this many stereo frames
    std::string bytes;       // Streamed: what the FIFO's reader got
    // -1 means not checked, here and in the two fields after it; 0 could not serve, being a real
    // mode and root's user ID.
    int mode = -1;           // permission bits
    int links = -1;          // hard link count
    int owner = -1;          // user ID
    std::string linkTo;      // a symbolic link's text
    std::string sameFileAs;  // another name of the same file

    // Like the three methods after it, returns a changed copy, so calls chain on a temporary in
    // the table: wav("out.wav").withMode(0640).withLinks(2) carries the WAV check, the mode and
    // the link count together.
    Expect withMode(int bits) const
    {
        Expect e = *this;
        e.mode = bits;
        return e;
    }
    Expect withLinks(int count) const
    {
        Expect e = *this;
        e.links = count;
        return e;
    }
    Expect withOwner(int user) const
    {
        Expect e = *this;
        e.owner = user;
        return e;
    }
    Expect alsoNamed(std::string other) const
    {
        Expect e = *this;
        e.sameFileAs = std::move(other);
        return e;
    }
};

// Base of the makers below. Content stays Any, so used by itself it checks that the name has this
// kind and nothing more.
Expect kind(std::string name, Kind what)
{
    Expect e;
    e.name = std::move(name);
    e.kind = what;
    return e;
}
Expect missing(std::string name) { return kind(std::move(name), Kind::Missing); }
// Stricter than equal bytes: checkExpect also compares inode, mode and link count, so a file
// swapped for an identical copy fails. For anything but a regular file those three are the whole
// check.
Expect unchanged(std::string name, Kind what = Kind::Regular)
{
    Expect e = kind(std::move(name), what);
    e.content = Expect::Content::Unchanged;
    return e;
}
// The same file (inode), with new content.
Expect rewritten(std::string name)
{
    Expect e = kind(std::move(name), Kind::Regular);
    e.content = Expect::Content::Changed;
    return e;
}
Expect wav(std::string name, std::size_t frames = kInputFrames)
{
    Expect e = kind(std::move(name), Kind::Regular);
    e.content = Expect::Content::Wav;
    e.frames = frames;
    return e;
}
// The link's text is compared as it stands, not resolved, so the target must be written exactly as
// symlinkFile() was given it.
Expect symlinkTo(std::string name, std::string target)
{
    Expect e = kind(std::move(name), Kind::Symlink);
    e.linkTo = std::move(target);
    return e;
}
// Needs a preparation that calls readFifo() on the same name; without a reader the received bytes
// stay empty.
Expect streamedInto(std::string fifo, std::string content)
{
    Expect e = kind(std::move(fifo), Kind::Fifo);
    e.content = Expect::Content::Streamed;
    e.bytes = std::move(content);
    return e;
}

using Prepare = std::function<void(Scene&)>;

// The table fills the leading fields by position, up to runWith, and sets the later ones by name
// on a finished case. A new field therefore belongs at the end: put in between, it would shift the
// values of every row.
struct HostileCase {
    std::string name;
    Prepare prepare;
    std::vector<std::string> arguments;  // "@x" stands for the scratch file x
    int exitCode = 0;
    std::string message;  // a piece of the one stderr line; empty: stderr stays empty
    std::vector<Expect> after;
    std::function<void(Scene&, RunOptions&)> runWith = nullptr;  // how to run it, when not plainly
    bool truncationMessage = false;  // the message gives the declared count the scene found
    bool rendersDeclared = false;    // out.wav holds as many frames as the scene found declared
    std::vector<std::string> alsoSays = {};  // more pieces of the stderr line
    bool leavesFolderAsItWas = false;        // the scratch folder holds the same names afterwards
    std::string rendersAs = {};  // out.wav holds what rendering this scratch input gives, sample for sample
};

// The case, and besides its message these pieces, with the folder as it was.
HostileCase leavingFolderAsItWas(HostileCase c, std::vector<std::string> alsoSays = {})
{
    // Replaces any pieces the case already had; it does not add to them.
    c.alsoSays = std::move(alsoSays);
    c.leavesFolderAsItWas = true;
    return c;
}

// A bad input, refused: the exit code, every piece of the one stderr line,
// and the folder as it was.
HostileCase refused(std::string name, std::function<void(Scene&)> prepare, std::vector<std::string> arguments,
                    int exitCode, std::vector<std::string> says)
{
    // `says` must hold at least one piece. The first becomes the message and the rest go to
    // alsoSays: {"cannot read", "in.wav"} gives the message "cannot read" and one further piece,
    // "in.wav". No files are listed, because comparing the folder's names before and after covers
    // an output that should not exist.
    HostileCase c{std::move(name), std::move(prepare), std::move(arguments), exitCode, says.front(), {}};
    return leavingFolderAsItWas(std::move(c), std::vector<std::string>(says.begin() + 1, says.end()));
}

// ---------------------------------------------------------------- preparations

Prepare all(std::vector<Prepare> steps)
{
    // Steps run in the order given, and some rely on it: ownedBy() and hardLink() need the file
    // that an earlier textFile() made. A fatal assertion leaves just the step it is in; the
    // following steps still run, and the test stops after the whole preparation.
    return [steps](Scene& scene) {
        for (const Prepare& step : steps) step(scene);
    };
}

Prepare stereoInput(std::size_t frames = kInputFrames, const char* name = "in.wav")
{
    return [frames, name](Scene& scene) {
        writeAudio(scene.file(name), testAudio(2, frames), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    };
}

Prepare textFile(std::string name, std::string content, int mode = 0644)
{
    return [name, content, mode](Scene& scene) {
        writeText(scene.file(name), content);
        // Set after the file exists, so it gets exactly these bits whatever the umask is. Modes
        // such as 0604 and 0640 can then be told apart from the mode a new file would get.
        chmod(scene.file(name).c_str(), static_cast<mode_t>(mode));
    };
}

Prepare symlinkFile(std::string name, std::string target)
{
    // The target is stored as text and need not exist, which is how the dangling link is made. A
    // relative target is looked up from the folder the link is in, not from the working folder.
    return [name, target](Scene& scene) { ASSERT_EQ(symlink(target.c_str(), scene.file(name).c_str()), 0) << name; };
}

Prepare hardLink(std::string name, std::string existing)
{
    return [name, existing](Scene& scene) {
        // Adds a second name for the same inode, so `existing` must have been made by an earlier
        // step, and its link count becomes 2.
        ASSERT_EQ(link(scene.file(existing).c_str(), scene.file(name).c_str()), 0) << name;
    };
}

Prepare fifoAt(std::string name)
{
    return [name](Scene& scene) { ASSERT_EQ(mkfifo(scene.file(name).c_str(), 0644), 0) << name; };
}

Prepare folderAt(std::string name)
{
    return [name](Scene& scene) { std::filesystem::create_directory(scene.file(name)); };
}

Prepare socketAt(std::string name)
{
    return [name](Scene& scene) {
        const std::string path = scene.file(name);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, because the copy below also takes the terminating zero: a path as long as
        // sun_path would leave no room for it.
        ASSERT_LT(path.size(), sizeof address.sun_path) << path;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(descriptor, 0);
        // It is the bind that makes the name in the file system.
        ASSERT_EQ(bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        // Closing does not remove the name, so a socket node with nobody listening stays behind
        // for the tool to find.
        close(descriptor);
    };
}

// A device node in the scratch folder, a copy of /dev/null (1, 3) or
// /dev/full (1, 7): only root may make one.
Prepare deviceAt(std::string name, unsigned minor)
{
    return [name, minor](Scene& scene) {
        // An ordinary user cannot make the node, so the case is skipped rather than failed. The
        // reason is stored because the skip itself has to happen in the test body.
        if (geteuid() != 0) {
            scene.skipReason = "making a device node needs root";
            return;
        }
        // Root can be refused as well, for instance in a container without the right to make
        // devices, and that too is a skip.
        if (mknod(scene.file(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) {
            scene.skipReason = std::string("mknod refused here: ") + std::strerror(errno);
        }
    };
}

Prepare ownedBy(std::string name, int user)
{
    return [name, user](Scene& scene) {
        // Without root this does nothing. checkExpect() asks the same question before it compares
        // owners, so the two agree on when ownership counts.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(scene.file(name).c_str(), user, user), 0) << name;
        }
    };
}

// A render input that has sent its header and first frames and then waits,
// as a slow network stream would: a FIFO held open by the test.
Prepare waitingInput()
{
    return [](Scene& scene) {
        writeAudio(scene.file("source.wav"), testAudio(2, 100000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_EQ(mkfifo(scene.file("in.wav").c_str(), 0644), 0);
        // Opened for reading and writing, which on Linux does not wait for another process. It
        // also makes the test a writer of the FIFO, so the tool's reads wait for more rather than
        // meet the end of the stream.
        const int descriptor = open(scene.file("in.wav").c_str(), O_RDWR);
        ASSERT_GE(descriptor, 0);
        // The header declares 100000 frames, 800000 bytes of audio at 8 bytes a frame, and 20000
        // bytes are sent. That is enough to start the render and fits a Linux pipe's usual 65536
        // bytes, so the write below does not block although nobody reads yet.
        const std::string start = readText(scene.file("source.wav")).substr(0, 20000);
        ASSERT_EQ(write(descriptor, start.data(), start.size()), static_cast<ssize_t>(start.size()));
        // Closing it here would end the stream, and the tool would meet a truncated file where the
        // case needs one that is still waiting.
        scene.keepOpen(descriptor);
    };
}

// `frames` frames in a libsndfile format, whole or cut to half its bytes;
// the scene notes what libsndfile counts in the whole file, the frames its
// header declares.
Prepare audioFile(const char* name, int format, int channels, int sampleRate, bool cut)
{
    return [=](Scene& scene) {
        const std::string path = scene.file(name);
        writeAudio(path, testAudio(channels, 20000, sampleRate), format);
        // libsndfile requires the format field to be 0 when it opens an ordinary file for reading.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
        sf_close(file);
        // Taken from the file rather than from the 20000 written, since a format coded in blocks
        // may count its last block as full. It must also come before the cut, after which the
        // count might follow the shorter file.
        scene.declaredFrames = info.frames;
        if (cut) std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    };
}

// A WAV header (PCM, 16 bits, 2 channels) with this sample rate and 100 frames.
Prepare wavWithRate(const char* name, std::uint32_t rate)
{
    return [=](Scene& scene) {
        const auto le32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 24)};
        };
        const auto le16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
        // 100 frames of 2 channels at 2 bytes a sample.
        const std::string data(400, '\0');
        // In order: PCM tag, channels, sample rate, bytes a second, bytes a frame, bits a sample.
        // With rate 0 the bytes a second are 0 too, so the header agrees with itself and the rate
        // is the one odd thing in it.
        const std::string format = le16(1) + le16(2) + le32(rate) + le32(rate * 4) + le16(4) + le16(16);
        // 8 + 4 + 16 + 4 + 4 + 400 = 436 bytes. The RIFF size written below counts what follows
        // it, so it is this length, and the file is 444 bytes.
        const std::string body = "WAVEfmt " + le32(16) + format + "data" + le32(400) + data;
        writeText(scene.file(name), "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body);
    };
}

// An RF64 header (PCM, 16 bits, 2 channels) whose 'ds64' declares 5 GiB of
// audio, the length only a 64-bit size can give, followed by 400 bytes.
Prepare rf64Declaring5GiB(const char* name)
{
    return [=](Scene& scene) {
        const auto le = [](std::uint64_t v, int bytes) {
            std::string out;
            for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
            return out;
        };
        // 5368709120 bytes, beyond the 4294967295 that a 32-bit size can hold.
        constexpr std::uint64_t kDataBytes = std::uint64_t{5} << 30;
        // The 72 is what follows the RIFF size apart from audio: 4 for WAVE, 36 for the ds64
        // chunk, 24 for 'fmt ' and 8 for the data header. The sample count is 5368709120 / 4 =
        // 1342177280 frames, and the last four bytes declare an empty table.
        const std::string ds64 = le(kDataBytes + 72, 8) + le(kDataBytes, 8) + le(kDataBytes / 4, 8) + le(0, 4);
        const std::string format = le(1, 2) + le(2, 2) + le(48000, 4) + le(48000 * 4, 4) + le(4, 2) + le(16, 2);
        // The data chunk's own size is 0xFFFFFFFF, which in RF64 sends the reader to the 64-bit
        // size in ds64.
        const std::string body = "WAVEds64" + le(ds64.size(), 4) + ds64 + "fmt " + le(16, 4) + format + "data" +
                                 le(0xFFFFFFFFu, 4) + std::string(400, '\0');
        writeText(scene.file(name), "RF64" + le(0xFFFFFFFFu, 4) + body);
        scene.declaredFrames = static_cast<std::int64_t>(kDataBytes / 4);
    };
}

// The bytes of a hand-built file.
Prepare bytesFile(std::string name, std::string bytes)
{
    return [name, bytes](Scene& scene) { writeText(scene.file(name), bytes); };
}

Prepare sparseFile(std::string name, std::uintmax_t size)
{
    // Growing the file by resizing leaves a hole that reads as zeros, so a file system with sparse
    // files spends almost no disk on the 4 GiB case.
    return [name, size](Scene& scene) {
        writeText(scene.file(name), "");
        std::filesystem::resize_file(scene.file(name), size);
    };
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// For 2 it gives {"volume0": 1, "volume1": 1}. The names count up from 0, which is why a message
// that shows five of them ends with 'volume4'.
std::string manyUnknownNames(std::size_t count)
{
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i) text += (i ? ", \"volume" : "\"volume") + std::to_string(i) + "\": 1";
    return text + "}";
}

// ---------------------------------------------------------------- running

bool partialFileIn(const ScratchFolder& folder)
{
    // Goes by the piece ".partial-" in a name, the same mark by which the end of the test
    // recognises a leftover.
    for (const std::string& entry : folder.entries()) {
        if (entry.find(".partial-") != std::string::npos) return true;
    }
    return false;
}

// Signal the tool once its temporary output exists: it is then mid-render,
// waiting for more input.
std::function<void(Scene&, RunOptions&)> signalMidRender(int signal)
{
    // Meant for an input that stalls, such as waitingInput(): an ordinary one could be rendered to
    // the end before the signal is sent.
    return [signal](Scene& scene, RunOptions& options) {
        options.signal = signal;
        // Holds the scene by reference. The scene is a local of the test body and outlives the
        // run, so the reference stays valid whenever this is asked.
        options.readyForSignal = [&scene] { return partialFileIn(scene.folder()); };
        // A core file with the usual relative name lands in the working folder. Making that the
        // scratch folder lets the check at the end of the test find one.
        options.workingFolder = scene.folder().path();
        options.coreFiles = true;
    };
}

// SIGTERM, or a failure as a full disk would give, at a step of the commit
// of the outputs: "prepared" (flushed, closed, room reserved), "copying" (the
// first piece copied into a hard-linked file), "installing" (the next
// output about to take its name); "#n" for its n-th time in the run.
std::function<void(Scene&, RunOptions&)> signalAtCommit(std::string step)
{
    // Assigns the whole list of variables, as do failureAtCommit(), scratchRefused() and
    // stalledWrites(), so of two such settings for one run the later would replace the earlier.
    return [step](Scene&, RunOptions& options) { options.environment = {"QUORBEL_TEST_COMMIT_SIGNAL=" + step}; };
}
std::function<void(Scene&, RunOptions&)> failureAtCommit(std::string step)
{
    return [step](Scene&, RunOptions& options) { options.environment = {"QUORBEL_TEST_COMMIT_FAILURE=" + step}; };
}

std::function<void(Scene&, RunOptions&)> fileSizeLimit(long long bytes)
{
    // A write beyond the limit raises SIGXFSZ. The case that uses it allows 65536 bytes for a
    // render of 100000 frames, which needs 800000 for its audio alone.
    return [bytes](Scene&, RunOptions& options) { options.fileSizeLimit = bytes; };
}

// Every malloc of the sizes of the plug-in's two scratch buffers for a block
// of `frames` frames (4 bytes a sample, with room for the host allocator's
// guard bytes) is refused, as under memory pressure.
std::function<void(Scene&, RunOptions&)> scratchRefused(std::size_t frames)
{
    return [frames](Scene&, RunOptions& options) {
        // For the 777 frames of the case this is 3108 bytes, so the refused range runs from 3108
        // to 3172. The number must match the --block-size in the arguments, or the range misses
        // the buffers.
        const std::size_t bytes = frames * sizeof(float);
        options.environment = {std::string("LD_PRELOAD=") + QUORBEL_REFUSING_MALLOC_PATH,
                               "QUORBEL_REFUSE_MALLOC_FROM=" + std::to_string(bytes),
                               "QUORBEL_REFUSE_MALLOC_TO=" + std::to_string(bytes + 64)};
    };
}

// Every write() into the temporary output takes nothing and reports no error.
std::function<void(Scene&, RunOptions&)> stalledWrites()
{
    // Works by preloading a library, so the cases that use it also list withoutSanitizers() in
    // their preparation.
    return [](Scene&, RunOptions& options) {
        options.environment = {std::string("LD_PRELOAD=") + QUORBEL_STALLED_WRITE_PATH};
    };
}

Prepare withoutSanitizers()
{
    // Decided when the test is compiled: in a build with AddressSanitizer the case is skipped,
    // otherwise the step does nothing.
    return [](Scene& scene) {
#if defined(__SANITIZE_ADDRESS__)
        scene.skipReason = "AddressSanitizer's malloc cannot be replaced with LD_PRELOAD";
#else
        (void)scene;
#endif
    };
}

std::function<void(Scene&, RunOptions&)> standardOutputTo(std::string path)
{
    return [path](Scene&, RunOptions& options) { options.standardOutput = path; };
}

std::function<void(Scene&, RunOptions&)> standardOutputBrokenPipe()
{
    return [](Scene&, RunOptions& options) { options.standardOutputBrokenPipe = true; };
}

// What a name was before the run, seen without following links: for a symbolic link the status is
// that of the link itself. A missing name keeps a zeroed status and no bytes.
struct Snapshot {
    Kind kind = Kind::Missing;
    std::string bytes;
    struct stat status {};
};

Snapshot snapshot(const std::string& path)
{
    Snapshot s;
    s.kind = kindOf(path);
    lstat(path.c_str(), &s.status);
    // Other kinds are not read: a FIFO could block the test and a device might never end.
    if (s.kind == Kind::Regular) s.bytes = readText(path);
    return s;
}

// `before` is set for Unchanged and Changed alone; the other kinds of content do not look at it.
void checkExpect(Scene& scene, const Expect& expect, const std::optional<Snapshot>& before, const std::string& what)
{
    const std::string path = scene.file(expect.name);
    const std::string where = what + ": " + expect.name;
    const Kind found = kindOf(path);
    // The std::string on one side makes this compare the words. Two plain C strings would be
    // compared by address.
    EXPECT_EQ(kindName(found), std::string(kindName(expect.kind))) << where;
    // Going on would read something other than expected, and opening a FIFO as if it were a file
    // could hang.
    if (found != expect.kind) return;
    struct stat status {};
    lstat(path.c_str(), &status);

    switch (expect.content) {
    case Expect::Content::Any:
        break;
    case Expect::Content::Unchanged:
        ASSERT_TRUE(before.has_value()) << where;
        // A new file renamed over the old one has another inode even if every byte is the same.
        EXPECT_EQ(status.st_ino, before->status.st_ino) << where << ": replaced by another file";
        EXPECT_EQ(status.st_mode, before->status.st_mode) << where << ": mode changed";
        EXPECT_EQ(status.st_nlink, before->status.st_nlink) << where << ": link count changed";
        if (found == Kind::Regular) {
            EXPECT_EQ(readText(path), before->bytes) << where << ": content changed";
        }
        break;
    case Expect::Content::Changed:
        ASSERT_TRUE(before.has_value()) << where;
        EXPECT_NE(readText(path), before->bytes) << where << ": content not changed";
        break;
    case Expect::Content::Wav: {
        EXPECT_EQ(fileFormat(path), SF_FORMAT_WAV | SF_FORMAT_FLOAT) << where << ": not a float WAV";
        const Audio audio = readAudio(path);
        EXPECT_EQ(audio.frames(), expect.frames) << where;
        break;
    }
    case Expect::Content::Streamed:
        // Waits for the reader thread to finish. The tool has already exited, so its end of the
        // FIFO is closed and the reader soon sees that.
        EXPECT_EQ(scene.fifoBytes(), expect.bytes) << where << ": what the FIFO's reader got";
        break;
    }
    if (expect.mode >= 0) {
        // The mask drops the file type bits, which st_mode holds along with the permissions.
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(expect.mode)) << where << ": mode";
    }
    if (expect.links >= 0) {
        EXPECT_EQ(status.st_nlink, static_cast<nlink_t>(expect.links)) << where << ": links";
    }
    // Without root ownedBy() has changed nothing, and there is no other owner to find.
    if (expect.owner >= 0 && geteuid() == 0) {
        EXPECT_EQ(status.st_uid, static_cast<uid_t>(expect.owner)) << where << ": owner";
    }
    if (!expect.linkTo.empty()) {
        std::error_code error;
        // With an error code a link that cannot be read gives an empty path, hence a failed
        // comparison rather than an exception.
        EXPECT_EQ(std::filesystem::read_symlink(path, error).string(), expect.linkTo) << where;
    }
    if (!expect.sameFileAs.empty()) {
        struct stat other {};
        lstat(scene.file(expect.sameFileAs).c_str(), &other);
        // Comparing inode numbers alone is enough because both names are in the one scratch
        // folder; across file systems the numbers can repeat.
        EXPECT_EQ(status.st_ino, other.st_ino) << where << ": not the same file as " << expect.sameFileAs;
    }
}

mode_t usualMode()
{
    // The umask can be read only by setting it, so it is 0 for a moment for the whole process and
    // put back on the next line. No other thread may make files in between. With a umask of 022
    // the result is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// ---------------------------------------------------------------- the table

std::vector<std::string> render(const std::string& out = "@out.wav") { return {"render", "@in.wav", out}; }
std::vector<std::string> renderWith(std::vector<std::string> extra)
{
    // The extra arguments come after IN and OUT, so renderWith({"--jobs", "2"}) is render @in.wav
    // @out.wav --jobs 2.
    std::vector<std::string> arguments = render();
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

const Block& band2GainBlock() { return kBand2GainOnlyBlock; }
// Built from the two ends of the array, so the many zero bytes in a block are kept; taken as a C
// string it would stop at the first one.
std::string blockBytes(const Block& block) { return std::string(block.begin(), block.end()); }

// Channels and sample rate go with each row because containers differ in what they can hold: the
// Psion WVE row, for one, is mono at 8000 Hz.
struct AudioFormat {
    const char* label;
    const char* file;
    int format;
    int channels;
    int sampleRate;
};

// Every container whose header declares a length and that libsndfile writes,
// with an encoding of fixed width, and one with blocks of compressed audio.
const AudioFormat kDeclaringFormats[] = {
    {"WAV float", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000},
    {"WAVEX", "in.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 48000},
    {"RF64", "in.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, 48000},
    {"RF64 float", "in.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 2, 48000},
    {"WAV IMA ADPCM", "in.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 48000},
    {"AIFF", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100},
    {"Sun AU", "in.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, 2, 48000},
    {"Sony W64", "in.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 48000},
    {"VOC", "in.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 2, 48000},
    {"NIST SPHERE", "in.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, 2, 48000},
    {"IFF 16SV", "in.svx", SF_FORMAT_SVX | SF_FORMAT_PCM_16, 1, 48000},
    {"AVR", "in.avr", SF_FORMAT_AVR | SF_FORMAT_PCM_16, 2, 48000},
    {"MPC2000", "in.mpc2k", SF_FORMAT_MPC2K | SF_FORMAT_PCM_16, 2, 44100},
    {"Psion WVE", "in.wve", SF_FORMAT_WVE | SF_FORMAT_ALAW, 1, 8000},
    {"MAT4", "in.mat", SF_FORMAT_MAT4 | SF_FORMAT_PCM_16, 2, 48000},
    {"MAT5", "in.mat", SF_FORMAT_MAT5 | SF_FORMAT_DOUBLE, 2, 48000},
    {"MIDI SDS", "in.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 48000},
};

std::vector<HostileCase> outputCases()
{
    // Worked out from the umask when the table is built, so the first case holds under whatever
    // umask the tests are started with.
    const int usual = static_cast<int>(usualMode());
    // The long name is 251 letters and ".wav", 255 bytes, the most a Linux file name usually may
    // have: a temporary name made by adding to it would not fit. The old output's mode 0604 lets
    // its group read nothing but everybody else read, which no ordinary umask gives a new file, so
    // finding it afterwards shows that the mode was carried over.
    return {
        {"new name: written with the usual permissions", stereoInput(), render(), 0, "",
         {wav("out.wav").withMode(usual).withLinks(1)}},
        {"plain file: replaced, keeping its permissions and owner",
         all({stereoInput(), textFile("out.wav", kPreviousOutput, 0604), ownedBy("out.wav", 4321)}), render(), 0, "",
         {wav("out.wav").withMode(0604).withLinks(1).withOwner(4321)}},
        {"symbolic link: its target written, the link kept",
         all({stereoInput(), textFile("target.wav", kPreviousOutput, 0640), symlinkFile("out.wav", "target.wav")}),
         render(), 0, "", {symlinkTo("out.wav", "target.wav"), wav("target.wav").withMode(0640)}},
        {"dangling symbolic link: its target created, the link kept",
         all({stereoInput(), symlinkFile("out.wav", "made.wav")}), render(), 0, "",
         {symlinkTo("out.wav", "made.wav"), wav("made.wav")}},
        {"hard link: every name sees the new content",
         all({stereoInput(), textFile("out.wav", kPreviousOutput, 0640), hardLink("twin.wav", "out.wav")}), render(), 0,
         "", {wav("out.wav").withLinks(2).withMode(0640), wav("twin.wav").withLinks(2).alsoNamed("out.wav")}},
        {"FIFO: a WAV file, which needs seeking, is refused", all({stereoInput(), fifoAt("out.wav")}), render(),
         kRuntime, "it is a FIFO", {kind("out.wav", Kind::Fifo)}},
        {"FIFO: a parameter block is streamed into it",
         all({textFile("p.json", R"({"band2GainDb": 6})"), fifoAt("out.bin"),
              [](Scene& scene) { scene.readFifo("out.bin"); }}),
         {"params", "encode", "@p.json", "@out.bin"}, 0, "", {streamedInto("out.bin", blockBytes(band2GainBlock()))}},
        {"device like /dev/null: written into, not replaced", all({stereoInput(), deviceAt("null", 3)}),
         render("@null"), 0, "", {kind("null", Kind::CharDevice)}},
        {"device like /dev/full: its error is the exit, the node stays", all({stereoInput(), deviceAt("full", 7)}),
         render("@full"), kRuntime, "No space left on device", {kind("full", Kind::CharDevice)}},
        leavingFolderAsItWas({"folder: refused", all({stereoInput(), folderAt("out.wav")}), render(), kRuntime,
                              "it is a directory", {kind("out.wav", Kind::Directory)}},
                             {"cannot write", "out.wav"}),
        {"socket: refused", all({stereoInput(), socketAt("out.wav")}), render(), kRuntime, "it is a socket",
         {kind("out.wav", Kind::Socket)}},
        {"name of 255 bytes: the temporary name still fits", stereoInput(),
         render("@" + std::string(251, 'n') + ".wav"), 0, "", {wav(std::string(251, 'n') + ".wav")}},
        leavingFolderAsItWas({"failed render: the old output untouched",
                              all({audioFile("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, true),
                                   textFile("out.wav", kPreviousOutput, 0640)}),
                              render(), kRuntime, "truncated", {unchanged("out.wav")}},
                             {"in.wav"}),
    };
}

std::vector<HostileCase> failureCases()
{
    const std::vector<Expect> previousKept{unchanged("out.wav")};
    // An input that stalls and an old output in place, so that one case shows both that the
    // temporary file goes and that the old file was not touched.
    const Prepare midRender = all({waitingInput(), textFile("out.wav", kPreviousOutput, 0640)});
    // The exit codes are 128 plus the Linux signal number: 129 for SIGHUP, 131 for SIGQUIT, 141
    // for SIGPIPE and 153 for SIGXFSZ. SIGPIPE appears twice with one code but two outcomes: sent
    // in the middle of a render it must be reported, while a reader of standard output that has
    // quit must leave stderr empty, which is what the empty message asks for.
    return {
        {"SIGHUP mid-render: temporary file removed, 128 + 1", midRender, render(), 128 + SIGHUP,
         "stopped by SIGHUP", previousKept, signalMidRender(SIGHUP)},
        {"SIGQUIT mid-render: no core file, 128 + 3", midRender, render(), 128 + SIGQUIT, "stopped by SIGQUIT",
         previousKept, signalMidRender(SIGQUIT)},
        {"SIGPIPE mid-render: said, not silent, 128 + 13", midRender, render(), 128 + SIGPIPE, "stopped by SIGPIPE",
         previousKept, signalMidRender(SIGPIPE)},
        {"file size limit: SIGXFSZ, 128 + 25", all({stereoInput(100000), textFile("out.wav", kPreviousOutput, 0640)}),
         render(), 128 + SIGXFSZ, "stopped by SIGXFSZ", previousKept, fileSizeLimit(64 * 1024)},
        {"scratch allocation refused: an error, not a block passed through",
         all({withoutSanitizers(), stereoInput(3000)}),
         {"render", "@in.wav", "@out.wav", "--block-size", "777", "--set", "band2GainDb=6"}, kRuntime,
         "refused by the host allocator", {missing("out.wav")}, scratchRefused(777)},
        {"a write that takes nothing and says nothing: a reason, not 'No Error'",
         all({withoutSanitizers(), stereoInput(), textFile("out.wav", kPreviousOutput, 0640)}), render(), kRuntime,
         "out.wav': a write wrote 0 bytes and gave no reason (0 of 1000 frames written)", previousKept,
         stalledWrites()},
        {"a block written that takes nothing: a reason", all({withoutSanitizers(), textFile("p.json", "{}")}),
         {"params", "encode", "@p.json", "@b.bin"}, kRuntime, "b.bin': a write wrote 0 bytes and gave no reason",
         {missing("b.bin")}, stalledWrites()},
        {"standard output on a full device", textFile("b.bin", blockBytes(band2GainBlock())),
         {"params", "decode", "@b.bin"}, kRuntime, "cannot write to standard output: No space left on device", {},
         standardOutputTo("/dev/full")},
        {"standard output into a pager that quit: quiet, 128 + 13", nullptr, {"response"}, 128 + SIGPIPE, "", {},
         standardOutputBrokenPipe()},
    };
}

// A signal or a failure at each step of the commit: before an OUT changes
// it stays as it was and the message says the output was removed; from the
// first change on the commit completes, for every output of the command,
// and the message says they were kept.
std::vector<HostileCase> commitCases()
{
    constexpr std::size_t kFrames = 20000;  // a copy into a hard-linked file of several pieces
    constexpr int kSignalled = 128 + SIGTERM;
    // The message expected shows on which side of the first change to an OUT a case lies. Steps
    // named "prepared" go with this one and files unchanged; "copying" and "installing" go with
    // the two below and files complete.
    const char* removed = "stopped by SIGTERM (terminated); the unfinished output was removed";
    const char* kept = "stopped by SIGTERM (terminated) after its output was complete; it is kept";
    const char* allKept = "stopped by SIGTERM (terminated) after its outputs were complete; they are kept";
    const Prepare plain = all({stereoInput(kFrames), textFile("out.wav", kPreviousOutput, 0640)});
    const Prepare linkedTo = all({stereoInput(kFrames), textFile("target.wav", kPreviousOutput, 0640),
                                  symlinkFile("out.wav", "target.wav")});
    const Prepare hardLinked =
        all({stereoInput(kFrames), textFile("out.wav", kPreviousOutput, 0640), hardLink("twin.wav", "out.wav")});
    // b.csv has a second name and a.svg does not, so a single command commits one output by
    // copying into the existing file and the other by giving a new file its name.
    const Prepare twoOld = all({textFile("a.svg", kPreviousOutput), textFile("b.csv", kPreviousOutput),
                                hardLink("b-twin.csv", "b.csv")});
    const std::vector<std::string> twoOutputs{"response", "--svg", "@a.svg", "--csv", "@b.csv"};
    // The order matters: the case that fails at "prepared#5" expects the message to name
    // response.csv, the fifth.
    const std::vector<std::string> demoFiles{"input.wav", "preset.json", "output.wav", "response.svg",
                                             "response.csv"};
    // Captures the list by value, because the preparation runs long after this function has
    // returned.
    Prepare demoOld = [demoFiles](Scene& scene) {
        for (const std::string& name : demoFiles) writeText(scene.file(name), kPreviousOutput);
    };
    std::vector<Expect> demoUnchanged;
    std::vector<Expect> demoRewritten;
    for (const std::string& name : demoFiles) {
        demoUnchanged.push_back(unchanged(name));
        demoRewritten.push_back(rewritten(name));
    }
    // "#n" picks out one output of several. With "installing#2" the signal comes when the first
    // output already has its name and the second does not, the moment at which stopping would
    // leave a new file beside an old one; both must then be complete.
    return {
        {"new name, SIGTERM once flushed: nothing made", stereoInput(kFrames), render(), kSignalled, removed,
         {missing("out.wav")}, signalAtCommit("prepared")},
        {"new name, SIGTERM as it takes its name: complete", stereoInput(kFrames), render(), kSignalled, kept,
         {wav("out.wav", kFrames)}, signalAtCommit("installing")},
        {"plain file, SIGTERM once flushed: the old file kept", plain, render(), kSignalled, removed,
         {unchanged("out.wav")}, signalAtCommit("prepared")},
        {"plain file, SIGTERM as it is replaced: complete", plain, render(), kSignalled, kept,
         {wav("out.wav", kFrames).withMode(0640)}, signalAtCommit("installing")},
        {"symbolic link, SIGTERM once flushed: the target kept", linkedTo, render(), kSignalled, removed,
         {symlinkTo("out.wav", "target.wav"), unchanged("target.wav")}, signalAtCommit("prepared")},
        {"symbolic link, SIGTERM as its target is replaced: complete", linkedTo, render(), kSignalled, kept,
         {symlinkTo("out.wav", "target.wav"), wav("target.wav", kFrames)}, signalAtCommit("installing")},
        {"hard link, SIGTERM once room is reserved: every name kept", hardLinked, render(), kSignalled, removed,
         {unchanged("out.wav"), unchanged("twin.wav")}, signalAtCommit("prepared")},
        {"hard link, SIGTERM during the copy into it: complete under every name", hardLinked, render(), kSignalled,
         kept, {wav("out.wav", kFrames).withLinks(2), wav("twin.wav", kFrames).alsoNamed("out.wav")},
         signalAtCommit("copying")},
        {"hard link, full disk as room is reserved: every name kept", hardLinked, render(), kRuntime,
         "out.wav': No space left on device", {unchanged("out.wav"), unchanged("twin.wav")},
         failureAtCommit("prepared")},
        {"two outputs, the second failing to flush or reserve: neither changed", twoOld, twoOutputs, kRuntime,
         "b.csv': No space left on device", {unchanged("a.svg"), unchanged("b.csv"), unchanged("b-twin.csv")},
         failureAtCommit("prepared#2")},
        {"two outputs, SIGTERM once the first is flushed: neither changed", twoOld, twoOutputs, kSignalled, removed,
         {unchanged("a.svg"), unchanged("b.csv"), unchanged("b-twin.csv")}, signalAtCommit("prepared#1")},
        {"two outputs, SIGTERM between the two taking their names: both complete", twoOld, twoOutputs, kSignalled,
         allKept, {rewritten("a.svg"), rewritten("b.csv").alsoNamed("b-twin.csv")}, signalAtCommit("installing#2")},
        {"two outputs, SIGTERM during the copy into the hard-linked one: both complete", twoOld, twoOutputs,
         kSignalled, allKept, {rewritten("a.svg"), rewritten("b.csv").alsoNamed("b-twin.csv")},
         signalAtCommit("copying")},
        {"demo, the last of five failing to flush: none changed", demoOld, {"demo", "--out", "@."}, kRuntime,
         "response.csv': No space left on device", demoUnchanged, failureAtCommit("prepared#5")},
        {"demo, SIGTERM between the outputs taking their names: all five complete", demoOld,
         {"demo", "--out", "@."}, kSignalled, allKept, demoRewritten, signalAtCommit("installing#3")},
    };
}

std::vector<HostileCase> boundCases()
{
    // Each input is endless, huge or deep, and the run must still end before the timeout with one
    // short line. /dev/zero has no size to ask for beforehand, so its limit has to act on the
    // bytes read. A parser that called itself for each of the million brackets would run out of
    // stack. The sparse block is 1 << 32 = 4294967296 bytes, and of 1000 unknown names five are
    // shown, which leaves 995.
    return {
        {"preset from a device that never ends", nullptr, {"params", "encode", "/dev/zero", "@b.bin"}, kRuntime,
         "'/dev/zero' holds more than 1048576 bytes", {missing("b.bin")}},
        {"block in a huge sparse file", sparseFile("b.bin", std::uintmax_t{1} << 32), {"params", "decode", "@b.bin"},
         kRuntime, "holds 4294967296 bytes; a parameter block is exactly 76", {}},
        {"a million nested arrays", textFile("p.json", repeated("[", 1000000)),
         {"params", "encode", "@p.json", "@b.bin"}, kRuntime, "found an array", {missing("b.bin")}},
        {"nested objects as a value", textFile("p.json", "{\"band1Q\": " + repeated("{\"a\": ", 100000)),
         {"params", "encode", "@p.json", "@b.bin"}, kRuntime, "band1Q: an object is not a value", {missing("b.bin")}},
        {"registration list that loops", nullptr, {"info", "--plugin", QUORBEL_STAND_IN_LOOPING_PATH}, kRuntime,
         "the registration list g_pAKPluginList loops", {}},
        {"long value with terminal escapes: a short escaped excerpt",
         textFile("p.json", "{\"band2GainDb\": \"\\u001b[31m" + std::string(100000, 'x') + "\"}"),
         {"params", "encode", "@p.json", "@b.bin"}, kRuntime, "band2GainDb: '\\x1b[31mxxx", {missing("b.bin")}},
        {"a thousand unknown names: five shown", textFile("p.json", manyUnknownNames(1000)),
         {"params", "encode", "@p.json", "@b.bin"}, kRuntime, "'volume4' and 995 more", {missing("b.bin")}},
    };
}

std::vector<HostileCase> messageCases()
{
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38; 1e999 fits neither.
    // The 100,000-byte arguments count on the test's limit of 800 bytes for the whole line, so a
    // message that repeats its argument in full fails. Escape bytes must come out as the text
    // \x1b, since control characters in the line fail as well.
    return {
        refused("input that is a folder", folderAt("in.wav"), render(), kRuntime, {"in.wav': it is a directory"}),
        {"input at sample rate 0", wavWithRate("in.wav", 0), render(), kRuntime,
         "in.wav': sample rate 0 is not a sample rate", {missing("out.wav")}},
        {"preset number too large for its float", textFile("p.json", R"({"band2GainDb": 1e39})"),
         {"params", "encode", "@p.json", "@b.bin"}, kRuntime, "p.json': band2GainDb: '1e39' is beyond the range",
         {missing("b.bin")}},
        {"preset number too large for any number", textFile("p.json", R"({"band1Type": 1e999})"),
         {"params", "encode", "@p.json", "@b.bin"}, kRuntime, "p.json': band1Type: '1e999'", {missing("b.bin")}},
        {"--automate time of 100,000 bytes with terminal escapes: a short escaped excerpt", stereoInput(),
         {"render", "@in.wav", "@out.wav", "--automate", "band2GainDb=0:1,\x1b[31m" + std::string(100000, 'x') + ":2"},
         kUsage, "--automate band2GainDb: time '\\x1b[31mxxx", {missing("out.wav")}},
        {"--automate breakpoint of 100,000 bytes: a short excerpt", stereoInput(),
         {"render", "@in.wav", "@out.wav", "--automate", "band2GainDb=" + std::string(100000, 'y')}, kUsage,
         "--automate band2GainDb: breakpoint 'yyy", {missing("out.wav")}},
        {"--automate of 100,000 bytes without '=': a short excerpt", stereoInput(),
         {"render", "@in.wav", "@out.wav", "--automate", std::string(100000, 'z')}, kUsage, "--automate zzz",
         {missing("out.wav")}},
        {"--automate of an unknown name with escapes: a short escaped excerpt", stereoInput(),
         {"render", "@in.wav", "@out.wav", "--automate", "\x1b]0;" + std::string(100000, 'n') + "=0:1"}, kUsage,
         "--automate: unknown setting '\\x1b]0;nnn", {missing("out.wav")}},
    };
}

std::vector<HostileCase> truncationCases()
{
    std::vector<HostileCase> cases;
    // Two cases for each format. The whole file shows that the tool can read the format at all, so
    // the refusal of the cut one is down to the cut.
    for (const AudioFormat& f : kDeclaringFormats) {
        const std::vector<std::string> arguments{"render", std::string("@") + f.file, "@out.wav"};
        HostileCase whole{std::string(f.label) + " whole: rendered",
                          audioFile(f.file, f.format, f.channels, f.sampleRate, false), arguments, 0, "", {}};
        // The frame count is not known while the table is built. It is compared after the run with
        // what the scene noted, which is why the list of files is empty here.
        whole.rendersDeclared = true;
        HostileCase cut = refused(std::string(f.label) + " cut in half: refused",
                                  audioFile(f.file, f.format, f.channels, f.sampleRate, true), arguments, kRuntime,
                                  {"truncated: header declares", f.file});
        // Has the test read both counts from the message: the declared one must equal the scene's,
        // and the held one must lie between 0 and it, both ends excluded.
        cut.truncationMessage = true;
        cases.push_back(whole);
        cases.push_back(cut);
    }
    // 5368709120 bytes at 4 a frame are the 1342177280 frames in the message. The 400 bytes
    // present are 100 frames.
    HostileCase huge{"RF64 declaring 5 GiB, holding 100 frames: refused", rf64Declaring5GiB("in.rf64"),
                     {"render", "@in.rf64", "@out.wav"}, kRuntime, "truncated: header declares 1342177280 frames",
                     {missing("out.wav")}};
    huge.truncationMessage = true;
    cases.push_back(huge);
    return cases;
}

// Recordings that never finished (a header whose audio size was never
// written, audio after it) and headers libsndfile refuses without saying
// what is wrong with them.
std::vector<HostileCase> unfinishedAndOddHeaderCases()
{
    const std::string audio = pcm16Frames(100);  // 400 bytes
    // What a recorder writes first: sizes for no audio yet (RIFF 36: WAVE,
    // 'fmt ' and the 'data' header), then the audio, and it never comes back.
    const std::string unfinishedWav = "RIFF" + littleEndian(36, 4) + "WAVE" + formatChunk() + dataChunk(0, audio);
    // The same audio under correct sizes, which the unfinished file must match sample for sample.
    const std::string finishedWav = riffWav(formatChunk() + dataChunk(400, audio));
    // The three values go into ds64 alone; the 'fmt ' and data chunks are the same in every file
    // made here, so the cases differ in nothing else.
    const auto rf64With = [&](std::uint64_t riffSize, std::uint64_t dataSize, std::uint64_t frames) {
        return rf64Wav(ds64Chunk(riffSize, dataSize, frames) + formatChunk() + dataChunk(0xFFFFFFFFu, audio));
    };
    const std::string unfinishedRf64 = rf64With(0, 0, 0);
    // The length does not depend on the values in the fields, so the unfinished file serves to
    // measure it: 12 + 36 + 24 + 8 + 400 = 480 bytes, and a RIFF size of 472.
    const std::string finishedRf64 = rf64With(unfinishedRf64.size() - 8, 400, 100);
    // 18446744073709551615, the largest 64-bit value. Adding a header's length to it would wrap
    // round to a small number.
    constexpr std::uint64_t kAll = ~std::uint64_t{0};

    // Exit code 0 together with a message: the render succeeds, and the one line on stderr is a
    // notice.
    HostileCase wav0{"WAV whose data size is 0, holding 100 frames (an unfinished recording): read, saying so",
                     all({bytesFile("in.wav", unfinishedWav), bytesFile("finished.wav", finishedWav)}), render(), 0,
                     "in.wav': header declares 0 frames (a 'data' size of 0", {wav("out.wav", 100)}};
    wav0.alsoSays = {"file holds 100"};
    // The test renders this file as well and compares the samples, so reading the right number of
    // frames from the wrong place would not pass.
    wav0.rendersAs = "finished.wav";
    HostileCase rf640{"RF64 whose ds64 data size is 0, holding 100 frames: read, saying so",
                      all({bytesFile("in.rf64", unfinishedRf64), bytesFile("finished.rf64", finishedRf64)}),
                      {"render", "@in.rf64", "@out.wav"}, 0,
                      "in.rf64': header declares 0 frames (a 'ds64' data size of 0", {wav("out.wav", 100)}};
    rf640.alsoSays = {"file holds 100"};
    rf640.rendersAs = "finished.rf64";
    // A finished file written by libsndfile, and beside it the same bytes with
    // the sizes a recorder writes before it has any audio.
    const auto unfinishedFrom = [](const char* finished, const char* unfinished, int format,
                                   std::function<void(std::string&)> clearSizes) -> Prepare {
        // The finished file stays in the folder, since rendersAs needs it later. Everything is
        // captured by value because the preparation outlives this function.
        return [=](Scene& scene) {
            writeAudio(scene.file(finished), testAudio(2, 100), format);
            std::string bytes = readText(scene.file(finished));
            clearSizes(bytes);
            writeText(scene.file(unfinished), bytes);
        };
    };
    // AIFF and AU keep their numbers highest byte first, unlike the little-endian WAV helpers: 8
    // is written as 0, 0, 0, 8.
    const auto bigEndianAt = [](std::string& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    };
    // AIFF: 'COMM' frames (at +10) 0, 'SSND' size 8 (its offset and block size alone).
    HostileCase aiff0{"AIFF whose COMM frame count is 0, holding 100 frames: read, saying so",
                      unfinishedFrom("finished.aiff", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                                     [=](std::string& bytes) {
                                         // The frame count comes after the chunk's name (4 bytes),
                                         // its size (4) and the channel count (2), hence + 10.
                                         bigEndianAt(bytes, bytes.find("COMM") + 10, 0);
                                         bigEndianAt(bytes, bytes.find("SSND") + 4, 8);
                                     }),
                      {"render", "@in.aiff", "@out.wav"}, 0,
                      "in.aiff': header declares 0 frames (a 'COMM' frame count of 0", {wav("out.wav", 100)}};
    aiff0.alsoSays = {"file holds 100"};
    aiff0.rendersAs = "finished.aiff";
    // AU: the data size at byte 8.
    HostileCase au0{"AU whose data size is 0, holding 100 frames: read, saying so",
                    unfinishedFrom("finished.au", "in.au", SF_FORMAT_AU | SF_FORMAT_PCM_16,
                                   [=](std::string& bytes) { bigEndianAt(bytes, 8, 0); }),
                    {"render", "@in.au", "@out.wav"}, 0,
                    "in.au': header declares 0 frames (an AU data size of 0", {wav("out.wav", 100)}};
    au0.alsoSays = {"file holds 100"};
    au0.rendersAs = "finished.au";
    // The positions in the message about two data chunks follow from the sizes: the RIFF header's
    // 12 bytes and the 24 of 'fmt ' put the first at 36, and its 8-byte header and 200 bytes of
    // audio put the second at 244. A data size of 0 with no audio after it is an ordinary empty
    // file, so it must render without a notice.
    return {
        wav0,
        rf640,
        aiff0,
        au0,
        {"WAV whose data size is 0 with no audio after it: 0 frames, nothing to say",
         bytesFile("in.wav", "RIFF" + littleEndian(36, 4) + "WAVE" + formatChunk() + dataChunk(0, "")), render(), 0,
         "", {wav("out.wav", 0)}},
        refused("WAV with two data chunks",
                bytesFile("in.wav", riffWav(formatChunk() + dataChunk(200, audio.substr(0, 200)) +
                                            dataChunk(200, audio.substr(200)))),
                render(), kRuntime, {"in.wav': it has two 'data' chunks (at bytes 36 and 244)"}),
        refused("RF64 without ds64",
                bytesFile("in.rf64", rf64Wav(formatChunk() + dataChunk(0xFFFFFFFFu, audio))),
                {"render", "@in.rf64", "@out.wav"}, kRuntime, {"in.rf64': RF64 without a 'ds64' chunk"}),
        refused("RF64 whose ds64 sizes are all 2^64 - 1", bytesFile("in.rf64", rf64With(kAll, kAll, kAll)),
                {"render", "@in.rf64", "@out.wav"}, kRuntime,
                {"in.rf64': its 'ds64' chunk declares a RIFF size of 18446744073709551615 bytes",
                 "the file is 480 bytes"}),
        refused("RF64 whose ds64 data size alone is 2^64 - 1", bytesFile("in.rf64", rf64With(472, kAll, 100)),
                {"render", "@in.rf64", "@out.wav"}, kRuntime,
                {"'ds64' chunk declares a data size of 18446744073709551615 bytes"}),
        refused("extensible float format with 16 bits",
                bytesFile("in.wav", riffWav(extensibleFloatFormatChunk(16) + dataChunk(400, audio))), render(),
                kRuntime, {"in.wav': its extensible 'fmt ' declares floating-point samples of 16 bits"}),
        refused("float format with 16 bits", bytesFile("in.wav", riffWav(formatChunk(3, 16) + dataChunk(400, audio))),
                render(), kRuntime, {"in.wav': its 'fmt ' declares floating-point samples of 16 bits"}),
    };
}

// Bad inputs, settings, presets, blocks, libraries and command lines: each
// refused with the folder as it was.
std::vector<HostileCase> errorCases()
{
    // A longer file in another format, cut to a third of its length.
    const auto cutToAThird = [](const char* name, int format) -> Prepare {
        return [name, format](Scene& scene) {
            writeAudio(scene.file(name), testAudio(2, 20000), format);
            std::filesystem::resize_file(scene.file(name), std::filesystem::file_size(scene.file(name)) / 3);
        };
    };
    const Prepare cutInsideItsHeader = [](Scene& scene) {
        writeAudio(scene.file("in.wav"), testAudio(2, 1000), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // A plain PCM WAV header takes 44 bytes, and the 'fmt ' body lies in bytes 20 to 35, so 30
        // bytes end in the middle of it.
        std::filesystem::resize_file(scene.file("in.wav"), 30);
    };
    // Puts a good input in place, so that a refusal can only come from the preset or library under
    // test and not from in.wav.
    const auto withInput = [](Prepare also) { return all({stereoInput(), std::move(also)}); };
    const std::vector<std::string> renderWithPreset = renderWith({"--preset", "@p.json"});
    const std::vector<std::string> encode{"params", "encode", "@p.json", "@b.bin"};
    const std::vector<std::string> decode{"params", "decode", "@b.bin"};
    // Limits are tried from just outside: 65536 where 65535 is the largest block size, 257 jobs
    // where 256 are allowed, blocks of 75 and 77 bytes where 76 is right. Cases without a
    // preparation start from an empty folder, so their input is the missing file. A preset named
    // without '@' is passed on as it is, not as a scratch file.
    return {
        // Input files.
        refused("missing input", nullptr, render(), kRuntime, {"cannot read", "in.wav"}),
        refused("truncated FLAC input", cutToAThird("in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
                {"render", "@in.flac", "@out.wav"}, kRuntime, {"in.flac"}),
        refused("input cut inside its header", cutInsideItsHeader, render(), kRuntime, {"cannot read", "in.wav"}),
        refused("input in no audio format", textFile("in.wav", "just some text\n"), render(), kRuntime,
                {"cannot read", "in.wav"}),

        // Settings on the command line.
        refused("unknown setting", stereoInput(), renderWith({"--set", "band9GainDb=3"}), kUsage,
                {"unknown setting 'band9GainDb'"}),
        refused("value that does not parse", stereoInput(), renderWith({"--set", "band2GainDb=loud"}), kUsage,
                {"band2GainDb", "'loud'"}),
        refused("word of another kind of setting", stereoInput(), renderWith({"--set", "band1Type=side"}), kUsage,
                {"band1Type", "'side'"}),
        refused("number beyond float", stereoInput(), renderWith({"--set", "band3FrequencyHz=1e39"}), kUsage,
                {"band3FrequencyHz", "'1e39'"}),
        refused("--set without a value", stereoInput(), renderWith({"--set", "band2GainDb"}), kUsage,
                {"--set band2GainDb", "NAME=VALUE"}),
        refused("block size 0", stereoInput(), renderWith({"--block-size", "0"}), kUsage, {"--block-size 0"}),
        refused("block size beyond 16 bits", stereoInput(), renderWith({"--block-size", "65536"}), kUsage,
                {"--block-size 65536", "65535"}),
        refused("block size that is not a number", stereoInput(), renderWith({"--block-size", "big"}), kUsage,
                {"big"}),

        // Outputs.
        refused("output folder missing", stereoInput(), render("@missing/out.wav"), kRuntime,
                {"cannot write", "missing/out.wav"}),

        // Presets.
        refused("missing preset", stereoInput(), renderWith({"--preset", "nowhere.json"}), kRuntime,
                {"cannot read", "nowhere.json"}),
        refused("preset with unknown names",
                withInput(textFile("p.json", R"({"band2Gain": 1, "volume": 2, "band1Q": 1})")), renderWithPreset,
                kRuntime, {"p.json", "unknown settings", "'band2Gain'", "'volume'"}),
        refused("preset that is not JSON", withInput(textFile("p.json", R"({"band1Q": 1,)")), renderWithPreset,
                kRuntime, {"p.json", "not valid JSON"}),
        refused("preset value that does not parse", withInput(textFile("p.json", R"({"band4Type": "bandpass"})")),
                renderWithPreset, kRuntime, {"p.json", "band4Type", "'bandpass'"}),
        refused("preset that is not an object", withInput(textFile("p.json", "[1, 2]")), renderWithPreset, kRuntime,
                {"p.json", "array"}),
        refused("preset int that is not whole", textFile("p.json", R"({"band1Channel": 0.5})"), encode, kRuntime,
                {"p.json", "band1Channel", "0.5"}),

        // Parameter blocks.
        refused("block of 75 bytes", textFile("b.bin", std::string(75, '\0')), decode, kRuntime,
                {"b.bin", "75 bytes", "76"}),
        refused("block of 77 bytes", textFile("b.bin", std::string(77, '\0')), decode, kRuntime,
                {"b.bin", "77 bytes", "76"}),
        refused("missing block", nullptr, decode, kRuntime, {"cannot read", "b.bin"}),
        refused("block that cannot be written", textFile("p.json", "{}"),
                {"params", "encode", "@p.json", "@missing/b.bin"}, kRuntime, {"cannot write", "missing/b.bin"}),

        // The plug-in library.
        refused("missing library", stereoInput(), renderWith({"--plugin", "/nonexistent/Quorbel.so"}), kRuntime,
                {"/nonexistent/Quorbel.so"}),
        refused("library that is not a library", withInput(textFile("fake.so", "not a library")),
                renderWith({"--plugin", "@fake.so"}), kRuntime, {"cannot load", "fake.so"}),
        refused("library without a plug-in list", stereoInput(),
                renderWith({"--plugin", QUORBEL_STAND_IN_NO_LIST_PATH}), kRuntime,
                {"does not export g_pAKPluginList"}),
        refused("library without the record", stereoInput(), renderWith({"--plugin", QUORBEL_STAND_IN_OTHER_PATH}),
                kRuntime, {"no plug-in record with type 3, company 64, plug-in 25568"}),
        refused("factories that create nothing", stereoInput(),
                renderWith({"--plugin", QUORBEL_STAND_IN_REFUSING_PATH}), kRuntime, {"created no parameter object"}),
        refused("info on a library without the record", nullptr, {"info", "--plugin", QUORBEL_STAND_IN_OTHER_PATH},
                kRuntime, {"no plug-in record"}),

        // Response and demo.
        refused("response at a rate too low", nullptr, {"response", "--rate", "10"}, kUsage, {"--rate 10"}),
        refused("response plot that cannot be written", nullptr, {"response", "--svg", "@missing/r.svg"}, kRuntime,
                {"cannot write", "missing/r.svg"}),
        refused("demo folder that is a file", textFile("demo", "a file"), {"demo", "--out", "@demo"}, kRuntime,
                {"demo"}),

        // The command line itself.
        refused("no command", nullptr, {}, kUsage, {"subcommand"}),
        refused("unknown command", nullptr, {"mix"}, kUsage, {"mix"}),
        refused("unknown option", stereoInput(), renderWith({"--gain", "3"}), kUsage, {"--gain"}),
        refused("render without OUT", stereoInput(), {"render", "@in.wav"}, kUsage, {"OUT"}),
        refused("render of two inputs without --out-dir", all({stereoInput(), stereoInput(1000, "in2.wav")}),
                {"render", "@in.wav", "@in2.wav", "@out.wav"}, kUsage, {"--out-dir"}),
        refused("--jobs without --out-dir", stereoInput(), renderWith({"--jobs", "2"}), kUsage,
                {"--jobs is for a batch"}),
        refused("--jobs beyond 256", stereoInput(), {"render", "@in.wav", "--out-dir", "@out", "--jobs", "257"},
                kUsage, {"--jobs 257", "256"}),
        refused("--out-dir that is a file", stereoInput(), {"render", "@in.wav", "--out-dir", "@in.wav"}, kRuntime,
                {"cannot write into", "in.wav'"}),
    };
}

std::vector<HostileCase> allCases()
{
    std::vector<HostileCase> cases;
    // A new group of cases runs only once its function is listed here.
    for (auto group : {errorCases, outputCases, failureCases, commitCases, boundCases, messageCases, truncationCases,
                       unfinishedAndOddHeaderCases}) {
        const std::vector<HostileCase> more = group();
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

std::string testName(const std::string& name)
{
    // GoogleTest takes letters, digits and underscores in a test's name, so each run of other
    // characters becomes one underscore, and none at either end: "--jobs without --out-dir"
    // becomes jobs_without_out_dir. Names must stay distinct after this, as two that differ in
    // punctuation alone would clash.
    std::string id;
    for (const char c : name) {
        // A negative char passed to isalnum is undefined behaviour, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            id += c;
        } else if (!id.empty() && id.back() != '_') {
            id += '_';
        }
    }
    while (!id.empty() && id.back() == '_') id.pop_back();
    return id;
}

// GoogleTest finds this by argument type, so it has to be in the namespace of HostileCase. Without
// it a failure would print the raw bytes of the case.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, ExitCodeMessageAndFiles)
{
    const HostileCase& c = GetParam();
    Scene scene;
    if (c.prepare) c.prepare(scene);
    // An ASSERT inside a preparation returns from that step alone, so the test body has to look
    // for the failure itself before it runs the tool on a half-made scene.
    if (::testing::Test::HasFatalFailure()) return;
    if (!scene.skipReason.empty()) GTEST_SKIP() << c.name << ": " << scene.skipReason;

    std::vector<std::string> arguments;
    // "@." names the scratch folder itself, which is how demo gets its output folder. The first
    // character is read unconditionally, so the table may not hold an empty argument.
    for (const std::string& a : c.arguments) arguments.push_back(a.front() == '@' ? scene.file(a.substr(1)) : a);
    std::vector<std::optional<Snapshot>> before;
    for (const Expect& e : c.after) {
        const bool compared = e.content == Expect::Content::Unchanged || e.content == Expect::Content::Changed;
        // An entry is added even when there is nothing to compare, so that before[i] belongs to
        // c.after[i] further down.
        before.push_back(compared ? std::optional(snapshot(scene.file(e.name))) : std::nullopt);
    }
    // Taken after the preparation, so the files it made are part of the folder as it was.
    const std::vector<std::string> entriesBefore = scene.folder().entries();
    RunOptions options;
    if (c.runWith) c.runWith(scene, options);
    const ToolResult run = runQuorbel(arguments, options);
    const std::string what = c.name + " (" + commandLine(c.arguments) + ")";

    ASSERT_FALSE(run.timedOut) << what << ": still running after " << options.timeoutSeconds << " s";
    EXPECT_EQ(run.exitCode, c.exitCode) << what << "\nstderr: " << run.err;
    // An empty message does not skip the check: stderr must then be empty. A run that succeeds
    // with a notice therefore has to state it.
    if (c.message.empty()) {
        EXPECT_EQ(run.err, "") << what;
    } else {
        EXPECT_EQ(lineCount(run.err), 1) << what << ": stderr was\n" << run.err;
        // rfind from position 0 tests the beginning alone: the line must start with the tool's
        // name.
        EXPECT_EQ(run.err.rfind("quorbel", 0), 0u) << what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": no '" << c.message << "' in\n" << run.err;
        for (const std::string& piece : c.alsoSays) {
            EXPECT_NE(run.err.find(piece), std::string::npos) << what << ": no '" << piece << "' in\n" << run.err;
        }
        // Looks at all but the last character, the newline that ends the line. Bytes from 0x80 up
        // are let through, so UTF-8 text in a message is no failure.
        const bool plain = std::all_of(run.err.begin(), run.err.end() - 1, [](char ch) {
            const auto u = static_cast<unsigned char>(ch);
            return u >= 0x20 && u != 0x7F;
        });
        EXPECT_TRUE(plain) << what << ": control characters in\n" << run.err;
        EXPECT_LT(run.err.size(), 800u) << what << ": a long line\n" << run.err.substr(0, 2000);
    }
    if (c.truncationMessage) {
        const std::string declared = "header declares " + std::to_string(scene.declaredFrames) + " frames, file holds ";
        const std::size_t at = run.err.find(declared);
        ASSERT_NE(at, std::string::npos) << what << ": no '" << declared << "' in\n" << run.err;
        // atoll stops at the first character that is no digit, so it reads just the number after
        // "file holds ".
        const long long held = std::atoll(run.err.c_str() + at + declared.size());
        EXPECT_LT(held, scene.declaredFrames) << what << "\n" << run.err;
        // A count of 0 would mean that the tool had not looked at the audio still there.
        EXPECT_GT(held, 0) << what << "\n" << run.err;
    }
    if (c.rendersDeclared) {
        const Audio output = readAudio(scene.file("out.wav"));
        EXPECT_EQ(static_cast<std::int64_t>(output.frames()), scene.declaredFrames) << what;
    }
    if (!c.rendersAs.empty()) {
        const ToolResult twin = runQuorbel({"render", scene.file(c.rendersAs), scene.file("twin.wav")});
        ASSERT_EQ(twin.exitCode, 0) << what << ": " << twin.err;
        EXPECT_EQ(readAudio(scene.file("out.wav")).samples, readAudio(scene.file("twin.wav")).samples) << what;
        // Removed before the checks of the folder below, which would otherwise see a name that the
        // test itself added.
        std::filesystem::remove(scene.file("twin.wav"));
    }
    for (std::size_t i = 0; i < c.after.size(); ++i) checkExpect(scene, c.after[i], before[i], what);
    if (c.leavesFolderAsItWas) {
        EXPECT_EQ(scene.folder().entries(), entriesBefore) << what << ": the folder changed";
    }
    for (const std::string& entry : scene.folder().entries()) {
        EXPECT_EQ(entry.find(".partial-"), std::string::npos) << what << ": left " << entry;
        // Any name that begins with "core" counts, so no preparation or output may use one.
        EXPECT_NE(entry.rfind("core", 0), 0u) << what << ": left a core file " << entry;
    }
}

// The table is built when the tests are registered, before any of them runs. Making a case must
// therefore not touch the file system; the files are left to its preparation, which runs in the
// test.
INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return testName(info.param.name); });

TEST(Errors, HelpIsNoError)
{
    // Help that was asked for is a result: it goes to standard output with exit code 0 and leaves
    // stderr empty, for the tool itself and for each command listed.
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
