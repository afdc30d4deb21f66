// Quorbel.so loaded into a process with another plug-in library preloaded
// (LD_PRELOAD): Quorbel registers into its own list, and the preloaded
// library's list is the same before, during and after.

#include <gtest/gtest.h>

#include "tests/linking/LoadedList.h"
#include "tests/linking/RecordList.h"

namespace quorbel::test {
namespace {

TEST(PreloadedList, QuorbelKeepsToItsOwnList)
{
    LoadedList preloaded(QUORBEL_NAIVE_LIST_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(preloaded.ok()) << "this test runs with LD_PRELOAD=" << QUORBEL_NAIVE_LIST_PATH;
    ASSERT_EQ(firstDefinitionInProcess(), preloaded.head());
    const auto preloadedList = recordsOf(*preloaded.head());
    ASSERT_EQ(preloadedList.size(), 1u);

    for (const int flags : {RTLD_NOW | RTLD_LOCAL, RTLD_NOW | RTLD_GLOBAL}) {
        LoadedList quorbel(QUORBEL_PLUGIN_PATH, flags);
        ASSERT_TRUE(quorbel.ok()) << quorbel.error();
        const auto own = recordsOf(*quorbel.head());
        ASSERT_EQ(own.size(), 1u) << "flags " << flags;
        EXPECT_TRUE(isQuorbel(*own[0])) << "flags " << flags;
        EXPECT_EQ(recordsOf(*preloaded.head()), preloadedList) << "flags " << flags;
        quorbel.close();
        EXPECT_EQ(recordsOf(*preloaded.head()), preloadedList) << "flags " << flags << ", after dlclose";
    }
}

}  // namespace
}  // namespace quorbel::test
