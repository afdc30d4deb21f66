// The parameter block and the object's lifecycle: Init with and without a
// block, SetParamsBlock, Clone and Term. Blocks are built here byte by byte,
// little-endian, at the offsets of the packed layout.

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/plugin/ParamsTestSupport.h"

namespace quorbel::test {
namespace {

// The packed layout, written out: offsets of the 22 fields in ID order.
constexpr std::size_t kOffsets[22] = {0,  1,  5,  9,  13, 17, 21, 22, 26, 30, 34,
                                      38, 39, 43, 47, 51, 55, 56, 60, 64, 68, 72};
// True marks the one-byte fields; the other fields take four bytes. With 4 bools and 18 four-byte
// fields the block is 4 + 18 * 4 = 76 bytes, the size used throughout. The table must stay in step
// with kOffsets: field 6 is a bool at 21, so field 7 starts at 22.
constexpr bool kIsBool[22] = {true,  false, false, false, false, false, true,  false, false, false, false,
                              true,  false, false, false, false, true,  false, false, false, false, false};

// Writes through single bytes, so neither the alignment of `at` nor the byte order of the machine
// matters: 0x01020304 is stored as 04 03 02 01.
void putLittleEndian(unsigned char* at, std::uint32_t bits)
{
    at[0] = static_cast<unsigned char>(bits);
    at[1] = static_cast<unsigned char>(bits >> 8);
    at[2] = static_cast<unsigned char>(bits >> 16);
    at[3] = static_cast<unsigned char>(bits >> 24);
}

// Distinct values for every field: bools 2, 0, 1, 7; ints and float bit
// patterns unlike any default.
struct BlockValues {
    // Each field as raw bits, whatever its type, with a bool in the low byte. Comparing these with
    // fieldBits works even for a NaN, which never equals itself as a float.
    std::array<std::uint32_t, 22> bits;
};

BlockValues distinctValues()
{
    BlockValues v{};
    const std::uint8_t bools[4] = {2, 0, 1, 7};
    int boolIndex = 0;
    for (std::size_t id = 0; id < 22; ++id) {
        // The four bytes of each product differ, so a swapped or shifted byte shows. Field 1, for
        // example, gets 0x02040608 + 0x80 = 0x02040688.
        v.bits[id] = kIsBool[id] ? bools[boolIndex++] : 0x01020304u * static_cast<std::uint32_t>(id + 1) + 0x80u;
    }
    v.bits[2] = 0x7FC0BEEFu;            // band1GainDb: a NaN with a payload
    v.bits[3] = bitsOf(3000.5f);         // band1FrequencyHz
    v.bits[4] = 7;                       // band1Type: no shape of its own
    v.bits[17] = 0xFFFFFFFFu;            // band4Channel: -1
    v.bits[20] = 0x80000000u;            // band4Type: the most negative int32
    return v;
}

// The block at an odd address inside `storage`, followed by `extra` bytes.
unsigned char* buildBlock(std::vector<unsigned char>& storage, const BlockValues& v, std::size_t extra = 0)
{
    // The 0xEE filling marks the byte before the block and any extra bytes after it, so a read
    // from the wrong place brings in a foreign value. The returned pointer lies inside `storage`
    // and holds only until that vector is reassigned or destroyed.
    storage.assign(1 + 76 + extra, 0xEE);
    unsigned char* block = storage.data() + 1;
    for (std::size_t id = 0; id < 22; ++id) {
        if (kIsBool[id]) {
            block[kOffsets[id]] = static_cast<unsigned char>(v.bits[id]);
        } else {
            putLittleEndian(block + kOffsets[id], v.bits[id]);
        }
    }
    return block;
}

using ParamsBlock = ParamsTest;

// The 22 fields need 22 bits, but three whole bytes are compared, so the two spare bits of the 24
// must be set as well.
void expectAllBitsSet(const ChangeMask& mask, const char* when)
{
    for (int byte = 0; byte < 3; ++byte) EXPECT_EQ(mask.bytes[byte], 0xFF) << when << ", byte " << byte;
}

TEST_F(ParamsBlock, ConstructionLeavesTheMaskClear)
{
    auto* fresh = static_cast<QuorbelFXParams*>(CreateQuorbelFXParams(&allocator));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->changeMask.bytes[0] | fresh->changeMask.bytes[1] | fresh->changeMask.bytes[2], 0);
    fresh->Term(&allocator);
}

TEST_F(ParamsBlock, InitWithoutABlockGivesTheDefaultsAndEveryBit)
{
    auto* fresh = static_cast<QuorbelFXParams*>(CreateQuorbelFXParams(&allocator));
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->Init(&allocator, nullptr, 0), AK_Success);
    const EqSettings& s = fresh->settings;
    // The defaults, written out: all bands on, on the side signal, 0 dB.
    EXPECT_EQ(s.band1Enabled, 1);
    EXPECT_EQ(s.band1Channel, 1);
    // Compared as bits because -0.0f == 0.0f: a default of negative zero would pass a plain float
    // comparison.
    EXPECT_EQ(bitsOf(s.band1GainDb), bitsOf(0.0f));
    EXPECT_EQ(s.band1FrequencyHz, 5000.0f);
    EXPECT_EQ(s.band1Type, 1);
    EXPECT_EQ(s.band1Q, 1.0f);
    EXPECT_EQ(s.band2Enabled, 1);
    EXPECT_EQ(s.band2Channel, 1);
    EXPECT_EQ(bitsOf(s.band2GainDb), bitsOf(0.0f));
    EXPECT_EQ(s.band2FrequencyHz, 1000.0f);
    EXPECT_EQ(s.band2Q, 1.0f);
    EXPECT_EQ(s.band3Enabled, 1);
    EXPECT_EQ(s.band3Channel, 1);
    EXPECT_EQ(bitsOf(s.band3GainDb), bitsOf(0.0f));
    EXPECT_EQ(s.band3FrequencyHz, 500.0f);
    EXPECT_EQ(s.band3Q, 1.0f);
    EXPECT_EQ(s.band4Enabled, 1);
    EXPECT_EQ(s.band4Channel, 1);
    EXPECT_EQ(bitsOf(s.band4GainDb), bitsOf(0.0f));
    EXPECT_EQ(s.band4FrequencyHz, 120.0f);
    EXPECT_EQ(s.band4Type, 3);
    EXPECT_EQ(s.band4Q, 1.0f);
    expectAllBitsSet(fresh->changeMask, "after Init without a block");
    fresh->Term(&allocator);
}

