#pragma once
// Which kind of band sits at each of the effect's four places: bands 1 and 4
// are Butterworth bands (low pass, high pass or a shelf, designed in double),
// bands 2 and 3 peaking bands (a bell, designed in float). Everything that
// treats a band by its kind asks this table, by the band's index 0 to 3.

#include <array>

namespace quorbel {

enum class BandKind { Butterworth, Peaking };

inline constexpr int kEffectBandCount = 4;
inline constexpr std::array<BandKind, kEffectBandCount> kBandKinds{BandKind::Butterworth, BandKind::Peaking,
                                                                   BandKind::Peaking, BandKind::Butterworth};

constexpr BandKind kindOfBand(int band) { return kBandKinds[static_cast<std::size_t>(band)]; }

}  // namespace quorbel
