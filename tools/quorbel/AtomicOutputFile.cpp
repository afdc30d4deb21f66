/*
 * Writes a file under a temporary name made by mkstemp and renames it into place once it is synced
 * and closed. The constructor also enters the temporary name in a fixed table of atomics shared by
 * the whole process, from which the signal handler removes what is unfinished. The order is
 * construct, write, commit; whatever throws on the way leaves committed_ false, and the destructor
 * then discards the temporary file.
 */
#include "tools/quorbel/AtomicOutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

// The temporary files alive right now, for the signal handler: it may only
// read lock-free atomics and call async-signal-safe functions such as unlink.
constexpr int kSlots = 16;
std::atomic<const char*> g_temporaryFiles[kSlots];
std::atomic<bool> g_handlersInstalled{false};

extern "C" void removeTemporaryFilesAndExit(int signalNumber)
{
    for (auto& slot : g_temporaryFiles) {
        const char* path = slot.load();
        if (path != nullptr) unlink(path);
    }
    // Restoring the default action before raising ends the process by the same signal, so its
    // parent sees the real cause.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void installSignalCleanup()
{
    // exchange returns the old value, so only the first caller installs the handlers.
    if (g_handlersInstalled.exchange(true)) return;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, removeTemporaryFilesAndExit);
}

int registerTemporaryFile(const char* path)
{
    installSignalCleanup();
    for (int i = 0; i < kSlots; ++i) {
        const char* expected = nullptr;
        // The exchange succeeds only on an empty slot, so two threads registering at once cannot
        // claim the same one.
        if (g_temporaryFiles[i].compare_exchange_strong(expected, path)) return i;
    }
    return -1;  // more outputs at once than slots: only the signal cleanup misses it
}

void unregisterTemporaryFile(int slot)
{
    if (slot >= 0) g_temporaryFiles[slot].store(nullptr);
}

std::string reason() { return std::strerror(errno); }

// mkstemp creates files readable by their owner only; a finished output gets
// the permissions any new file would.
void applyUsualPermissions(int descriptor)
{
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives the
    // file 0644.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(std::string path) : path_(std::move(path))
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(path_, error)) throw runtimeError("cannot write " + inQuotes(path_) + ": it is a folder");
    const fs::path target(path_);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Staying in the target's folder keeps the rename within one file system, where it replaces
    // the target in one step. "out/a.wav" gives "out/.a.wav.partial-XXXXXX", and mkstemp replaces
    // the X's in the writable copy below.
    temporaryPath_ = (folder / ("." + target.filename().string() + ".partial-XXXXXX")).string();

    std::vector<char> name(temporaryPath_.begin(), temporaryPath_.end());
    name.push_back('\0');
    descriptor_ = mkstemp(name.data());
    if (descriptor_ < 0) throw runtimeError("cannot write " + inQuotes(path_) + ": " + reason());
    temporaryPath_ = name.data();
    // The handler reads this string through the raw pointer, so temporaryPath_ must not change
    // until the slot is released.
    slot_ = registerTemporaryFile(temporaryPath_.c_str());
    applyUsualPermissions(descriptor_);
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (!committed_) discard();
}

void AtomicOutputFile::write(const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor_, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw runtimeError("cannot write " + inQuotes(path_) + ": " + reason());
        // A write may take only part of the bytes; the loop goes on with the rest.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void AtomicOutputFile::commit()
{
    // Syncing before the rename keeps a crash from leaving the final name on content that never
    // reached the disk. EINVAL means the descriptor does not support syncing, and is accepted.
    if (fsync(descriptor_) != 0 && errno != EINVAL) {
        throw runtimeError("cannot write " + inQuotes(path_) + ": " + reason());
    }
    const int descriptor = descriptor_;
    // Cleared before close, so that discard does not close the same number again when close or
    // rename fails.
    descriptor_ = -1;
    if (close(descriptor) != 0) throw runtimeError("cannot write " + inQuotes(path_) + ": " + reason());
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        throw runtimeError("cannot write " + inQuotes(path_) + ": " + reason());
    }
    committed_ = true;
    // Released only after the rename: a signal in between finds the temporary name gone, and its
    // unlink merely fails.
    unregisterTemporaryFile(slot_);
}

void AtomicOutputFile::discard()
{
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    unlink(temporaryPath_.c_str());
    unregisterTemporaryFile(slot_);
}

void writeFileAtomically(const std::string& path, const std::string& bytes)
{
    AtomicOutputFile output(path);
    output.write(bytes);
    output.commit();
}

}  // namespace quorbel::tool
