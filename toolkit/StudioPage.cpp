/*
 * Checks a folder for the two regular files that make up a studio page, and words the error for a
 * folder without them.
 */
#include "toolkit/StudioPage.h"

#include <filesystem>

#include "toolkit/ToolError.h"

namespace quorbel::tool {

bool holdsStudioPage(const std::string& folder)
{
    // With a code to fill, a missing or unreadable folder gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(folder) / "index.html", error) &&
           std::filesystem::is_regular_file(std::filesystem::path(folder) / "quorbel.wasm", error);
}

std::string missingPageMessage(const std::string& folder)
{
    return "no built studio page in " + inQuotes(folder) +
           " (index.html and quorbel.wasm): run 'make studio', or give the folder with --root";
}

}  // namespace quorbel::tool
