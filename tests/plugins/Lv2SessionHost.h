#pragma once
// An LV2 host of ours on lilv that keeps two copies of the control values,
// as Ardour does: the values it shows (and writes into its session), and
// the buffers the plug-in's ports are connected to, which it fills from the
// shown values only at the start of a cycle it runs. A bypassed plug-in runs
// no cycle, so settings changed meanwhile reach the session but not the
// plug-in's ports; a reload fills the shown values from the session, the
// ports again only at the first cycle.

#include <map>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "tests/support/WavFiles.h"

namespace quorbel::plugintest {

// How the host writes the shown values into its session.
enum class SessionText {
    Lilv,   // as lilv's port values beside the plug-in's state (eight decimals)
    Exact,  // in a text of its own with every digit of the float (Ardour's XML)
};

struct Session {
    std::string state;                                   // lilv's Turtle of the state
    std::vector<std::pair<std::string, std::string>> ports;  // Exact: symbol, value text
};

class Lv2SessionHost {
public:
    Lv2SessionHost(const std::string& bundle, double sampleRate, std::uint32_t maxFrames);
    ~Lv2SessionHost();
    Lv2SessionHost(const Lv2SessionHost&) = delete;
    Lv2SessionHost& operator=(const Lv2SessionHost&) = delete;

    bool valid() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // A setting changed in the host: shown at once, on the port at the next cycle.
    void show(const std::string& symbol, float value) { shown_.at(symbol) = value; }
    float shown(const std::string& symbol) const { return shown_.at(symbol); }

    // `input` (stereo) through the plug-in in cycles of `blockFrames`.
    tooltest::Audio render(const tooltest::Audio& input, std::size_t blockFrames);

    Session save(SessionText text);
    bool load(const Session& session, SessionText text);

private:
    LV2_URID map(const char* uri);

    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::int32_t maxFrames_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
    std::map<std::string, LV2_URID> urids_;
    std::vector<std::string> uris_;
    std::vector<LV2_Options_Option> options_;
    std::vector<LV2_Feature> featureStore_;
    std::vector<const LV2_Feature*> features_;
    std::vector<float> connected_;               // by port index
    std::map<std::string, float> shown_;         // the input controls, by symbol
    std::map<std::string, std::uint32_t> portOf_;
    std::vector<std::uint32_t> audioIn_, audioOut_;
    std::string why_;
};

}  // namespace quorbel::plugintest
