#pragma once
// The folder this program was started from, where its companions live: the
// plug-in library, the studio's server and its page.

#include <string>

namespace quorbel::tool {

// `name` in that folder; in the working folder when the program cannot tell
// where it lies.
std::string besideThisProgram(const std::string& name);

}  // namespace quorbel::tool
