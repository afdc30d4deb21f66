#pragma once
// Standard input, output and error as the tool uses them: every write to them
// is checked, and none of their descriptors can be taken by a file the tool
// opens.

#include <string_view>

namespace quorbel::tool {

// Makes sure descriptors 0, 1 and 2 are open: a closed one gets /dev/null,
// opened read-only, so that writing to it still fails as writing to a closed
// stream would, instead of landing in an output file that took its number.
void reserveStandardDescriptors();

// Writes `text` to standard output; throws a runtime ToolError saying why
// when it cannot.
void writeStandardOutput(std::string_view text);

// Flushes standard output; throws a runtime ToolError saying what failed
// when anything written to it was lost (a full disk, a closed descriptor).
void finishStandardOutput();

// Writes one line to standard error, as the tool's notes and errors are
// written; whether it arrived is for standardErrorFailed() to say. Safe to
// call from several threads.
void writeStandardErrorLine(std::string_view line);

// Whether anything written to standard error was lost.
bool standardErrorFailed();

}  // namespace quorbel::tool
