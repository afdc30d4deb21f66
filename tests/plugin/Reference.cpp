/*
 * Computes the expected output in plain float arithmetic: encode turns the valid frames of
 * channels 0 and 1 into scaled sum and difference signals, Peaking filters such a signal in place,
 * and decode writes the pair back as two channels. Each Peaking object keeps its last two inputs
 * and outputs, so successive run calls continue one signal.
 */
#include "tests/plugin/Reference.h"

#include <cmath>

namespace quorbel::test::reference {

namespace {
constexpr float kScale = 0.70710677f;
}

MidSide encode(const HostBlock& block)
{
    const std::size_t n = block.validFrames();
    MidSide signals{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const float l = block.channel(0)[i];
        const float r = block.channel(1)[i];
        signals.mid[i] = (l + r) * kScale;
        signals.side[i] = (l - r) * kScale;
    }
    return signals;
}

void decode(const MidSide& signals, HostBlock& block)
{
    for (std::size_t i = 0; i < signals.mid.size(); ++i) {
        block.channel(0)[i] = (signals.mid[i] + signals.side[i]) * kScale;
        block.channel(1)[i] = (signals.mid[i] - signals.side[i]) * kScale;
    }
}

Peaking::Peaking(float gainDb, float frequencyHz, float q, float sampleRate)
{
    // The exponent is gain / 40, so +40 dB gives a = 10. At 0 dB a is 1, u equals v, and the
    // numerator matches the denominator.
    const float a = std::pow(10.0f, gainDb * 0.025f);
    const float w0 = static_cast<float>(double(frequencyHz) * 6.283185307179586 / double(sampleRate));
    const float alpha = std::sin(w0) * (0.5f / q);
    const float u = alpha / a;
    const float v = alpha * a;
    const float r = 1.0f / (u + 1.0f);
    a2_ = (1.0f - u) * r;
    a1_ = (std::cos(w0) * -2.0f) * r;
    b1_ = a1_;
    b0_ = (v + 1.0f) * r;
    b2_ = (1.0f - v) * r;
}

void Peaking::run(std::vector<float>& samples)
{
    for (float& sample : samples) {
        const float x = sample;
        const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        // The older sample moves on first; the other order would overwrite x1_ before it is saved.
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        sample = y;
    }
}

}  // namespace quorbel::test::reference
