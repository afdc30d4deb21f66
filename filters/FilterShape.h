#pragma once

#include <cstdint>

namespace quorbel::filters {

// What a design does. 2 and 3 are not used by any design.
enum class FilterShape : std::int32_t {
    LowPass = 0,
    HighPass = 1,
    LowShelf = 4,
    HighShelf = 5,
};

}  // namespace quorbel::filters
