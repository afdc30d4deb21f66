/*
 * Gives each test a fresh parameter object and checks its memory afterwards. Tests call the plugin
 * interface through params() and set(), and look at the fields and the mask through object.
 * fieldBits and bitsOf turn values into bit patterns, so that NaNs and signed zeros can be
 * compared exactly.
 */
#pragma once
// A parameter object made by its factory from a tracking allocator, initialised
// with the defaults, and ended at the end of the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "hostkit/TrackingAllocator.h"

namespace quorbel::test {

class ParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        object = static_cast<QuorbelFXParams*>(CreateQuorbelFXParams(&allocator));
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->Init(&allocator, nullptr, 0), AK_Success);
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, and then object may still
        // be null.
        if (object != nullptr) {
            EXPECT_EQ(object->Term(&allocator), AK_Success);
        }
        EXPECT_EQ(allocator.liveCount(), 0u);
        EXPECT_EQ(allocator.badFreeCount(), 0u);
        EXPECT_EQ(allocator.guardViolationCount(), 0u);
    }

    AK::IAkPluginParam& params() { return *object; }

    AKRESULT set(AkPluginParamID id, float value) { return params().SetParam(id, &value, sizeof value); }

    std::uint32_t fieldBits(const EqSettings& settings, std::size_t id) const
    {
        const unsigned char* bytes = settingBytes(settings, id);
        // A bool occupies one byte; copying four would take in its neighbours.
        if (kParams[id].type == ParamType::Bool) return bytes[0];
        std::uint32_t bits = 0;
        std::memcpy(&bits, bytes, sizeof bits);
        return bits;
    }

    hostkit::TrackingAllocator allocator;
    QuorbelFXParams* object = nullptr;
};

inline std::uint32_t bitsOf(float value)
{
    // memcpy reads the representation without breaking the aliasing rules.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace quorbel::test
