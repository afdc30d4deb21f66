#pragma once
// The peaking recursion from its formula, the tests' own: Direct Form I in
// float, the products rounded to float and summed left to right.

namespace quorbel::test::reference {

struct BellHistory {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

// In place over `count` samples from the history, which it leaves at the last ones.
inline void runBell(float b0, float b1, float b2, float a1, float a2, BellHistory& history, float* samples, int count)
{
    float x1 = history.x1, x2 = history.x2, y1 = history.y1, y2 = history.y2;
    for (int i = 0; i < count; ++i) {
        const float x = samples[i];
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }
    history = {x1, x2, y1, y2};
}

}  // namespace quorbel::test::reference
