#pragma once
// The effect's bands, in the order a sample meets them on its signal, and
// the kind of each: what a band runs, how it designs, and which bands share
// a vector. Everything that depends on a band's kind asks this table.

#include <array>

namespace quorbel {

enum class BandKind {
    Butterworth,  // a bilinear Butterworth section of a chosen shape, in double
    Peaking,      // a peaking section (a bell), in float
};

inline constexpr std::array<BandKind, 4> kBandKinds{BandKind::Butterworth, BandKind::Peaking, BandKind::Peaking,
                                                     BandKind::Butterworth};
inline constexpr int kBandCount = static_cast<int>(kBandKinds.size());
// Bit b for band b, as the band chain's sets of bands have it.
inline constexpr unsigned kAllBands = (1u << kBandCount) - 1u;

constexpr BandKind kindOf(int band) { return kBandKinds[static_cast<std::size_t>(band)]; }

constexpr int countOf(BandKind kind)
{
    int count = 0;
    for (const BandKind k : kBandKinds) count += k == kind ? 1 : 0;
    return count;
}

// The n-th band of a kind (n from 0), or -1.
constexpr int nthOf(BandKind kind, int n)
{
    for (int band = 0; band < kBandCount; ++band) {
        if (kindOf(band) == kind && n-- == 0) return band;
    }
    return -1;
}

}  // namespace quorbel
