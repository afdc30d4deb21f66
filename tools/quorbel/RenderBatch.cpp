/*
 * Pairs inputs with output files, then renders them on several threads. planBatch comes first,
 * because renderBatch does not check that the outputs differ. Workers claim files through an
 * atomic index and report through counters and a locked list of lines in BatchState, while the
 * calling thread draws the progress bar, prints those lines and waits for signals. An exception
 * from one file is turned into a line and a failure count, and its worker goes on to the next
 * file.
 */
#include "tools/quorbel/RenderBatch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>

#include "tools/fileio/AudioFileReader.h"
#include "tools/fileio/FatalSignals.h"
#include "tools/fileio/StandardStreams.h"
#include "tools/quorbel/Render.h"
#include "tools/reports/ProgressBar.h"
#include "toolkit/MessageText.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace fs = std::filesystem;

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);
// 64 MiB in bytes (67108864), an int because mallopt takes one.
constexpr int kKeptAllocation = 64 << 20;
constexpr const char* kLinePrefix = "quorbel render: ";

// The output's name for an input's: the same, ending in .wav.
std::string wavName(const fs::path& name)
{
    // The extension includes its dot, hence the length of 4 and the letters at 1 to 3. "take.WAV"
    // stays as it is, "take.flac" and "take" both become "take.wav"; planBatch catches such
    // clashes.
    const std::string extension = name.extension().string();
    const bool wav = extension.size() == 4 && (extension[1] == 'w' || extension[1] == 'W') &&
                     (extension[2] == 'a' || extension[2] == 'A') && (extension[3] == 'v' || extension[3] == 'V');
    if (wav) return name.string();
    fs::path renamed = name;
    return renamed.replace_extension(".wav").string();
}

using FileIdentity = std::pair<dev_t, ino_t>;

// Device and inode identify a file however its path is spelled. stat follows symbolic links, so a
// link and its target compare equal, as do hard links. A path that cannot be examined, such as an
// output not yet written, gives nullopt.
std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// The audio files below `folder`, leaving out the output folder when it lies
// inside: a second run would otherwise render the first one's outputs.
void addFolder(const fs::path& folder, const fs::path& outputFolder, std::vector<BatchFile>& files)
{
    // Empty when the output folder does not exist yet; then there is nothing to leave out.
    const auto outputIdentity = identityOf(outputFolder.string());
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, error);
    if (error) throw runtimeError("cannot read the folder " + inQuotes(folder.string()) + ": " + error.message());
    std::vector<BatchFile> found;
    fs::path last = folder;  // the entry before a failed step: the folder it could not open
    // A failed increment makes the iterator equal to the end, so the loop stops and the error is
    // looked at afterwards. The checks in the body reuse the same error variable, but increment
    // overwrites it, so what remains after the loop comes from the walk itself.
    for (; entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        last = entry->path();
        const std::string name = entry->path().filename().string();
        const bool hidden = !name.empty() && name.front() == '.';
        if (entry->is_directory(error)) {
            if (hidden || (outputIdentity && identityOf(entry->path().string()) == outputIdentity)) {
                // Must happen before the next increment, which would otherwise step into the
                // folder. A hidden folder is thus skipped with everything below it.
                entry.disable_recursion_pending();
            }
            continue;
        }
        if (hidden) continue;
        // A symbolic link to a regular file counts as one, whereas the iterator by default does
        // not descend into links to folders.
        if (!entry->is_regular_file(error) || !AudioFileReader::audioFileName(name)) continue;
        // With folder "in" and output folder "out", "in/a/b.flac" has the relative path "a/b.flac"
        // and is written to "out/a/b.wav".
        const fs::path relative = entry->path().lexically_relative(folder);
        found.push_back({entry->path().string(), (outputFolder / wavName(relative)).string()});
    }
    // A folder below that cannot be read ends the walk: its files, and the
    // rest, are not to be left out without a word.
    if (error) throw runtimeError("cannot read the folder " + inQuotes(last.string()) + ": " + error.message());
    // Directory order is unspecified, so sorting makes the order repeatable. Only this folder's
    // files are sorted; the inputs keep the order they were given in.
    std::sort(found.begin(), found.end(), [](const BatchFile& a, const BatchFile& b) { return a.input < b.input; });
    files.insert(files.end(), found.begin(), found.end());
}

