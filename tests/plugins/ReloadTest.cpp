// A session reloaded after its settings changed while the plug-in was
// bypassed: in a host that fills the ports only in a cycle it runs (as
// Ardour does), the plug-in runs, is bypassed, has settings changed, is
// saved, and the session is reloaded and the plug-in re-enabled. What the
// reloaded host shows is what was set, and the plug-in plays exactly that:
// bit for bit the tool's render of the shown values. Both LV2 builds, and
// both ways a host writes its values into the session.

#include <cstring>
#include <ostream>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/plugins/Lv2SessionHost.h"
#include "tests/plugins/PluginTestSupport.h"

namespace quorbel::plugintest {

namespace {

struct Bundle {
    const char* name;
    const char* path;
};

const Bundle kBundles[] = {
    {"Dpf", QUORBEL_PLUGINS_LV2_BUNDLE},
#if defined(QUORBEL_HANDWRITTEN_LV2_BUNDLE)
    {"HandWritten", QUORBEL_HANDWRITTEN_LV2_BUNDLE},
#endif
};

void PrintTo(const Bundle& bundle, std::ostream* out) { *out << bundle.name; }

using ReloadCase = std::tuple<Bundle, SessionText>;

class ReloadOf : public ::testing::TestWithParam<ReloadCase> {};

std::string caseLabel(const ::testing::TestParamInfo<ReloadCase>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == SessionText::Lilv ? "_LilvPortValues" : "_ExactPortValues");
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

TEST_P(ReloadOf, ASessionSavedWhileBypassedPlaysWhatItShows)
{
    const auto& [bundle, text] = GetParam();
    const tooltest::Audio input = tooltest::testAudio(2, 4096, 48000);
    // Set while the plug-in runs, so its ports and its state have them.
    const std::vector<Setting> running{{"band1Type", 0}, {"band2FrequencyHz", 1234.5677f}, {"band2Q", 2.7182817f},
                                       {"band3GainDb", 4.5f}, {"band4FrequencyHz", 85.125f}};
    // Set while it is bypassed: the host shows and saves them, the ports do not see them.
    const std::vector<Setting> bypassed{{"band2GainDb", -6},       {"band4Type", 2},       {"band3Q", 0.5f},
                                        {"band3FrequencyHz", 2345.5f}, {"band1Channel", 0}, {"band4Enabled", 0}};

    Session session;
    std::vector<Setting> intended;
    for (const ParamInfo& p : kParams) intended.push_back({p.name, p.defaultValue});
    {
        Lv2SessionHost first(bundle.path, 48000, 512);
        ASSERT_TRUE(first.valid()) << first.why();
        for (const Setting& s : running) first.show(s.name, s.value);
        first.render(tooltest::testAudio(2, 24000, 48000), 512);  // half a second
        for (const Setting& s : bypassed) first.show(s.name, s.value);
        for (Setting& s : intended) s.value = first.shown(s.name);
        session = first.save(text);
        ASSERT_FALSE(session.state.empty());
    }
    for (const Setting& s : running) EXPECT_EQ(intended[param(s.name).id].value, s.value) << s.name;

    Lv2SessionHost reloaded(bundle.path, 48000, 512);
    ASSERT_TRUE(reloaded.valid()) << reloaded.why();
    ASSERT_TRUE(reloaded.load(session, text));
    std::vector<Setting> shown;
    for (const Setting& s : intended) {
        shown.push_back({s.name, reloaded.shown(s.name)});
        EXPECT_EQ(bitsOf(shown.back().value), bitsOf(s.value)) << s.name << " shown after the reload";
    }
    tooltest::ScratchFolder folder;
    std::vector<std::string> arguments = setArguments(shown);
    arguments.insert(arguments.end(), {"--block-size", "512"});
    EXPECT_EQ(firstDifference(renderWithTool(folder, input, arguments), reloaded.render(input, 512)), "");
}

INSTANTIATE_TEST_SUITE_P(Lv2Builds, ReloadOf,
                         ::testing::Combine(::testing::ValuesIn(kBundles),
                                            ::testing::Values(SessionText::Lilv, SessionText::Exact)),
                         caseLabel);

}  // namespace quorbel::plugintest
