#include "SoundEnginePlugin/ButterworthHistory.h"

#include <algorithm>
#include <cmath>

namespace quorbel {

namespace {

// A memory beyond this many times the history it stands for would carry
// rounding errors of that many ulps of the signal into the band's output.
// The largest a real history needs, for a low pass at 10 Hz at 192 kHz, is
// about 2^24 times its inputs.
constexpr double kLargestGain = 0x1.0p36;

}  // namespace

DirectForm1Memory<double> historyOf(const ButterworthSection& band)
{
    const SectionCoefficients<double>& c = band.c;
    const DirectForm2Memory<double>& m = band.memory;
    return {(m.w1 + c.a1 * m.w2) + c.a2 * m.w3, (m.w2 + c.a1 * m.w3) + c.a2 * m.w4, (c.b0 * m.w1 + c.b1 * m.w2) + c.b2 * m.w3,
            (c.b0 * m.w2 + c.b1 * m.w3) + c.b2 * m.w4};
}

bool takeHistory(ButterworthSection& band, const DirectForm1Memory<double>& h)
{
    if (solveHistory(band, h)) return true;
    const double b0 = band.c.b0;
    const double b1 = band.c.b1;
    const double b2 = band.c.b2;
    const double a1 = band.c.a1;
    const double a2 = band.c.a2;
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
    band.memory.w1 = m1;
    band.memory.w2 = m2;
    band.memory.w3 = band.memory.w4 = 0.0;
    return true;
}

// Four equations in w1 .. w4,
//   x1 = w1 + a1 w2 + a2 w3,     y1 = b0 w1 + b1 w2 + b2 w3,
//   x2 = w2 + a1 w3 + a2 w4,     y2 = b0 w2 + b1 w3 + b2 w4,
// whose matrix is the Sylvester matrix of the denominator and the numerator:
// singular exactly when the two share a root. Taking b0 times the inputs'
// rows from the outputs' leaves, with c1 = b1 - b0 a1 and c2 = b2 - b0 a2,
//   r1 = y1 - b0 x1 = c1 w2 + c2 w3,   r2 = y2 - b0 x2 = c1 w3 + c2 w4,
// and w2 from the second input row turns the first into one more equation
// in w3 and w4; that pair is solved by its determinant, the rest follows.
bool solveHistory(ButterworthSection& band, const DirectForm1Memory<double>& h)
{
    const double b0 = band.c.b0;
    const double b1 = band.c.b1;
    const double b2 = band.c.b2;
    const double a1 = band.c.a1;
    const double a2 = band.c.a2;
    const double c1 = b1 - b0 * a1;
    const double c2 = b2 - b0 * a2;
    const double r1 = h.y1 - b0 * h.x1;
    const double r2 = h.y2 - b0 * h.x2;
    const double p = c2 - c1 * a1;  // r1 - c1 x2 = p w3 - c1 a2 w4
    const double q = r1 - c1 * h.x2;
    const double determinant = p * c2 + c1 * c1 * a2;
    if (!(determinant != 0.0)) return false;
    const double reciprocal = 1.0 / determinant;
    ButterworthSection solved = band;
    DirectForm2Memory<double>& w = solved.memory;
    w.w3 = (q * c2 + c1 * a2 * r2) * reciprocal;
    w.w4 = (p * r2 - c1 * q) * reciprocal;
    w.w2 = (h.x2 - a1 * w.w3) - a2 * w.w4;
    w.w1 = (h.x1 - a1 * w.w2) - a2 * w.w3;

    const double scale = std::max({std::fabs(h.x1), std::fabs(h.x2), std::fabs(h.y1), std::fabs(h.y2), 1e-30});
    for (const double v : {w.w1, w.w2, w.w3, w.w4}) {
        if (!(std::fabs(v) <= kLargestGain * scale)) return false;
    }
    // Near a shared root the solution can be one that does not give the
    // history back. One that does gives it back to the rounding of a memory
    // up to kLargestGain times the history: about 2^-14 of it.
    const DirectForm1Memory<double> back = historyOf(solved);
    const double residual = std::max({std::fabs(back.x1 - h.x1), std::fabs(back.x2 - h.x2),
                                      std::fabs(back.y1 - h.y1), std::fabs(back.y2 - h.y2)});
    if (!(residual <= 0x1.0p-12 * scale)) return false;
    band = solved;
    return true;
}

}  // namespace quorbel
