#include "plugins/RealTimePool.h"

#include <cstdint>
#include <cstring>

namespace quorbel::plugins {

namespace {

// The header before each block, which keeps the block as aligned as malloc's.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kAlignment = 16;
// The smallest class holds a header and 16 bytes.
constexpr std::size_t kSmallestClass = 5;

// Room for the plug-in's objects (the effect, its parameter object, the band
// objects, two sets of them while one replaces the other), which take a few
// KiB: ample for a band chain that grows. The tests run every kind of change
// through an instance and see nothing refused.
constexpr std::size_t kObjectBytes = 256 * 1024;

}  // namespace

RealTimePool::RealTimePool(std::size_t bytes)
{
    size_ = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    storage_.reset(new unsigned char[size_ + kAlignment]);
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
    base_ = storage_.get() + (kAlignment - address % kAlignment) % kAlignment;
    // Every page written now, so the audio thread takes no page fault on it.
    std::memset(base_, 0, size_);
}

std::size_t RealTimePool::classFor(std::size_t size) noexcept
{
    std::size_t index = kSmallestClass;
    while (index < kClasses && (std::size_t{1} << index) - kHeader < size) ++index;
    return index;
}

void* RealTimePool::allocate(std::size_t size) noexcept
{
    if (size > (std::size_t{1} << (kClasses - 1)) - kHeader) return nullptr;
    const std::size_t wanted = classFor(size);
    std::size_t index = wanted;
    unsigned char* block = nullptr;
    if (free_[index] != nullptr) {
        block = reinterpret_cast<unsigned char*>(free_[index]);
        free_[index] = free_[index]->next;
    } else if (size_ - carved_ >= (std::size_t{1} << index)) {
        block = base_ + carved_;
        carved_ += std::size_t{1} << index;
    } else {
        for (++index; index < kClasses && free_[index] == nullptr; ++index) {
        }
        if (index == kClasses) return nullptr;
        block = reinterpret_cast<unsigned char*>(free_[index]);
        free_[index] = free_[index]->next;
    }
    // A block taken from a larger class keeps that class, and goes back to it.
    std::memcpy(block, &index, sizeof index);
    return block + kHeader;
}

void RealTimePool::release(void* pointer) noexcept
{
    if (pointer == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t index = 0;
    std::memcpy(&index, block, sizeof index);
    auto* entry = reinterpret_cast<FreeBlock*>(block);
    entry->next = free_[index];
    free_[index] = entry;
}

hostkit::MemorySource RealTimePool::source()
{
    hostkit::MemorySource memory;
    memory.allocateFrom = [](void* pool, std::size_t size) { return static_cast<RealTimePool*>(pool)->allocate(size); };
    memory.releaseTo = [](void* pool, void* pointer) { static_cast<RealTimePool*>(pool)->release(pointer); };
    memory.state = this;
    return memory;
}

std::size_t RealTimePool::reserveFor(std::size_t frames)
{
    // The scratch of a block of n frames is two buffers of 4n bytes, one
    // block each of the class that holds them. Blocks of every length up to
    // `frames` may come, so every class up to the largest may hold two, which
    // together take less than four times the largest class. Room for twice
    // that, should a block ever need four buffers.
    const std::size_t largest = std::size_t{1} << classFor(frames * sizeof(float));
    return kObjectBytes + 8 * largest;
}

}  // namespace quorbel::plugins
