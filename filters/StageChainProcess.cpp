// The per-sample loop of the stage chain, Direct Form II. The design side is
// in StageChain.cpp.
#include "filters/StageChain.h"

namespace quorbel::filters {

namespace {

template <typename Sample>
void runStages(const StageChain& chain, int count, Sample* samples, ChannelState& state) {
    const int numStages = chain.numStages;
    if (count <= 0 || numStages <= 0) {
        return;
    }
    // The first stage carries the bias; its coefficients and memory stay in
    // locals for the block and are written back once.
    const SosStage first = chain.stages[0];
    SectionState* const sections = state.sections;
    double bias = state.bias;
    double w1 = sections[0].w1;
    double w2 = sections[0].w2;

    for (int i = 0; i < count; ++i) {
        bias = -bias;
        const double x = static_cast<double>(samples[i]);
        const double w = ((x - first.a1 * w1) - first.a2 * w2) + bias;
        double y = (first.b1 * w1 + first.b0 * w) + first.b2 * w2;
        w2 = w1;
        w1 = w;
        for (int s = 1; s < numStages; ++s) {
            const SosStage& stage = chain.stages[s];
            SectionState& section = sections[s];
            const double ws = (y - stage.a1 * section.w1) - stage.a2 * section.w2;
            y = (stage.b1 * section.w1 + stage.b0 * ws) + stage.b2 * section.w2;
            section.w2 = section.w1;
            section.w1 = ws;
        }
        samples[i] = static_cast<Sample>(y);
    }

    sections[0].w1 = w1;
    sections[0].w2 = w2;
    state.bias = bias;
}

}  // namespace

void StageChain::process(int count, float* samples, ChannelState& state) const {
    runStages(*this, count, samples, state);
}

void StageChain::process(int count, double* samples, ChannelState& state) const {
    runStages(*this, count, samples, state);
}

}  // namespace quorbel::filters
