#include "tools/quorbel/ChunkPipeline.h"

#include <pthread.h>

#include <chrono>
#include <csignal>

#include "tools/fileio/AudioFileReader.h"
#include "tools/fileio/AudioFileWriter.h"
#include "tools/fileio/FatalSignals.h"

namespace quorbel::tool {

namespace {

// One chunk with the caller, one being read, one being written.
constexpr std::size_t kChunkCount = 3;

}  // namespace

ChunkPipeline::ChunkPipeline(AudioFileReader& reader, AudioFileWriter& writer, std::size_t chunkFrames, int channels)
    : reader_(reader), writer_(writer), chunks_(kChunkCount)
{
    for (Chunk& chunk : chunks_) {
        chunk.frames.reset(new float[chunkFrames * static_cast<std::size_t>(channels)]);
        chunk.capacity = chunkFrames;
        free_.push_back(&chunk);
    }
    // The thread starts with the fatal signals held back, so that those sent
    // to the process reach the main thread; see run() for the two it takes.
    const FatalSignalBlock block;
    thread_ = std::thread([this] { run(); });
}

ChunkPipeline::~ChunkPipeline()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

ChunkPipeline::Chunk* ChunkPipeline::next()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !read_.empty() || endOfInput_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    if (read_.empty()) return nullptr;
    Chunk* chunk = read_.front();
    read_.pop_front();
    return chunk;
}

void ChunkPipeline::write(Chunk* chunk)
{
#if defined(QUORBEL_PIPELINE_HANDBACK_CHECK)
    const unsigned fills = chunk->fills.load(std::memory_order_relaxed);
#endif
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        written_.push_back(chunk);
    }
    changed_.notify_all();
#if defined(QUORBEL_PIPELINE_HANDBACK_CHECK)
    // The ThreadSanitizer build waits here until the thread has read new
    // frames into the chunk (or will read no more), watching only relaxed
    // atomics, which order nothing. A caller that still touches the chunk
    // then races with that read every time, not only when the scheduler
    // lines the two up, and ThreadSanitizer reports it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (chunk->fills.load(std::memory_order_relaxed) == fills && !settled_.load(std::memory_order_relaxed) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
#endif
}

void ChunkPipeline::finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (written_.empty() && !writing_ && endOfInput_) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
}

// Writing comes first, so that the output follows the input in order and no
// more than three chunks are ever held; otherwise the thread reads ahead.
void ChunkPipeline::run()
{
    // A write past the file-size limit or into a closed pipe raises its
    // signal in the thread that writes: here. Held back, it would only fail
    // the write; taken, it ends the tool as it would end any other.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, SIGXFSZ);
    sigaddset(&own, SIGPIPE);
    // Under a watch (a batch), such a write fails that file alone.
    if (!fatalSignalsWatched()) pthread_sigmask(SIG_UNBLOCK, &own, nullptr);

    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopping_ || !written_.empty() || (!endOfInput_ && !free_.empty());
        });
        if (stopping_) return;
        try {
            if (!written_.empty()) {
                Chunk* chunk = written_.front();
                written_.pop_front();
                writing_ = true;
                lock.unlock();
                writer_.write(chunk->frames.get(), chunk->count);
                lock.lock();
                writing_ = false;
                free_.push_back(chunk);
            } else {
                Chunk* chunk = free_.front();
                free_.pop_front();
                lock.unlock();
                chunk->count = reader_.read(chunk->frames.get(), chunk->capacity);
#if defined(QUORBEL_PIPELINE_HANDBACK_CHECK)
                chunk->fills.fetch_add(1, std::memory_order_relaxed);
                if (chunk->count == 0) settled_.store(true, std::memory_order_relaxed);
#endif
                lock.lock();
                if (chunk->count == 0) {
                    endOfInput_ = true;
                    free_.push_back(chunk);
                } else {
                    read_.push_back(chunk);
                }
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            writing_ = false;
            failure_ = std::current_exception();
#if defined(QUORBEL_PIPELINE_HANDBACK_CHECK)
            settled_.store(true, std::memory_order_relaxed);
#endif
            changed_.notify_all();
            return;
        }
        changed_.notify_all();
    }
}

}  // namespace quorbel::tool
