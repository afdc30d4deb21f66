// quorbel-lv2-turtle: writes the Turtle of the DAW plug-in's bundle, from the
// parameter table and from the tool's own presets, so that nothing in it is
// written by hand twice.
//
//     quorbel-lv2-turtle BUNDLE_FOLDER BINARY_FILE_NAME
//
// writes manifest.ttl (the plug-in and its presets), quorbel.ttl (its ports)
// and presets.ttl (the defaults and the showcase preset of `quorbel demo`).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv2/Lv2Ports.h"
#include "toolkit/DemoSignal.h"
#include "toolkit/PresetCodec.h"
#include "toolkit/ToolError.h"

namespace quorbel::lv2 {

namespace {

// Opens all three files. Each Turtle document is parsed on its own, so a prefix used by any of the
// writers below has to be bound here, or the file that uses it does not parse.
const char* kPrefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
    "\n";

// One entry feeds both the manifest and presets.ttl. The slug goes into a URI and the label into a
// quoted literal as they stand, so neither may hold characters that Turtle would need escaped. The
// block holds the settings in stored form; portValue turns them back into port values when the
// preset is written.
struct Preset {
    std::string slug;   // the end of its URI
    std::string label;  // what a DAW lists
    tool::ParamBlock block;
};

// The manifest and presets.ttl must name a preset identically, or a host would not connect the
// entry it finds with the description it is pointed to. The slug "showcase" gives
// urn:quorbel:mid-side-eq:preset:showcase.
std::string presetUri(const Preset& preset) { return std::string(kPluginUri) + ":preset:" + preset.slug; }
// Bands count from 1. A control port refers to its group through this URI and pluginTurtle
// declares the group through it too, so both have to pass the same numbering.
std::string groupUri(int band) { return std::string(kPluginUri) + ":band" + std::to_string(band); }

// A Turtle number that a reader parsing it as a double and rounding to float
// gets back bit for bit: the shortest digits where they do, else all of them.
std::string number(float value)
{
    // NaN and infinity have no numeric token in Turtle; printed, they would come out as bare words
    // and spoil the whole document.
    if (!std::isfinite(value)) throw std::runtime_error("a port value must be finite");
    std::string text = tool::shortestFloatDigits(value);
    // Repeats what such a reader does. Digits that are enough when parsed straight to a float can
    // land on its neighbour when they are first rounded to a double and then again to a float.
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) != value) {
        char exact[40];
        // Every float is exactly a double, and 17 significant digits identify any double, so this
        // text survives both roundings. Sign, digits, point and exponent stay well within the 40
        // characters.
        std::snprintf(exact, sizeof exact, "%.17g", static_cast<double>(value));
        text = exact;
    }
    // Without a point or an exponent Turtle reads an integer literal. "20" becomes "20.0", while
    // "0.5" and "1e+20" stay as they are.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

// Nothing is escaped, so the text must be free of double quotes, backslashes and line breaks.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The lines of a port's description, indented into its brackets.
std::string indented(const std::string& text)
{
    // The first line gets its indent here and each later one after its newline: "a\nb" becomes "
    // a\n    b". Text that ended in a newline would leave a line of four blanks, which is why the
    // port builders stop without one.
    std::string out = "    ";
    for (const char c : text) {
        out += c;
        if (c == '\n') out += "    ";
    }
    return out;
}

void writeFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps each newline a single byte on every platform, so the same input gives the
    // same file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered text may reach the disk only at the close, so the stream is tested after it. The
    // one test covers a failed open, a failed write and a failed flush.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The choices 0 to n - 1 of an enumeration, each named by `label`.
template <typename Label>
std::string scalePoints(std::size_t count, const char* separator, Label label)
{
    std::string points;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) points += separator;
        // The value is the position in the list, not the code behind it: with filter types, point
        // 2 is labelled from kOfferedTypeCodes[2] but carries 2.0. Reordering a list therefore
        // changes what a saved port value means.
        points += "[ rdfs:label " + quoted(label(i)) + " ; rdf:value " + number(static_cast<float>(i)) + " ]";
    }
    return points;
}

