#pragma once
// Subnormal numbers read and written as zero for the length of a scope, and
// the caller's floating-point mode again at its end.
//
// In a silent tail a filter's memory decays through the subnormal range
// (below 1.2e-38 in float, about -758 dBFS), where many processors take tens
// of cycles for each operation. Flushing them costs nothing audible and keeps
// a silent bus as cheap as a busy one. x86-64 has the MXCSR bits FTZ (flush
// results) and DAZ (read inputs as zero); arm64 has FPCR.FZ, which does both.
// Elsewhere (WebAssembly has no such mode) the scope changes nothing.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORBEL_FLUSH_TO_ZERO_MXCSR 1
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORBEL_FLUSH_TO_ZERO_FPCR 1
#endif

namespace quorbel {

class ScopedFlushToZero {
public:
    ScopedFlushToZero() : saved_(read())
    {
        // A host that runs with the mode on already pays for no write.
        if ((saved_ & kFlushBits) != kFlushBits) write(saved_ | kFlushBits);
    }
    ~ScopedFlushToZero()
    {
        if ((saved_ & kFlushBits) != kFlushBits) write(saved_);
    }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

    // Whether this processor has the mode, and whether it is on now, as the
    // caller of a scope left it or as the scope set it.
    static constexpr bool available();
    static bool active() { return available() && (read() & kFlushBits) == kFlushBits; }

private:
#if defined(QUORBEL_FLUSH_TO_ZERO_MXCSR)
    using Mode = unsigned int;
    static constexpr Mode kFlushBits = 0x8000u | 0x0040u;  // FTZ, DAZ
    static Mode read() { return _mm_getcsr(); }
    static void write(Mode mode) { _mm_setcsr(mode); }
#elif defined(QUORBEL_FLUSH_TO_ZERO_FPCR)
    using Mode = std::uint64_t;
    static constexpr Mode kFlushBits = Mode{1} << 24;  // FZ
    static Mode read()
    {
        Mode mode;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
        return mode;
    }
    static void write(Mode mode) { __asm__ __volatile__("msr fpcr, %0" : : "r"(mode)); }
#else
    using Mode = unsigned int;
    static constexpr Mode kFlushBits = 0;
    static Mode read() { return 0; }
    static void write(Mode) {}
#endif

    Mode saved_;
};

constexpr bool ScopedFlushToZero::available() { return kFlushBits != 0; }

}  // namespace quorbel
