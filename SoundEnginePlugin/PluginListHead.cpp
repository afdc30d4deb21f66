// The shared library's one exported symbol: the head of its own plug-in list,
// which the engine reads after loading it. Only the shared build has this
// file; a host linking the static archive defines the head itself.
//
// Constant-initialised, so it is null before the registration record links
// itself in. The library is linked with -Bsymbolic, so the record's reference
// to this name is bound here at link time and no definition elsewhere in the
// process (an executable's, a preloaded or another plug-in library's) can
// take it over.

#include "host/PluginExport.h"
#include "host/PluginRegistration.h"

extern "C" {
AK_PLUGIN_EXPORT AK::PluginRegistration* g_pAKPluginList = nullptr;
}
