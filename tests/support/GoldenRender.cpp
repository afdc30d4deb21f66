/*
 * Both functions drive a new host session in the same order: parameters are made and set, the
 * effect is made, the signal is processed in place, the session is ended and its reported problems
 * become test failures. One keeps its settings for the whole signal, the other changes them
 * between pieces of it. Failed expectations do not stop the render, so a hash comes back even
 * after one.
 */
#include "tests/support/GoldenRender.h"

#include <gtest/gtest.h>

#include <string>

#include "hostkit/HostSession.h"

namespace quorbel::golden {

std::uint64_t renderGoldenCase(const AK::PluginRegistration& record, const GoldenCase& golden, AkUInt16 blockSize,
                               std::vector<float>* output)
{
    SCOPED_TRACE(testing::Message() << golden.name << ", blocks of " << blockSize << " frames");
    hostkit::HostSession session(&record);
    EXPECT_EQ(session.makeParams(), AK_Success);
    for (const auto& [id, value] : golden.changes) EXPECT_EQ(session.set(id, value), AK_Success);
    EXPECT_EQ(session.makeEffect(golden.sampleRate, 2), AK_Success);

    std::vector<float> signal = goldenSignal(kGoldenFrames);
    session.executeInterleaved(signal.data(), kGoldenFrames, blockSize);
    session.end();
    for (const std::string& problem : session.problems()) ADD_FAILURE() << "the plug-in " << problem;

    OutputHash hash;
    for (const float sample : signal) hash.add(sample);
    // Moving the samples out empties the signal, so this has to come after the hash is taken.
    if (output != nullptr) *output = std::move(signal);
    return hash.value();
}

std::uint64_t renderMovingGoldenCase(const AK::PluginRegistration& record, const MovingGoldenCase& golden,
                                     AkUInt16 blockSize, std::vector<float>* output)
{
    SCOPED_TRACE(testing::Message() << golden.name << ", blocks of " << blockSize << " frames");
    hostkit::HostSession session(&record);
    EXPECT_EQ(session.makeParams(), AK_Success);
    for (const auto& [id, value] : golden.changes) EXPECT_EQ(session.set(id, value), AK_Success);
    EXPECT_EQ(session.makeEffect(golden.sampleRate, 2), AK_Success);

    std::vector<float> signal = goldenSignal(golden.frames);
    std::size_t done = 0;
    // The pass after the last move renders the tail. Moves at frames 100 and 300 of 1000 give the
    // pieces 0-100, 100-300 and 300-1000. Moves must be in ascending order and within the signal,
    // since until - done is unsigned.
    for (std::size_t move = 0; move <= golden.moves.size(); ++move) {
        const std::size_t until = move < golden.moves.size() ? golden.moves[move].frame : golden.frames;
        // Two interleaved samples per frame, so frame 100 starts at sample 200.
        session.executeInterleaved(signal.data() + 2 * done, until - done, blockSize);
        done = until;
        if (move == golden.moves.size()) break;
        for (const auto& [id, value] : golden.moves[move].changes) EXPECT_EQ(session.set(id, value), AK_Success);
    }
    session.end();
    for (const std::string& problem : session.problems()) ADD_FAILURE() << "the plug-in " << problem;

    OutputHash hash;
    for (const float sample : signal) hash.add(sample);
    if (output != nullptr) *output = std::move(signal);
    return hash.value();
}

}  // namespace quorbel::golden
