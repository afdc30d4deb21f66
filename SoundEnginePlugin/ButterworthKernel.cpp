#include "SoundEnginePlugin/ButterworthKernel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorbel {

namespace {

// A memory beyond this many times the history it stands for would carry
// rounding errors of that many ulps of the signal into the band's output.
// The largest a real history needs, for a low pass at 10 Hz at 192 kHz, is
// about 2^24 times its inputs.
constexpr double kLargestGain = 0x1.0p36;

}  // namespace

// Four equations in w1 .. w4, the Sylvester matrix of the denominator and
// the numerator: singular exactly when the two share a root. Solved by
// elimination with partial pivoting, in double.
bool ButterworthKernel::takeHistory(const SectionHistory& h)
{
    if (solveHistory(h)) return true;
    // With a shared root (a shelf at 0 dB is the identity, its numerator its
    // denominator) the outputs of the history cannot be held apart from its
    // inputs, but they need not be when the band's next outputs come out the
    // same: what the next two outputs take from the history, s1 and s2, is
    // matched by a memory that gives back the inputs alone.
    const double s1 = (b1 * h.x1 + b2 * h.x2) - (a1 * h.y1 + a2 * h.y2);
    const double s2 = b2 * h.x1 - a2 * h.y1;
    const double m1 = h.x1 - a1 * h.x2;
    const double m2 = h.x2;
    const double c1 = b1 - b0 * a1;
    const double c2 = b2 - b0 * a2;
    const double d = a1 * b2 - a2 * b1;
    const double t1 = c1 * m1 + c2 * m2;
    const double t2 = c2 * m1 + d * m2;
    const double scale = std::max({std::fabs(h.x1), std::fabs(h.x2), std::fabs(h.y1), std::fabs(h.y2), 1e-30});
    if (!(std::fabs(t1 - s1) <= 1e-7 * scale && std::fabs(t2 - s2) <= 1e-7 * scale)) return false;
    w1 = m1;
    w2 = m2;
    w3 = w4 = 0.0;
    return true;
}

bool ButterworthKernel::solveHistory(const SectionHistory& h)
{
    double m[4][5] = {
        {1.0, a1, a2, 0.0, h.x1},
        {0.0, 1.0, a1, a2, h.x2},
        {b0, b1, b2, 0.0, h.y1},
        {0.0, b0, b1, b2, h.y2},
    };
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row) {
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        }
        if (!(m[pivot][col] != 0.0)) return false;
        if (pivot != col) std::swap(m[pivot], m[col]);
        for (int row = col + 1; row < 4; ++row) {
            const double factor = m[row][col] / m[col][col];
            for (int k = col; k < 5; ++k) m[row][k] -= factor * m[col][k];
        }
    }
    double w[4];
    for (int row = 3; row >= 0; --row) {
        double sum = m[row][4];
        for (int k = row + 1; k < 4; ++k) sum -= m[row][k] * w[k];
        w[row] = sum / m[row][row];
    }

    const double scale = std::max({std::fabs(h.x1), std::fabs(h.x2), std::fabs(h.y1), std::fabs(h.y2), 1e-30});
    for (const double v : w) {
        if (!(std::fabs(v) <= kLargestGain * scale)) return false;
    }
    ButterworthKernel solved = *this;
    solved.w1 = w[0];
    solved.w2 = w[1];
    solved.w3 = w[2];
    solved.w4 = w[3];
    // Near a shared root the elimination can return a memory that does not
    // give the history back.
    const SectionHistory back = solved.history();
    const double residual = std::max({std::fabs(back.x1 - h.x1), std::fabs(back.x2 - h.x2),
                                      std::fabs(back.y1 - h.y1), std::fabs(back.y2 - h.y2)});
    if (!(residual <= 1e-7 * scale)) return false;
    *this = solved;
    return true;
}

}  // namespace quorbel