// What the workers and the watching thread share.
struct BatchState {
    BatchState(const QuorbelPlugin& p, const SessionSettings& s, const BatchRequest& r)
        : plugin(p), settings(s), request(r)
    {
    }

    // References to the caller's objects, shared by the workers without a lock. They stay valid
    // because renderBatch joins its threads before it returns.
    const QuorbelPlugin& plugin;
    const SessionSettings& settings;
    const BatchRequest& request;
    // Filled before the first worker starts and only read afterwards, so it needs no mutex.
    std::set<FileIdentity> inputs;

    // The index of the next unclaimed file. It ends above the number of files, since each worker
    // takes one index too many before it stops.
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> rendered{0};
    std::atomic<std::int64_t> failed{0};
    std::atomic<std::int64_t> frames{0};
    std::atomic<int> workersDone{0};
    FatalSignalWatch* watch = nullptr;  // woken when a file is done

    std::mutex linesMutex;
    std::vector<std::string> lines;  // for stderr, in the watching thread

    void say(std::string line)
    {
        const std::lock_guard<std::mutex> hold(linesMutex);
        lines.push_back(oneLine(kLinePrefix + line));
    }

    std::vector<std::string> takeLines()
    {
        const std::lock_guard<std::mutex> hold(linesMutex);
        // Empties the list under the lock and hands the lines over, so the slow writing to stderr
        // happens without holding up workers in say().
        return std::exchange(lines, {});
    }
};

void renderOne(BatchState& state, const BatchFile& file)
{
    // The batch never writes over what it reads.
    const auto output = identityOf(file.output);
    // Compares identities rather than names, so an output that is a link to an input is caught as
    // well. An output that does not exist yet passes.
    if (output && state.inputs.count(*output) != 0) {
        throw runtimeError("cannot write " + inQuotes(file.output) + ": it is an input of this batch (" +
                           inQuotes(file.input) + " would be rendered over one of them)");
    }
    std::error_code error;
    const fs::path folder = fs::path(file.output).parent_path();
    // A bare file name has no parent folder to make. Several workers may get here for the same
    // folder; one that already exists is not an error.
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) {
        throw runtimeError("cannot write " + inQuotes(file.output) + ": cannot make its folder: " + error.message());
    }
    RenderRequest request;
    request.inputPath = file.input;
    request.outputPath = file.output;
    request.blockSize = state.request.blockSize;
    request.progressBar = false;
    const RenderSummary summary = renderFile(state.plugin, state.settings, request);
    if (!summary.note.empty()) state.say(summary.note);
    // Reached only after renderFile has committed the output, so failed files add no frames.
    state.frames += summary.frames;
}

void work(BatchState& state)
{
    const std::vector<BatchFile>& files = state.request.files;
    // The atomic increment gives each index to one worker. With 3 files and 2 workers, indices 0,
    // 1 and 2 are rendered, and 3 and 4 end the two loops.
    for (std::size_t i = state.next++; i < files.size(); i = state.next++) {
        // An exception leaving the thread's function would end the whole program. A ToolError is
        // reported with its own text; the others get the input's name in front.
        try {
            renderOne(state, files[i]);
            ++state.rendered;
            state.watch->wake();
            continue;
        } catch (const ToolError& error) {
            state.say(error.what());
        } catch (const std::bad_alloc&) {
            state.say(inQuotes(files[i].input) + ": out of memory");
        } catch (const std::exception& error) {
            state.say(inQuotes(files[i].input) + ": " + error.what());
        }
        ++state.failed;
        state.watch->wake();
    }
    // Counted before the wake, so that the watching thread finds the new value when it checks its
    // loop condition.
    ++state.workersDone;
    state.watch->wake();
}

}  // namespace

