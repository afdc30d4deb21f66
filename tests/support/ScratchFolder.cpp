/*
 * Makes a uniquely named folder under /tmp, lists and deletes it, and reads and writes whole files
 * in binary so that bytes pass unchanged.
 */
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorbel::tooltest {

ScratchFolder::ScratchFolder()
{
    // mkdtemp overwrites the six X's in place, so the name must be a writable array.
    char name[] = "/tmp/quorbel-tool-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    path_ = name;
}

ScratchFolder::~ScratchFolder()
{
    // With this argument a failed removal is reported here instead of thrown out of the
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace quorbel::tooltest
