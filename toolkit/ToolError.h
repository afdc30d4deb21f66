#pragma once
// The one way the tool fails: a message for one line of stderr and the exit
// code that goes with it.

#include <stdexcept>
#include <string>

#include "toolkit/MessageText.h"

namespace quorbel::tool {

enum class ExitCode : int {
    Success = 0,
    Runtime = 1,  // files, presets, the plug-in library or the plug-in itself
    Usage = 2,    // the command line: options, setting names, values, ranges
};

class ToolError : public std::runtime_error {
public:
    ToolError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}

    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

inline ToolError usageError(const std::string& message) { return ToolError(ExitCode::Usage, message); }

inline ToolError runtimeError(const std::string& message) { return ToolError(ExitCode::Runtime, message); }

// `path` in quotes, the way every message names a file: whole, but escaped.
inline std::string inQuotes(const std::string& path) { return "'" + escaped(path) + "'"; }

}  // namespace quorbel::tool
