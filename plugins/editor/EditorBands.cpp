/*
 * Reads and changes the editor's copy of the settings by band and kind, and works out what the
 * effect makes of them. parameterIndex() links a band and kind to a place in values, and the other
 * lookups build on it. Raw host values stay in values; rounding happens on the way out, in side(),
 * typeCode() and effectBlock().
 */
#include "plugins/editor/EditorBands.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/HostValueConversion.h"
#include "toolkit/ValueNames.h"

namespace quorbel::plugins::editor {

// What the plug-in sends the effect for a host's value: the channel and the
// type rounded to the nearest whole number, as QuorbelInstance::effectValue.
float effectValue(std::uint32_t id, float value) { return effectValueOf(kParams[id], value); }

int parameterIndex(int band, ControlKind kind)
{
    for (const ParamInfo& param : kParams) {
        if (bandOf(param) == band && controlKind(param) == kind) return static_cast<int>(param.id);
    }
    return -1;
}

// The names are built once, on the first call, and live as long as the program, so the returned
// pointer stays valid.
const char* shapeName(int typeCode)
{
    // The shared names, capitalised as a button's label: "Low pass".
    static const std::array<std::string, tool::kOfferedTypeCodes.size()> names = [] {
        std::array<std::string, tool::kOfferedTypeCodes.size()> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = tool::typeCodeName(tool::kOfferedTypeCodes[i]);
            // toupper is undefined for negative values other than EOF, hence the cast to unsigned
            // char.
            if (!out[i].empty()) out[i][0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i][0])));
        }
        return out;
    }();
    // Every code without a shape of its own builds what code 1 builds.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (butterworthShapeOf(tool::kOfferedTypeCodes[i]) == butterworthShapeOf(typeCode)) return names[i].c_str();
    }
    return names[1].c_str();
}

// Steps 2, 3, 1, 0 and back to 2. A code that matches nothing counts as the first place and gives
// 3.
int nextShape(int typeCode)
{
    // A code the effect reads as another's shape steps on from that shape's place.
    std::size_t at = 0;
    for (std::size_t i = 0; i < kShapeOrder.size(); ++i) {
        if (butterworthShapeOf(kShapeOrder[i]) == butterworthShapeOf(typeCode)) at = i;
    }
    // An exact code overrides the match by shape, so an offered code steps on from its own place
    // even if another shares its shape.
    for (std::size_t i = 0; i < kShapeOrder.size(); ++i) {
        if (kShapeOrder[i] == typeCode) at = i;
    }
    return kShapeOrder[(at + 1) % kShapeOrder.size()];
}

EditorValues EditorValues::defaults()
{
    EditorValues out;
    for (const ParamInfo& param : kParams) out.values[param.id] = param.defaultValue;
    return out;
}

// A setting the band lacks reads as 0, and set() ignores it.
float EditorValues::value(int band, ControlKind kind) const
{
    const int index = parameterIndex(band, kind);
    return index < 0 ? 0.0f : values[static_cast<std::size_t>(index)];
}

void EditorValues::set(int band, ControlKind kind, float value)
{
    const int index = parameterIndex(band, kind);
    if (index >= 0) values[static_cast<std::size_t>(index)] = value;
}

void EditorValues::resetBand(int band)
{
    for (const ParamInfo& param : kParams) {
        if (bandOf(param) == band) values[param.id] = param.defaultValue;
    }
}

bool EditorValues::enabled(int band) const
{
    return flagFromHostValue(value(band, ControlKind::Toggle)) != 0;
}

// Needs a band that has a channel setting: the -1 of a failed lookup would become a huge index
// into kParams.
bool EditorValues::side(int band) const
{
    return selectsSide(intFromHostValue(effectValue(
        static_cast<std::uint32_t>(parameterIndex(band, ControlKind::Channel)), value(band, ControlKind::Channel))));
}

int EditorValues::typeCode(int band) const
{
    // Peaking bands have no type setting, so they must leave before the lookup below gives -1. For
    // the others a host value of 2.6 becomes code 3.
    if (!hasShape(band)) return 0;
    return intFromHostValue(effectValue(
        static_cast<std::uint32_t>(parameterIndex(band, ControlKind::FilterType)), value(band, ControlKind::FilterType)));
}

bool EditorValues::gainActs(int band) const
{
    // Answered before typeCode() is asked, since its 0 for a peaking band would be taken for a
    // real shape code.
    if (!hasShape(band)) return true;
    return tool::shapeUsesGain(butterworthShapeOf(typeCode(band)));
}

// Starts from the default block and stores every setting over it in table order, rounding channel
// and type values on the way.
tool::ParamBlock EditorValues::effectBlock() const
{
    tool::ParamBlock block = tool::defaultParamBlock();
    for (const ParamInfo& param : kParams) tool::storeHostValue(block, param, effectValue(param.id, values[param.id]));
    return block;
}

}  // namespace quorbel::plugins::editor
