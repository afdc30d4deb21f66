#pragma once
// For a host that links Quorbel statically (libQuorbelFX.a). Include this
// header in one translation unit of the host, and define the list head in one
// of them:
//
//     extern "C" { AK::PluginRegistration* g_pAKPluginList = nullptr; }
//
// A linker takes a member out of an archive only when something refers to it,
// and nothing in a host refers to the registration record by name: it only
// pushes itself onto the list. The reference below makes the linker keep it.

#include "host/PluginRegistration.h"

extern "C" {
extern AK::PluginRegistration QuorbelFXRegistration;
}

#if defined(_MSC_VER)
#if defined(_M_IX86)
#pragma comment(linker, "/include:_QuorbelFXRegistration")
#else
#pragma comment(linker, "/include:QuorbelFXRegistration")
#endif
#else
namespace {
[[maybe_unused]] __attribute__((used)) AK::PluginRegistration* const quorbelFXRegistrationInLink =
    &QuorbelFXRegistration;
}  // namespace
#endif
