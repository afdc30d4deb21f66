#pragma once
// What a host shows for the values of the channel and type settings: the
// signals by channel value, the type codes a user is offered, and the names
// of the shapes the Butterworth bands build. The DAW plug-ins' lists, the
// LV2 Turtle, the tool's band summary and the studio page all read them
// here, so a new shape is named once.

#include <array>
#include <cstddef>

#include "SoundEnginePlugin/BandSettings.h"
#include "filters/FilterShape.h"

namespace quorbel::tool {

// By channel value: 0 mid, 1 side.
inline constexpr std::array<const char*, 2> kChannelNames{"mid", "side"};

// The type codes offered, 0 to 3, each building a shape of its own; every
// other code builds what 1 builds.
inline constexpr std::array<ButterworthTypeCode, 4> kOfferedTypeCodes{0, 1, 2, 3};

constexpr bool offeredCodesCountFromZero()
{
    for (std::size_t i = 0; i < kOfferedTypeCodes.size(); ++i) {
        if (kOfferedTypeCodes[i] != static_cast<ButterworthTypeCode>(i)) return false;
    }
    return true;
}
// A host's enumeration numbers its choices 0, 1, 2, ...
static_assert(offeredCodesCountFromZero(), "the offered type codes are 0 to n - 1");

constexpr const char* shapeName(filters::FilterShape shape)
{
    switch (shape) {
    case filters::FilterShape::LowPass:
        return "low pass";
    case filters::FilterShape::HighPass:
        return "high pass";
    case filters::FilterShape::LowShelf:
        return "low shelf";
    case filters::FilterShape::HighShelf:
        return "high shelf";
    }
    return "";
}

// The shelves use their gain; low and high pass do not.
constexpr bool shapeUsesGain(filters::FilterShape shape)
{
    switch (shape) {
    case filters::FilterShape::LowShelf:
    case filters::FilterShape::HighShelf:
        return true;
    case filters::FilterShape::LowPass:
    case filters::FilterShape::HighPass:
        break;
    }
    return false;
}

// "low pass" for 0, "high shelf" for 1 and for every code without a shape
// of its own.
constexpr const char* typeCodeName(ButterworthTypeCode code) { return shapeName(butterworthShapeOf(code)); }

}  // namespace quorbel::tool
