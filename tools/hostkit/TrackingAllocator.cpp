/*
 * Hands out malloc blocks framed by two guard zones and keeps a map from each user pointer to its
 * size and history record. Malloc numbers the request, decides whether it fails, then fills the
 * guards and enters the block; Free looks the pointer up, checks the guards and releases the whole
 * block.
 */
#include "tools/hostkit/TrackingAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorbel::hostkit {

namespace {

// Guard zones before and after every block. 16 bytes keeps the user pointer
// as aligned as malloc's own.
constexpr std::size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

bool guardIntact(const unsigned char* bytes)
{
    return std::all_of(bytes, bytes + kGuard, [](unsigned char b) { return b == kGuardByte; });
}

}  // namespace

TrackingAllocator::~TrackingAllocator()
{
    for (const auto& [pointer, block] : live_) {
        (void)block;
        // malloc returned the address kGuard bytes before the user pointer, and free needs exactly
        // that one.
        std::free(static_cast<unsigned char*>(pointer) - kGuard);
    }
}

void* TrackingAllocator::Malloc(std::size_t size, const char* file, AkUInt32 line)
{
    // Refused requests use up an index too, so failRequest(2) always means the third call.
    const std::size_t index = requests_++;
    const std::size_t record = keepHistory_ ? records_.size() : kNoRecord;
    if (keepHistory_) {
        AllocationRecord entry;
        entry.size = size;
        entry.file = file ? file : "";
        entry.line = line;
        records_.push_back(std::move(entry));
    }
    // A request for 100 bytes takes 132: a guard at 0 to 15, the user's bytes at 16 to 115, a
    // guard at 116 to 131.
    unsigned char* raw = shouldFail(index) ? nullptr : static_cast<unsigned char*>(std::malloc(size + 2 * kGuard));
    if (raw == nullptr) {
        if (record != kNoRecord) records_[record].failed = true;
        return nullptr;
    }
    std::memset(raw, kGuardByte, kGuard);
    std::memset(raw + kGuard + size, kGuardByte, kGuard);
    void* user = raw + kGuard;
    if (record != kNoRecord) records_[record].live = true;
    live_.emplace(user, LiveBlock{size, record});
    return user;
}

void TrackingAllocator::Free(void* pointer)
{
    // The lookup comes before any access to the memory, so an unknown pointer is counted but never
    // dereferenced or freed.
    const auto found = live_.find(pointer);
    if (found == live_.end()) {
        ++badFrees_;
        return;
    }
    const LiveBlock block = found->second;
    auto* raw = static_cast<unsigned char*>(pointer) - kGuard;
    if (!guardIntact(raw) || !guardIntact(raw + kGuard + block.size)) ++guardViolations_;
    if (block.record != kNoRecord) records_[block.record].live = false;
    live_.erase(found);
    ++frees_;
    std::free(raw);
}

void TrackingAllocator::failRequest(std::size_t index) { failIndexes_.push_back(index); }

void TrackingAllocator::failFrom(std::size_t index) { failFrom_ = index; }

void TrackingAllocator::stopFailing()
{
    failIndexes_.clear();
    failFrom_ = static_cast<std::size_t>(-1);
}

bool TrackingAllocator::shouldFail(std::size_t index) const
{
    // failFrom_ starts as the largest size_t, so until failFrom is called only the listed indexes
    // are refused.
    return index >= failFrom_ ||
           std::find(failIndexes_.begin(), failIndexes_.end(), index) != failIndexes_.end();
}

std::size_t TrackingAllocator::liveBytes() const
{
    std::size_t bytes = 0;
    for (const auto& [pointer, block] : live_) {
        (void)pointer;
        bytes += block.size;
    }
    return bytes;
}

void TrackingAllocator::reserve(std::size_t count)
{
    records_.reserve(records_.size() + count);
    live_.reserve(live_.size() + count);
}

}  // namespace quorbel::hostkit
