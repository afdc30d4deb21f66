// The static golden run's host side: the list head the archive's record
// pushes itself onto, and the reference that keeps the record in the link.

#include "SoundEnginePlugin/QuorbelFXFactory.h"

extern "C" {
AK::PluginRegistration* g_pAKPluginList = nullptr;
}
