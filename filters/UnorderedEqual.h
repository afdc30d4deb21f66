#pragma once
// Equality of doubles in which a NaN operand counts as equal.

namespace quorbel::filters {

// True when a equals b or when the comparison is unordered (either is NaN).
// The designs test their markers and caches this way: a NaN part counts as
// the zero of a single-root marker or as part of the point at infinity, and a
// NaN gain as the cached one, so NaN settings keep a design's structure (one
// stage, no refill) and only its values turn NaN. !(a != b) would not do:
// a != b is true when either operand is NaN.
constexpr bool unorderedEqual(double a, double b) { return !(a < b) && !(b < a); }

}  // namespace quorbel::filters
