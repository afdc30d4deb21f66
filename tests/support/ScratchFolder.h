#pragma once
// A fresh folder for one test's files, removed with everything in it at the end.

#include <string>
#include <vector>

namespace quorbel::tooltest {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The names of everything in the folder, hidden files included, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);
bool exists(const std::string& path);

}  // namespace quorbel::tooltest
