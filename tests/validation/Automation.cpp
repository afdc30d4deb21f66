/*
 * Draws the host calls that a validation run makes between its audio blocks, one step per call to
 * next(), and puts a step into words for failure messages. next() first draws the kind by weight,
 * then only the fields that kind uses, leaving the rest at their defaults. Values come from the
 * usual range of each parameter ID or from a list of extreme floats. The random source is shared
 * with the caller, so adding, dropping or reordering a draw changes what is drawn after it.
 */
#include "tests/validation/Automation.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace quorbel::validation {

namespace {

float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The parameter IDs by what they hold.
bool isEnable(AkPluginParamID id) { return id == 0 || id == 6 || id == 11 || id == 16; }
bool isChannel(AkPluginParamID id) { return id == 1 || id == 7 || id == 12 || id == 17; }
// Bands 1 and 4 take six IDs each, from 0 and 16, and bands 2 and 3 five each, from 6 and 11, as
// they have no type. The IDs that match none of these tests, 5, 10, 15 and 21, are the Qs.
bool isButterworthGain(AkPluginParamID id) { return id == 2 || id == 18; }
bool isPeakingGain(AkPluginParamID id) { return id == 8 || id == 13; }
bool isButterworthFrequency(AkPluginParamID id) { return id == 3 || id == 19; }
bool isPeakingFrequency(AkPluginParamID id) { return id == 9 || id == 14; }
bool isType(AkPluginParamID id) { return id == 4 || id == 20; }

// How often each kind of step comes, out of 100.
struct Weighted {
    AutomationStep::Kind kind;
    std::uint32_t weight;
};
constexpr std::uint32_t kNormalSetParam = 44;
constexpr std::uint32_t kAwkwardSetParam = 24;
// These weights add up to 32, which with 44 and 24 makes 100. If they came to less, a draw could
// pass through the table and leave the default step, a SetParam of ID 0 to 0.
constexpr Weighted kOtherKinds[] = {
    {AutomationStep::Kind::SetParamInvalidId, 8}, {AutomationStep::Kind::SetParamNoValue, 2},
    {AutomationStep::Kind::SetParamsBlock, 8},    {AutomationStep::Kind::SetParamsBlockShort, 4},
    {AutomationStep::Kind::Reset, 4},             {AutomationStep::Kind::TimeSkip, 3},
    {AutomationStep::Kind::Clone, 3},
};

}  // namespace

std::string AutomationStep::describe() const
{
    std::ostringstream text;
    switch (kind) {
    case Kind::SetParam:
    case Kind::SetParamInvalidId: {
        std::uint32_t bits;
        // The bit pattern tells apart what the printed number may not, such as two NaNs with
        // different payloads.
        std::memcpy(&bits, &value, sizeof bits);
        text << "SetParam(" << id << ", " << value << " [0x" << std::hex << bits << "])";
        break;
    }
    case Kind::SetParamNoValue:
        text << "SetParam(" << id << ", null)";
        break;
    case Kind::SetParamsBlock:
    case Kind::SetParamsBlockShort:
        text << "SetParamsBlock(" << (nullBlock ? "null" : "random bytes") << ", " << blockSize << ")";
        break;
    case Kind::Reset:
        text << "Reset()";
        break;
    case Kind::TimeSkip:
        text << "TimeSkip(" << frames << ")";
        break;
    case Kind::Clone:
        text << "Clone()";
        break;
    }
    return text.str();
}

