// Quorbel in Ardour itself, headless: sessions made with ardour7-lua (the
// dummy backend, a stereo track whose test counter feeds the plug-in,
// panners bypassed) and exported with ardour7-export as float WAV, against
// the tool's render of what Ardour fed the plug-in (the same session's
// export without it) with the values the session file shows. Both LV2
// builds (the same URI), a static session and the reload after a bypass:
// settings changed while the plug-in is deactivated, saved, reloaded and
// re-enabled.
//
// Before the transport rolls, Ardour runs the plug-in on silence; the
// export's silent lead-in then carries the effect's anti-denormal bias
// (+-1.41e-8 on side) as filtered since those cycles, which a render that
// starts afresh filters from its first sample: there the two differ by less
// than -150 dBFS. From the first sample of signal on, every sample is bit
// for bit the tool's.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include "tests/plugins/PluginTestSupport.h"

namespace quorbel::plugintest {

namespace {

// -150 dBFS: the lead-in's difference stays under the bias's own level.
constexpr float kLeadInBound = 3.2e-8f;

struct Bundle {
    const char* name;
    const char* searchDir;  // a folder that holds the bundle alone
};

const Bundle kBundles[] = {
    {"Dpf", QUORBEL_ARDOUR_DPF_SEARCH_DIR},
#if defined(QUORBEL_ARDOUR_HANDWRITTEN_SEARCH_DIR)
    {"HandWritten", QUORBEL_ARDOUR_HANDWRITTEN_SEARCH_DIR},
#endif
};

void PrintTo(const Bundle& bundle, std::ostream* out) { *out << bundle.name; }

// Ardour numbers a plug-in's controls by their place among its control ports.
std::map<std::string, int> ardourNumbers(const std::string& searchDir)
{
    LilvWorld* world = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, (searchDir + "/Quorbel.lv2/").c_str());
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world, "urn:quorbel:mid-side-eq");
    LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    std::map<std::string, int> numbers;
    if (const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri)) {
        int n = 0;
        for (std::uint32_t port = 0; port < lilv_plugin_get_num_ports(plugin); ++port) {
            const LilvPort* p = lilv_plugin_get_port_by_index(plugin, port);
            if (!lilv_port_is_a(plugin, p, control)) continue;
            numbers[lilv_node_as_string(lilv_port_get_symbol(plugin, p))] = n++;
        }
    }
    lilv_node_free(control);
    lilv_node_free(uri);
    lilv_world_free(world);
    return numbers;
}

class Ardour {
public:
    explicit Ardour(const Bundle& bundle) : numbers_(ardourNumbers(bundle.searchDir))
    {
        const std::string scripts = folder_.file("config/ardour7/scripts");
        std::filesystem::create_directories(scripts);
        std::filesystem::create_directories(folder_.file("home"));
        tooltest::writeText(scripts + "/counter.lua", tooltest::readText(QUORBEL_ARDOUR_SCRIPTS "/counter.lua"));
        options_.environment = {"XDG_CONFIG_HOME=" + folder_.file("config"), "HOME=" + folder_.file("home"),
                                "XDG_CACHE_HOME=" + folder_.file("home/cache"),
                                "XDG_DATA_HOME=" + folder_.file("home/data"),
                                std::string("LV2_PATH=") + bundle.searchDir + ":" + QUORBEL_LV2_SYSTEM_DIR};
        options_.timeoutSeconds = 60;
    }

    const tooltest::ScratchFolder& folder() const { return folder_; }

    // A step of session.lua naming a control by its symbol.
    std::string set(const Setting& s) const { return "set:" + std::to_string(numbers_.at(s.name)) + "=" + exactText(s.value); }

    // session.lua on the session `name` ("new" or "load", then its steps).
    void session(const std::string& name, std::vector<std::string> steps)
    {
        steps.insert(steps.begin(), {QUORBEL_ARDOUR_SCRIPTS "/session.lua", folder_.file(name), name});
        const tooltest::ToolResult result = tooltest::runProgram(QUORBEL_ARDOUR_LUA, steps, options_);
        ASSERT_EQ(result.exitCode, 0) << tooltest::commandLine(steps) << "\n" << result.out << result.err;
        ASSERT_NE(result.out.find("saved "), std::string::npos) << result.out << result.err;
        giveSessionRange(name);
    }

