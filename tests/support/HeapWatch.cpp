/*
 * Counts the heap calls made while a watch is armed and remembers the name and size of the first
 * one. The replacements report to note() and then go straight to glibc's __libc_ functions; in a
 * sanitizer build two hooks report to note() instead. Armed clears the record and turns counting
 * on, and its destructor turns counting off but leaves the record for lastSighting(). Suspended
 * pauses counting without clearing the record.
 */
#include "tests/support/HeapWatch.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// AddressSanitizer interposes malloc and operator new itself, and a second
// replacement of them crashes the process before main. Under it, the watch
// counts through the allocator hooks the sanitizer runtime calls on every
// allocation and release instead (declared here: GCC ships no header for them).
#if defined(__SANITIZE_ADDRESS__)
#define QUORBEL_HEAP_WATCH_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature query has an #if of its own because a preprocessor without __has_feature could not
// parse it, even behind a defined() test on the same line.
#define QUORBEL_HEAP_WATCH_HOOKS 1
#endif
#endif

#if defined(QUORBEL_HEAP_WATCH_HOOKS)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, std::size_t),
                                                          void (*released)(const volatile void*));
#else
extern "C" {
// The replacements must forward to these and not to malloc or free by name, which would lead back
// into the replacements themselves.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}
#endif

namespace quorbel::validation::heapwatch {

namespace {

// Plain statics, zero before any constructor runs: the replacements below
// are called before main and while the loader works. The tests run on one
// thread.
bool armed;
Sighting sighting;

// Runs inside malloc and free, so it must not allocate. It keeps the bare name pointer, which is
// read after the call has returned, so callers pass string literals. Later calls raise the count
// but leave the first name and size alone.
void note(const char* function, std::size_t size)
{
    if (!armed) return;
    if (sighting.calls++ == 0) {
        sighting.first = function;
        sighting.firstSize = size;
    }
}

#if defined(QUORBEL_HEAP_WATCH_HOOKS)

// The hooks are given no function name, so under the sanitizer a sighting says only whether the
// first call was an allocation or a release.
void allocated(const volatile void*, std::size_t size) { note("a heap allocation", size); }
void released(const volatile void*) { note("a heap release", 0); }

// Installed before main, as the replacements would be in place.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(allocated, released);

#else

// The posix_memalign rule: a power of two no smaller than a pointer. A power of two shares no bit
// with the number below it: 32 & 31 is 0, while 24 & 23 is 16, so 24 is refused.
bool validAlignment(std::size_t alignment)
{
    return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0;
}

// Calls __libc_malloc rather than malloc, so that one operator new is counted once and under its
// own name. The size is noted as it was asked for, before a request for zero bytes is raised to
// one.
void* allocateOrThrow(const char* function, std::size_t size)
{
    note(function, size);
    // With at least one byte requested, a null result can only mean failure, and operator new must
    // not return null for a size of zero.
    void* pointer = __libc_malloc(size != 0 ? size : 1);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}

void* allocateAlignedOrThrow(const char* function, std::size_t size, std::align_val_t alignment)
{
    note(function, size);
    void* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size != 0 ? size : 1);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}

// The nothrow forms differ from the throwing ones only in handing a failed allocation back as
// null.
void* allocateOrNull(const char* function, std::size_t size) noexcept
{
    note(function, size);
    return __libc_malloc(size != 0 ? size : 1);
}

void* allocateAlignedOrNull(const char* function, std::size_t size, std::align_val_t alignment) noexcept
{
    note(function, size);
    return __libc_memalign(static_cast<std::size_t>(alignment), size != 0 ? size : 1);
}

// Serves every form of operator delete, aligned ones included, because __libc_free also takes
// blocks from __libc_memalign.
void release(const char* function, void* pointer) noexcept
{
    note(function, 0);
    __libc_free(pointer);
}

#endif

}  // namespace

Armed::Armed()
{
    // Each armed scope starts from an empty record, so a sighting never mixes the calls of two
    // scopes.
    sighting = Sighting{};
    armed = true;
}

Armed::~Armed() { armed = false; }

// Remembers the state it found, so suspensions can nest: an inner one finds the watch off and
// leaves it off, and counting resumes when the outer one ends.
Suspended::Suspended() : wasArmed_(armed) { armed = false; }

Suspended::~Suspended() { armed = wasArmed_; }

Sighting lastSighting() { return sighting; }

}  // namespace quorbel::validation::heapwatch

#if !defined(QUORBEL_HEAP_WATCH_HOOKS)

using quorbel::validation::heapwatch::allocateAlignedOrNull;
using quorbel::validation::heapwatch::allocateAlignedOrThrow;
using quorbel::validation::heapwatch::allocateOrNull;
using quorbel::validation::heapwatch::allocateOrThrow;
using quorbel::validation::heapwatch::note;
using quorbel::validation::heapwatch::release;
using quorbel::validation::heapwatch::validAlignment;

extern "C" {

void* malloc(std::size_t size) noexcept
{
    note("malloc", size);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    note("calloc", count * size);
    return __libc_calloc(count, size);
}

// Counted as one call with the new size, whether the block grows, shrinks or moves, because
// glibc's own work behind it does not pass through the replacements.
void* realloc(void* pointer, std::size_t size) noexcept
{
    note("realloc", size);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) noexcept
{
    // A null pointer counts as a call too, although nothing is released.
    note("free", 0);
    __libc_free(pointer);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    note("memalign", size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    note("aligned_alloc", size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    // Noted before the alignment is checked, so a refused request counts as well.
    note("posix_memalign", size);
    // Errors are returned as the function's value, and the caller's pointer is left untouched on
    // both failure paths.
    if (!validAlignment(alignment)) return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) return ENOMEM;
    *result = pointer;
    return 0;
}

}  // extern "C"

// All forms are replaced, because the library's default array and nothrow forms forward to other
// forms and would be recorded under those names.
void* operator new(std::size_t size) { return allocateOrThrow("operator new", size); }
void* operator new[](std::size_t size) { return allocateOrThrow("operator new[]", size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull("operator new", size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull("operator new[]", size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow("operator new", size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow("operator new[]", size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull("operator new", size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull("operator new[]", size, alignment);
}

void operator delete(void* pointer) noexcept { release("operator delete", pointer); }
void operator delete[](void* pointer) noexcept { release("operator delete[]", pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release("operator delete", pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release("operator delete[]", pointer); }
// The size and alignment arguments of the delete forms are unused, since glibc finds the block
// from its pointer alone.
void operator delete(void* pointer, std::size_t) noexcept { release("operator delete", pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release("operator delete[]", pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { release("operator delete", pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { release("operator delete[]", pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { release("operator delete", pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release("operator delete[]", pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release("operator delete", pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release("operator delete[]", pointer);
}

#endif  // !QUORBEL_HEAP_WATCH_HOOKS
