// Loaded into the tool with LD_PRELOAD: malloc refuses every request whose
// size lies in [QUORBEL_REFUSE_MALLOC_FROM, QUORBEL_REFUSE_MALLOC_TO), as the
// C library's allocator does under memory pressure, and hands every other
// request to it. Sizes chosen around the plug-in's scratch buffers of an odd
// block size make its allocator refuse them and nothing else.

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

// Read at the first request; getenv and strtoull do not allocate.
bool g_read = false;
std::size_t g_from = 0;
std::size_t g_to = 0;

void readRefusedSizes()
{
    g_read = true;
    const char* from = std::getenv("QUORBEL_REFUSE_MALLOC_FROM");
    const char* to = std::getenv("QUORBEL_REFUSE_MALLOC_TO");
    if (from == nullptr || to == nullptr) return;
    g_from = std::strtoull(from, nullptr, 10);
    g_to = std::strtoull(to, nullptr, 10);
}

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    if (!g_read) readRefusedSizes();
    if (size >= g_from && size < g_to) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
