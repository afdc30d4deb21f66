/*
 * Gives formats their printable names and runs a whole recording through any FormatHost, splitting
 * it into channels, processing it block by block and interleaving the result.
 */
#include "tests/plugins/FormatHost.h"

#include <algorithm>

namespace quorbel::plugintest {

const char* formatName(Format format)
{
    switch (format) {
    case Format::Clap:
        return "CLAP";
    case Format::Vst3:
        return "VST3";
    case Format::Lv2:
        return "LV2";
    }
    return "?";
}

// Input must be stereo, blockFrames above 0 and no larger than the host was opened for.
tooltest::Audio render(FormatHost& host, const tooltest::Audio& input, std::size_t blockFrames,
                       const std::function<void(std::int64_t)>& beforeBlock)
{
    const std::size_t frames = input.frames();
    std::vector<float> inLeft(frames), inRight(frames), outLeft(frames), outRight(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        inLeft[i] = input.samples[2 * i];
        inRight[i] = input.samples[2 * i + 1];
    }
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        const std::size_t count = std::min(blockFrames, frames - start);
        // Comes before process, so values set in the callback go out with this very block.
        if (beforeBlock) beforeBlock(static_cast<std::int64_t>(start));
        host.process(inLeft.data() + start, inRight.data() + start, outLeft.data() + start, outRight.data() + start,
                     static_cast<std::uint32_t>(count));
    }
    // Copying the input carries over its sample rate and channel count.
    tooltest::Audio output = input;
    for (std::size_t i = 0; i < frames; ++i) {
        output.samples[2 * i] = outLeft[i];
        output.samples[2 * i + 1] = outRight[i];
    }
    return output;
}

}  // namespace quorbel::plugintest
