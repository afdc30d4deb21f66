// A host that links Quorbel and a second plug-in statically: it defines the
// list head, includes each plug-in's factory header, and finds both records
// on its own list. Quorbel from the archive sounds bit for bit like Quorbel
// from the shared library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "SoundEnginePlugin/QuorbelFXFactory.h"
#include "tests/support/GoldenCases.h"
#include "tests/support/GoldenRender.h"
#include "tests/linking/RecordList.h"
#include "tests/linking/SecondStaticPlugin.h"
#include "tests/support/PluginRecord.h"

extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace quorbel::test {
namespace {

TEST(StaticHost, ItsOwnListHoldsQuorbelAndTheSecondPluginOnceEach)
{
    const auto records = recordsOf(g_pAKPluginList);
    ASSERT_EQ(records.size(), 2u);
    const auto quorbel = std::count_if(records.begin(), records.end(), [](auto* r) { return isQuorbel(*r); });
    const auto second = std::count_if(records.begin(), records.end(), [](auto* r) {
        return r->eType == AkPluginTypeEffect && r->uCompanyID == kSecondPluginCompanyID &&
               r->uPluginID == kSecondPluginID;
    });
    EXPECT_EQ(quorbel, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(records.back()->pNext, nullptr);

    const AK::PluginRegistration& record = QuorbelFXRegistration;
    EXPECT_TRUE(isQuorbel(record));
    EXPECT_NE(record.pCreateFunc, nullptr);
    EXPECT_NE(record.pCreateParamFunc, nullptr);
    EXPECT_EQ(record.pBankCallback, nullptr);
    EXPECT_EQ(record.pDeviceCallback, nullptr);
}

TEST(StaticHost, QuorbelFromTheArchiveSoundsLikeTheSharedLibrary)
{
    const AK::PluginRegistration* shared = loadedRecord(QUORBEL_PLUGIN_PATH);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared, &QuorbelFXRegistration);
    // Loading the library left this program's list as it was.
    ASSERT_EQ(recordsOf(g_pAKPluginList).size(), 2u);

    for (const golden::GoldenCase& golden : golden::goldenCases()) {
        std::vector<float> fromArchive, fromLibrary;
        golden::renderGoldenCase(QuorbelFXRegistration, golden, 64, &fromArchive);
        golden::renderGoldenCase(*shared, golden, 64, &fromLibrary);
        ASSERT_EQ(fromArchive.size(), fromLibrary.size()) << golden.name;
        const auto [a, b] = std::mismatch(fromArchive.begin(), fromArchive.end(), fromLibrary.begin(),
                                          [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
        EXPECT_TRUE(a == fromArchive.end()) << golden.name << ": first different sample at "
                                            << (a - fromArchive.begin()) << ", " << *a << " against " << *b;
    }
}

}  // namespace
}  // namespace quorbel::test
