// Two plug-in libraries loaded with RTLD_GLOBAL, another one first: Quorbel
// registers into its own list, the other library's list keeps its one
// record, and after Quorbel's dlclose nothing points into it.

#include <gtest/gtest.h>

#include "tests/linking/LoadedList.h"
#include "tests/linking/RecordList.h"

namespace quorbel::test {
namespace {

TEST(GloballyLoadedLibraries, QuorbelLoadedAfterAnotherKeepsToItsOwnList)
{
    LoadedList other(QUORBEL_NAIVE_LIST_PATH, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_TRUE(other.ok()) << other.error();
    const auto otherList = recordsOf(*other.head());
    ASSERT_EQ(otherList.size(), 1u);

    LoadedList quorbel(QUORBEL_PLUGIN_PATH, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_TRUE(quorbel.ok()) << quorbel.error();
    // The other library's head comes first in the global scope.
    ASSERT_EQ(firstDefinitionInProcess(), other.head());
    ASSERT_NE(quorbel.head(), other.head());

    const auto own = recordsOf(*quorbel.head());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(isQuorbel(*own[0]));
    EXPECT_EQ(own[0]->pNext, nullptr);
    EXPECT_EQ(recordsOf(*other.head()), otherList) << "Quorbel's record went onto the other library's list";

    quorbel.close();
    EXPECT_EQ(recordsOf(*other.head()), otherList);
    EXPECT_EQ(otherList[0]->pNext, nullptr);
}

}  // namespace
}  // namespace quorbel::test
