// The plug-in's state keeps every control bit for bit through a host's
// save and restore, where the control values the host writes itself do not
// (lilv writes them with eight decimals: no NaN, no infinity, no -0, no
// 1e-30); and a host that moves a control after a restore gets that control.

#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/PluginRecord.h"
#include "lv2/QuorbelLv2.h"
#include "tests/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2TestSupport.h"

extern "C" {
extern AK::PluginRegistration* g_pAKPluginList;
}

namespace quorbel::lv2test {

namespace {

float fromBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Values no host's text keeps, with the tool's text for each.
struct Exotic {
    const char* symbol;
    std::uint32_t bits;
    const char* toolText;
};

const Exotic kExotic[] = {
    {"band1GainDb", 0x80000000u, "-0"},                 // -0 dB
    {"band1FrequencyHz", 0x7f7fffffu, "3.40282347e38"},  // the largest float
    {"band2GainDb", 0x3740f020u, "1.15e-05"},           // a tiny boost eight decimals round away
    {"band2Q", 0x0da24260u, "1e-30"},
    {"band3Q", 0x7fc00123u, "nan(0x400123)"},           // a NaN with a payload
    {"band3GainDb", 0x7f800000u, "inf"},
    {"band4FrequencyHz", 0xff800000u, "-inf"},
    {"band4Type", 0x40600000u, "3.5"},
};

std::uint32_t idOf(const char* symbol)
{
    for (const ParamInfo& p : kParams) {
        if (std::strcmp(p.name, symbol) == 0) return p.id;
    }
    throw std::invalid_argument(symbol);
}

const void* portValue(const char* symbol, void* data, std::uint32_t* size, std::uint32_t* type)
{
    Lv2Instance& lv2 = *static_cast<Lv2Instance*>(data);
    *size = sizeof(float);
    *type = lv2.uridMap()->map(lv2.uridMap()->handle, "http://lv2plug.in/ns/ext/atom#Float");
    return &lv2.controls[idOf(symbol)];
}

void setPortValue(const char* symbol, void* data, const void* value, std::uint32_t size, std::uint32_t /*type*/)
{
    Lv2Instance& lv2 = *static_cast<Lv2Instance*>(data);
    if (size == sizeof(float)) std::memcpy(&lv2.controls[idOf(symbol)], value, sizeof(float));
}

}  // namespace

TEST(State, KeepsEveryControlBitForBitThroughASaveAndARestore)
{
    tooltest::ScratchFolder folder;
    const std::string saved = folder.file("saved");
    LilvWorld* world = Lv2World::get().world();
    const LilvPlugin* plugin = Lv2World::get().plugin();
    ASSERT_NE(plugin, nullptr);
    {
        Lv2Instance lv2(48000, {true, 0, 0});
        ASSERT_TRUE(lv2.valid());
        for (const Exotic& e : kExotic) lv2.controls[idOf(e.symbol)] = fromBits(e.bits);
        LilvState* state = lilv_state_new_from_instance(plugin, lv2.instance(), lv2.uridMap(), nullptr, nullptr,
                                                        nullptr, saved.c_str(), portValue, &lv2, 0, nullptr);
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(lilv_state_save(world, lv2.uridMap(), lv2.uridUnmap(), state, nullptr, saved.c_str(), "state.ttl"),
                  0);
        lilv_state_free(state);
    }

    Lv2Instance restored(48000, {true, 0, 0});
    ASSERT_TRUE(restored.valid());
    LilvState* state =
        lilv_state_new_from_file(world, restored.uridMap(), nullptr, (saved + "/state.ttl").c_str());
    ASSERT_NE(state, nullptr);
    lilv_state_restore(state, restored.instance(), setPortValue, &restored, 0, nullptr);
    lilv_state_free(state);
    // What the host's own text brought back is not what was saved...
    int lost = 0;
    for (const Exotic& e : kExotic) lost += bitsOf(restored.controls[idOf(e.symbol)]) != e.bits ? 1 : 0;
    EXPECT_GT(lost, 0);

    // ...but the render is that of the exact values.
    std::vector<std::string> arguments;
    for (const Exotic& e : kExotic) arguments.insert(arguments.end(), {"--set", std::string(e.symbol) + "=" + e.toolText});
    arguments.insert(arguments.end(), {"--block-size", "512"});
    const tooltest::Audio input = tooltest::testAudio(2, 4096, 48000);
    const tooltest::Audio expected = renderWithTool(folder, input, arguments);
    restored.activate();
    EXPECT_EQ(firstDifference(expected, restored.render(input, 512)), "");
}

// Driven directly: a restored value the ports show holds until its port
// moves from what it held at the first run after the restore; the state saved then has the
// moved port's value and every other restored value.
TEST(State, AControlMovedAfterARestoreCountsAgain)
{
    const AK::PluginRegistration* record = test::linkedRecord(g_pAKPluginList);
    ASSERT_NE(record, nullptr);
    lv2::QuorbelLv2 instance(*record, 48000, 0);
    std::array<float, kControls> ports = defaultControls();
    for (std::uint32_t id = 0; id < kControls; ++id) instance.connect(id, &ports[id]);
    std::vector<float> left(64, 0.5f), right(64, 0.25f);
    instance.connect(kInLeft, left.data());
    instance.connect(kInRight, right.data());
    instance.connect(kOutLeft, left.data());
    instance.connect(kOutRight, right.data());

    std::array<float, kControls> saved = defaultControls();
    saved[idOf("band2GainDb")] = fromBits(0x3740f020u);
    saved[idOf("band3Q")] = fromBits(0x7fc00123u);
    instance.restore(saved);
    // Before any run the restored values are the state.
    for (std::uint32_t id = 0; id < kControls; ++id) EXPECT_EQ(bitsOf(instance.save()[id]), bitsOf(saved[id])) << id;
    // What lilv's text brings back for them: eight decimals of the gain
    // ("0.0000115"), and nothing for the NaN, whose port keeps its default.
    ports[idOf("band2GainDb")] = 0.0000115f;
    instance.activate();
    instance.run(64);
    for (std::uint32_t id = 0; id < kControls; ++id) EXPECT_EQ(bitsOf(instance.save()[id]), bitsOf(saved[id])) << id;
    ports[idOf("band2GainDb")] = 3.0f;  // the user moves one
    instance.run(64);
    std::array<float, kControls> expected = saved;
    expected[idOf("band2GainDb")] = 3.0f;
    for (std::uint32_t id = 0; id < kControls; ++id) {
        EXPECT_EQ(bitsOf(instance.save()[id]), bitsOf(expected[id])) << id;
    }
    // A restore with nothing saved leaves the ports to count.
    instance.forgetRestored();
    EXPECT_EQ(bitsOf(instance.save()[idOf("band3Q")]), bitsOf(ports[idOf("band3Q")]));
    instance.deactivate();
}

namespace {

// One instance driven directly on its own ports and 256 frames of audio.
struct Driven {
    explicit Driven(const AK::PluginRegistration& record) : plugin(record, 48000, 0)
    {
        for (std::uint32_t id = 0; id < kControls; ++id) plugin.connect(id, &ports[id]);
        plugin.connect(kInLeft, left.data());
        plugin.connect(kInRight, right.data());
        plugin.connect(kOutLeft, outLeft.data());
        plugin.connect(kOutRight, outRight.data());
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = static_cast<float>((i * 37 % 101) / 101.0 - 0.5);
            right[i] = static_cast<float>((i * 53 % 89) / 89.0 - 0.5);
        }
    }
    std::vector<float> runOnce()
    {
        plugin.activate();
        plugin.run(256);
        std::vector<float> out(outLeft);
        out.insert(out.end(), outRight.begin(), outRight.end());
        plugin.deactivate();
        return out;
    }
    lv2::QuorbelLv2 plugin;
    std::array<float, kControls> ports = defaultControls();
    std::vector<float> left = std::vector<float>(256), right = std::vector<float>(256);
    std::vector<float> outLeft = std::vector<float>(256), outRight = std::vector<float>(256);
};

}  // namespace

