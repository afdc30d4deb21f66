#pragma once
// A watch on the ordinary heap of the whole test process. HeapWatch.cpp
// replaces the global operator new and delete (every form) and malloc, free,
// calloc, realloc and the aligned allocators, forwarding to glibc's own;
// while the watch is armed each call is counted, whether it comes from this
// program, from the plug-in library or from the standard libraries.
//
// glibc only: the replacements call its __libc_ functions. Under
// AddressSanitizer, which replaces the same functions, the watch counts
// through the sanitizer's allocator hooks instead, which see the same calls.

#include <cstddef>

namespace quorbel::validation::heapwatch {

struct Sighting {
    std::size_t calls = 0;          // heap calls while armed
    const char* first = nullptr;    // the function of the first one
    std::size_t firstSize = 0;      // the bytes it asked for (0 for a release)
};

// Counts from zero while the scope lives. Scopes do not nest.
class Armed {
public:
    Armed();
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

// Suspends an armed watch, for the host allocator's own bookkeeping.
class Suspended {
public:
    Suspended();
    ~Suspended();
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;

private:
    bool wasArmed_;
};

// What the last (or current) armed scope saw.
Sighting lastSighting();

}  // namespace quorbel::validation::heapwatch
