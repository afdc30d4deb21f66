#pragma once
// The editor's view of the settings: the 22 values as the host holds them
// (the parameter indices are the setting IDs), read out by band, and the
// settings the effect builds from them, made the way the plug-in makes
// them: the defaults, then every value through SetParam in ID order, the
// channel and type values rounded first.

#include <array>
#include <cstdint>

#include "plugins/QuorbelPluginParameters.h"
#include "toolkit/PresetCodec.h"

namespace quorbel::plugins::editor {

inline constexpr int kBandCount = static_cast<int>(quorbel::kBandCount);

// The value the plug-in sends the effect for a host's value of setting `id`.
float effectValue(std::uint32_t id, float value);

// The parameter index of band `band`'s setting of this kind, or -1 when the
// band has none (the peaking bands 2 and 3 have no type).
int parameterIndex(int band, ControlKind kind);

// The Butterworth bands (1 and 4), whose shape the type picks: those with
// a type setting in the table.
constexpr bool hasShape(int band) { return isButterworthBand(static_cast<std::size_t>(band - 1)); }

// The shapes in the order the editor steps through them, by type code.
inline constexpr std::array<int, 4> kShapeOrder{2, 3, 1, 0};
const char* shapeName(int typeCode);
// The next type code in kShapeOrder (from any code the effect reads as
// a high shelf, the one after the high shelf).
int nextShape(int typeCode);

struct EditorValues {
    std::array<float, kSettingCount> values{};

    static EditorValues defaults();

    float value(int band, ControlKind kind) const;
    void set(int band, ControlKind kind, float value);
    // Every setting of the band back to its default.
    void resetBand(int band);

    bool enabled(int band) const;
    bool side(int band) const;
    // The type code the effect runs: the value rounded, as the plug-in sends it.
    int typeCode(int band) const;
    // Whether the band's gain shapes its curve: peaking bands and shelves do,
    // low and high passes do not.
    bool gainActs(int band) const;
    // Whether the wheel and an Alt-drag have a Q to change.
    bool qActs(int band) const { return !hasShape(band); }

    // The settings the effect holds after receiving these values.
    tool::ParamBlock effectBlock() const;
};

}  // namespace quorbel::plugins::editor
