#pragma once
// Every object of the plug-in lives in storage from the host's allocator,
// tagged with the source file and line that asked for it.

#include <cstddef>
#include <new>

#include "host/IAkPluginMemAlloc.h"

namespace quorbel {

// Constructs a T in storage from `allocator`, or returns null when the
// allocator has none. `file` and `line` are the caller's.
template <class T>
T* NewFromHost(AK::IAkPluginMemAlloc& allocator, const char* file, AkUInt32 line)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "host storage is aligned like malloc's");
    void* storage = allocator.Malloc(sizeof(T), file, line);
    return storage != nullptr ? ::new (storage) T() : nullptr;
}

}  // namespace quorbel
