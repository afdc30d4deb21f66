#pragma once
// Parameter blocks written out byte by byte: 76 bytes, packed, little-endian,
// the 22 settings in ID order. Floats are their IEEE-754 bytes, lowest first.

#include <array>
#include <cstdint>

namespace quorbel::tooltest {

using Block = std::array<std::uint8_t, 76>;

// The preset kFullPresetJson, every setting named.
inline constexpr const char* kFullPresetJson = R"({
  "band1Enabled": true,  "band1Channel": "mid",  "band1GainDb": -3.5,  "band1FrequencyHz": 2500,
  "band1Type": "lowpass", "band1Q": 0.5,
  "band2Enabled": "on",  "band2Channel": 0,      "band2GainDb": 6,     "band2FrequencyHz": 1000, "band2Q": 1.5,
  "band3Enabled": false, "band3Channel": "side", "band3GainDb": -4.25, "band3FrequencyHz": 320.5, "band3Q": 2,
  "band4Enabled": 1,     "band4Channel": 1,      "band4GainDb": 2,     "band4FrequencyHz": 90,
  "band4Type": "highpass", "band4Q": 0.75
})";

// clang-format off
inline constexpr Block kFullPresetBlock{
    0x01,                     // band1Enabled      on
    0x00, 0x00, 0x00, 0x00,   // band1Channel      0 (mid)
    0x00, 0x00, 0x60, 0xC0,   // band1GainDb       -3.5
    0x00, 0x40, 0x1C, 0x45,   // band1FrequencyHz  2500
    0x00, 0x00, 0x00, 0x00,   // band1Type         0 (low pass)
    0x00, 0x00, 0x00, 0x3F,   // band1Q            0.5
    0x01,                     // band2Enabled      on
    0x00, 0x00, 0x00, 0x00,   // band2Channel      0 (mid)
    0x00, 0x00, 0xC0, 0x40,   // band2GainDb       6
    0x00, 0x00, 0x7A, 0x44,   // band2FrequencyHz  1000
    0x00, 0x00, 0xC0, 0x3F,   // band2Q            1.5
    0x00,                     // band3Enabled      off
    0x01, 0x00, 0x00, 0x00,   // band3Channel      1 (side)
    0x00, 0x00, 0x88, 0xC0,   // band3GainDb       -4.25
    0x00, 0x40, 0xA0, 0x43,   // band3FrequencyHz  320.5
    0x00, 0x00, 0x00, 0x40,   // band3Q            2
    0x01,                     // band4Enabled      on
    0x01, 0x00, 0x00, 0x00,   // band4Channel      1 (side)
    0x00, 0x00, 0x00, 0x40,   // band4GainDb       2
    0x00, 0x00, 0xB4, 0x42,   // band4FrequencyHz  90
    0x02, 0x00, 0x00, 0x00,   // band4Type         2 (high pass)
    0x00, 0x00, 0x40, 0x3F,   // band4Q            0.75
};

// Every setting at its default except band2GainDb, 6 dB: the preset
// {"band2GainDb": 6}.
inline constexpr Block kBand2GainOnlyBlock{
    0x01,                     // band1Enabled      on
    0x01, 0x00, 0x00, 0x00,   // band1Channel      1 (side)
    0x00, 0x00, 0x00, 0x00,   // band1GainDb       0
    0x00, 0x40, 0x9C, 0x45,   // band1FrequencyHz  5000
    0x01, 0x00, 0x00, 0x00,   // band1Type         1 (high shelf)
    0x00, 0x00, 0x80, 0x3F,   // band1Q            1
    0x01,                     // band2Enabled      on
    0x01, 0x00, 0x00, 0x00,   // band2Channel      1 (side)
    0x00, 0x00, 0xC0, 0x40,   // band2GainDb       6
    0x00, 0x00, 0x7A, 0x44,   // band2FrequencyHz  1000
    0x00, 0x00, 0x80, 0x3F,   // band2Q            1
    0x01,                     // band3Enabled      on
    0x01, 0x00, 0x00, 0x00,   // band3Channel      1 (side)
    0x00, 0x00, 0x00, 0x00,   // band3GainDb       0
    0x00, 0x00, 0xFA, 0x43,   // band3FrequencyHz  500
    0x00, 0x00, 0x80, 0x3F,   // band3Q            1
    0x01,                     // band4Enabled      on
    0x01, 0x00, 0x00, 0x00,   // band4Channel      1 (side)
    0x00, 0x00, 0x00, 0x00,   // band4GainDb       0
    0x00, 0x00, 0xF0, 0x42,   // band4FrequencyHz  120
    0x03, 0x00, 0x00, 0x00,   // band4Type         3 (low shelf)
    0x00, 0x00, 0x80, 0x3F,   // band4Q            1
};
// clang-format on

}  // namespace quorbel::tooltest
