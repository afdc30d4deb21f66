#include "hostkit/TrackingAllocator.h"

#include <algorithm>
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

TrackingAllocator::TrackingAllocator(Bookkeeping bookkeeping, MemorySource memory)
    : bookkeeping_(bookkeeping), memory_(memory)
{
}

TrackingAllocator::~TrackingAllocator()
{
    for (const auto& [pointer, block] : live_) {
        (void)block;
        memory_.release(static_cast<unsigned char*>(pointer) - kGuard);
    }
}

void* TrackingAllocator::Malloc(std::size_t size, const char* file, AkUInt32 line)
{
    const std::size_t index = requests_++;
    if (bookkeeping_ == Bookkeeping::CountsOnly) {
        // A request of 0 bytes still gets a block of its own, as from malloc.
        void* block = shouldFail(index, size) ? nullptr : memory_.allocate(size == 0 ? 1 : size);
        if (block == nullptr) noteRefusal(size, file, line);
        return block;
    }

    const std::size_t record = bookkeeping_ == Bookkeeping::History ? records_.size() : kNoRecord;
    if (record != kNoRecord) {
        AllocationRecord entry;
        entry.size = size;
        entry.file = file ? file : "";
        entry.line = line;
        records_.push_back(std::move(entry));
    }
    // A size the guard zones would wrap round is one no memory can hold.
    const bool fits = size <= static_cast<std::size_t>(-1) - 2 * kGuard;
    unsigned char* raw =
        shouldFail(index, size) || !fits ? nullptr : static_cast<unsigned char*>(memory_.allocate(size + 2 * kGuard));
    if (raw == nullptr) {
        if (record != kNoRecord) records_[record].failed = true;
        noteRefusal(size, file, line);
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
    if (bookkeeping_ == Bookkeeping::CountsOnly) {
        if (pointer == nullptr) {
            ++badFrees_;
            return;
        }
        ++frees_;
        memory_.release(pointer);
        return;
    }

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
    memory_.release(raw);
}

void TrackingAllocator::noteRefusal(std::size_t size, const char* file, AkUInt32 line)
{
    if (refused_++ > 0) return;
    firstRefusal_.size = size;
    firstRefusal_.file = file ? file : "";
    firstRefusal_.line = line;
    firstRefusal_.failed = true;
}

void TrackingAllocator::failRequest(std::size_t index) { failIndexes_.push_back(index); }

void TrackingAllocator::failFrom(std::size_t index) { failFrom_ = index; }

void TrackingAllocator::stopFailing()
{
    failIndexes_.clear();
    failFrom_ = static_cast<std::size_t>(-1);
}

bool TrackingAllocator::shouldFail(std::size_t index, std::size_t size) const
{
    return index >= failFrom_ || (refuseEmpty_ && size == 0) ||
           (!failIndexes_.empty() && std::find(failIndexes_.begin(), failIndexes_.end(), index) != failIndexes_.end());
}

std::size_t TrackingAllocator::liveCount() const
{
    if (bookkeeping_ != Bookkeeping::CountsOnly) return live_.size();
    const std::size_t granted = requests_ - refused_;
    return granted > frees_ ? granted - frees_ : 0;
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
    if (bookkeeping_ == Bookkeeping::History) records_.reserve(records_.size() + count);
    if (bookkeeping_ != Bookkeeping::CountsOnly) live_.reserve(live_.size() + count);
}

}  // namespace quorbel::hostkit
