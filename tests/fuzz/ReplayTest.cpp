// The committed fuzz inputs, replayed through the same host call sequence in
// every build: the seed corpus, and among it every input that once found a
// fault (named regression-...).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/HostCallSequence.h"

namespace quorbel::fuzz {
namespace {

// The files of a folder, by name; none when the folder does not exist.
std::vector<std::filesystem::path> inputsIn(const std::string& folder)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path path = std::filesystem::path(QUORBEL_FUZZ_INPUTS) / folder;
    if (!std::filesystem::is_directory(path)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void replay(const std::vector<std::filesystem::path>& files)
{
    for (const std::filesystem::path& file : files) {
        std::ifstream stream(file, std::ios::binary);
        ASSERT_TRUE(stream) << file;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        const std::string failure =
            runHostCalls(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_TRUE(failure.empty()) << file.filename().string() << ": " << failure;
    }
}

TEST(FuzzReplay, SeedCorpus)
{
    const auto files = inputsIn("corpus");
    EXPECT_FALSE(files.empty()) << "no seed inputs in " << QUORBEL_FUZZ_INPUTS << "/corpus";
    replay(files);
}

}  // namespace
}  // namespace quorbel::fuzz
