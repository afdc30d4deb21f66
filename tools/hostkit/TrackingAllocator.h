#pragma once
// The host's allocator for plug-ins, with the bookkeeping a test host wants:
// every request is recorded with its size and source location, frees are
// checked against live blocks, guard bytes around each block catch overruns,
// and any request can be made to fail on demand.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/IAkPluginMemAlloc.h"

namespace quorbel::hostkit {

struct AllocationRecord {
    std::size_t size = 0;
    std::string file;
    AkUInt32 line = 0;
    bool failed = false;  // this request was refused
    bool live = false;    // handed out and not yet freed
};

class TrackingAllocator final : public AK::IAkPluginMemAlloc {
public:
    TrackingAllocator() = default;
    ~TrackingAllocator();
    TrackingAllocator(const TrackingAllocator&) = delete;
    TrackingAllocator& operator=(const TrackingAllocator&) = delete;

    void* Malloc(std::size_t size, const char* file, AkUInt32 line) override;
    void Free(void* pointer) override;

    // Refuse the request with this index (0 = the first request this allocator
    // ever sees). Several indexes can be armed at once.
    void failRequest(std::size_t index);
    // Refuse every request from this index on.
    void failFrom(std::size_t index);
    void stopFailing();

    std::size_t requestCount() const { return requests_; }
    std::size_t freeCount() const { return frees_; }
    std::size_t liveCount() const { return live_.size(); }
    std::size_t liveBytes() const;
    // Frees of null, of a pointer never handed out, or of one already freed.
    std::size_t badFreeCount() const { return badFrees_; }
    // Blocks whose guard bytes were overwritten, found when they were freed.
    std::size_t guardViolationCount() const { return guardViolations_; }

    const std::vector<AllocationRecord>& records() const { return records_; }

    // Reserve bookkeeping room so that `count` further requests do not grow it.
    void reserve(std::size_t count);

    // With history off, no AllocationRecord is kept (records() stays as it
    // is) and the bookkeeping holds live blocks only, so a long-running host
    // does not grow with every block it renders. Counts, guard checks and
    // failure injection work as before. On by default.
    void keepHistory(bool keep) { keepHistory_ = keep; }

private:
    static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);

    struct LiveBlock {
        std::size_t size = 0;
        std::size_t record = kNoRecord;  // index in records_, if history is kept
    };

    bool shouldFail(std::size_t index) const;

    std::vector<AllocationRecord> records_;
    std::unordered_map<void*, LiveBlock> live_;  // user pointer -> its block
    std::size_t requests_ = 0;
    bool keepHistory_ = true;
    std::vector<std::size_t> failIndexes_;
    std::size_t failFrom_ = static_cast<std::size_t>(-1);
    std::size_t frees_ = 0;
    std::size_t badFrees_ = 0;
    std::size_t guardViolations_ = 0;
};

}  // namespace quorbel::hostkit
