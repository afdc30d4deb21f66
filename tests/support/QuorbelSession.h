#pragma once
// The plug-in tests' host: the built library, loaded the way the engine
// loads it (dlopen, g_pAKPluginList, the Quorbel record), and a host-kit
// session over its record for each test.

#include <cstddef>

#include "hostkit/HostBlock.h"
#include "hostkit/HostSession.h"
#include "hostkit/PluginLibrary.h"

namespace quorbel::test {

using hostkit::HostBlock;

// The library, loaded once for the whole test program; null with a test
// failure when it cannot be loaded or has no Quorbel record.
hostkit::PluginLibrary& pluginLibrary();
const AK::PluginRegistration* pluginRecord();

// A session over the built library's Quorbel record. At its end the effect
// and the parameter object that exist are ended, and a refused Term fails the
// test.
class QuorbelSession : public hostkit::HostSession {
public:
    QuorbelSession() : HostSession(pluginRecord()) {}
    ~QuorbelSession();

    // Every band's enable flag off.
    void allBandsOff();
    // Requests the allocator saw while `block` ran.
    std::size_t requestsWhileRunning(HostBlock& block);
};

}  // namespace quorbel::test
