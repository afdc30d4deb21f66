// QuorbelPlugin: the record with Quorbel's IDs and both factories, found in a
// loaded library or in a list this program heads; every other list is a
// runtime error that says what was wrong.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "toolkit/QuorbelPlugin.h"
#include "toolkit/ToolError.h"

namespace {

using quorbel::tool::ExitCode;
using quorbel::tool::QuorbelPlugin;
using quorbel::tool::ToolError;

// Quorbel's IDs, written out here rather than taken from the plug-in's header.
constexpr AkUInt32 kCompany = 64;
constexpr AkUInt32 kPlugin = 25568;

// The list tests need these two only as non-null addresses to register.
AK::IAkPlugin* noEffect(AK::IAkPluginMemAlloc*) { return nullptr; }
AK::IAkPluginParam* noParams(AK::IAkPluginMemAlloc*) { return nullptr; }

// The message of the runtime error `find` throws; fails the test when it
// throws nothing or another kind.
template <typename Find>
std::string runtimeFailure(Find find)
{
    try {
        find();
    } catch (const ToolError& error) {
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        // An exception that is not a ToolError passes through to GoogleTest, which fails the test.
        EXPECT_EQ(error.code(), ExitCode::Runtime);
        return error.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(QuorbelPlugin, LinkedFindsTheRecordWithQuorbelsIdsAndBothFactories)
{
    AK::PluginRegistration* head = nullptr;
    // Each registration puts itself at the head of the list, so this first one ends up last. The
    // search has to pass a record with the wrong type and one with the wrong company, both with
    // Quorbel's plug-in ID, before it gets here.
    const AK::PluginRegistration quorbel(head, AkPluginTypeEffect, kCompany, kPlugin, noEffect, noParams);
    const AK::PluginRegistration otherCompany(head, AkPluginTypeEffect, kCompany + 1, kPlugin, noEffect, noParams);
    const AK::PluginRegistration otherType(head, AkPluginTypeNone, kCompany, kPlugin, noEffect, noParams);

    const QuorbelPlugin plugin = QuorbelPlugin::linked(head);
    // Compares addresses: the result must be the registered record itself and not a copy.
    EXPECT_EQ(&plugin.record(), &quorbel);
    EXPECT_TRUE(plugin.library().isOpen());
    EXPECT_EQ(plugin.library().recordCount(), 3);
}

TEST(QuorbelPlugin, LinkedListsWithoutAUsableRecordAreRefused)
{
    struct Case {
        const char* name;
        AkUInt32 company;
        AK::CreatePluginFunc create;
        AK::CreateParamFunc createParams;
    };
    const Case cases[] = {
        {"another company's effect", kCompany + 1, noEffect, noParams},
        {"no effect factory", kCompany, nullptr, noParams},
        {"no parameter factory", kCompany, noEffect, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that the record of the previous round, already destroyed,
        // is not reachable from it.
        AK::PluginRegistration* head = nullptr;
        const AK::PluginRegistration record(head, AkPluginTypeEffect, c.company, kPlugin, c.create, c.createParams);
        EXPECT_EQ(runtimeFailure([&] { QuorbelPlugin::linked(head); }),
                  "the linked plug-in list holds no Quorbel record");
    }
    // A list without records must give the same message as one without a usable record.
    AK::PluginRegistration* empty = nullptr;
    EXPECT_EQ(runtimeFailure([&] { QuorbelPlugin::linked(empty); }), "the linked plug-in list holds no Quorbel record");
}

TEST(QuorbelPlugin, LoadFindsTheRecordInTheBuiltLibrary)
{
    const QuorbelPlugin plugin = QuorbelPlugin::load(QUORBEL_PLUGIN_PATH);
    EXPECT_EQ(plugin.path(), QUORBEL_PLUGIN_PATH);
    EXPECT_EQ(plugin.record().eType, AkPluginTypeEffect);
    EXPECT_EQ(plugin.record().uCompanyID, kCompany);
    EXPECT_EQ(plugin.record().uPluginID, kPlugin);
    EXPECT_NE(plugin.record().pCreateFunc, nullptr);
    EXPECT_NE(plugin.record().pCreateParamFunc, nullptr);
}

TEST(QuorbelPlugin, LoadNamesAMissingOrBrokenLibrary)
{
    const std::string missing = std::string(QUORBEL_TEST_WORK_DIR) + "/no-such-library.so";
    // Removes what an earlier run may have left, so the file is certain to be missing.
    std::remove(missing.c_str());
    EXPECT_EQ(runtimeFailure([&] { QuorbelPlugin::load(missing); }),
              "cannot load the plug-in '" + missing + "': no such file (give its path with --plugin)");

    const std::string text = std::string(QUORBEL_TEST_WORK_DIR) + "/not-a-library.so";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // load() opens it.
    std::ofstream(text) << "not a shared library\n";
    const std::string message = runtimeFailure([&] { QuorbelPlugin::load(text); });
    // Only the path is required in this message, not its full wording as in the case above.
    EXPECT_NE(message.find(text), std::string::npos) << message;
    std::remove(text.c_str());
}

}  // namespace
