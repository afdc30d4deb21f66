#include "tools/quorbel/Render.h"

#include <vector>

#include "tools/quorbel/AudioFileReader.h"
#include "tools/quorbel/AudioFileWriter.h"
#include "tools/quorbel/EffectSession.h"
#include "tools/quorbel/HostBlock.h"
#include "tools/quorbel/ProgressBar.h"
#include "tools/quorbel/ToolError.h"

namespace quorbel::tool {

namespace {

constexpr int kMaxHostChannels = 255;  // uNumChannels is 8 bits

}  // namespace

RenderSummary renderFile(const LoadedPlugin& plugin, const SessionSettings& settings, const RenderRequest& request)
{
    AudioFileReader reader(request.inputPath);
    if (reader.channels() > kMaxHostChannels) {
        throw runtimeError(inQuotes(request.inputPath) + " has " + std::to_string(reader.channels()) +
                           " channels; a host block holds at most " + std::to_string(kMaxHostChannels));
    }
    const auto channels = static_cast<AkUInt8>(reader.channels());
    const auto sampleRate = static_cast<AkUInt32>(reader.sampleRate());

    OutputFile output(request.outputPath, AudioFileWriter::kAccess);
    AudioFileWriter writer(output, reader.sampleRate(), reader.channels());
    EffectSession session(plugin, settings, sampleRate, channels);
    HostBlock block(channels, request.blockSize);
    std::vector<float> frames(static_cast<std::size_t>(channels) * request.blockSize);
    ProgressBar progress("rendering " + request.inputPath);

    RenderSummary summary;
    summary.channels = reader.channels();
    summary.sampleRate = reader.sampleRate();
    for (;;) {
        const std::size_t count = reader.read(frames.data(), request.blockSize);
        if (count == 0) break;
        block.fill(frames.data(), static_cast<AkUInt16>(count));
        session.execute(block.buffer());
        block.drain(frames.data());
        writer.write(frames.data(), count);
        summary.frames += static_cast<std::int64_t>(count);
        ++summary.blocks;
        progress.update(summary.frames, reader.frames());
    }
    progress.finish();
    reader.checkComplete();
    session.finish();
    writer.close();
    output.commit();
    return summary;
}

}  // namespace quorbel::tool
