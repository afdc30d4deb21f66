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
    for (const auto& [pointer, index] : live_) {
        (void)index;
        std::free(static_cast<unsigned char*>(pointer) - kGuard);
    }
}

void* TrackingAllocator::Malloc(std::size_t size, const char* file, AkUInt32 line)
{
    const std::size_t index = records_.size();
    AllocationRecord record;
    record.size = size;
    record.file = file ? file : "";
    record.line = line;
    if (shouldFail(index)) {
        record.failed = true;
        records_.push_back(std::move(record));
        return nullptr;
    }
    auto* raw = static_cast<unsigned char*>(std::malloc(size + 2 * kGuard));
    if (raw == nullptr) {
        record.failed = true;
        records_.push_back(std::move(record));
        return nullptr;
    }
    std::memset(raw, kGuardByte, kGuard);
    std::memset(raw + kGuard + size, kGuardByte, kGuard);
    void* user = raw + kGuard;
    record.live = true;
    records_.push_back(std::move(record));
    live_.emplace(user, index);
    return user;
}

void TrackingAllocator::Free(void* pointer)
{
    const auto found = live_.find(pointer);
    if (found == live_.end()) {
        ++badFrees_;
        return;
    }
    AllocationRecord& record = records_[found->second];
    auto* raw = static_cast<unsigned char*>(pointer) - kGuard;
    if (!guardIntact(raw) || !guardIntact(raw + kGuard + record.size)) ++guardViolations_;
    record.live = false;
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
    return index >= failFrom_ ||
           std::find(failIndexes_.begin(), failIndexes_.end(), index) != failIndexes_.end();
}

std::size_t TrackingAllocator::liveBytes() const
{
    std::size_t bytes = 0;
    for (const auto& [pointer, index] : live_) {
        (void)pointer;
        bytes += records_[index].size;
    }
    return bytes;
}

void TrackingAllocator::reserve(std::size_t count)
{
    records_.reserve(records_.size() + count);
    live_.reserve(live_.size() + count);
}

}  // namespace quorbel::hostkit
