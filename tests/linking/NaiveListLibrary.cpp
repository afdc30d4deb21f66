// A plug-in library that registers the way a library does when nothing binds
// its references at link time: it exports its list head and writes it by
// name, so the dynamic linker may send the write to whichever definition of
// g_pAKPluginList it finds first. Built without -Bsymbolic, as the test
// fixture that other libraries must not be disturbed by.

#include "host/PluginExport.h"
#include "host/PluginRegistration.h"

extern "C" {
AK_PLUGIN_EXPORT AK::PluginRegistration* g_pAKPluginList = nullptr;
}

namespace {
AK::IAkPlugin* createNoEffect(AK::IAkPluginMemAlloc*) { return nullptr; }
AK::IAkPluginParam* createNoParams(AK::IAkPluginMemAlloc*) { return nullptr; }

AK::PluginRegistration registration(g_pAKPluginList, AkPluginTypeEffect, 64, QUORBEL_NAIVE_PLUGIN_ID,
                                    createNoEffect, createNoParams);
}  // namespace
