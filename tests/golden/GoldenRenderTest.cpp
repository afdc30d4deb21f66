// Every golden case through the built library, loaded as the engine loads it
// and hosted by a host-kit session, at every block size: the hash of the
// output must be the recorded one.
// QUORBEL_GOLDEN_PRINT=1 prints the table of hashes this build gives.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SoundEnginePlugin/QuorbelFXIds.h"
#include "hostkit/HostSession.h"
#include "hostkit/PluginLibrary.h"
#include "tests/golden/GoldenCases.h"

namespace quorbel::golden {
namespace {

const AK::PluginRegistration* record()
{
    static hostkit::PluginLibrary library;
    if (!library.isOpen() && !library.open(QUORBEL_PLUGIN_PATH)) return nullptr;
    return library.find(kPluginType, kCompanyID, kPluginID);
}

// The case's signal through a new parameter object and effect, in blocks of
// `blockSize` frames, hashed.
std::uint64_t render(const GoldenCase& golden, AkUInt16 blockSize)
{
    const AK::PluginRegistration* found = record();
    if (found == nullptr) {
        ADD_FAILURE() << "no Quorbel record in " << QUORBEL_PLUGIN_PATH;
        return 0;
    }
    hostkit::HostSession session(found);
    EXPECT_EQ(session.makeParams(), AK_Success);
    for (const auto& [id, value] : golden.changes) EXPECT_EQ(session.set(id, value), AK_Success);
    EXPECT_EQ(session.makeEffect(golden.sampleRate, 2), AK_Success);

    std::vector<float> signal = goldenSignal(kGoldenFrames);
    session.executeInterleaved(signal.data(), kGoldenFrames, blockSize);
    OutputHash hash;
    for (const float sample : signal) hash.add(sample);
    session.end();
    EXPECT_TRUE(session.problems().empty()) << session.problems().front();
    return hash.value();
}

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 "ull", value);
    return text;
}

TEST(GoldenRender, EveryCaseAtEveryBlockSizeGivesItsRecordedHash)
{
    const char* print = std::getenv("QUORBEL_GOLDEN_PRINT");
    for (const GoldenCase& golden : goldenCases()) {
        for (const AkUInt16 blockSize : kGoldenBlockSizes) {
            const std::uint64_t hash = render(golden, blockSize);
            if (print != nullptr && blockSize == kGoldenBlockSizes[0]) {
                std::printf("%s  %s\n", hex(hash).c_str(), golden.name);
            }
            EXPECT_EQ(hex(hash), hex(golden.hash)) << golden.name << ", blocks of " << blockSize << " frames";
        }
    }
}

}  // namespace
}  // namespace quorbel::golden
