/*
 * Hands out memory blocks while counting requests, frees and refusals, and optionally tracks each
 * block between guard zones. Malloc and Free branch on plain_: the plain path goes straight to
 * std::malloc and std::free, the checked path applies armed refusals and the bookkeeping mode.
 * Tracked blocks are known by their user pointer, which lies kGuard bytes into the raw block, so
 * every release of one must step back by that amount.
 */
#include "hostkit/TrackingAllocator.h"

#include <algorithm>
#include <cstring>

#if defined(_MSC_VER)
#define QUORBEL_OUT_OF_LINE __declspec(noinline)
#else
#define QUORBEL_OUT_OF_LINE __attribute__((noinline))
#endif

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
    updatePlain();
}

TrackingAllocator::~TrackingAllocator()
{
    // Only tracked blocks are in live_, so the guard offset is right for each one; with CountsOnly
    // the map is empty and nothing is released here.
    for (const auto& [pointer, block] : live_) {
        (void)block;
        release(static_cast<unsigned char*>(pointer) - kGuard);
    }
}

// Every refusal is counted, but only the first is described. The file name is copied into a
// string, with null stored as empty.
QUORBEL_OUT_OF_LINE void TrackingAllocator::noteRefusal(const Request& request)
{
    if (refused_++ > 0) return;
    firstRefusal_.size = request.size;
    firstRefusal_.file = request.file ? request.file : "";
    firstRefusal_.line = request.line;
    firstRefusal_.failed = true;
}

void* TrackingAllocator::mallocPlain(std::size_t size, const char* file, AkUInt32 line)
{
    ++requests_;
    // Kept here rather than across the call, so that the path saves no more
    // than this pointer.
    pending_ = {size, file, line};
    // A request of 0 bytes still gets a block of its own, as from malloc.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    noteRefusal(pending_);
    return nullptr;
}

// The plain path is what a benchmark host pays per request; the rest is
// out of line.
void* TrackingAllocator::Malloc(std::size_t size, const char* file, AkUInt32 line)
{
    return plain_ ? mallocPlain(size, file, line) : mallocChecked(size, file, line);
}

void TrackingAllocator::Free(void* pointer)
{
    // Null takes the checked path, where it counts as a bad free; counted in frees_ it would make
    // liveCount() too low.
    if (plain_ && pointer != nullptr) {
        ++frees_;
        std::free(pointer);
        return;
    }
    freeChecked(pointer);
}

QUORBEL_OUT_OF_LINE void* TrackingAllocator::mallocChecked(std::size_t size, const char* file, AkUInt32 line)
{
    // The index is the count before this request, so the first is 0. Refused and plain requests
    // use up an index too.
    const std::size_t index = requests_++;
    if (bookkeeping_ != Bookkeeping::CountsOnly) return mallocTracked(index, size, file, line);
    void* block = shouldFail(index, size) ? nullptr : allocate(size == 0 ? 1 : size);
    if (block == nullptr) noteRefusal({size, file, line});
    return block;
}

QUORBEL_OUT_OF_LINE void TrackingAllocator::freeChecked(void* pointer)
{
    if (bookkeeping_ != Bookkeeping::CountsOnly) {
        freeTracked(pointer);
        return;
    }
    if (pointer == nullptr) {
        ++badFrees_;
        return;
    }
    ++frees_;
    release(pointer);
}

void* TrackingAllocator::mallocTracked(std::size_t index, std::size_t size, const char* file, AkUInt32 line)
{
    // Taken before push_back, so it is the index the new entry will get. The entry is added before
    // the attempt, so refused requests appear in the history as well.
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
    // For 10 bytes the raw block has 42: guards at 0 to 15 and 26 to 41, user data from 16. A
    // request for 0 bytes still gets 32, hence a distinct pointer. With a 64-bit size_t, a size 10
    // below the maximum would wrap to 21 without the check.
    unsigned char* raw =
        shouldFail(index, size) || !fits ? nullptr : static_cast<unsigned char*>(allocate(size + 2 * kGuard));
    if (raw == nullptr) {
        if (record != kNoRecord) records_[record].failed = true;
        noteRefusal({size, file, line});
        return nullptr;
    }
    std::memset(raw, kGuardByte, kGuard);
    std::memset(raw + kGuard + size, kGuardByte, kGuard);
    void* user = raw + kGuard;
    if (record != kNoRecord) records_[record].live = true;
    live_.emplace(user, LiveBlock{size, record});
    return user;
}

