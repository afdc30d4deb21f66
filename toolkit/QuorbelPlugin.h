#pragma once
// The Quorbel registration record, found the way the engine finds it: in a
// library loaded at run time (its exported g_pAKPluginList), or in the list
// head of a program that links the plug-in's code into itself, as the studio
// module does. Either way it is the record with Quorbel's type, company and
// plug-in ID and both factories that objects are created through.

#include <string>
#include <utility>

#include "hostkit/PluginLibrary.h"

namespace quorbel::tool {

class QuorbelPlugin {
public:
    // Opens the library at `path`. Throws a runtime ToolError naming it when
    // it cannot be loaded or holds no Quorbel record with both factories.
    static QuorbelPlugin load(const std::string& path);
    // The record in this program's own list headed by `head`. Throws a
    // runtime ToolError when the list holds no Quorbel record.
    static QuorbelPlugin linked(AK::PluginRegistration* const& head);

    const std::string& path() const { return library_.path(); }
    const hostkit::PluginLibrary& library() const { return library_; }
    const AK::PluginRegistration& record() const { return *record_; }

private:
    QuorbelPlugin(hostkit::PluginLibrary library, const AK::PluginRegistration* record)
        : library_(std::move(library)), record_(record)
    {
    }

    hostkit::PluginLibrary library_;
    const AK::PluginRegistration* record_ = nullptr;
};

}  // namespace quorbel::tool
