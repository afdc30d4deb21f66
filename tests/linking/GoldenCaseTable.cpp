/*
 * Gives C callers the C++ golden table as plain functions that pass numbers, strings and
 * out-parameters, since C cannot read the containers behind it. A caller asks for a count first,
 * then uses indices below it, for cases, for the changes within a case and for block sizes.
 */
#include "tests/linking/GoldenCaseTable.h"

#include <algorithm>
#include <iterator>

#include "tests/support/GoldenCases.h"

using quorbel::golden::goldenCases;

extern "C" {

unsigned goldenCaseCount(void) { return static_cast<unsigned>(goldenCases().size()); }
const char* goldenCaseName(unsigned index) { return goldenCases().at(index).name; }
uint32_t goldenCaseSampleRate(unsigned index) { return goldenCases().at(index).sampleRate; }
uint64_t goldenCaseHash(unsigned index) { return goldenCases().at(index).hash; }

unsigned goldenCaseChangeCount(unsigned index)
{
    return static_cast<unsigned>(goldenCases().at(index).changes.size());
}

void goldenCaseChange(unsigned index, unsigned change, uint16_t* id, float* value)
{
    const auto& [changeId, changeValue] = goldenCases().at(index).changes.at(change);
    *id = changeId;
    *value = changeValue;
}

unsigned goldenBlockSizeCount(void) { return static_cast<unsigned>(std::size(quorbel::golden::kGoldenBlockSizes)); }
uint16_t goldenBlockSize(unsigned index) { return quorbel::golden::kGoldenBlockSizes[index]; }

size_t goldenFrameCount(void) { return quorbel::golden::kGoldenFrames; }

// The caller's buffer must hold two floats per frame, so 64 frames need room for 128.
void goldenSignalInto(float* interleaved, size_t frames)
{
    const std::vector<float> signal = quorbel::golden::goldenSignal(frames);
    std::copy(signal.begin(), signal.end(), interleaved);
}

}  // extern "C"
