// Every golden case at every block size: the hash of the output must be the
// recorded one. Built twice: against the shared library, loaded as the engine
// loads it, and (QUORBEL_GOLDEN_STATIC) against the static archive linked
// into this program, whose record is on the program's own list.
// QUORBEL_GOLDEN_PRINT=1 prints the table of hashes this build gives.
//
// The cases whose settings move are checked the same way, and natively
// (QUORBEL_GOLDEN_SAMPLES_DIR) each one's samples against the text file
// beside the table that writes them out, with its schedule, for a person to
// read. QUORBEL_GOLDEN_RECORD=1 writes those files from this build instead.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/GoldenCases.h"
#include "tests/support/GoldenRender.h"
#include "tests/support/PluginRecord.h"

namespace quorbel::golden {
namespace {

#if defined(QUORBEL_GOLDEN_STATIC)
const char* const kWhere = "this program's g_pAKPluginList";

const AK::PluginRegistration* record() { return test::linkedRecord(g_pAKPluginList); }
#else
const char* const kWhere = QUORBEL_PLUGIN_PATH;

const AK::PluginRegistration* record() { return test::loadedRecord(QUORBEL_PLUGIN_PATH); }
#endif

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 "ull", value);
    return text;
}

TEST(GoldenRender, EveryCaseAtEveryBlockSizeGivesItsRecordedHash)
{
    const AK::PluginRegistration* found = record();
    ASSERT_NE(found, nullptr) << "no Quorbel record in " << kWhere;
    const char* print = std::getenv("QUORBEL_GOLDEN_PRINT");
    for (const GoldenCase& golden : goldenCases()) {
        for (const AkUInt16 blockSize : kGoldenBlockSizes) {
            const std::uint64_t hash = renderGoldenCase(*found, golden, blockSize);
            if (print != nullptr && blockSize == kGoldenBlockSizes[0]) {
                std::printf("%s  %s\n", hex(hash).c_str(), golden.name);
            }
            EXPECT_EQ(hex(hash), hex(golden.hash)) << golden.name << ", blocks of " << blockSize << " frames";
        }
    }
}

TEST(GoldenRender, EveryMovingCaseAtEveryBlockSizeGivesItsRecordedHash)
{
    const AK::PluginRegistration* found = record();
    ASSERT_NE(found, nullptr) << "no Quorbel record in " << kWhere;
    const char* print = std::getenv("QUORBEL_GOLDEN_PRINT");
    for (const MovingGoldenCase& golden : movingGoldenCases()) {
        for (const AkUInt16 blockSize : {1, 16, 64, 1024}) {
            const std::uint64_t hash = renderMovingGoldenCase(*found, golden, blockSize);
            if (print != nullptr && blockSize == 1) std::printf("%s  %s\n", hex(hash).c_str(), golden.name);
            EXPECT_EQ(hex(hash), hex(golden.hash)) << golden.name << ", blocks of " << blockSize << " frames";
        }
    }
}

#if defined(QUORBEL_GOLDEN_SAMPLES_DIR)
std::string valueText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));  // nine digits: the float itself
    return text;
}

// The file's head: what the case is and its schedule, every line a comment.
std::string scheduleText(const MovingGoldenCase& golden)
{
    std::ostringstream text;
    text << "# " << golden.name << ": the golden signal (two channels of noise at half scale) at "
         << golden.sampleRate << " Hz, " << golden.frames << " frames, through Quorbel.\n";
    text << "# Before the first block, taking effect at once:";
    for (const auto& [id, value] : golden.changes) text << ' ' << goldenParamName(id) << '=' << valueText(value);
    text << "\n# Sent before the block that starts at a frame, moving from there:\n";
    for (const GoldenMove& move : golden.moves) {
        text << "#   frame " << move.frame << ":";
        for (const auto& [id, value] : move.changes) text << ' ' << goldenParamName(id) << '=' << valueText(value);
        text << '\n';
    }
    text << "# Every other setting at its default. Each line: the frame, the left sample, the right\n"
            "# sample, to nine digits (which give back the float's bits).\n";
    return text.str();
}

std::string samplesText(const MovingGoldenCase& golden, const std::vector<float>& output)
{
    std::string text = scheduleText(golden);
    for (std::size_t frame = 0; frame < golden.frames; ++frame) {
        text += std::to_string(frame) + ' ' + valueText(output[2 * frame]) + ' ' + valueText(output[2 * frame + 1]) + '\n';
    }
    return text;
}

TEST(GoldenRender, EveryMovingCaseGivesTheSamplesItsFileWritesOut)
{
    const AK::PluginRegistration* found = record();
    ASSERT_NE(found, nullptr) << "no Quorbel record in " << kWhere;
    for (const MovingGoldenCase& golden : movingGoldenCases()) {
        if (golden.samplesFile == nullptr) continue;
        const std::string path = std::string(QUORBEL_GOLDEN_SAMPLES_DIR) + "/" + golden.samplesFile;
        std::vector<float> output;
        renderMovingGoldenCase(*found, golden, 64, &output);
        if (std::getenv("QUORBEL_GOLDEN_RECORD") != nullptr) {
            std::ofstream(path) << samplesText(golden, output);
            ADD_FAILURE() << "wrote " << path << "; check it, then record its hash";
            continue;
        }
        std::ifstream file(path);
        ASSERT_TRUE(file) << "cannot read " << path;
        std::string head, line;
        std::vector<float> written;
        while (std::getline(file, line)) {
            if (!line.empty() && line[0] == '#') {
                head += line + '\n';
                continue;
            }
            std::istringstream fields(line);
            std::size_t frame = 0;
            std::string left, right;
            ASSERT_TRUE(fields >> frame >> left >> right) << path << ": `" << line << "`";
            ASSERT_EQ(frame, written.size() / 2) << path << ": `" << line << "`";
            written.push_back(std::strtof(left.c_str(), nullptr));
            written.push_back(std::strtof(right.c_str(), nullptr));
        }
        EXPECT_EQ(head, scheduleText(golden)) << path << " describes another schedule";
        ASSERT_EQ(written.size(), output.size()) << path;
        OutputHash hash;
        for (std::size_t i = 0; i < output.size(); ++i) {
            hash.add(written[i]);
            ASSERT_EQ(std::memcmp(&written[i], &output[i], sizeof(float)), 0)
                << path << ", frame " << i / 2 << (i % 2 == 0 ? " left: " : " right: ") << output[i] << " instead of "
                << written[i];
        }
        EXPECT_EQ(hex(hash.value()), hex(golden.hash)) << path << " holds other samples than the recorded hash";
    }
}
#endif

}  // namespace
}  // namespace quorbel::golden
