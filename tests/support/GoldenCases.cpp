#include "tests/support/GoldenCases.h"

#include <cstring>

namespace quorbel::golden {

namespace {

// Parameter IDs by band: enable, channel, gain, frequency, type or Q, Q.
enum : AkPluginParamID {
    // Bands 1 and 4 take six IDs and bands 2 and 3 five, as those have no type: 6 + 5 + 5 + 6 =
    // 22, so the IDs run from 0 to 21.
    B1On = 0, B1Ch = 1, B1Gain = 2, B1Freq = 3, B1Type = 4, B1Q = 5,
    B2On = 6, B2Ch = 7, B2Gain = 8, B2Freq = 9, B2Q = 10,
    B3On = 11, B3Ch = 12, B3Gain = 13, B3Freq = 14, B3Q = 15,
    B4On = 16, B4Ch = 17, B4Gain = 18, B4Freq = 19, B4Type = 20, B4Q = 21,
};

// Channel and type are integer settings but are written as floats, because SetParam receives each
// value as a float.
constexpr float kMid = 0.0f;
constexpr float kSide = 1.0f;
constexpr float kLowPass = 0.0f, kHighShelf = 1.0f, kHighPass = 2.0f, kLowShelf = 3.0f;

using Changes = std::vector<std::pair<AkPluginParamID, float>>;

// Takes the enable ID of the band to keep, not its number. With B1On the list starts {6, 0}, {11,
// 0}, {16, 0} and then holds the band's own changes. The kept band is not switched on here; it
// relies on its default.
Changes only(AkPluginParamID keptBand, Changes band)
{
    Changes changes;
    for (const AkPluginParamID enable : {B1On, B2On, B3On, B4On}) {
        if (enable != keptBand) changes.emplace_back(enable, 0.0f);
    }
    changes.insert(changes.end(), band.begin(), band.end());
    return changes;
}

// Every band on and every gain non-zero, bands 1 and 2 on mid, 3 and 4 on side.
Changes split()
{
    // No enable flag and no Q for bands 1 and 4 is sent, so those stay at their defaults.
    return {{B1Ch, kMid},  {B1Gain, 6},   {B1Freq, 5000}, {B1Type, kHighShelf},
            {B2Ch, kMid},  {B2Gain, -4},  {B2Freq, 1000}, {B2Q, 1.0f},
            {B3Ch, kSide}, {B3Gain, 3},   {B3Freq, 500},  {B3Q, 2.0f},
            {B4Ch, kSide}, {B4Gain, -6},  {B4Freq, 120},  {B4Type, kLowShelf}};
}

}  // namespace

// Recorded from the build of commit e17b873, before settings could move.
const std::vector<GoldenCase>& goldenCases()
{
    // Built on the first call and kept until the program ends, so references to the cases stay
    // valid.
    static const std::vector<GoldenCase> cases = {
        {"defaults", 48000, {}, 0x4a57489ef85fa7a0ull},
        {"every band off: the mid-side round trip", 48000, {{B1On, 0}, {B2On, 0}, {B3On, 0}, {B4On, 0}}, 0x9a06598847b9b9deull},
        {"band 1 low pass 1 kHz on mid", 48000, only(B1On, {{B1Ch, kMid}, {B1Type, kLowPass}, {B1Freq, 1000}}), 0x27a4ca7237f0545cull},
        {"band 4 high pass 150 Hz on side", 48000, only(B4On, {{B4Type, kHighPass}, {B4Freq, 150}}), 0x2b722d8a29716729ull},
        {"band 4 low shelf +6 dB at 200 Hz on mid", 48000,
         only(B4On, {{B4Ch, kMid}, {B4Type, kLowShelf}, {B4Freq, 200}, {B4Gain, 6}}), 0xe122150f9f721300ull},
        {"band 1 high shelf -9 dB at 6 kHz on side", 48000,
         only(B1On, {{B1Type, kHighShelf}, {B1Freq, 6000}, {B1Gain, -9}}), 0x29bddb3c860ca534ull},
        {"band 1 type 7 builds a high shelf", 48000, only(B1On, {{B1Type, 7}, {B1Freq, 3000}, {B1Gain, 4}}), 0x7c2db14a3cb96c95ull},
        {"band 2 peaking +8 dB at 2.5 kHz, Q 2, on mid", 48000,
         only(B2On, {{B2Ch, kMid}, {B2Gain, 8}, {B2Freq, 2500}, {B2Q, 2}}), 0x3efbde4ad3b6e6bbull},
        {"band 3 peaking -12 dB at 300 Hz, Q 0.7, on side", 48000,
         only(B3On, {{B3Gain, -12}, {B3Freq, 300}, {B3Q, 0.7f}}), 0x4a7c127a6475eb5aull},
        {"split: two bands on mid, two on side", 48000, split(), 0x5f29928efcb9de68ull},
        {"every band on mid", 44100,
         {{B1Ch, kMid}, {B1Type, kLowPass}, {B1Freq, 12000}, {B2Ch, kMid}, {B2Gain, 5}, {B2Freq, 80}, {B2Q, 0.5f},
          {B3Ch, kMid}, {B3Gain, -7}, {B3Freq, 4000}, {B3Q, 4}, {B4Ch, kMid}, {B4Type, kHighPass}, {B4Freq, 40}},
         0xb6089bfdc3a0224dull},
        {"split at 8000 Hz, designed at 11025 Hz", 8000, split(), 0x9d3f49d75b27a7ffull},
        {"split at 192000 Hz", 192000, split(), 0xa9e6a423f78424e9ull},
        {"cutoffs past the range, clamped, at 22050 Hz", 22050,
         only(B1On, {{B1Type, kLowShelf}, {B1Freq, 30000}, {B1Gain, 40}}), 0xeaf388b8b9e27fa0ull},
    };
    return cases;
}

// Every kind of band gliding and fading, and changes arriving while bands
// move, over 1024 frames: a glide of two octaves on a low pass (band 1) and
// one of 15 dB on a bell (band 2); a bell switched off, gliding to 0 dB as
// it fades out (band 3); a high pass turned low shelf, fading out and in
// (band 4); a low pass moved from mid to side, fading out and in (band 1);
// the bell switched on again, gliding in from 0 dB (band 3); a bell stepped
// 2.3 octaves, gliding out and in again (band 2), its gain changed on the
// way; a low pass switched off, fading out (band 1); a shelf's gain and a
// bell's Q gliding (bands 4 and 3).
// Recorded from the build of commit 2babac1; the moving-settings tests hold
// the same schedule to their own reference of every band, run in band order.
const std::vector<MovingGoldenCase>& movingGoldenCases()
{
    static const std::vector<MovingGoldenCase> cases = {
        {"every kind of band gliding and fading",
         48000,
         {{B1Ch, kMid}, {B1Type, kLowPass}, {B1Freq, 8000}, {B2Ch, kMid}, {B2Gain, 6}, {B2Freq, 1000}, {B2Q, 1},
          {B3Ch, kSide}, {B3Gain, -6}, {B3Freq, 4000}, {B3Q, 2}, {B4Ch, kSide}, {B4Type, kHighPass}, {B4Freq, 100}},
         {{128, {{B1Freq, 2000}, {B2Gain, -9}}},
          {256, {{B3On, 0}, {B4Type, kLowShelf}, {B4Gain, 6}}},
          {384, {{B1Ch, kSide}}},
          {512, {{B3On, 1}, {B2Freq, 200}}},
          {640, {{B1On, 0}, {B4Gain, -6}}},
          {704, {{B2Gain, 3}}},
          {768, {{B3Q, 8}}}},
         1024,
         "moving-settings.txt",
         0x1cb9870ece35114full},
    };
    return cases;
}

const char* goldenParamName(AkPluginParamID id)
{
    static const char* const names[] = {
        "band1Enabled", "band1Channel", "band1GainDb", "band1FrequencyHz", "band1Type", "band1Q",
        "band2Enabled", "band2Channel", "band2GainDb", "band2FrequencyHz", "band2Q",
        "band3Enabled", "band3Channel", "band3GainDb", "band3FrequencyHz", "band3Q",
        "band4Enabled", "band4Channel", "band4GainDb", "band4FrequencyHz", "band4Type", "band4Q",
    };
    return id < sizeof names / sizeof names[0] ? names[id] : "?";
}

std::vector<float> goldenSignal(std::size_t frames)
{
    // xorshift64*, seeded; the top 24 bits give a sample on a grid of 2^-24.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // The state must never be zero, since the shifts would then give zero for ever. The
    // multiplication shapes only the returned value and does not feed back into the state.
    const auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    };
    // Both channels draw from one generator in turn, left at even indices and right at odd ones. A
    // longer signal therefore begins with the same samples as a shorter one.
    std::vector<float> interleaved(frames * 2);
    for (float& sample : interleaved) {
        const auto top = static_cast<std::int32_t>(next() >> 40);  // 0 .. 2^24 - 1
        // 0 gives -0.5 and 0xFFFFFF gives 0.5 - 2^-24. The integer's magnitude is at most 2^23, so
        // the conversion and the scaling are exact and no rounding mode can alter the signal.
        sample = static_cast<float>(top - 0x800000) * 0x1.0p-24f;  // [-0.5, 0.5)
    }
    return interleaved;
}

// Works on the bit pattern, so 0 and -0 hash differently, as do NaNs with different payloads.
void OutputHash::add(float sample)
{
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    // Shifting takes the low byte first on any host: 1.0f is 0x3F800000 and goes in as 00, 00, 80,
    // 3F.
    for (int b = 0; b < 4; ++b) {
        hash_ ^= (bits >> (8 * b)) & 0xFFu;
        hash_ *= 0x100000001b3ull;
    }
}

}  // namespace quorbel::golden
