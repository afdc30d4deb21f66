/*
 * Ties the host-kit session to the plug-in at one build-time path and checks at destruction how it
 * was ended.
 */
#include "tests/support/QuorbelSession.h"

#include <gtest/gtest.h>

#include "tests/support/PluginRecord.h"

namespace quorbel::test {

hostkit::PluginLibrary& pluginLibrary() { return loadedLibrary(QUORBEL_PLUGIN_PATH); }

const AK::PluginRegistration* pluginRecord() { return loadedRecord(QUORBEL_PLUGIN_PATH); }

QuorbelSession::~QuorbelSession()
{
    // Ended before the loop, since the Term calls made here can be refused too.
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
    // The allocator's count runs on, so 12 before and 15 after gives 3.
    const std::size_t before = allocator().requestCount();
    execute(block);
    return allocator().requestCount() - before;
}

}  // namespace quorbel::test
