#include "SoundEnginePlugin/PathDesigns.h"

#include <cmath>

#include "SoundEnginePlugin/PeakingSection.h"

namespace quorbel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309505;

// The bilinear transform, s = (1 - 1/z) / (k (1 + 1/z)) with k = tan(pi fc / fs),
// of (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0), normalised by its leading
// denominator coefficient.
SectionCoefficients<double> bilinear(double n2, double n1, double n0, double d2, double d1, double d0, double k)
{
    const double kk = k * k;
    const double r = 1.0 / ((d2 + d1 * k) + d0 * kk);
    return {((n2 + n1 * k) + n0 * kk) * r, 2.0 * (n0 * kk - n2) * r, ((n2 - n1 * k) + n0 * kk) * r,
            2.0 * (d0 * kk - d2) * r, ((d2 - d1 * k) + d0 * kk) * r};
}

}  // namespace

bool butterworthSectionAt(const DesignPoint& point, SectionCoefficients<double>& section)
{
    const double angle = kPi * point.frequencyHz() / point.rate;
    if (!(angle > 0.0 && angle < 0.5 * kPi)) return false;
    const double k = std::tan(angle);
    // The shelves' prototype puts its zeros at radius g and its poles at 1/g,
    // g = 10^(G / 80), so that its gain is g^4 at one end and 1 at the other.
    const double g = std::pow(10.0, point.gainDb / 80.0);
    switch (point.shape) {
    case filters::FilterShape::LowPass:
        section = bilinear(0.0, 0.0, 1.0, 1.0, kSqrt2, 1.0, k);
        break;
    case filters::FilterShape::HighPass:
        section = bilinear(1.0, 0.0, 0.0, 1.0, kSqrt2, 1.0, k);
        break;
    case filters::FilterShape::LowShelf:
        section = bilinear(1.0, kSqrt2 * g, g * g, 1.0, kSqrt2 / g, 1.0 / (g * g), k);
        break;
    case filters::FilterShape::HighShelf:
        section = bilinear(g * g, kSqrt2 * g, 1.0, 1.0 / (g * g), kSqrt2 / g, 1.0, k);
        break;
    }
    return std::isfinite(section.b0) && std::isfinite(section.b1) && std::isfinite(section.b2) &&
           std::isfinite(section.a1) && std::isfinite(section.a2);
}

bool bellSectionAt(const DesignPoint& point, SectionCoefficients<float>& section)
{
    PeakingSection bell{};
    bell.updateCoefficients(static_cast<float>(point.gainDb), static_cast<float>(point.frequencyHz()),
                            static_cast<float>(point.q()), static_cast<float>(point.rate));
    section = {bell.b0, bell.b1, bell.b2, bell.a1, bell.a2};
    return bell.hasStableCoefficients();
}

}  // namespace quorbel
