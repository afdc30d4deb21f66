#pragma once
// The host's allocator for plug-ins, with the bookkeeping a test host wants:
// every request is recorded with its size and source location, frees are
// checked against live blocks, guard bytes around each block catch overruns,
// refused requests are counted, and any request can be made to fail on
// demand.

#include <cstddef>
#include <cstdlib>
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

// How much an allocator keeps about its blocks. Chosen once, at construction.
enum class Bookkeeping {
    // Every request recorded, live blocks tracked, guard zones checked.
    History,
    // Live blocks tracked and guard zones checked, but no record per request,
    // so a long-running host does not grow with every block it renders.
    LiveBlocks,
    // Counts alone: blocks come straight from the memory source with no
    // guard zones and nothing kept per block, for a host whose figures must
    // hold the plug-in's work and not the bookkeeping. A free of null counts
    // as bad; other bad frees and overruns go unnoticed, and liveBytes() is 0.
    CountsOnly,
};

// Where the blocks come from: std::malloc and std::free unless a host
// supplies its own (both, or neither). A source with state of its own (a
// pool per session) gives allocateFrom and releaseTo instead, which are
// handed `state` first.
struct MemorySource {
    void* (*allocate)(std::size_t size) = nullptr;
    void (*release)(void* pointer) = nullptr;
    void* (*allocateFrom)(void* state, std::size_t size) = nullptr;
    void (*releaseTo)(void* state, void* pointer) = nullptr;
    void* state = nullptr;
};

class TrackingAllocator final : public AK::IAkPluginMemAlloc {
public:
    explicit TrackingAllocator(Bookkeeping bookkeeping = Bookkeeping::History, MemorySource memory = {});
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
    // Answer every request for 0 bytes with null, as some engines'
    // allocators do (stopFailing() leaves this as it is).
    void refuseEmptyRequests(bool refuse);
    void stopFailing();

    Bookkeeping bookkeeping() const { return bookkeeping_; }
    std::size_t requestCount() const { return requests_; }
    // Requests answered with null: refused on demand, or because the memory
    // source had nothing.
    std::size_t refusedCount() const { return refused_; }
    std::size_t freeCount() const { return frees_; }
    std::size_t liveCount() const;
    std::size_t liveBytes() const;
    // Frees of null, of a pointer never handed out, or of one already freed.
    std::size_t badFreeCount() const { return badFrees_; }
    // Blocks whose guard bytes were overwritten, found when they were freed.
    std::size_t guardViolationCount() const { return guardViolations_; }

    // The first refused request: its size, file and line (failed is set).
    // Meaningful only while refusedCount() is not 0.
    const AllocationRecord& firstRefusal() const { return firstRefusal_; }

    // With Bookkeeping::History, every request in order.
    const std::vector<AllocationRecord>& records() const { return records_; }

    // Reserve bookkeeping room so that `count` further requests do not grow it.
    void reserve(std::size_t count);

private:
    static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);

    struct LiveBlock {
        std::size_t size = 0;
        std::size_t record = kNoRecord;  // index in records_, if history is kept
    };

    struct Request {
        std::size_t size;
        const char* file;
        AkUInt32 line;
    };

    // Counts only, std::malloc and std::free, nothing to refuse on demand:
    // then Malloc and Free take the plain path, the shortest there is.
    void updatePlain();
    void* mallocPlain(std::size_t size, const char* file, AkUInt32 line);
    // Everything but the plain path.
    void* mallocChecked(std::size_t size, const char* file, AkUInt32 line);
    void freeChecked(void* pointer);
    // Malloc and Free with live blocks and guard zones.
    void* mallocTracked(std::size_t index, std::size_t size, const char* file, AkUInt32 line);
    void freeTracked(void* pointer);
    bool shouldFail(std::size_t index, std::size_t size) const;
    void* allocate(std::size_t size) const;
    void release(void* pointer) const;
    void noteRefusal(const Request& request);

    // What the plain path touches comes first.
    bool plain_ = false;
    std::size_t requests_ = 0;
    std::size_t frees_ = 0;
    Request pending_{};  // the plain path's request while malloc answers
    Bookkeeping bookkeeping_;
    MemorySource memory_;
    std::vector<AllocationRecord> records_;
    std::unordered_map<void*, LiveBlock> live_;  // user pointer -> its block
    std::size_t refused_ = 0;
    AllocationRecord firstRefusal_;
    std::vector<std::size_t> failIndexes_;
    std::size_t failFrom_ = static_cast<std::size_t>(-1);
    bool refuseEmpty_ = false;
    std::size_t badFrees_ = 0;
    std::size_t guardViolations_ = 0;
};

}  // namespace quorbel::hostkit
