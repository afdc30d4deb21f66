// Loaded into the tool with LD_PRELOAD: write() into a temporary output
// (a file whose name holds ".partial-") takes no byte and reports no error,
// as some network and user-space file systems do when they can take no more;
// every other write goes to the C library's.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

using Write = ssize_t (*)(int, const void*, size_t);

bool isTemporaryOutput(int descriptor)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    return std::strstr(target, ".partial-") != nullptr;
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* data, size_t size)
{
    static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (descriptor > 2 && isTemporaryOutput(descriptor)) return 0;
    return real(descriptor, data, size);
}
