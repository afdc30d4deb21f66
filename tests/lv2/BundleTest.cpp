// The bundle as LV2 hosts see it: lilv's view of the plug-in (ports,
// ranges, scale points, units, groups, features, presets), lv2ls and lv2info
// finding and loading it with no warning, serdi reading every Turtle file,
// and a binary that exports its entry point alone.

#include <algorithm>
#include <cmath>
#include <map>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include "hostkit/PluginLibrary.h"
#include "tests/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2TestSupport.h"

namespace quorbel::lv2test {

namespace {

constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";

std::string lv2(const char* name) { return std::string(kLv2) + name; }

// A missing node becomes NaN, which equals nothing, not even itself, so a port without a default
// or a limit fails its EXPECT_EQ rather than passing as 0.
float floatOf(const LilvNode* node) { return node != nullptr ? lilv_node_as_float(node) : std::nanf(""); }

// A missing node reads as "(none)", so that a port without a unit can be compared as plain text
// and a failure prints something readable.
std::string text(const LilvNode* node) { return node != nullptr ? lilv_node_as_string(node) : "(none)"; }

// The environment for a tool run as a child process. Its LV2_PATH holds the build's search folder
// and the system's folder alone, so a bundle installed elsewhere can't change what the tool lists
// or prints.
tooltest::RunOptions searchingTheBundle()
{
    tooltest::RunOptions options;
    options.environment.push_back(std::string("LV2_PATH=") + QUORBEL_LV2_SEARCH_DIR + ":" QUORBEL_LV2_SYSTEM_DIR);
    preloadSanitizer(options);
    return options;
}

// The search moves on by one character after a match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& haystack, const std::string& needle)
{
    int found = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        ++found;
    }
    return found;
}

}  // namespace

