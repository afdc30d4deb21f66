// Every golden case at every block size: the hash of the output must be the
// recorded one. Built twice: against the shared library, loaded as the engine
// loads it, and (QUORBEL_GOLDEN_STATIC) against the static archive linked
// into this program, whose record is on the program's own list.
// QUORBEL_GOLDEN_PRINT=1 prints the table of hashes this build gives.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/GoldenCases.h"
#include "tests/support/GoldenRender.h"
#include "tests/support/PluginRecord.h"

namespace quorbel::golden {
namespace {

#if defined(QUORBEL_GOLDEN_STATIC)
const char* const kWhere = "this program's g_pAKPluginList";

const AK::PluginRegistration* record() { return test::linkedRecord(g_pAKPluginList); }
#else
const char* const kWhere = QUORBEL_PLUGIN_PATH;

const AK::PluginRegistration* record() { return test::loadedRecord(QUORBEL_PLUGIN_PATH); }
#endif

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 "ull", value);
    return text;
}

TEST(GoldenRender, EveryCaseAtEveryBlockSizeGivesItsRecordedHash)
{
    const AK::PluginRegistration* found = record();
    ASSERT_NE(found, nullptr) << "no Quorbel record in " << kWhere;
    const char* print = std::getenv("QUORBEL_GOLDEN_PRINT");
    for (const GoldenCase& golden : goldenCases()) {
        for (const AkUInt16 blockSize : kGoldenBlockSizes) {
            const std::uint64_t hash = renderGoldenCase(*found, golden, blockSize);
            if (print != nullptr && blockSize == kGoldenBlockSizes[0]) {
                std::printf("%s  %s\n", hex(hash).c_str(), golden.name);
            }
            EXPECT_EQ(hex(hash), hex(golden.hash)) << golden.name << ", blocks of " << blockSize << " frames";
        }
    }
}

}  // namespace
}  // namespace quorbel::golden
