#ifndef QUORBEL_TESTS_LINKING_GOLDEN_CASE_TABLE_H
#define QUORBEL_TESTS_LINKING_GOLDEN_CASE_TABLE_H
/* The golden-render table (tests/support/GoldenCases.h) for a host written in
   C: the cases, their recorded hashes, the block sizes and the signal. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

unsigned goldenCaseCount(void);
const char* goldenCaseName(unsigned index);
uint32_t goldenCaseSampleRate(unsigned index);
uint64_t goldenCaseHash(unsigned index);
/* The case's changes, sent through SetParam in order after Init with the defaults. */
unsigned goldenCaseChangeCount(unsigned index);
void goldenCaseChange(unsigned index, unsigned change, uint16_t* id, float* value);

unsigned goldenBlockSizeCount(void);
uint16_t goldenBlockSize(unsigned index);

/* Frames per case, and the case signal, interleaved left and right. */
size_t goldenFrameCount(void);
void goldenSignalInto(float* interleaved, size_t frames);

#ifdef __cplusplus
}
#endif

#endif