AutomationStep Automation::next()
{
    AutomationStep step;
    std::uint32_t draw = random_.below(100);
    if (draw < kNormalSetParam + kAwkwardSetParam) {
        step.kind = AutomationStep::Kind::SetParam;
        step.id = static_cast<AkPluginParamID>(random_.below(22));
        step.value = draw < kNormalSetParam ? normalValue(step.id) : awkwardValue();
        return step;
    }
    draw -= kNormalSetParam + kAwkwardSetParam;
    // Takes off each weight until the draw falls inside one: 77 is 9 after the 68 above, then 1
    // after the first entry, which picks SetParamNoValue.
    for (const Weighted& candidate : kOtherKinds) {
        if (draw < candidate.weight) {
            step.kind = candidate.kind;
            break;
        }
        draw -= candidate.weight;
    }

    switch (step.kind) {
    case AutomationStep::Kind::SetParamInvalidId:
        // The highest draw, 65513, gives 65535, the top of the 16-bit range.
        step.id = static_cast<AkPluginParamID>(22 + random_.below(65536 - 22));
        step.value = random_.chance(1, 2) ? normalValue(static_cast<AkPluginParamID>(random_.below(22)))
                                          : random_.anyBits();
        break;
    case AutomationStep::Kind::SetParamNoValue:
        step.id = static_cast<AkPluginParamID>(random_.below(22));
        break;
    case AutomationStep::Kind::SetParamsBlock:
        step.blockSize = random_.chance(3, 4) ? 76 : 77 + random_.below(64);
        step.block.resize(step.blockSize);
        for (unsigned char& byte : step.block) byte = static_cast<unsigned char>(random_.bits());
        break;
    case AutomationStep::Kind::SetParamsBlockShort:
        step.nullBlock = random_.chance(1, 4);
        // A null block claims the full 76 bytes, so that only the pointer is wrong with it.
        step.blockSize = step.nullBlock ? 76 : 1 + random_.below(75);
        if (!step.nullBlock) {
            step.block.resize(step.blockSize);
            for (unsigned char& byte : step.block) byte = static_cast<unsigned char>(random_.bits());
        }
        break;
    case AutomationStep::Kind::TimeSkip:
        step.frames = random_.chance(1, 2) ? random_.below(8193) : random_.bits();
        break;
    default:
        break;
    }
    return step;
}

float Automation::normalValue(AkPluginParamID id)
{
    if (isEnable(id)) return static_cast<float>(random_.below(2));
    // The cast to int comes before the subtraction, since an unsigned 0 minus 1 would wrap to
    // 4294967295 instead of giving -1.
    if (isChannel(id)) return static_cast<float>(static_cast<int>(random_.below(4)) - 1);
    if (isButterworthGain(id)) return random_.between(-24.0f, 24.0f);
    if (isPeakingGain(id)) return random_.between(-30.0f, 30.0f);
    if (isButterworthFrequency(id)) return frequencyBetween(10.0f, 22040.0f);
    if (isPeakingFrequency(id)) return frequencyBetween(10.0f, 0.49f * static_cast<float>(sampleRate_));
    if (isType(id)) {
        constexpr float kOtherCodes[] = {4.0f, 7.0f, -1.0f, 100.0f};
        return random_.chance(7, 8) ? static_cast<float>(random_.below(4)) : kOtherCodes[random_.below(4)];
    }
    return random_.between(0.1f, 10.0f);  // a Q
}

float Automation::awkwardValue()
{
    const float values[] = {
        0.0f,
        -0.0f,
        fromBits(0x7FC00000u),  // the quiet NaN
        fromBits(0x7FC01234u),  // a NaN with a payload
        fromBits(0xFFC00000u),  // a negative NaN
        fromBits(0x7F800000u),  // +infinity
        fromBits(0xFF800000u),  // -infinity
        fromBits(0x00000001u),  // the smallest subnormal
        fromBits(0x00400000u),  // a subnormal near 5.9e-39
        fromBits(0x80000001u),  // the negative smallest subnormal
        1.0e30f,
        -1.0e30f,
    };
    return values[random_.below(sizeof values / sizeof values[0])];
}

// Evenly on a logarithmic scale, octave by octave: an octave above the low
// end, then a point within it; ldexp keeps every step exact.
float Automation::frequencyBetween(float lowHz, float highHz)
{
    // From 10 to 22040 Hz this counts 11 octaves, as 10 * 2^11 is 20480 and the next doubling
    // passes the limit. lowHz must be above 0, or the loop would not end.
    int octaves = 0;
    while (std::ldexp(lowHz, octaves + 1) < highHz) ++octaves;
    const float value = std::ldexp(lowHz, static_cast<int>(random_.below(static_cast<std::uint32_t>(octaves) + 1))) *
                        (1.0f + random_.unit());
    // The top octave can reach past highHz, and draws beyond it end up exactly at the limit: 20480
    // * 1.5 becomes 22040.
    return value < highHz ? value : highHz;
}

}  // namespace quorbel::validation
