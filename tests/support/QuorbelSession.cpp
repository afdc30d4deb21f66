#include "tests/support/QuorbelSession.h"

#include <gtest/gtest.h>

#include "SoundEnginePlugin/QuorbelFXIds.h"

namespace quorbel::test {

hostkit::PluginLibrary& pluginLibrary()
{
    static hostkit::PluginLibrary library;
    if (!library.isOpen() && !library.open(QUORBEL_PLUGIN_PATH)) ADD_FAILURE() << library.error();
    return library;
}

const AK::PluginRegistration* pluginRecord()
{
    hostkit::PluginLibrary& library = pluginLibrary();
    if (!library.isOpen()) return nullptr;
    const AK::PluginRegistration* record = library.find(kPluginType, kCompanyID, kPluginID);
    if (record == nullptr) ADD_FAILURE() << library.error();
    return record;
}

QuorbelSession::~QuorbelSession()
{
    end();
    for (const hostkit::RefusedCall& refusal : refusedCalls()) {
        if (refusal.call == hostkit::HostCall::TermEffect || refusal.call == hostkit::HostCall::TermParams) {
            ADD_FAILURE() << "the plug-in " << describe(refusal);
        }
    }
}

void QuorbelSession::allBandsOff()
{
    for (const AkPluginParamID enable : {0, 6, 11, 16}) set(enable, 0.0f);
}

std::size_t QuorbelSession::requestsWhileRunning(HostBlock& block)
{
    const std::size_t before = allocator().requestCount();
    execute(block);
    return allocator().requestCount() - before;
}

}  // namespace quorbel::test