// Returns only the statements between a port's brackets; pluginTurtle adds the brackets and the
// separators.
std::string controlPort(const ParamInfo& param)
{
    const ControlKind kind = controlKind(param);
    const ControlRange range = controlRange(kind);
    std::ostringstream port;
    port << "    a lv2:InputPort, lv2:ControlPort ;\n"
         << "    lv2:index " << param.id << " ;\n"
         << "    lv2:symbol " << quoted(param.name) << " ;\n"
         << "    lv2:name " << quoted(controlName(param)) << " ;\n"
         << "    pg:group <" << groupUri(bandOf(param)) << "> ;\n"
         << "    lv2:default " << number(param.defaultValue) << " ;\n"
         << "    lv2:minimum " << number(range.minimum) << " ;\n"
         << "    lv2:maximum " << number(range.maximum);
    // The text so far ends at the maximum with no semicolon. Each case therefore begins with one
    // and leaves its own last statement open, so that the closing bracket can follow directly.
    switch (kind) {
    case ControlKind::Toggle:
        port << " ;\n    lv2:portProperty lv2:toggled, lv2:integer";
        break;
    case ControlKind::Channel:
        port << " ;\n    lv2:portProperty lv2:integer, lv2:enumeration ;\n"
             << "    lv2:scalePoint " << scalePoints(tool::kChannelNames.size(), " , ", [](std::size_t i) {
                    return tool::kChannelNames[i];
                });
        break;
    case ControlKind::FilterType:
        port << " ;\n    lv2:portProperty lv2:integer, lv2:enumeration ;\n"
             << "    lv2:scalePoint " << scalePoints(tool::kOfferedTypeCodes.size(), " ,\n        ", [](std::size_t i) {
                    return tool::typeCodeName(tool::kOfferedTypeCodes[i]);
                });
        break;
    case ControlKind::Frequency:
        // A logarithmic control is drawn by ratio, so the range controlRange gives for this kind
        // has to stay clear of zero. The same goes for Q.
        port << " ;\n    units:unit units:hz ;\n    lv2:portProperty pprop:logarithmic";
        break;
    case ControlKind::Gain:
        port << " ;\n    units:unit units:db";
        break;
    case ControlKind::Q:
        port << " ;\n    lv2:portProperty pprop:logarithmic";
        // The port is described even where it has no effect: port indices must run without gaps,
        // and the audio ports are numbered from kParamCount on.
        if (qUnused(param)) {
            port << " ;\n    rdfs:comment \"The second-order Butterworth shapes have no Q; kept for the engine's "
                    "parameter table.\"";
        }
        break;
    }
    return port.str();
}

// The two flags spell the symbol and the name: input and left give "inLeft" and "In left". The
// group URIs must match the two stereo groups that pluginTurtle declares.
std::string audioPort(std::uint32_t index, bool input, bool left)
{
    std::ostringstream port;
    port << "    a lv2:" << (input ? "Input" : "Output") << "Port, lv2:AudioPort ;\n"
         << "    lv2:index " << index << " ;\n"
         << "    lv2:symbol \"" << (input ? "in" : "out") << (left ? "Left" : "Right") << "\" ;\n"
         << "    lv2:name \"" << (input ? "In" : "Out") << (left ? " left" : " right") << "\" ;\n"
         << "    pg:group <" << kPluginUri << (input ? ":input" : ":output") << "> ;\n"
         << "    lv2:designation pg:" << (left ? "left" : "right");
    return port.str();
}

// Declares the groups first, then the plug-in with one long port list: the controls in table order
// and the four audio ports after them, at indices 22 to 25.
std::string pluginTurtle()
{
    std::ostringstream ttl;
    ttl << kPrefixes;
    for (int band = 1; band <= static_cast<int>(kBandCount); ++band) {
        ttl << "<" << groupUri(band) << ">\n    a pg:Group ;\n    lv2:symbol \"band" << band << "\" ;\n"
            << "    lv2:name \"Band " << band << "\" ;\n    rdfs:label \"Band " << band << "\" .\n\n";
    }
    ttl << "<" << kPluginUri << ":input>\n    a pg:StereoGroup, pg:InputGroup ;\n    lv2:symbol \"input\" ;\n"
        << "    rdfs:label \"Input\" .\n\n";
    // The source link tells a host that this pair is the processed form of the input pair.
    ttl << "<" << kPluginUri << ":output>\n    a pg:StereoGroup, pg:OutputGroup ;\n    lv2:symbol \"output\" ;\n"
        << "    rdfs:label \"Output\" ;\n    pg:source <" << kPluginUri << ":input> .\n\n";
    ttl << "<" << kPluginUri << ">\n"
        << "    a lv2:Plugin, lv2:ParaEQPlugin ;\n"
        << "    doap:name \"Quorbel\" ;\n"
        << "    doap:maintainer [ foaf:name \"Quorbel\" ] ;\n"
        << "    rdfs:comment \"Four-band mid/side equaliser: the sound engine plug-in's own DSP, bit for bit. "
           "Bands 1 and 4 are second-order Butterworth low pass, high shelf, high pass or low shelf; bands 2 "
           "and 3 are peaking sections. Each band runs on the mid or the side signal.\" ;\n"
        << "    lv2:minorVersion 0 ;\n    lv2:microVersion 0 ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable, opts:options, urid:map, bufsz:boundedBlockLength ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    pg:mainInput <" << kPluginUri << ":input> ;\n"
        << "    pg:mainOutput <" << kPluginUri << ":output> ;\n"
        << "    lv2:port";
    // The first separator opens the list; each later one closes a port and opens the next. The
    // audio ports go on with the value the loop left behind, which relies on the table having at
    // least one entry.
    const char* separator = " [\n";
    for (const ParamInfo& param : kParams) {
        ttl << separator << indented(controlPort(param));
        separator = "\n    ] , [\n";
    }
    ttl << separator << indented(audioPort(kAudioInLeft, true, true));
    ttl << separator << indented(audioPort(kAudioInRight, true, false));
    ttl << separator << indented(audioPort(kAudioOutLeft, false, true));
    ttl << separator << indented(audioPort(kAudioOutRight, false, false));
    ttl << "\n    ] .\n";
    return ttl.str();
}

