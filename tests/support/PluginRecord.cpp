/*
 * Looks up the plug-in's registration record by its type, company and plug-in IDs, in a library
 * cached per path or in a linked list, and reports a miss as a test failure.
 */
#include "tests/support/PluginRecord.h"

#include <map>

#include <gtest/gtest.h>

#include "SoundEnginePlugin/QuorbelFXIds.h"

namespace quorbel::test {

hostkit::PluginLibrary& loadedLibrary(const std::string& path)
{
    static std::map<std::string, hostkit::PluginLibrary> libraries;
    hostkit::PluginLibrary& library = libraries[path];
    // A map entry keeps its address as other paths are added, so the returned reference stays
    // good. One still closed is tried again on the next call.
    if (!library.isOpen() && !library.open(path)) ADD_FAILURE() << library.error();
    return library;
}

const AK::PluginRegistration* loadedRecord(const std::string& path)
{
    hostkit::PluginLibrary& library = loadedLibrary(path);
    if (!library.isOpen()) return nullptr;
    const AK::PluginRegistration* record = library.find(kPluginType, kCompanyID, kPluginID);
    if (record == nullptr) ADD_FAILURE() << library.error();
    return record;
}

const AK::PluginRegistration* linkedRecord(AK::PluginRegistration* const& head)
{
    hostkit::PluginLibrary list = hostkit::PluginLibrary::linked(head, "this program's g_pAKPluginList");
    const AK::PluginRegistration* record = list.find(kPluginType, kCompanyID, kPluginID);
    if (record == nullptr) ADD_FAILURE() << list.error();
    return record;
}

}  // namespace quorbel::test
