#include "toolkit/PresetFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/ToolError.h"

namespace quorbel::tool {

namespace {

constexpr std::size_t kMaxPresetBytes = 1 << 20;

std::string reason() { return std::strerror(errno); }

// At most `limit` bytes of `path`, whatever it names: a folder is refused,
// and anything that holds more (a huge file, a device that never ends)
// throws `tooLarge` with what is known of its size.
std::string readAtMost(const std::string& path, std::size_t limit, const std::string& limitText)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) throw runtimeError("cannot read " + inQuotes(path) + ": " + reason());
    struct Closer {
        int descriptor;
        ~Closer() { close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (fstat(descriptor, &status) != 0) throw runtimeError("cannot read " + inQuotes(path) + ": " + reason());
    if (S_ISDIR(status.st_mode)) throw runtimeError("cannot read " + inQuotes(path) + ": it is a directory");

    // The buffer grows with what arrives, up to one byte past the limit: a
    // preset of a few hundred bytes touches a few pages, not a whole MiB.
    std::string bytes;
    std::size_t got = 0;
    while (got <= limit) {
        if (got == bytes.size()) bytes.resize(std::min(limit + 1, std::max<std::size_t>(4096, 2 * bytes.size())));
        const ssize_t n = read(descriptor, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw runtimeError("cannot read " + inQuotes(path) + ": " + reason());
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) {
        const std::string size = S_ISREG(status.st_mode) ? std::to_string(status.st_size) + " bytes"
                                                         : "more than " + std::to_string(limit) + " bytes";
        throw runtimeError(inQuotes(path) + " holds " + size + "; " + limitText);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

ParamBlock loadPresetFile(const std::string& path)
{
    const std::string text = readAtMost(path, kMaxPresetBytes, "a preset is at most 1 MiB");
    return presetTextToBlock(text, inQuotes(path));
}

ParamBlock loadBlockFile(const std::string& path)
{
    const std::string limitText = "a parameter block is exactly " + std::to_string(kParamsBlockSize);
    const std::string bytes = readAtMost(path, kParamsBlockSize, limitText);
    if (bytes.size() != kParamsBlockSize) {
        throw runtimeError(inQuotes(path) + " holds " + std::to_string(bytes.size()) + " bytes; " + limitText);
    }
    ParamBlock block{};
    std::memcpy(block.data(), bytes.data(), block.size());
    return block;
}

}  // namespace quorbel::tool
