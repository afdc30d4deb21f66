// A host linked with -rdynamic that defines and exports its own
// g_pAKPluginList, holding a record of its own. Quorbel.so, loaded locally or
// globally, registers into the list it exports itself; the host's list stays
// as it was, before and after dlclose.

#include <gtest/gtest.h>

#include "tests/linking/LoadedList.h"
#include "tests/linking/RecordList.h"

extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace quorbel::test {
namespace {

AK::PluginRegistration hostRecord(g_pAKPluginList, AkPluginTypeEffect, 64, 9001, nullptr, nullptr);

struct LoadCase {
    const char* name;
    int flags;
};

TEST(ExportedHostList, QuorbelRegistersIntoItsOwnListWhateverTheFlags)
{
    // The fixture is the hazard: a name resolved at run time finds the host's head.
    ASSERT_EQ(firstDefinitionInProcess(), &g_pAKPluginList);
    const auto hostList = recordsOf(g_pAKPluginList);
    ASSERT_EQ(hostList.size(), 1u);

    for (const LoadCase& load : {LoadCase{"RTLD_LOCAL", RTLD_NOW | RTLD_LOCAL},
                                 LoadCase{"RTLD_GLOBAL", RTLD_NOW | RTLD_GLOBAL},
                                 LoadCase{"RTLD_LAZY | RTLD_GLOBAL", RTLD_LAZY | RTLD_GLOBAL}}) {
        LoadedList quorbel(QUORBEL_PLUGIN_PATH, load.flags);
        ASSERT_TRUE(quorbel.ok()) << load.name << ": " << quorbel.error();
        EXPECT_NE(quorbel.head(), &g_pAKPluginList) << load.name;
        const auto own = recordsOf(*quorbel.head());
        ASSERT_EQ(own.size(), 1u) << load.name;
        EXPECT_TRUE(isQuorbel(*own[0])) << load.name;
        EXPECT_EQ(recordsOf(g_pAKPluginList), hostList) << load.name << ": the host's list changed";
        EXPECT_EQ(hostRecord.pNext, nullptr) << load.name;
        quorbel.close();
        EXPECT_EQ(recordsOf(g_pAKPluginList), hostList) << load.name << ": the host's list changed at dlclose";
    }
}

// What the fixture catches: a library whose registration is bound at run
// time puts its record on the host's list instead of its own.
TEST(ExportedHostList, ALibraryBoundAtRunTimeWouldRegisterHere)
{
    const auto hostList = recordsOf(g_pAKPluginList);
    LoadedList naive(QUORBEL_NAIVE_LIST_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(naive.ok()) << naive.error();
    EXPECT_EQ(*naive.head(), nullptr);
    ASSERT_EQ(recordsOf(g_pAKPluginList).size(), hostList.size() + 1);
    EXPECT_EQ(g_pAKPluginList->uPluginID, static_cast<AkUInt32>(QUORBEL_NAIVE_PLUGIN_ID));
    g_pAKPluginList = g_pAKPluginList->pNext;  // before its record goes with the library
}

}  // namespace
}  // namespace quorbel::test
