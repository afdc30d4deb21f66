/*
 * Finds the running executable through Linux's /proc/self/exe link and joins the given name to its
 * folder, without checking that the result exists.
 */
#include "tools/fileio/ProgramFolder.h"

#include <filesystem>

namespace quorbel::tool {

std::string besideThisProgram(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : executable.parent_path();
    return (folder / name).string();
}

}  // namespace quorbel::tool
