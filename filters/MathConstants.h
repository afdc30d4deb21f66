/*
 * Holds one double constant that every including file can share.
 */
#pragma once

namespace quorbel::filters {

inline constexpr double kPi = 3.14159265358979323846;

}  // namespace quorbel::filters
