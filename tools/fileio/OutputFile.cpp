#include "tools/fileio/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "tools/fileio/FatalSignals.h"
#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows when it follows a path
constexpr long kUsualNameMax = 255;
constexpr const char* kTemporarySuffix = ".partial-XXXXXX";

ToolError cannotWrite(const std::string& path, const std::string& why)
{
    return runtimeError("cannot write " + inQuotes(path) + ": " + why);
}

std::string reason() { return std::strerror(errno); }

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a symbolic link that points nowhere would create: its target, the
// target's target, and so on to the first name that does not exist.
std::string danglingTarget(const std::string& link)
{
    std::string path = link;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            if (errno == ENOENT) return path;
            throw cannotWrite(link, reason());
        }
        if (!S_ISLNK(status.st_mode)) throw cannotWrite(link, "its link changed while it was being followed");
        std::vector<char> target(PATH_MAX);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) throw cannotWrite(link, reason());
        const std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    throw cannotWrite(link, std::strerror(ELOOP));
}

// The real name of the plain file a symbolic link points to.
std::string linkTarget(const std::string& link)
{
    char* real = realpath(link.c_str(), nullptr);
    if (real == nullptr) throw cannotWrite(link, reason());
    std::string target(real);
    std::free(real);
    return target;
}

// At most `limit` bytes of `name`, not cutting a UTF-8 sequence.
std::string shortened(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit) return name;
    std::size_t cut = limit;
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80; ++back) --cut;
    return name.substr(0, cut);
}

// The temporary file's name: hidden, in the target's folder, and within the
// folder's limit on name length however long the target's name is.
std::string temporaryPattern(const std::string& target)
{
    const std::string folder = folderOf(target);
    long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = kUsualNameMax;
    const std::size_t fixed = 1 + std::strlen(kTemporarySuffix);
    const std::size_t room = static_cast<std::size_t>(nameMax) > fixed ? static_cast<std::size_t>(nameMax) - fixed : 1;
    return folder + "/." + shortened(nameOf(target), room) + kTemporarySuffix;
}

// Read once: the only way to read the mask sets it, for a moment, for every
// thread, and a file another thread made in that moment would get 0666.
mode_t currentUmask()
{
    static const mode_t mask = [] {
        const mode_t current = umask(0);
        umask(current);
        return current;
    }();
    return mask;
}

// The replacement takes the old file's owner and group where it may, and
// its permission bits; set-user-ID and set-group-ID go when the owner or
// group they refer to cannot be kept.
void takeOwnerAndMode(int descriptor, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID);
        if (fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
    }
    (void)fchmod(descriptor, mode);
}

void writeAll(int descriptor, const char* data, std::size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw cannotWrite(path, reason());
        if (written == 0) throw cannotWrite(path, stalledWriteReason(descriptor));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

OutputFile::OutputFile(std::string path, Access access) : path_(std::move(path))
{
    if (path_.empty()) throw cannotWrite(path_, "the file name is empty");
    std::string target = path_;
    struct stat status {};
    bool exists = lstat(path_.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) throw cannotWrite(path_, reason());
    if (exists && S_ISLNK(status.st_mode)) {
        if (stat(path_.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode)) target = linkTarget(path_);
        } else if (errno == ENOENT) {
            exists = false;
            target = danglingTarget(path_);
        } else {
            throw cannotWrite(path_, reason());
        }
    }

    if (!exists) {
        kind_ = Kind::NewFile;
        startTemporaryFile(target);
        const mode_t usual = 0666 & ~currentUmask();
        (void)fchmod(descriptor_, usual);
        return;
    }
    if (S_ISDIR(status.st_mode)) throw cannotWrite(path_, "it is a directory");
    if (S_ISSOCK(status.st_mode)) throw cannotWrite(path_, "it is a socket; outputs are files, devices or FIFOs");
    if (S_ISREG(status.st_mode)) {
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw cannotWrite(path_, reason());
        kind_ = status.st_nlink > 1 ? Kind::LinkedFile : Kind::ReplacedFile;
        startTemporaryFile(target);
        if (kind_ == Kind::ReplacedFile) takeOwnerAndMode(descriptor_, status);
        return;
    }
    openDevice(access, S_ISFIFO(status.st_mode));
}

OutputFile::~OutputFile()
{
    if (!committed_) discard();
}

void OutputFile::startTemporaryFile(const std::string& target)
{
    finalPath_ = target;
    std::string pattern = temporaryPattern(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Created and registered with the signals held back, so that no signal
    // can leave the file behind unregistered.
    const FatalSignalBlock hold;
    descriptor_ = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor_ < 0) throw cannotWrite(path_, "cannot create a temporary file in its folder: " + reason());
    temporaryPath_ = name.data();
    slot_ = registerTemporaryFile(temporaryPath_.c_str());
}

void OutputFile::openDevice(Access access, bool fifo)
{
    kind_ = Kind::Device;
    const std::string seekNeeded = "this output is finished by seeking back to its start, which ";
    if (fifo && access == Access::Seek) {
        throw cannotWrite(path_, "it is a FIFO; " + seekNeeded + "a FIFO cannot do (write to a plain file)");
    }
    descriptor_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) throw cannotWrite(path_, reason());
    if (access == Access::Seek && lseek(descriptor_, 0, SEEK_CUR) < 0) {
        close(descriptor_);
        descriptor_ = -1;
        throw cannotWrite(path_, "it is a device; " + seekNeeded + "this device cannot do (write to a plain file)");
    }
}