// A session saved while the host ran no cycle (a bypassed plug-in) holds
// in the plug-in's state values the host no longer shows. At the first run
// after the restore a saved value counts only where the port holds what
// the host's text makes of it; anywhere else the port's value plays.
TEST(State, ARestoredValueStandsInOnlyForWhatItsPortShows)
{
    const AK::PluginRegistration* record = test::linkedRecord(g_pAKPluginList);
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* symbol;
        std::uint32_t saved;  // bits
        std::uint32_t port;   // bits at the first run
        bool savedPlays;
    };
    const Case cases[] = {
        // Stale state: the host's session says otherwise.
        {"band2GainDb", 0x00000000u, 0xc0c00000u, false},       // 0 saved, the host shows -6
        {"band4Type", 0x40400000u, 0x40000000u, false},         // type 3 saved, the host shows 2
        {"band3FrequencyHz", 0x43fa0000u, 0x447a0000u, false},  // 500 Hz saved, the host shows 1000
        {"band2GainDb", 0x0da24260u, 0x3f800000u, false},       // 1e-30 saved, the host shows 1
        {"band3Q", 0x7fc00123u, 0x40a00000u, false},            // NaN saved, the host shows 5
        {"band3GainDb", 0x7f800000u, 0x3f000000u, false},       // +inf saved, the host shows 0.5
        // What the host's text makes of the saved value: the exact bits win.
        {"band2GainDb", 0xc0c00000u, 0xc0c00000u, true},        // -6, exactly
        {"band1GainDb", 0x80000000u, 0x00000000u, true},        // -0, which lilv writes as 0.0
        {"band2Q", 0x0da24260u, 0x00000000u, true},             // 1e-30, which lilv writes as 0.0
        {"band2GainDb", 0x3740f020u, 0x3740f020u, true},        // 1.15e-5, whose eight decimals are exact
        {"band3GainDb", 0x322bcc77u, 0x322bcc77u, true},        // 1e-8, in lilv's eight decimals: 0.00000001
        {"band3GainDb", 0x3e99999au, 0x3e99999au, true},        // 0.3
        // No decimals carry it: the host wrote nothing, or lilv's zero.
        {"band3Q", 0x7fc00123u, 0x3f800000u, true},             // NaN saved, the port keeps its default 1
        {"band3GainDb", 0x7f800000u, 0x7f800000u, true},        // +inf
        {"band4FrequencyHz", 0xff800000u, 0x42f00000u, true},   // -inf, the port keeps its default 120
        {"band1FrequencyHz", 0x7f7fffffu, 0x00000000u, true},   // the largest float, lilv's zero
    };
    for (const Case& c : cases) {
        const std::uint32_t id = idOf(c.symbol);
        SCOPED_TRACE(std::string(c.symbol) + " saved " + std::to_string(fromBits(c.saved)) + ", port " +
                     std::to_string(fromBits(c.port)));
        Driven restored(*record);
        std::array<float, kControls> saved = defaultControls();
        saved[id] = fromBits(c.saved);
        restored.plugin.restore(saved);
        restored.ports[id] = fromBits(c.port);
        const std::vector<float> played = restored.runOnce();
        const float plays = c.savedPlays ? fromBits(c.saved) : fromBits(c.port);
        EXPECT_EQ(bitsOf(restored.plugin.save()[id]), bitsOf(plays));

        Driven direct(*record);
        direct.ports[id] = plays;
        const std::vector<float> expected = direct.runOnce();
        EXPECT_EQ(std::memcmp(played.data(), expected.data(), played.size() * sizeof(float)), 0);
    }
}

}  // namespace quorbel::lv2test
