/*
 * Replaces the global operator new and delete so that a test can count allocations. The throwing
 * and nothrow forms both end in one malloc wrapper that bumps a shared counter; a test reads the
 * counter before and after the code it watches and compares the two.
 */
#include "tests/filters/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t gAllocationCount = 0;

void* countedAllocation(std::size_t size) {
    ++gAllocationCount;
    // malloc(0) may return null, which operator new would take for a failure, so one byte is
    // requested instead.
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

namespace quorbel::filters::testing {
std::size_t allocationCount() { return gAllocationCount; }
}  // namespace quorbel::filters::testing

void* operator new(std::size_t size) {
    if (void* p = countedAllocation(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
