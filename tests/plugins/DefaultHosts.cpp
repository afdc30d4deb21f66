/*
 * Opens the host that matches the requested format, on the module or bundle path set for that
 * format; a value outside the enum gives a null pointer.
 */
#include "tests/plugins/FormatHost.h"
#include "tests/plugins/PluginHosts.h"

namespace quorbel::plugintest {

std::unique_ptr<FormatHost> openHost(Format format, double sampleRate, std::uint32_t maxFrames)
{
    switch (format) {
    case Format::Clap:
        return openClapHost(QUORBEL_CLAP_PATH, sampleRate, maxFrames);
    case Format::Vst3:
        return openVst3Host(QUORBEL_VST3_PATH, sampleRate, maxFrames);
    case Format::Lv2:
        return openLv2Host(QUORBEL_PLUGINS_LV2_BUNDLE, sampleRate, maxFrames);
    }
    return nullptr;
}

}  // namespace quorbel::plugintest
