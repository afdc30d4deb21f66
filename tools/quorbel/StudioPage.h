#pragma once
// What a folder must hold to be served as Quorbel Studio.

#include <string>

namespace quorbel::tool {

// index.html and quorbel.wasm at least.
bool holdsStudioPage(const std::string& folder);

// The error for a folder that does not hold the page.
std::string missingPageMessage(const std::string& folder);

}  // namespace quorbel::tool
