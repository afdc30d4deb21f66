#pragma once
// The allocator the engine lends to a plug-in.

#include <cstddef>

#include "host/AkTypes.h"

namespace AK {

class IAkPluginMemAlloc {
public:
    // Returns storage for `size` bytes, or null. `file` and `line` name the
    // plug-in source that asks, for the engine's memory tracking.
    virtual void* Malloc(std::size_t size, const char* file, AkUInt32 line) = 0;
    virtual void Free(void* pointer) = 0;

protected:
    ~IAkPluginMemAlloc() = default;
};

}  // namespace AK
