#pragma once
// The scale of the effect's mid/side codec: mid = (L + R) k and
// side = (L - R) k on the way in, L = (mid + side) k and R = (mid - side) k
// on the way out, k the float nearest 1/sqrt(2). Code that reproduces the
// codec outside the plug-in (the response measurement, the studio's meters)
// takes it from here.

namespace quorbel {

inline constexpr float kMidSideScale = 0.70710677f;

}  // namespace quorbel
