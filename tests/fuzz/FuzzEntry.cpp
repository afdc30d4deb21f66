// libFuzzer's entry: each generated input is one sequence of host calls. A
// broken expectation aborts, so libFuzzer keeps the input as a crash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/HostCallSequence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string failure = quorbel::fuzz::runHostCalls(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "host call sequence: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
