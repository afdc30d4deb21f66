#pragma once
// The host allocator as the benchmarks use it: the C library's malloc and
// free with nothing recorded, so that the figures hold the plug-in's own work
// and not a test host's bookkeeping.

#include <cstdlib>

#include "host/IAkPluginMemAlloc.h"

namespace quorbel::bench {

class MallocAllocator final : public AK::IAkPluginMemAlloc {
public:
    void* Malloc(std::size_t size, const char* /*file*/, AkUInt32 /*line*/) override
    {
        // A request of 0 bytes still gets a block of its own, as from malloc.
        return std::malloc(size == 0 ? 1 : size);
    }
    void Free(void* pointer) override { std::free(pointer); }
};

}  // namespace quorbel::bench
