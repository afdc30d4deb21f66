#pragma once
// What quorbel studio and its server, quorbel-studio, agree on: the options
// the one hands the other, and what a folder must hold to be served.

#include <string>

namespace quorbel::tool {

struct StudioOptions {
    int port = 0;  // 0: any free one
    bool open = false;
    std::string root;
};

// index.html and quorbel.wasm at least.
bool holdsStudioPage(const std::string& folder);

// The error for a folder that does not hold the page.
std::string missingPageMessage(const std::string& folder);

}  // namespace quorbel::tool
