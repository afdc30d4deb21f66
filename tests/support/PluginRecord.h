#pragma once
// The Quorbel registration record as the tests find it, in one place: in the
// built library, loaded the way the engine loads it, or in the program's own
// list when the plug-in's code is linked in.

#include <string>

#include "hostkit/PluginLibrary.h"

namespace quorbel::test {

// The library at `path`, opened once for the whole program; not open, with
// a test failure, when it cannot be loaded.
hostkit::PluginLibrary& loadedLibrary(const std::string& path);

// The Quorbel record of the library at `path`; null, with a test failure
// naming why, when it cannot be loaded or holds none with both factories.
const AK::PluginRegistration* loadedRecord(const std::string& path);

// The Quorbel record in the list headed by `head`, the program's own; null,
// with a test failure, when the list holds none.
const AK::PluginRegistration* linkedRecord(AK::PluginRegistration* const& head);

}  // namespace quorbel::test
