#pragma once
// Runs the built quorbel program and captures what it says and returns.

#include <string>
#include <vector>

namespace quorbel::tooltest {

struct ToolResult {
    int exitCode = -1;  // the status it exited with; 128 + n when killed by signal n
    std::string out;
    std::string err;
};

// quorbel with these arguments, standard input closed.
ToolResult runQuorbel(const std::vector<std::string>& arguments);

// The command line as text, for failure messages.
std::string commandLine(const std::vector<std::string>& arguments);

// The number of lines in `text` (a last line without a newline counts).
int lineCount(const std::string& text);

}  // namespace quorbel::tooltest
