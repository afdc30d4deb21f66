#pragma once
// A second plug-in for static linking, beside Quorbel: another company's
// equaliser in all but its sound. Its record keeps itself in the link the way
// Quorbel's does; include this header in one translation unit of the host.

#include "host/PluginRegistration.h"

namespace quorbel::test {

inline constexpr AkUInt32 kSecondPluginCompanyID = 77;
inline constexpr AkUInt32 kSecondPluginID = 4201;

}  // namespace quorbel::test

extern "C" {
extern AK::PluginRegistration SecondStaticPluginRegistration;
}

namespace {
[[maybe_unused]] __attribute__((used)) AK::PluginRegistration* const secondStaticPluginInLink =
    &SecondStaticPluginRegistration;
}  // namespace