// The float a host sets the port to so that SetParam stores exactly what
// the preset's block holds; a preset whose block no float reaches is an error.
float portValue(const Preset& preset, const ParamInfo& param)
{
    float value = 0.0f;
    switch (param.type) {
    case ParamType::Bool:
        value = tool::readFlag(preset.block, param) != 0 ? 1.0f : 0.0f;
        break;
    case ParamType::Int:
        // A float rounds large integers; the trial store below is there to catch a value changed
        // that way.
        value = static_cast<float>(tool::readInt(preset.block, param));
        break;
    case ParamType::Float:
        value = tool::readFloat(preset.block, param);
        break;
    }
    // The trial starts from a copy of the whole block, so any difference afterwards comes from
    // storing this one setting.
    tool::ParamBlock stored = preset.block;
    tool::storeHostValue(stored, param, value);
    const bool sameFlag = param.type == ParamType::Bool;  // any byte but 0 is on, as 1 is
    if (!sameFlag && stored != preset.block) {
        throw std::runtime_error("preset " + preset.slug + ": no port value gives " + param.name + " its value");
    }
    // number would refuse such a value too, but its message names neither the preset nor the
    // setting.
    if (!std::isfinite(value)) {
        throw std::runtime_error("preset " + preset.slug + ": " + param.name + " is not finite, which Turtle "
                                 "presets cannot hold");
    }
    return value;
}

// A preset ties each value to its port by symbol, so the names written here have to equal those of
// controlPort. Audio ports carry no value and are left out.
std::string presetsTurtle(const std::vector<Preset>& presets)
{
    std::ostringstream ttl;
    ttl << kPrefixes;
    for (const Preset& preset : presets) {
        ttl << "<" << presetUri(preset) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kPluginUri << "> ;\n"
            << "    rdfs:label " << quoted(preset.label) << " ;\n    lv2:port";
        // Set anew for each preset, because each has a port list of its own to open.
        const char* separator = " [\n";
        for (const ParamInfo& param : kParams) {
            ttl << separator << "        lv2:symbol " << quoted(param.name) << " ;\n"
                << "        pset:value " << number(portValue(preset, param));
            separator = "\n    ] , [\n";
        }
        ttl << "\n    ] .\n\n";
    }
    return ttl.str();
}

// A host reads this file first and follows its links for the rest. The file names are relative to
// the bundle, so they must match those main writes, and the binary's name goes between angle
// brackets unescaped.
std::string manifestTurtle(const std::string& binary, const std::vector<Preset>& presets)
{
    std::ostringstream ttl;
    ttl << kPrefixes;
    ttl << "<" << kPluginUri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <quorbel.ttl> .\n\n";
    for (const Preset& preset : presets) {
        ttl << "<" << presetUri(preset) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kPluginUri << "> ;\n"
            << "    rdfs:seeAlso <presets.ttl> .\n\n";
    }
    return ttl.str();
}

}  // namespace

}  // namespace quorbel::lv2

// Exits with 2 for wrong usage, 1 when building or writing a file fails, and 0 once all three are
// written.
int main(int argc, char** argv)
{
    using namespace quorbel;
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorbel-lv2-turtle BUNDLE_FOLDER BINARY_FILE_NAME\n");
        return 2;
    }
    try {
        const std::string folder = argv[1];
        // Both blocks are made before any file is opened, so a preset that does not decode leaves
        // the folder untouched.
        const std::vector<lv2::Preset> presets{
            {"defaults", "Defaults", tool::defaultParamBlock()},
            {"showcase", "Showcase (quorbel demo)",
             tool::presetTextToBlock(tool::showcasePresetJson(), "the showcase preset")},
        };
        // The folder must already exist, as opening a stream creates files but no directories.
        // Each text is complete before its file is opened.
        lv2::writeFile(folder + "/manifest.ttl", lv2::manifestTurtle(argv[2], presets));
        lv2::writeFile(folder + "/quorbel.ttl", lv2::pluginTurtle());
        lv2::writeFile(folder + "/presets.ttl", lv2::presetsTurtle(presets));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorbel-lv2-turtle: %s\n", error.what());
        return 1;
    }
    return 0;
}
