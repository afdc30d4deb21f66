#pragma once
// The output meter: the plug-in's peak readings (dBFS per channel, already
// falling at the plug-in's rate) on a scale from kMeterBottomDb to
// kMeterTopDb, a peak line that holds kPeakHoldSeconds, and a clip light
// that latches at any reading past full scale until it is clicked.

#include <array>

namespace quorbel::plugins::editor {

inline constexpr double kMeterBottomDb = -60.0;
inline constexpr double kMeterTopDb = 6.0;
inline constexpr double kPeakHoldSeconds = 1.5;
inline constexpr std::array<int, 9> kMeterTicksDb{6, 0, -6, -12, -18, -24, -36, -48, -60};

// Where on the scale a reading stands: 0 at the bottom, 1 at the top,
// readings beyond held to the ends (a NaN at the bottom).
double meterFraction(double db);

// The colours belong to the scale: safe to -18 dBFS, loud to -6, hot to 0,
// over above full scale.
enum class MeterZone { Safe, Loud, Hot, Over };
MeterZone meterZone(double db);

class ChannelMeter {
public:
    // A reading taken at `nowSeconds` (any clock that only goes forward).
    void show(double db, double nowSeconds);
    void clearClip() { clipped_ = false; }

    double levelDb() const { return levelDb_; }
    double holdDb() const { return holdDb_; }
    bool clipped() const { return clipped_; }

private:
    double levelDb_ = kMeterBottomDb;
    double holdDb_ = kMeterBottomDb;
    double holdSince_ = 0.0;
    bool clipped_ = false;
};

}  // namespace quorbel::plugins::editor
