#pragma once
// How far along its path a glide or a fade is at each of its samples: the
// cubic w(t) = 3 t^2 - 2 t^3 + s t (1 - t)^2, t from 0 to 1 over the glide's
// length. It starts at 0 with slope s and ends at 1 with slope 0, so a
// motion begins and ends without a corner. A motion that starts from rest
// has s = 0, the smooth step; one that starts while the band was already
// moving takes s from that motion's speed, so the speed goes on unbroken.
// For s between 0 and 3 the weight never falls and never passes 1.

namespace quorbel {

struct GlideWeight {
    static constexpr double kSteepest = 3.0;

    double slope = 0.0;  // s: dw/dt at t = 0

    // The cubic's other two terms, as the loops evaluate it:
    // w = t (s + t (curve2 + t curve3)).
    double curve2() const { return 3.0 - 2.0 * slope; }
    double curve3() const { return slope - 2.0; }

    double at(double t) const { return t * (slope + t * (curve2() + t * curve3())); }
    // dw/dt.
    double slopeAt(double t) const { return slope + t * (2.0 * curve2() + t * (3.0 * curve3())); }

    // The first sample k of a motion of `length` samples, from 1 to length,
    // whose weight w(k / length) reaches `level` (0 < level <= 1).
    int firstReaching(double level, int length) const
    {
        int low = 0;  // w(low / length) < level, taking w(0) = 0
        int high = length;
        while (high - low > 1) {
            const int middle = low + (high - low) / 2;
            if (at(middle / static_cast<double>(length)) >= level) {
                high = middle;
            } else {
                low = middle;
            }
        }
        return high;
    }
};

}  // namespace quorbel
