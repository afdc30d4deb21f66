#pragma once
// The curve's plot: frequency on a log axis from kLowestHz to the Nyquist
// frequency left to right, gain on a linear axis from +rangeDb at the top to
// -rangeDb at the bottom, in the editor's logical pixels.

namespace quorbel::plugins::editor {

inline constexpr double kLowestHz = 10.0;

struct Rect {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class PlotGeometry {
public:
    PlotGeometry(Rect area, double highestHz, double rangeDb);

    const Rect& area() const { return area_; }
    double highestHz() const { return highestHz_; }
    double rangeDb() const { return rangeDb_; }

    double xOfHz(double hz) const;
    double hzAtX(double x) const;
    double yOfDb(double db) const;
    double dbAtY(double y) const;

private:
    Rect area_;
    double highestHz_;
    double rangeDb_;
    double logLowest_;
    double logSpan_;
};

}  // namespace quorbel::plugins::editor
