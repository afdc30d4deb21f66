#include "plugins/editor/EditorBands.h"

#include <cmath>
#include <cstring>

#include "SoundEnginePlugin/BandSettings.h"
#include "SoundEnginePlugin/HostValueConversion.h"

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

const char* shapeName(int typeCode)
{
    switch (butterworthShapeOf(typeCode)) {
    case filters::FilterShape::LowPass:
        return "Low pass";
    case filters::FilterShape::HighPass:
        return "High pass";
    case filters::FilterShape::LowShelf:
        return "Low shelf";
    case filters::FilterShape::HighShelf:
        break;
    }
    return "High shelf";
}

int nextShape(int typeCode)
{
    std::size_t at = 2;  // the high shelf's place, for codes that read as one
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

bool EditorValues::side(int band) const
{
    return selectsSide(intFromHostValue(effectValue(
        static_cast<std::uint32_t>(parameterIndex(band, ControlKind::Channel)), value(band, ControlKind::Channel))));
}

int EditorValues::typeCode(int band) const
{
    if (!hasShape(band)) return 0;
    return intFromHostValue(effectValue(
        static_cast<std::uint32_t>(parameterIndex(band, ControlKind::FilterType)), value(band, ControlKind::FilterType)));
}

bool EditorValues::gainActs(int band) const
{
    if (!hasShape(band)) return true;
    return tool::shapeUsesGain(butterworthShapeOf(typeCode(band)));
}

tool::ParamBlock EditorValues::effectBlock() const
{
    tool::ParamBlock block = tool::defaultParamBlock();
    for (const ParamInfo& param : kParams) tool::storeHostValue(block, param, effectValue(param.id, values[param.id]));
    return block;
}

}  // namespace quorbel::plugins::editor
