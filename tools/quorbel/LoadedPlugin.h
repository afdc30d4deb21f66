#pragma once
// The Quorbel library, loaded the way the engine loads it: dlopen, the
// exported g_pAKPluginList, the record with Quorbel's type, company and
// plug-in ID.

#include <string>

#include "hostkit/PluginLibrary.h"

namespace quorbel::tool {

class LoadedPlugin {
public:
    // Throws a runtime ToolError naming the library when it cannot be loaded
    // or holds no Quorbel record with both factories.
    explicit LoadedPlugin(const std::string& path);

    const std::string& path() const { return library_.path(); }
    const hostkit::PluginLibrary& library() const { return library_; }
    const AK::PluginRegistration& record() const { return *record_; }

private:
    hostkit::PluginLibrary library_;
    const AK::PluginRegistration* record_ = nullptr;
};

// Where the plug-in is looked for without --plugin: next to the executable.
std::string defaultPluginPath();

}  // namespace quorbel::tool
