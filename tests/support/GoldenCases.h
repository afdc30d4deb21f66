#pragma once
// The golden-render table: fixed settings over a fixed seeded signal, each
// rendered through the plug-in at several block sizes and hashed. The hashes
// beside the cases were recorded once and are checked on every platform the
// effect ships on, so a compiler, a maths library or a change in the code
// that moves a single output bit shows up as a failed case.

#include <cstdint>
#include <utility>
#include <vector>

#include "host/AkTypes.h"

namespace quorbel::golden {

struct GoldenCase {
    const char* name;
    AkUInt32 sampleRate;
    // Sent through SetParam, in order, after Init with the defaults.
    std::vector<std::pair<AkPluginParamID, float>> changes;
    std::uint64_t hash;  // FNV-1a of the output's bits, frame by frame, left then right
};

// Settings that move while the signal runs. The case's changes are sent
// before the effect's Init and take effect at once; each move's changes are
// sent before the block that starts at its frame, and glide or fade from
// there. The blocks are cut at the moves' frames, and a glide cut into
// blocks sounds as one block, so the output does not depend on the block
// size either.
struct GoldenMove {
    std::size_t frame;
    std::vector<std::pair<AkPluginParamID, float>> changes;
};

struct MovingGoldenCase {
    const char* name;
    AkUInt32 sampleRate;
    std::vector<std::pair<AkPluginParamID, float>> changes;
    std::vector<GoldenMove> moves;
    std::size_t frames;
    // The file beside this table (tests/golden/) that writes out the case's
    // schedule and every sample it gives, as text; null for none.
    const char* samplesFile;
    std::uint64_t hash;
};

const std::vector<MovingGoldenCase>& movingGoldenCases();

// A setting's name, as the tools and presets write it ("band2GainDb").
const char* goldenParamName(AkPluginParamID id);

// Block sizes (uMaxFrames) each case renders at; with settings that never
// change, the output does not depend on them.
inline constexpr AkUInt16 kGoldenBlockSizes[] = {1, 64, 1024};

// Frames of signal per case: four 1024-frame blocks and a short one.
inline constexpr std::size_t kGoldenFrames = 4 * 1024 + 37;

const std::vector<GoldenCase>& goldenCases();

// The signal: two independent channels of uniform noise at half scale,
// from a generator written out here, the same on every platform.
std::vector<float> goldenSignal(std::size_t frames);

// FNV-1a, 64 bits, over the bytes of each float in little-endian order.
class OutputHash {
public:
    void add(float sample);
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace quorbel::golden
