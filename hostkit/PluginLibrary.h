#pragma once
// A plug-in library the way the sound engine sees one: open the shared
// library, look up its exported list head, walk the registration records.
// A host that links the plug-in's code into its own program instead has the
// list head itself; linked() walks that list the same way.

#include <string>
#include <vector>

#include "host/PluginRegistration.h"

namespace quorbel::hostkit {

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;

    // Opens `path` and walks its registration list, a bounded number of
    // steps. On failure (no list head, a list that loops or does not end)
    // returns false and leaves the reason in error().
    bool open(const std::string& path);
    void close();

    // The registration list headed by `head`, a list head of this program's
    // own (the plug-in's code is linked in). `name` names it in messages.
    static PluginLibrary linked(AK::PluginRegistration* const& head, const std::string& name);

    // Loaded, or linked.
    bool isOpen() const { return head_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // The head of the library's registration list (may be null: an empty list).
    AK::PluginRegistration* listHead() const;
    // How many records the list holds.
    int recordCount() const;

    // The records of the list as open() found them, head first.
    const std::vector<const AK::PluginRegistration*>& records() const { return records_; }

    // The record with this type, company and plug-in ID, or null (error() says why).
    const AK::PluginRegistration* find(AkPluginType type, AkUInt32 companyID, AkUInt32 pluginID);

private:
    // Walks the list from its head into records_, a bounded number of steps;
    // false, with error() saying why, when it loops or does not end.
    bool readRecords();

    void* handle_ = nullptr;
    AK::PluginRegistration* const* head_ = nullptr;
    std::vector<const AK::PluginRegistration*> records_;
    std::string path_;
    std::string error_;
};

// More records than any library registers; a longer list is taken as broken.
constexpr std::size_t kMaxPluginRecords = 1024;

// The file name of the plug-in on this platform: Quorbel.so or Quorbel.dll.
std::string pluginFileName();

}  // namespace quorbel::hostkit