    // The session's export: its range, the master bus, 32-bit float.
    tooltest::Audio exported(const std::string& name)
    {
        const std::string out = folder_.file(name + "-export.wav");
        const std::vector<std::string> arguments{"-b", "float", "-o", out, folder_.file(name), name};
        const tooltest::ToolResult result = tooltest::runProgram(QUORBEL_ARDOUR_EXPORT, arguments, options_);
        EXPECT_EQ(result.exitCode, 0) << tooltest::commandLine(arguments) << "\n" << result.out << result.err;
        if (result.exitCode != 0 || !tooltest::exists(out)) return {};
        return tooltest::readAudio(out);
    }

    // The plug-in's values as the session file holds them: what Ardour shows.
    std::vector<Setting> shown(const std::string& name) const
    {
        const std::string text = tooltest::readText(sessionFile(name));
        const std::regex port(R"re(<Port symbol="(\w+)" value="([^"]+)"/>)re");
        std::vector<Setting> out;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), port); it != std::sregex_iterator(); ++it) {
            const std::string symbol = (*it)[1];
            if (symbol.rfind("band", 0) != 0) continue;  // the DPF build's bypass and meters
            out.push_back({param(symbol).name, static_cast<float>(std::strtod((*it)[2].str().c_str(), nullptr))});
        }
        return out;
    }

private:
    std::string sessionFile(const std::string& name) const { return folder_.file(name + "/" + name + ".ardour"); }

    // ardour7-lua offers no way to set the session's range (the editor
    // sets it from the regions): a second of it, written into the file.
    void giveSessionRange(const std::string& name)
    {
        std::string text = tooltest::readText(sessionFile(name));
        const std::string none = "<Locations/>";
        const std::size_t at = text.find(none);
        if (at == std::string::npos) return;
        std::smatch rate;
        ASSERT_TRUE(std::regex_search(text, rate, std::regex(R"re(superclocks-per-second="(\d+)")re")));
        text.replace(at, none.size(),
                     "<Locations><Location id=\"1000000\" name=\"session\" start=\"a0\" end=\"a" + rate[1].str() +
                         "\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" cue=\"0\"/></Locations>");
        tooltest::writeText(sessionFile(name), text);
    }

    tooltest::ScratchFolder folder_;
    std::map<std::string, int> numbers_;
    tooltest::RunOptions options_;
};

// The lead-in (before the first sample of signal) and the rest, apart.
struct Parts {
    tooltest::Audio leadIn, rest;
};

Parts split(const tooltest::Audio& audio, std::size_t frames)
{
    Parts parts{audio, audio};
    const auto at = static_cast<std::ptrdiff_t>(std::min(frames * 2, audio.samples.size()));
    parts.leadIn.samples.assign(audio.samples.begin(), audio.samples.begin() + at);
    parts.rest.samples.assign(audio.samples.begin() + at, audio.samples.end());
    return parts;
}

// Whether the counter fed the export: its samples are sixteen-bit steps
// between -0.5 and 0.5, far above what the effect makes of silence (the
// anti-denormal bias, about 1e-8).
bool holdsSignal(const tooltest::Audio& audio)
{
    for (float sample : audio.samples) {
        if (std::fabs(sample) > 1e-3f) return true;
    }
    return false;
}

// An export, made again (at most four times) when the counter never fed it.
tooltest::Audio exportFed(Ardour& ardour, const std::string& name)
{
    tooltest::Audio audio;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) std::fprintf(stderr, "the export of '%s' held no signal; exporting it again\n", name.c_str());
        audio = ardour.exported(name);
        if (audio.samples.empty() || holdsSignal(audio)) break;
    }
    return audio;
}

// The session without the plug-in, exported: the signal the tool renders.
// On a loaded machine an export now and then finds the counter never fed
// (the transport seen as stopped throughout); that is the fixture, not the
// plug-in, so such an export is made again.
tooltest::Audio dryExport(Ardour& ardour)
{
    ardour.session("dry", {"new"});
    return exportFed(ardour, "dry");
}