// The pointer is looked up before any byte near it is read, so an unknown or null one is only
// counted and never dereferenced.
void TrackingAllocator::freeTracked(void* pointer)
{
    const auto found = live_.find(pointer);
    if (found == live_.end()) {
        ++badFrees_;
        return;
    }
    const LiveBlock block = found->second;
    auto* raw = static_cast<unsigned char*>(pointer) - kGuard;
    // Read before release() gives the memory back. A block counts once even if both zones are
    // damaged, and it is still freed.
    if (!guardIntact(raw) || !guardIntact(raw + kGuard + block.size)) ++guardViolations_;
    if (block.record != kNoRecord) records_[block.record].live = false;
    live_.erase(found);
    ++frees_;
    release(raw);
}

// Indexes count from the allocator's first request, so arming one already passed refuses nothing.
void TrackingAllocator::failRequest(std::size_t index)
{
    failIndexes_.push_back(index);
    updatePlain();
}

void TrackingAllocator::failFrom(std::size_t index)
{
    failFrom_ = index;
    updatePlain();
}

void TrackingAllocator::refuseEmptyRequests(bool refuse)
{
    refuseEmpty_ = refuse;
    updatePlain();
}

void TrackingAllocator::stopFailing()
{
    failIndexes_.clear();
    failFrom_ = static_cast<std::size_t>(-1);
    updatePlain();
}

// Must run after every change to a condition tested here: the plain path never calls shouldFail(),
// so a stale true would ignore an armed refusal. The mode and memory source are fixed at
// construction.
void TrackingAllocator::updatePlain()
{
    plain_ = bookkeeping_ == Bookkeeping::CountsOnly && memory_.allocate == nullptr && memory_.release == nullptr &&
             memory_.allocateFrom == nullptr && memory_.releaseTo == nullptr && failIndexes_.empty() && failFrom_ == static_cast<std::size_t>(-1) && !refuseEmpty_;
}

bool TrackingAllocator::shouldFail(std::size_t index, std::size_t size) const
{
    return index >= failFrom_ || (refuseEmpty_ && size == 0) ||
           std::find(failIndexes_.begin(), failIndexes_.end(), index) != failIndexes_.end();
}

void* TrackingAllocator::allocate(std::size_t size) const
{
    if (memory_.allocateFrom) return memory_.allocateFrom(memory_.state, size);
    return memory_.allocate ? memory_.allocate(size) : std::malloc(size);
}

// Tests the source's functions in the same order as allocate(), so with a complete pair a block
// returns to where it came from.
void TrackingAllocator::release(void* pointer) const
{
    if (memory_.releaseTo) {
        memory_.releaseTo(memory_.state, pointer);
    } else if (memory_.release) {
        memory_.release(pointer);
    } else {
        std::free(pointer);
    }
}

std::size_t TrackingAllocator::liveCount() const
{
    if (bookkeeping_ != Bookkeeping::CountsOnly) return live_.size();
    // With 5 requests, 1 refused and 3 frees, 1 block is live. Unknown pointers are not detected
    // in this mode, so frees may exceed grants; the comparison keeps the unsigned difference from
    // wrapping.
    const std::size_t granted = requests_ - refused_;
    return granted > frees_ ? granted - frees_ : 0;
}

// Sums the sizes callers asked for, without guard zones, by walking every live block.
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
    // The vector's reserve takes a total, so the entries already held are added to `count`.
    if (bookkeeping_ == Bookkeeping::History) records_.reserve(records_.size() + count);
    if (bookkeeping_ != Bookkeeping::CountsOnly) live_.reserve(live_.size() + count);
}

}  // namespace quorbel::hostkit
