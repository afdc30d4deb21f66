// quorbel params encode and decode against blocks written byte by byte.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/tool/HandBuiltBlocks.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace quorbel::tooltest {
namespace {

std::string blockBytes(const Block& block) { return std::string(block.begin(), block.end()); }

void expectBlock(const std::string& bytes, const Block& expected, const std::string& what)
{
    ASSERT_EQ(bytes.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(bytes[i])), expected[i])
            << what << ": byte " << i;
    }
}

nlohmann::json decode(const ScratchFolder& folder, const Block& block)
{
    writeText(folder.file("block.bin"), blockBytes(block));
    const ToolResult run = runQuorbel({"params", "decode", folder.file("block.bin")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(Params, EncodeGivesTheHandBuiltBlock)
{
    struct Case {
        const char* name;
        const char* preset;
        const Block* block;
    };
    const Case cases[] = {
        {"every setting named, words and numbers", kFullPresetJson, &kFullPresetBlock},
        {"one setting, the rest defaults", R"({"band2GainDb": 6})", &kBand2GainOnlyBlock},
        {"text values", R"({"band2GainDb": "6"})", &kBand2GainOnlyBlock},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeText(folder.file("preset.json"), c.preset);
        const ToolResult run = runQuorbel({"params", "encode", folder.file("preset.json"), folder.file("block.bin")});
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        expectBlock(readText(folder.file("block.bin")), *c.block, c.name);
    }
}

TEST(Params, DecodeGivesThePresetBack)
{
    ScratchFolder folder;
    const nlohmann::json expected = nlohmann::json::parse(R"({
      "band1Enabled": true,  "band1Channel": "mid",  "band1GainDb": -3.5,  "band1FrequencyHz": 2500,
      "band1Type": "lowpass", "band1Q": 0.5,
      "band2Enabled": true,  "band2Channel": "mid",  "band2GainDb": 6,     "band2FrequencyHz": 1000, "band2Q": 1.5,
      "band3Enabled": false, "band3Channel": "side", "band3GainDb": -4.25, "band3FrequencyHz": 320.5, "band3Q": 2,
      "band4Enabled": true,  "band4Channel": "side", "band4GainDb": 2,     "band4FrequencyHz": 90,
      "band4Type": "highpass", "band4Q": 0.75
    })");
    EXPECT_EQ(decode(folder, kFullPresetBlock), expected);

    // And the decoded preset encodes to the same bytes.
    writeText(folder.file("decoded.json"), runQuorbel({"params", "decode", folder.file("block.bin")}).out);
    const ToolResult encode = runQuorbel({"params", "encode", folder.file("decoded.json"), folder.file("again.bin")});
    ASSERT_EQ(encode.exitCode, 0) << encode.err;
    expectBlock(readText(folder.file("again.bin")), kFullPresetBlock, "decode then encode");
}

TEST(Params, DecodeListsEverySettingInIdOrder)
{
    ScratchFolder folder;
    writeText(folder.file("block.bin"), blockBytes(kBand2GainOnlyBlock));
    const ToolResult run = runQuorbel({"params", "decode", folder.file("block.bin")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const char* names[] = {"band1Enabled", "band1Channel", "band1GainDb", "band1FrequencyHz", "band1Type",
                           "band1Q", "band2Enabled", "band2Channel", "band2GainDb", "band2FrequencyHz",
                           "band2Q", "band3Enabled", "band3Channel", "band3GainDb", "band3FrequencyHz",
                           "band3Q", "band4Enabled", "band4Channel", "band4GainDb", "band4FrequencyHz",
                           "band4Type", "band4Q"};
    std::size_t previous = 0;
    for (const char* name : names) {
        const std::size_t at = run.out.find("\"" + std::string(name) + "\"");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, previous) << name << " out of ID order";
        previous = at;
    }
}

// Values without a word or a JSON number of their own still survive
// decode and encode: non-finite floats as text, codes as plain numbers, and
// floats that decimal text cannot hold exactly.
TEST(Params, UnusualValuesRoundTrip)
{
    Block block = kBand2GainOnlyBlock;
    const auto put = [&block](std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
        std::size_t i = offset;
        for (const std::uint8_t b : bytes) block[i++] = b;
    };
    put(26, {0x00, 0x00, 0x80, 0x7F});  // band2GainDb +inf
    put(43, {0x00, 0x00, 0x80, 0xFF});  // band3GainDb -inf
    put(51, {0x00, 0x00, 0xC0, 0x7F});  // band3Q NaN
    put(30, {0xCD, 0xCC, 0xCC, 0x3D});  // band2FrequencyHz 0.1f
    put(60, {0x00, 0x00, 0x00, 0x80});  // band4GainDb -0
    put(13, {0x07, 0x00, 0x00, 0x00});  // band1Type 7, no word: a high shelf
    put(22, {0x02, 0x00, 0x00, 0x00});  // band2Channel 2, no word: mid
    put(68, {0xFF, 0xFF, 0xFF, 0xFF});  // band4Type -1

    ScratchFolder folder;
    const nlohmann::json preset = decode(folder, block);
    EXPECT_EQ(preset["band2GainDb"], "inf");
    EXPECT_EQ(preset["band3GainDb"], "-inf");
    EXPECT_EQ(preset["band3Q"], "nan");
    EXPECT_EQ(preset["band1Type"], 7);
    EXPECT_EQ(preset["band2Channel"], 2);
    EXPECT_EQ(preset["band4Type"], -1);
    const ToolResult text = runQuorbel({"params", "decode", folder.file("block.bin")});
    EXPECT_NE(text.out.find("\"band2FrequencyHz\": 0.1,"), std::string::npos) << text.out;

    writeText(folder.file("decoded.json"), text.out);
    const ToolResult encode = runQuorbel({"params", "encode", folder.file("decoded.json"), folder.file("again.bin")});
    ASSERT_EQ(encode.exitCode, 0) << encode.err;
    expectBlock(readText(folder.file("again.bin")), block, "decode then encode of unusual values");
}

// The fields of the block as the layout table gives them: 22 settings in ID
// order, a byte for each flag, four bytes for each int and float.
enum class Field { Flag, Int, Float };
constexpr Field kFields[22] = {
    Field::Flag, Field::Int,   Field::Float, Field::Float, Field::Int,   Field::Float,  // band 1
    Field::Flag, Field::Int,   Field::Float, Field::Float, Field::Float,                // band 2
    Field::Flag, Field::Int,   Field::Float, Field::Float, Field::Float,                // band 3
    Field::Flag, Field::Int,   Field::Float, Field::Float, Field::Int,   Field::Float,  // band 4
};

// Float bit patterns at the edges of what text must carry: both zeros, the
// smallest and largest subnormals and normals of both signs, the largest
// finite values, integers past 2^24, infinities, quiet and signalling NaNs
// with payloads and both signs.
constexpr std::uint32_t kEdgeFloats[] = {
    0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF, 0x00800000, 0x80800000,
    0x3F800000, 0x3DCCCCCD, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F7FFFFE, 0x4B800001, 0x4CEB79A3, 0x501502F9,
    0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001, 0xFF800001, 0x7FA00001, 0x7FFFFFFF,
    0xFFFFFFFF, 0x7FC00001, 0x33800000, 0x4E6E6B28,
};

constexpr std::uint32_t kEdgeInts[] = {
    0, 1, 2, 3, 4, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 7, 0x01000001, 0xFEFFFFFF, 0x12345678, 0x80000001,
};

Block edgeBlock(std::size_t k)
{
    Block block{};
    std::size_t offset = 0;
    std::size_t flag = 0;
    for (std::size_t id = 0; id < 22; ++id) {
        if (kFields[id] == Field::Flag) {
            block[offset] = static_cast<std::uint8_t>(k * 4 + flag++);  // every byte 0 to 255 over 64 blocks
            offset += 1;
            continue;
        }
        const std::uint32_t bits = kFields[id] == Field::Float
                                       ? kEdgeFloats[(k + id * 5) % std::size(kEdgeFloats)]
                                       : kEdgeInts[(k + id) % std::size(kEdgeInts)];
        for (int b = 0; b < 4; ++b) block[offset + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        offset += 4;
    }
    return block;
}

// Every block comes back byte for byte through decode and encode: 64 blocks
// of edge values (every flag byte among them) and 32 of seeded random bytes.
// The preset text then comes back through encode and decode as well, since
// decode gives one text for one block.
TEST(Params, DecodeThenEncodeGivesBackEveryBlock)
{
    std::vector<Block> blocks;
    for (std::size_t k = 0; k < 64; ++k) blocks.push_back(edgeBlock(k));
    std::mt19937 random(76);
    for (int k = 0; k < 32; ++k) {
        Block block{};
        for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(random());
        blocks.push_back(block);
    }

    ScratchFolder folder;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::string what = "block " + std::to_string(i);
        writeText(folder.file("b.bin"), blockBytes(blocks[i]));
        const ToolResult decoded = runQuorbel({"params", "decode", folder.file("b.bin")});
        ASSERT_EQ(decoded.exitCode, 0) << what << ": " << decoded.err;
        writeText(folder.file("p.json"), decoded.out);
        const ToolResult encoded = runQuorbel({"params", "encode", folder.file("p.json"), folder.file("again.bin")});
        ASSERT_EQ(encoded.exitCode, 0) << what << ": " << encoded.err << "\n" << decoded.out;
        expectBlock(readText(folder.file("again.bin")), blocks[i], what + "\n" + decoded.out);
    }
}

}  // namespace
}  // namespace quorbel::tooltest
