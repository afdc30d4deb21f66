#pragma once
// Short vectors for running two bands side by side, one per lane. Every
// operation on them is the same IEEE operation on each lane as on a scalar,
// so a lane gives bit for bit what the scalar code gives.

namespace quorbel {

using Double2 = double __attribute__((vector_size(2 * sizeof(double))));
using Float4 = float __attribute__((vector_size(4 * sizeof(float))));

}  // namespace quorbel
