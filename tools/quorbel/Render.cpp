#include "tools/quorbel/Render.h"

#include <algorithm>

#include "hostkit/HostSession.h"
#include "tools/fileio/AudioFileReader.h"
#include "tools/fileio/AudioFileWriter.h"
#include "tools/quorbel/ChunkPipeline.h"
#include "tools/reports/ProgressBar.h"
#include "toolkit/ToolError.h"
#include "toolkit/ToolSession.h"

namespace quorbel::tool {

namespace {

constexpr int kMaxHostChannels = 255;  // uNumChannels is 8 bits

// The file is read and written in chunks of about this many frames, a whole
// number of blocks each, so that Execute sees exactly the blocks it would see
// if the file came block by block, and the file system sees few, large calls.
constexpr std::size_t kChunkFrames = 65536;

std::size_t chunkFrames(AkUInt16 blockSize)
{
    return static_cast<std::size_t>(blockSize) * std::max<std::size_t>(1, kChunkFrames / blockSize);
}

}  // namespace

RenderSummary renderFile(const QuorbelPlugin& plugin, const SessionSettings& settings, const RenderRequest& request)
{
    std::optional<OutputFile> output;
    const RenderSummary summary = renderInto(plugin, settings, request, output);
    output->commit();
    return summary;
}

RenderSummary renderInto(const QuorbelPlugin& plugin, const SessionSettings& settings, const RenderRequest& request,
                         std::optional<OutputFile>& output)
{
    AudioFileReader reader(request.inputPath);
    if (reader.channels() > kMaxHostChannels) {
        throw runtimeError(inQuotes(request.inputPath) + " has " + std::to_string(reader.channels()) +
                           " channels; a host block holds at most " + std::to_string(kMaxHostChannels));
    }
    const auto channels = static_cast<AkUInt8>(reader.channels());
    const auto sampleRate = static_cast<AkUInt32>(reader.sampleRate());

    output.emplace(request.outputPath, AudioFileWriter::kAccess);
    const std::int64_t frames = reader.lengthKnown() ? reader.frames() : -1;
    AudioFileWriter writer(*output, reader.sampleRate(), reader.channels(), frames);
    // A render makes a pair of requests per block; only the live blocks matter here.
    hostkit::HostSession session(&plugin.record(), hostkit::Bookkeeping::LiveBlocks);
    startSession(session, settings, sampleRate, channels, plugin.path());
    // The host block comes before the frames in memory, as it always has
    // here: the other way round, glibc's copies between the two ran a few
    // per cent of the render slower on the machine this was measured on.
    session.prepareInterleaved(request.blockSize);
    std::optional<ProgressBar> progress;
    if (request.progressBar) progress.emplace("rendering " + request.inputPath);

    RenderSummary summary;
    summary.channels = reader.channels();
    summary.sampleRate = reader.sampleRate();
    {
        ChunkPipeline pipeline(reader, writer, chunkFrames(request.blockSize), reader.channels());
        while (ChunkPipeline::Chunk* chunk = pipeline.next()) {
            summary.blocks += static_cast<std::int64_t>(
                session.executeInterleaved(chunk->frames.get(), chunk->count, request.blockSize));
            // A refused request leaves a block as it came; the output would not be what was asked for.
            checkSession(session, plugin.path());
            // Once handed back, the chunk belongs to the file thread, which
            // may already be reading the next frames into it.
            summary.frames += static_cast<std::int64_t>(chunk->count);
            pipeline.write(chunk);
            if (progress) progress->update(summary.frames, reader.frames());
        }
        pipeline.finish();
    }
    if (progress) progress->finish();
    reader.checkComplete();
    session.end();
    checkSession(session, plugin.path());
    writer.close();
    summary.rf64 = writer.rf64();
    summary.note = reader.note();
    return summary;
}

}  // namespace quorbel::tool
