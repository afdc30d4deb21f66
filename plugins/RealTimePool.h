#pragma once
// Memory for one plug-in instance, reserved and touched once when the
// instance is made, and handed out and taken back on the audio thread with
// no system call, no lock and no call into the C library's allocator.
//
// Blocks come in power-of-two sizes, each with a small header naming its
// size class. A freed block goes onto its class's list and is handed out
// again for the next request of that class; a request with an empty list
// carves a new block from what is left of the reserve, or failing that takes
// a free block of a larger class whole. Nothing is merged, so the reserve
// must hold every class the plug-in uses at its peak: blocks of one class
// are reused forever after, which is what a plug-in that asks for the same
// scratch every block needs.

#include <array>
#include <cstddef>
#include <memory>

#include "hostkit/TrackingAllocator.h"

namespace quorbel::plugins {

class RealTimePool {
public:
    // Reserves `bytes` (rounded up to the block alignment) and writes every page of it.
    explicit RealTimePool(std::size_t bytes);
    RealTimePool(const RealTimePool&) = delete;
    RealTimePool& operator=(const RealTimePool&) = delete;

    // Null when neither the reserve nor a free list has room.
    void* allocate(std::size_t size) noexcept;
    // Null is ignored.
    void release(void* pointer) noexcept;

    // The pool as the host kit's allocator takes its memory.
    hostkit::MemorySource source();

    std::size_t reserved() const { return size_; }
    // How much of the reserve has been carved into blocks so far.
    std::size_t carved() const { return carved_; }

    // The reserve a plug-in instance needs for blocks of up to `frames` frames:
    // its objects, and its per-block scratch buffers of one float per frame
    // (two today, room for four) in every size class up to the largest.
    static std::size_t reserveFor(std::size_t frames);

private:
    static constexpr std::size_t kClasses = 48;

    struct FreeBlock {
        FreeBlock* next;
    };

    static std::size_t classFor(std::size_t size) noexcept;

    std::unique_ptr<unsigned char[]> storage_;
    unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t carved_ = 0;
    std::array<FreeBlock*, kClasses> free_{};
};

}  // namespace quorbel::plugins