TEST_F(ParamsBlock, InitWithAnOddlyPlacedBlockTakesEveryFieldAsItStands)
{
    const BlockValues v = distinctValues();
    std::vector<unsigned char> storage;
    const unsigned char* block = buildBlock(storage, v);
    // Cleared first, so that the full mask found at the end can only come from this Init.
    object->changeMask.clear();
    ASSERT_EQ(params().Init(&allocator, block, 76), AK_Success);
    for (std::size_t id = 0; id < 22; ++id) {
        EXPECT_EQ(fieldBits(object->settings, id), v.bits[id]) << kParams[id].name;
    }
    EXPECT_EQ(object->settings.band1Enabled, 2);   // stored as given, not as 1
    EXPECT_EQ(object->settings.band1Type, 7);
    EXPECT_EQ(object->settings.band4Channel, -1);
    EXPECT_EQ(object->settings.band4Type, INT32_MIN);
    expectAllBitsSet(object->changeMask, "after Init with a block");
}

TEST_F(ParamsBlock, BytesBeyondTheFirst76AreIgnored)
{
    const BlockValues v = distinctValues();
    std::vector<unsigned char> exact;
    std::vector<unsigned char> longer;
    const unsigned char* block76 = buildBlock(exact, v);
    unsigned char* block80 = buildBlock(longer, v, 4);
    // Overwrites the four bytes just past the 76 that count, so the two blocks differ only in
    // their tails.
    putLittleEndian(block80 + 76, 0xDEADBEEFu);

    ASSERT_EQ(params().SetParamsBlock(block76, 76), AK_Success);
    // The second call overwrites the object's settings, so the first result has to be copied out
    // before it.
    EqSettings from76;
    std::memcpy(&from76, &object->settings, sizeof from76);
    ASSERT_EQ(params().SetParamsBlock(block80, 80), AK_Success);
    for (std::size_t id = 0; id < 22; ++id) {
        EXPECT_EQ(fieldBits(object->settings, id), fieldBits(from76, id)) << kParams[id].name;
    }
}

TEST_F(ParamsBlock, SetParamsBlockAcceptsAnyContentAndSetsEveryBit)
{
    // Repeated over four bytes, the fills give very different floats: 0xFF a NaN, 0x7F a finite
    // value near the float maximum, 0xA5 a tiny negative number.
    for (const unsigned char fill : {0x00, 0xFF, 0x7F, 0xA5}) {
        std::vector<unsigned char> block(76, fill);
        object->changeMask.clear();
        EXPECT_EQ(params().SetParamsBlock(block.data(), 76), AK_Success) << "fill " << int(fill);
        expectAllBitsSet(object->changeMask, "after SetParamsBlock");
        // The byte must arrive unchanged: 0xA5 reads back as 165, not as 1.
        EXPECT_EQ(object->settings.band3Enabled, fill) << "fill " << int(fill);
    }
}

TEST_F(ParamsBlock, ShortOrMissingBlocksAreRefusedAndChangeNothing)
{
    const BlockValues v = distinctValues();
    std::vector<unsigned char> storage;
    const unsigned char* block = buildBlock(storage, v);
    set(9, 1234.0f);
    object->changeMask.clear();
    EqSettings before;
    // A byte copy takes any padding along too, which the memcmp below needs in order to compare
    // like with like.
    std::memcpy(&before, &object->settings, sizeof before);

    // The block really holds 76 bytes, so the stated size alone causes the refusal; 75 is the
    // largest size that still falls short.
    for (const AkUInt32 size : {0u, 1u, 40u, 75u}) {
        EXPECT_EQ(params().SetParamsBlock(block, size), AK_InvalidParameter) << "size " << size;
    }
    EXPECT_EQ(params().SetParamsBlock(nullptr, 76), AK_InvalidParameter);
    EXPECT_EQ(std::memcmp(&before, &object->settings, sizeof before), 0);
    EXPECT_EQ(object->changeMask.bytes[0] | object->changeMask.bytes[1] | object->changeMask.bytes[2], 0);
}