std::vector<BatchFile> planBatch(const std::vector<std::string>& inputs, const std::string& outputFolder)
{
    std::vector<BatchFile> files;
    for (const std::string& input : inputs) {
        std::error_code error;
        if (fs::is_directory(input, error)) {
            addFolder(input, outputFolder, files);
        } else {
            // Whatever is not a folder is taken as a file, even a path that does not exist; that
            // one fails later, in its own render.
            files.push_back({input, (fs::path(outputFolder) / wavName(fs::path(input).filename())).string()});
        }
    }
    // Holds pointers into files, which is valid because the vector no longer grows. Keys are
    // normalised as text, so "out/./a.wav" and "out/a.wav" clash; naming the same input twice is
    // refused too.
    std::map<std::string, const BatchFile*> byOutput;
    for (const BatchFile& file : files) {
        const std::string key = fs::path(file.output).lexically_normal().string();
        const auto [at, added] = byOutput.emplace(key, &file);
        if (!added) {
            throw runtimeError("two inputs would be rendered into " + inQuotes(file.output) + ": " +
                               inQuotes(at->second->input) + " and " + inQuotes(file.input));
        }
    }
    return files;
}

BatchSummary renderBatch(const QuorbelPlugin& plugin, const SessionSettings& settings, const BatchRequest& request)
{
    std::error_code error;
    fs::create_directories(request.outputFolder, error);
    if (error || !fs::is_directory(request.outputFolder, error)) {
        throw runtimeError("cannot write into " + inQuotes(request.outputFolder) + ": " +
                           (error ? error.message() : std::string("it is not a folder")));
    }

    BatchState state(plugin, settings, request);
    for (const BatchFile& file : request.files) {
        if (const auto identity = identityOf(file.input)) state.inputs.insert(*identity);
    }
    const auto total = static_cast<std::int64_t>(request.files.size());
    // No more threads than files, but one for an empty batch: 8 jobs and 3 files give 3 workers.
    // The loop below waits for exactly this many to report, so the same number must be started.
    const int jobs = static_cast<int>(std::min<std::int64_t>(request.jobs, std::max<std::int64_t>(total, 1)));

    // Each render takes and gives back a few chunks of a megabyte. Kept by
    // the allocator rather than returned to the system, the next render on
    // the thread reuses their pages instead of faulting in new ones, which
    // on many threads at once wait on one another in the kernel.
    mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
    // Applies to the whole process and is not set back after the batch.
    mallopt(M_TRIM_THRESHOLD, kKeptAllocation);

    // Before the first worker starts, so that every thread holds the signals back.
    FatalSignalWatch watch;
    // Workers use this pointer without checking it, so it is set before any of them starts.
    state.watch = &watch;
    std::vector<std::thread> workers;
    for (int i = 0; i < jobs; ++i) workers.emplace_back([&state] { work(state); });

    ProgressBar progress("rendering " + std::to_string(total) + (total == 1 ? " file" : " files"));
    const auto sayLines = [&] {
        const std::vector<std::string> lines = state.takeLines();
        if (lines.empty()) return;
        progress.finish();
        for (const std::string& line : lines) writeStandardErrorLine(line);
    };
    while (state.workersDone.load() < jobs) {
        // A nonzero result is the signal to end by. Waiting lines are printed first, so that
        // failures already reported are not lost.
        if (const int signal = watch.wait(kTick)) {
            progress.finish();
            sayLines();
            watch.endBy(signal);
        }
        sayLines();
        // Failures count as progress too: 7 rendered and 2 failed of 10 show as 9.
        progress.update(state.rendered.load() + state.failed.load(), total);
    }
    for (std::thread& worker : workers) worker.join();
    // Picks up lines queued between the last pass of the loop and the end of the last worker.
    sayLines();
    progress.finish();
    return {state.rendered.load(), state.failed.load(), state.frames.load()};
}

int availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask respects limits such as taskset, which a plain count of the machine's
    // cores might not. The call can fail, for one when the kernel's mask is larger than cpu_set_t;
    // hardware_concurrency may then return 0 for unknown, hence the minimum of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace quorbel::tool
