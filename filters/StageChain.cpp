// Design side of the stage chain: building from a layout. The response and
// the normalisation are inline in the header; the per-sample loop is in
// StageChainProcess.cpp.
#include "filters/StageChain.h"

namespace quorbel::filters {

void StageChain::build(const RootLayout& layout) {
    numStages = (layout.rootCount + 1) / 2;
    for (int i = 0; i < numStages; ++i) {
        const RootPair& pair = layout.pairs[i];
        if (holdsSingleRealRoot(pair)) {
            stages[i].fromRealRoot(pair.pole1, pair.zero1);
        } else {
            stages[i].fromRootPair(pair.pole1, pair.zero1, pair.pole2, pair.zero2);
        }
    }
    if (numStages == 0) {
        return;
    }
    normalise(responsePhasors(layout.normalW * kCyclesPerRadian), layout.normalGain);
}

}  // namespace quorbel::filters
