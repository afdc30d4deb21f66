#pragma once
// The file side of a render on a thread of its own: it reads the input a
// chunk ahead and writes the output a chunk behind, in order, while the
// caller runs the plug-in over the chunk in between. The render then takes
// about as long as reading and writing the file alone, instead of that plus
// the processing. Memory stays at three chunks.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorbel::tool {

class AudioFileReader;
class AudioFileWriter;

class ChunkPipeline {
public:
    struct Chunk {
        // Interleaved, room for chunkFrames frames. Left uninitialised: the
        // file thread's first read touches its pages, not the caller's thread.
        std::unique_ptr<float[]> frames;
        std::size_t capacity = 0;  // frames it holds room for
        std::size_t count = 0;     // frames read into it
#if defined(QUORBEL_PIPELINE_HANDBACK_CHECK)
        std::atomic<unsigned> fills{0};  // reads into it, for the check in write()
#endif
    };

    // Starts reading. The reader and the writer belong to the pipeline's
    // thread until finish() returns or the pipeline ends.
    ChunkPipeline(AudioFileReader& reader, AudioFileWriter& writer, std::size_t chunkFrames, int channels);
    // Stops the thread; what was not written yet is dropped.
    ~ChunkPipeline();
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // The next chunk of the input, or null at its end. Rethrows what the
    // thread met reading or writing.
    Chunk* next();
    // Hands a chunk from next() back, processed, to be written. From here on
    // the chunk is the thread's: the caller reads nothing more of it.
    void write(Chunk* chunk);
    // Waits until everything handed back is written; rethrows what the
    // thread met.
    void finish();

private:
    void run();
    void rethrowFailure();

    AudioFileReader& reader_;
    AudioFileWriter& writer_;
    std::vector<Chunk> chunks_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk*> free_;     // for the thread to read into
    std::deque<Chunk*> read_;     // read, for the caller
    std::deque<Chunk*> written_;  // processed, for the thread to write
    bool endOfInput_ = false;
    bool stopping_ = false;
    bool writing_ = false;  // the thread holds a chunk it is writing
    std::exception_ptr failure_;
#if defined(QUORBEL_PIPELINE_HANDBACK_CHECK)
    std::atomic<bool> settled_{false};  // no more reads will come
#endif
    std::thread thread_;
};

}  // namespace quorbel::tool
