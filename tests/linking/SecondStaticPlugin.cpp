// The second static plug-in's registration. Its factories create nothing: the
// tests only look for its record.

#include "host/PluginRegistration.h"
#include "tests/linking/SecondStaticPlugin.h"

namespace {
AK::IAkPlugin* createNoEffect(AK::IAkPluginMemAlloc*) { return nullptr; }
AK::IAkPluginParam* createNoParams(AK::IAkPluginMemAlloc*) { return nullptr; }
}  // namespace

extern "C" {
AK::PluginRegistration SecondStaticPluginRegistration(g_pAKPluginList, AkPluginTypeEffect,
                                                      quorbel::test::kSecondPluginCompanyID,
                                                      quorbel::test::kSecondPluginID, createNoEffect,
                                                      createNoParams);
}