class InArdour : public ::testing::TestWithParam<Bundle> {
protected:
    // The export against the tool's render of the dry export with what the session shows.
    void expectTheToolsRender(Ardour& ardour, const tooltest::Audio& dry, const std::string& name)
    {
        const tooltest::Audio wet = exportFed(ardour, name);
        ASSERT_EQ(wet.samples.size(), dry.samples.size());
        std::vector<std::string> arguments = setArguments(ardour.shown(name));
        const tooltest::Audio expected = renderWithTool(ardour.folder(), dry, arguments);
        std::size_t leadIn = 0;
        while (leadIn < dry.frames() && dry.samples[2 * leadIn] == 0.0f && dry.samples[2 * leadIn + 1] == 0.0f) {
            ++leadIn;
        }
        ASSERT_LT(leadIn, dry.frames()) << "the counter fed nothing";
        const Parts want = split(expected, leadIn), got = split(wet, leadIn);
        EXPECT_EQ(firstDifference(want.rest, got.rest), "") << "after a lead-in of " << leadIn << " frames";
        ASSERT_EQ(got.leadIn.samples.size(), want.leadIn.samples.size());
        for (std::size_t i = 0; i < got.leadIn.samples.size(); ++i) {
            ASSERT_LT(std::fabs(got.leadIn.samples[i] - want.leadIn.samples[i]), kLeadInBound) << "lead-in sample " << i;
        }
    }
};

const std::vector<Setting> kPlayed{{"band1Type", 0},         {"band1FrequencyHz", 4321.0005f},
                                   {"band2GainDb", 7.5f},    {"band2Q", 2.7182817f},
                                   {"band3Channel", 0},      {"band3GainDb", -9.25f},
                                   {"band4FrequencyHz", 85.125f}};

}  // namespace

TEST_P(InArdour, AStaticSessionExportsTheToolsRender)
{
    Ardour ardour(GetParam());
    const tooltest::Audio dry = dryExport(ardour);
    ASSERT_FALSE(dry.samples.empty());

    std::vector<std::string> steps{"new", "plugin"};
    for (const Setting& s : kPlayed) steps.push_back(ardour.set(s));
    steps.push_back("run:200");
    ardour.session("static", steps);
    for (const Setting& s : kPlayed) {
        bool found = false;
        for (const Setting& shown : ardour.shown("static")) found |= std::strcmp(shown.name, s.name) == 0 && shown.value == s.value;
        EXPECT_TRUE(found) << s.name << " is not what the session shows";
    }
    expectTheToolsRender(ardour, dry, "static");
}

// The reload the old wrapper failed: its state, saved while Ardour ran it
// no more, held the settings from before the bypass.
TEST_P(InArdour, ASessionSavedWhileBypassedPlaysWhatItShowsAfterAReload)
{
    Ardour ardour(GetParam());
    const tooltest::Audio dry = dryExport(ardour);
    ASSERT_FALSE(dry.samples.empty());

    const std::vector<Setting> whileBypassed{{"band2GainDb", -6}, {"band4Type", 2}, {"band3Channel", 1},
                                             {"band1FrequencyHz", 2500.25f}, {"band2Enabled", 0}};
    std::vector<std::string> steps{"new", "plugin"};
    for (const Setting& s : kPlayed) steps.push_back(ardour.set(s));
    steps.insert(steps.end(), {"run:500", "bypass"});
    for (const Setting& s : whileBypassed) steps.push_back(ardour.set(s));
    ardour.session("reload", steps);
    ardour.session("reload", {"load", "enable"});
    for (const Setting& s : whileBypassed) {
        bool found = false;
        for (const Setting& shown : ardour.shown("reload")) found |= std::strcmp(shown.name, s.name) == 0 && shown.value == s.value;
        EXPECT_TRUE(found) << s.name << " is not what the session shows";
    }
    expectTheToolsRender(ardour, dry, "reload");
}

INSTANTIATE_TEST_SUITE_P(Lv2Builds, InArdour, ::testing::ValuesIn(kBundles),
                         [](const ::testing::TestParamInfo<Bundle>& info) { return std::string(info.param.name); });

}  // namespace quorbel::plugintest