// Walks the parameter table and holds each control port against the expectation for its kind,
// collecting the ports' groups on the way. The groups can be checked only after the loop, once all
// the names are in.
TEST(Bundle, TwentyTwoControlsNamedRangedAndGroupedByTheTable)
{
    Lv2World& world = Lv2World::get();
    const LilvPlugin* plugin = world.plugin();
    ASSERT_NE(plugin, nullptr);
    // 22 controls and 4 audio ports. A wrong count ends the test here, before any port is fetched
    // by its index.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 26u);

    // Worked out from the bands: cutoff 10 to 22040 Hz and gain +-24 dB as
    // the Butterworth designs hold them, a Q of 0.1 to 10.
    struct Expected {
        float minimum, maximum;
        const char* unit;  // units: name, or null
        bool toggled, enumeration, logarithmic;
        std::vector<std::pair<float, std::string>> scalePoints;
    };
    const std::vector<std::pair<float, std::string>> channels{{0, "mid"}, {1, "side"}};
    const std::vector<std::pair<float, std::string>> types{
        {0, "low pass"}, {1, "high shelf"}, {2, "high pass"}, {3, "low shelf"}};
    // Keyed by a parameter's name without its band, because a kind has the same limits, unit and
    // properties in whichever band it appears. Only the default differs between bands, so it comes
    // from the parameter table instead.
    const std::map<std::string, Expected> byKind{
        {"Enabled", {0, 1, nullptr, true, false, false, {}}},
        {"Channel", {0, 1, nullptr, false, true, false, channels}},
        {"Type", {0, 3, nullptr, false, true, false, types}},
        {"FrequencyHz", {10, 22040, LV2_UNITS__hz, false, false, true, {}}},
        {"GainDb", {-24, 24, LV2_UNITS__db, false, false, false, {}}},
        {"Q", {0.1f, 10, nullptr, false, false, true, {}}},
    };

    const LilvNode* control = world.uri(lv2("ControlPort"));
    const LilvNode* input = world.uri(lv2("InputPort"));
    const LilvNode* groupPredicate = world.uri(LV2_PORT_GROUPS__group);
    const LilvNode* unitPredicate = world.uri(LV2_UNITS__unit);
    std::map<std::string, std::vector<std::string>> groups;
    // A parameter's id doubles as its port index, so the table and the bundle must number the
    // controls alike. Comparing the symbol with the name catches two ports that have changed
    // places.
    for (const ParamInfo& param : kParams) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, param.id);
        ASSERT_NE(port, nullptr);
        const std::string name = param.name;
        SCOPED_TRACE(name);
        EXPECT_EQ(text(lilv_port_get_symbol(plugin, port)), name);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, input));
        // Drops the five characters of the band: "band2GainDb" gives "GainDb". For a kind that is
        // not in the map at() throws, which fails the test.
        const Expected& expected = byKind.at(name.substr(5));
        // lilv hands over new nodes for these three values, and the caller has to free them.
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        EXPECT_EQ(floatOf(def), param.defaultValue);
        EXPECT_EQ(floatOf(min), expected.minimum);
        EXPECT_EQ(floatOf(max), expected.maximum);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        EXPECT_EQ(lilv_port_has_property(plugin, port, world.uri(lv2("toggled"))), expected.toggled);
        EXPECT_EQ(lilv_port_has_property(plugin, port, world.uri(lv2("enumeration"))), expected.enumeration);
        EXPECT_EQ(lilv_port_has_property(plugin, port, world.uri(LV2_PORT_PROPS__logarithmic)), expected.logarithmic);
        // Switches and lists take whole numbers only, so both kinds must be marked as integer; the
        // continuous controls must not be.
        EXPECT_EQ(lilv_port_has_property(plugin, port, world.uri(lv2("integer"))),
                  expected.toggled || expected.enumeration);
        // Q and the switches have no unit. Both sides then fall back to the same "(none)", so a
        // unit that should not be there fails as surely as a missing one.
        LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate);
        EXPECT_EQ(units != nullptr ? text(lilv_nodes_get_first(units)) : "(none)",
                  expected.unit != nullptr ? expected.unit : "(none)");
        lilv_nodes_free(units);

        std::vector<std::pair<float, std::string>> points;
        if (LilvScalePoints* scale = lilv_port_get_scale_points(plugin, port)) {
            LILV_FOREACH (scale_points, i, scale) {
                const LilvScalePoint* point = lilv_scale_points_get(scale, i);
                points.emplace_back(floatOf(lilv_scale_point_get_value(point)),
                                    text(lilv_scale_point_get_label(point)));
            }
            lilv_scale_points_free(scale);
        }
        // lilv promises no order for scale points, so they are sorted by value, the order in which
        // the expected lists are written. A port without scale points leaves the vector empty,
        // which matches the empty list.
        std::sort(points.begin(), points.end());
        EXPECT_EQ(points, expected.scalePoints);

        LilvNodes* group = lilv_port_get_value(plugin, port, groupPredicate);
        ASSERT_NE(group, nullptr);
        groups[text(lilv_nodes_get_first(group))].push_back(name);
        lilv_nodes_free(group);
    }
    // One group per band, holding that band's settings.
    ASSERT_EQ(groups.size(), 4u);
    for (int band = 1; band <= 4; ++band) {
        const std::string uri = std::string(kPluginUri) + ":band" + std::to_string(band);
        // Asked with count() first, because groups[uri] would quietly add an empty entry for a
        // missing band.
        ASSERT_EQ(groups.count(uri), 1u) << uri;
        // The fifth character is the band's digit: for band 3, '0' + 3 is '3', as in
        // "band3GainDb".
        for (const std::string& name : groups[uri]) EXPECT_EQ(name[4], '0' + band) << name;
        // The two outer bands hold one setting more than the inner ones: 6 + 5 + 5 + 6 = 22, the
        // number of controls.
        EXPECT_EQ(groups[uri].size(), band == 1 || band == 4 ? 6u : 5u);
    }

    // Stereo audio in and out after the controls.
    const char* audioSymbols[] = {"inLeft", "inRight", "outLeft", "outRight"};
    for (std::uint32_t index = kInLeft; index <= kOutRight; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        EXPECT_EQ(text(lilv_port_get_symbol(plugin, port)), audioSymbols[index - kInLeft]);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, world.uri(lv2("AudioPort"))));
        // Ports 22 and 23 must be inputs; 24 and 25 must not be.
        EXPECT_EQ(lilv_port_is_a(plugin, port, input), index < kOutLeft);
    }
}

TEST(Bundle, RequiresNoFeatureAndNamesItsClassAndPresets)
{
    Lv2World& world = Lv2World::get();
    const LilvPlugin* plugin = world.plugin();
    ASSERT_NE(plugin, nullptr);
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    // The set has to be empty, so that a host offering no features can still instantiate the
    // plug-in.
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(optional, world.uri(lv2("hardRTCapable"))));
    lilv_nodes_free(optional);
    EXPECT_FALSE(lilv_plugin_has_latency(plugin));
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, world.uri("http://lv2plug.in/ns/ext/state#interface")));
    EXPECT_EQ(text(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))), lv2("ParaEQPlugin"));

    // A preset points at its plug-in, not the plug-in at its presets, so they are looked up as
    // related resources of the preset class. The order they come in is not fixed, hence the sort
    // before comparing with the exact list.
    LilvNodes* presets = lilv_plugin_get_related(plugin, world.uri("http://lv2plug.in/ns/ext/presets#Preset"));
    std::vector<std::string> uris;
    LILV_FOREACH (nodes, i, presets) uris.push_back(text(lilv_nodes_get(presets, i)));
    lilv_nodes_free(presets);
    std::sort(uris.begin(), uris.end());
    EXPECT_EQ(uris, (std::vector<std::string>{std::string(kPluginUri) + ":preset:defaults",
                                              std::string(kPluginUri) + ":preset:showcase"}));
}

