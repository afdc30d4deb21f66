#pragma once
// Counts every allocation through operator new in the test program, to show
// that applying parameters and processing never allocate. The replacement
// operators live in their own source file, out of sight of the inliner.

#include <cstddef>

namespace quorbel::filters::testing {

std::size_t allocationCount();

}  // namespace quorbel::filters::testing