void OutputFile::write(std::string_view bytes) { writeAll(descriptor_, bytes.data(), bytes.size(), path_); }

namespace {

// A test run can ask for SIGTERM (QUORBEL_TEST_COMMIT_SIGNAL) or a failure
// (QUORBEL_TEST_COMMIT_FAILURE, as a full disk would give) at a step of the
// commit, "step" or "step#n" for its n-th occurrence in the run, so that what
// each step leaves can be checked without timing a kill from outside.
void commitStep(const char* step, const std::string& path)
{
    static std::atomic<int> occurrences[3] = {};  // a batch commits on several threads
    static const char* const kSteps[] = {"prepared", "installing", "copying"};
    int index = 0;
    while (index < 3 && std::strcmp(kSteps[index], step) != 0) ++index;
    if (index == 3) return;
    const int occurrence = ++occurrences[index];
    const std::string here = std::string(step) + "#" + std::to_string(occurrence);
    const auto asked = [&](const char* variable) {
        const char* value = std::getenv(variable);
        if (value == nullptr) return false;
        const std::string wanted(value);
        return wanted == here || (wanted == step && occurrence == 1);
    };
    if (asked("QUORBEL_TEST_COMMIT_FAILURE")) throw cannotWrite(path, std::strerror(ENOSPC));
    if (asked("QUORBEL_TEST_COMMIT_SIGNAL")) raise(SIGTERM);
}

}  // namespace

void OutputFile::commit() { commitAll({this}); }

void OutputFile::commitAll(const std::vector<OutputFile*>& outputs)
{
    for (OutputFile* output : outputs) {
        output->prepare();
        commitStep("prepared", output->path_);
    }
    // From the first step that changes an OUT until every temporary file is
    // gone and unregistered: a signal that comes meanwhile takes effect once
    // the whole set is in place, and its message then says so. The in-place
    // copies go first, as the only steps left that can still fail; renames
    // in the output's own folder do not, short of a failing disk.
    const FatalSignalBlock hold;
    for (const bool linked : {true, false}) {
        for (OutputFile* output : outputs) {
            if ((output->kind_ == Kind::LinkedFile) != linked) continue;
            commitStep("installing", output->path_);
            output->install();
        }
    }
    noteOutputsKept(static_cast<int>(outputs.size()));
}

void OutputFile::prepare()
{
    if (kind_ == Kind::ReplacedFile && fsync(descriptor_) != 0) throw cannotWrite(path_, reason());
    if (kind_ == Kind::LinkedFile) {
        // The copy reads the temporary file back through this descriptor.
        size_ = lseek(descriptor_, 0, SEEK_END);
        if (size_ < 0) throw cannotWrite(path_, reason());
        linkedDescriptor_ = open(finalPath_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (linkedDescriptor_ < 0) throw cannotWrite(path_, reason());
#if defined(__linux__)
        // Room for the new content, where the file system can reserve it, so
        // that a full disk is found before anything is overwritten.
        if (size_ > 0 && fallocate(linkedDescriptor_, FALLOC_FL_KEEP_SIZE, 0, size_) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS) {
            throw cannotWrite(path_, reason());
        }
#endif
        return;
    }
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) throw cannotWrite(path_, reason());
}

void OutputFile::install()
{
    if (kind_ == Kind::LinkedFile) {
        copyIntoLinkedFile();
        unlink(temporaryPath_.c_str());
    } else if (kind_ != Kind::Device && std::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
        throw cannotWrite(path_, reason());
    }
    if (kind_ != Kind::Device) {
        unregisterTemporaryFile(slot_);
        slot_ = -1;
    }
    committed_ = true;
}

// The file's other names must see the new content, so it is written into
// the file itself, room for it reserved in prepare().
void OutputFile::copyIntoLinkedFile()
{
    const int target = linkedDescriptor_;
    std::vector<char> buffer(1 << 16);
    for (off_t at = 0; at < size_;) {
        const ssize_t got = pread(descriptor_, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw cannotWrite(path_, got < 0 ? reason() : "its temporary copy ended early");
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = pwrite(target, buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                throw cannotWrite(path_, (put < 0 ? reason() : stalledWriteReason(target)) +
                                             " (its content is now incomplete)");
            }
            done += put;
        }
        at += got;
        if (at == got) commitStep("copying", path_);
    }
    if (ftruncate(target, size_) != 0 || fsync(target) != 0) throw cannotWrite(path_, reason());
    linkedDescriptor_ = -1;
    if (close(target) != 0) throw cannotWrite(path_, reason());
    close(descriptor_);
    descriptor_ = -1;
}

void OutputFile::discard()
{
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    if (linkedDescriptor_ >= 0) close(linkedDescriptor_);
    linkedDescriptor_ = -1;
    if (!temporaryPath_.empty()) {
        const FatalSignalBlock hold;
        unlink(temporaryPath_.c_str());
        unregisterTemporaryFile(slot_);
        slot_ = -1;
    }
}

std::string stalledWriteReason(int descriptor)
{
    struct statvfs room {};
    if (fstatvfs(descriptor, &room) == 0 && room.f_bavail == 0 && room.f_blocks > 0) return std::strerror(ENOSPC);
    return "a write wrote 0 bytes and gave no reason";
}

void writeOutputFile(const std::string& path, std::string_view bytes)
{
    OutputFile output(path);
    output.write(bytes);
    output.commit();
}

}  // namespace quorbel::tool