// The tools run as separate programs, so the bundle is found through LV2_PATH here and not by its
// path as in Lv2World. Warnings go to the error stream and need not change the exit code, which is
// why both are checked.
TEST(Bundle, Lv2lsFindsItAndLv2infoLoadsItWithoutAWarning)
{
    const tooltest::ToolResult listed = tooltest::runProgram(QUORBEL_LV2LS, {}, searchingTheBundle());
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.err, "");
    // The line end is part of the search, so a longer URI that merely starts with this one is not
    // counted. A count of 2 would mean that the plug-in was listed twice.
    EXPECT_EQ(count(listed.out, std::string(kPluginUri) + "\n"), 1) << listed.out;

    const tooltest::ToolResult info = tooltest::runProgram(QUORBEL_LV2INFO, {kPluginUri}, searchingTheBundle());
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(count(info.out, "lv2core#ControlPort"), 22);
    EXPECT_EQ(count(info.out, "lv2core#AudioPort"), 4);
    EXPECT_EQ(count(info.out, "Scale Points:"), 6);  // four channels, two types
    EXPECT_EQ(count(info.out, "lv2core#toggled"), 4);
    // One frequency per band has this maximum, and one gain per band has the minimum checked next.
    EXPECT_EQ(count(info.out, "Maximum:     22040.000000"), 4);
    EXPECT_EQ(count(info.out, "Minimum:     -24.000000"), 4);
    EXPECT_NE(info.out.find("Parametric EQ"), std::string::npos);
    EXPECT_NE(info.out.find("Has latency:       no"), std::string::npos);
    EXPECT_NE(info.out.find("Showcase (quorbel demo)"), std::string::npos);
    EXPECT_EQ(info.out.find("Required Features"), std::string::npos);
}

TEST(Bundle, EveryTurtleFileParses)
{
    for (const char* name : {"manifest.ttl", "quorbel.ttl", "presets.ttl"}) {
        const std::string path = std::string(QUORBEL_LV2_BUNDLE) + "/" + name;
        // N-Triples puts one statement on each line, so the line count below is a count of
        // statements. It keeps a file that is empty, and therefore parses without complaint, from
        // passing.
        const tooltest::ToolResult parsed = tooltest::runProgram(QUORBEL_SERDI, {"-i", "turtle", "-o", "ntriples", path});
        EXPECT_EQ(parsed.exitCode, 0) << name << ": " << parsed.err;
        EXPECT_EQ(parsed.err, "") << name;
        EXPECT_GT(tooltest::lineCount(parsed.out), 5) << name;
    }
}

// The binary's one export is lv2_descriptor: its plug-in list head stays its
// own, so the engine plug-in loaded into the same process keeps its list of
// one record, and the bundle still finds its own record.
TEST(Bundle, ExportsItsEntryPointAloneAndKeepsItsListHeadToItself)
{
    // nm prints one line for each symbol the binary defines for others, so a single line means a
    // single export. The " T " looked for below marks a global function.
    const tooltest::ToolResult symbols =
        tooltest::runProgram(QUORBEL_NM, {"-D", "--defined-only", std::string(QUORBEL_LV2_BUNDLE) + "/quorbel_lv2.so"});
    ASSERT_EQ(symbols.exitCode, 0) << symbols.err;
    EXPECT_EQ(tooltest::lineCount(symbols.out), 1) << symbols.out;
    EXPECT_NE(symbols.out.find(" T lv2_descriptor"), std::string::npos) << symbols.out;

    // The order matters: the engine plug-in is loaded first, then the bundle's binary, and the
    // record count is read last. Had the second binary added its record to the engine plug-in's
    // list, the count would be 2. Both stay loaded until the test ends.
    hostkit::PluginLibrary engine;
    ASSERT_TRUE(engine.open(QUORBEL_PLUGIN_PATH)) << engine.error();
    Lv2Instance lv2(48000);
    ASSERT_TRUE(lv2.valid());
    hostkit::PluginLibrary again;
    ASSERT_TRUE(again.open(QUORBEL_PLUGIN_PATH)) << again.error();
    EXPECT_EQ(again.recordCount(), 1);
}

}  // namespace quorbel::lv2test

namespace quorbel::lv2test {

// The engine's format holds a whole, positive number of frames per second:
// a host's rate is rounded to one, and a rate that is none is refused.
TEST(Bundle, InstantiateRefusesARateTheEngineCannotHold)
{
    // 0.4 rounds to 0, and 5e9 is above 4294967295, the largest 32-bit unsigned number. NaN fails
    // every ordered comparison, so a range check has to be written in a way that turns it down.
    for (const double rate : {0.0, -48000.0, 0.4, 5e9, std::nan("")}) {
        Lv2Instance lv2(rate);
        EXPECT_FALSE(lv2.valid()) << rate;
    }
    // 1.0 is the lowest whole rate there is, and 48000.4 shows that a fraction is rounded away
    // rather than refused.
    for (const double rate : {1.0, 8000.0, 44100.0, 48000.4, 384000.0}) {
        Lv2Instance lv2(rate);
        EXPECT_TRUE(lv2.valid()) << rate;
    }
}

}  // namespace quorbel::lv2test