TEST_F(ParamsBlock, InitWithAShortOrMissingBlockRefusesItAndHoldsTheDefaults)
{
    const BlockValues v = distinctValues();
    std::vector<unsigned char> storage;
    const unsigned char* block = buildBlock(storage, v);
    struct Case {
        const unsigned char* block;
        AkUInt32 size;
    };
    // A null block with size 0 is missing here because Init accepts that pair as a request for the
    // defaults. Null with any other size listed is an error.
    for (const Case c : {Case{block, 1}, Case{block, 75}, Case{nullptr, 76}, Case{nullptr, 1}}) {
        auto* fresh = static_cast<QuorbelFXParams*>(CreateQuorbelFXParams(&allocator));
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->Init(&allocator, c.block, c.size), AK_InvalidParameter) << "size " << c.size;
        for (std::size_t id = 0; id < 22; ++id) {
            // The fixture's own object serves as the reference for the defaults, so this test must
            // not change its settings.
            EXPECT_EQ(fieldBits(fresh->settings, id), fieldBits(object->settings, id))
                << kParams[id].name << " with size " << c.size;
        }
        // Here a refused Init still marks everything, whereas a refused SetParamsBlock leaves both
        // mask and settings as they were.
        expectAllBitsSet(fresh->changeMask, "after a refused Init");
        fresh->Term(&allocator);
    }
}

TEST_F(ParamsBlock, CloneCopiesEveryBitSetsEveryMaskBitAndLeavesTheSourceAlone)
{
    const BlockValues v = distinctValues();
    std::vector<unsigned char> storage;
    params().SetParamsBlock(buildBlock(storage, v), 76);
    // With the source's mask at zero, the clone's full mask cannot be a copy of it, and the zero
    // check further down shows that cloning did not mark the source.
    object->changeMask.clear();

    const std::size_t before = allocator.requestCount();
    auto* clone = static_cast<QuorbelFXParams*>(params().Clone(&allocator));
    ASSERT_NE(clone, nullptr);
    // Exactly one request was made, so the last record read next is the clone's.
    ASSERT_EQ(allocator.requestCount(), before + 1);
    const hostkit::AllocationRecord& request = allocator.records().back();
    // That the tag is a line of the library's sources, and the clone's own,
    // is checked in Allocation.EveryRequestIsTaggedWithALineOfTheLibrarysOwnSources
    // and Allocation.EachKindOfRequestCarriesATagOfItsOwn.
    EXPECT_FALSE(request.file.empty());
    EXPECT_GT(request.line, 0u);
    EXPECT_EQ(request.size, sizeof(QuorbelFXParams));

    for (std::size_t id = 0; id < 22; ++id) {
        EXPECT_EQ(fieldBits(clone->settings, id), v.bits[id]) << kParams[id].name;
    }
    EXPECT_EQ(clone->settings.band1Enabled, 2);
    expectAllBitsSet(clone->changeMask, "clone");
    EXPECT_EQ(object->changeMask.bytes[0] | object->changeMask.bytes[1] | object->changeMask.bytes[2], 0);

    // The two objects are separate from here on.
    const float gain = 9.0f;
    // Independence is checked both ways with different fields: 8 is written in the clone and read
    // in the source, then 9 the other way round. Both new values differ from the bits in `v`, so
    // shared storage would show.
    clone->SetParam(8, &gain, 4);
    EXPECT_EQ(fieldBits(object->settings, 8), v.bits[8]);
    const float frequency = 77.0f;
    params().SetParam(9, &frequency, 4);
    EXPECT_EQ(fieldBits(clone->settings, 9), v.bits[9]);

    EXPECT_EQ(clone->Term(&allocator), AK_Success);
}

TEST_F(ParamsBlock, CloneWithoutStorageGivesNull)
{
    // The count of requests so far is the starting point, so earlier ones are unaffected and the
    // next, made by Clone, is the first to fail.
    allocator.failFrom(allocator.requestCount());
    EXPECT_EQ(params().Clone(&allocator), nullptr);
    allocator.stopFailing();
}

TEST_F(ParamsBlock, TermGivesTheStorageBack)
{
    auto* fresh = CreateQuorbelFXParams(&allocator);
    ASSERT_NE(fresh, nullptr);
    // Taken after creation, so the count includes the new object and Term must lower it by exactly
    // one. Init is never called here: Term has to work without it.
    const std::size_t live = allocator.liveCount();
    EXPECT_EQ(fresh->Term(&allocator), AK_Success);
    EXPECT_EQ(allocator.liveCount(), live - 1);
}

}  // namespace
}  // namespace quorbel::test
