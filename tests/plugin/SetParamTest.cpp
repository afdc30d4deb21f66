// Single-value changes: the conversion of the host's float to each setting
// type, the change mask, and the IDs, pointers and sizes that are refused.

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/plugin/ParamsTestSupport.h"

namespace quorbel::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using SetParam = ParamsTest;

TEST_F(SetParam, BoolSettingsAreOffForZeroAndNaNAndOnOtherwise)
{
    const struct {
        float value;
        AkUInt8 stored;
    } cases[] = {{0.0f, 0}, {-0.0f, 0}, {kNaN, 0}, {-kNaN, 0}, {0.5f, 1}, {-1.0f, 1}, {kInf, 1}, {-kInf, 1},
                 {1e-45f, 1}, {2.0f, 1}};
    for (const AkPluginParamID id : {0, 6, 11, 16}) {
        for (const auto& c : cases) {
            ASSERT_EQ(set(id, c.value), AK_Success);
            EXPECT_EQ(fieldBits(object->settings, id), c.stored) << "ID " << id << ", value " << c.value;
        }
    }
}

TEST_F(SetParam, IntSettingsTruncateTowardZeroAndSaturateToTheMostNegative)
{
    const struct {
        float value;
        AkInt32 stored;
    } cases[] = {
        {2.9f, 2}, {-2.9f, -2}, {-0.5f, 0}, {1.9f, 1}, {-0.0f, 0},
        {3.0e9f, INT32_MIN}, {-3.0e9f, INT32_MIN}, {kNaN, INT32_MIN}, {kInf, INT32_MIN}, {-kInf, INT32_MIN},
        {-2147483648.0f, INT32_MIN},            // exactly the lowest int32
        {2147483520.0f, 2147483520},            // the largest float below 2^31
        {2147483648.0f, INT32_MIN},             // 2^31 itself is out of range
        {-2147483904.0f, INT32_MIN},            // the float just below -2^31
    };
    for (const AkPluginParamID id : {1, 4, 7, 12, 17, 20}) {
        for (const auto& c : cases) {
            ASSERT_EQ(set(id, c.value), AK_Success);
            EXPECT_EQ(static_cast<AkInt32>(fieldBits(object->settings, id)), c.stored)
                << "ID " << id << ", value " << c.value;
        }
    }
}

TEST_F(SetParam, FloatSettingsKeepEveryBit)
{
    const std::uint32_t patterns[] = {
        0x7FC12345u,  // quiet NaN with a payload
        0xFFC00001u,  // negative quiet NaN
        0x7F800001u,  // signalling NaN pattern
        0x80000000u,  // -0.0
        0x00000001u,  // smallest subnormal
        0x7F800000u,  // +infinity
        0x45BB8000u,  // 6000.0
    };
    for (const AkPluginParamID id : {2, 3, 5, 8, 9, 10, 13, 14, 15, 18, 19, 21}) {
        for (const std::uint32_t bits : patterns) {
            ASSERT_EQ(params().SetParam(id, &bits, 4), AK_Success);
            EXPECT_EQ(fieldBits(object->settings, id), bits) << "ID " << id << std::hex << ", bits 0x" << bits;
        }
    }
}

// The effect reads only whether the mask holds a change, not which bit:
// every ID marks one, on top of what is already marked, even when the value
// it stores is the one already there.
TEST_F(SetParam, EveryIdMarksAChange)
{
    for (AkPluginParamID id = 0; id < 22; ++id) {
        object->changeMask.clear();
        ASSERT_EQ(set(id, 1.0f), AK_Success);
        EXPECT_TRUE(object->changeMask.any()) << "ID " << id;
    }
}

TEST_F(SetParam, KeepsTheChangesAlreadyMarkedAndMarksAnUnchangedValue)
{
    object->changeMask.clear();
    set(3, 100.0f);
    const ChangeMask first = object->changeMask;
    set(5, 2.0f);
    for (std::size_t byte = 0; byte < 3; ++byte) {
        EXPECT_EQ(object->changeMask.bytes[byte] & first.bytes[byte], first.bytes[byte]) << "byte " << byte;
    }

    for (int round = 0; round < 2; ++round) {
        object->changeMask.clear();
        const float current = object->settings.band2GainDb;
        set(8, current);
        EXPECT_TRUE(object->changeMask.any()) << "round " << round;
    }
}

TEST_F(SetParam, RefusesUnknownIdsAndANullValueAndChangesNothing)
{
    object->changeMask.clear();
    set(2, 3.5f);
    EqSettings before;
    std::memcpy(&before, &object->settings, sizeof before);
    const ChangeMask maskBefore = object->changeMask;

    const float value = 42.0f;
    for (const AkPluginParamID id : {22, 23, 1000, 32767, 32768, 65535}) {
        EXPECT_EQ(params().SetParam(id, &value, sizeof value), AK_InvalidParameter) << "ID " << id;
    }
    for (AkPluginParamID id = 0; id < 22; ++id) {
        EXPECT_EQ(params().SetParam(id, nullptr, 4), AK_InvalidParameter) << "ID " << id << " with no value";
    }
    EXPECT_EQ(std::memcmp(&before, &object->settings, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&maskBefore, &object->changeMask, sizeof maskBefore), 0);
}

// A value shorter than a float is refused before anything is read: the
// buffer is exactly `size` bytes on the heap, so a read past it is a fault
// under AddressSanitizer. From 4 bytes on, the first 4 are the float, at any
// alignment, and the rest are ignored.
TEST_F(SetParam, RefusesValuesShorterThanAFloatAndReadsTheFirstFourBytesOfLongerOnes)
{
    constexpr float kValue = 7.25f;
    for (AkUInt32 size = 0; size <= 8; ++size) {
        for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
            object->changeMask.clear();
            set(3, 1000.0f);
            set(4, 2.0f);
            object->changeMask.clear();
            EqSettings before;
            std::memcpy(&before, &object->settings, sizeof before);

            std::vector<unsigned char> storage(offset + size, 0xAB);
            if (size >= 4) std::memcpy(storage.data() + offset, &kValue, sizeof kValue);
            const void* value = storage.data() + offset;
            const std::string where = "size " + std::to_string(size) + ", offset " + std::to_string(offset);
            if (size < 4) {
                EXPECT_EQ(params().SetParam(3, value, size), AK_InvalidParameter) << where;
                EXPECT_EQ(params().SetParam(0, value, size), AK_InvalidParameter) << where;
                EXPECT_EQ(std::memcmp(&before, &object->settings, sizeof before), 0) << where;
                EXPECT_FALSE(object->changeMask.any()) << where;
            } else {
                EXPECT_EQ(params().SetParam(3, value, size), AK_Success) << where;
                EXPECT_EQ(object->settings.band1FrequencyHz, kValue) << where;
                EXPECT_EQ(params().SetParam(4, value, size), AK_Success) << where;
                EXPECT_EQ(object->settings.band1Type, 7) << where;
                EXPECT_TRUE(object->changeMask.any()) << where;
            }
        }
    }
}

}  // namespace
}  // namespace quorbel::test
