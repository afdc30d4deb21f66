/*
 * Runs the program as a child process and returns its exit status with everything it wrote. Both
 * streams go to temporary files instead of pipes, so the child cannot stall on a full pipe while
 * the parent waits for it. The files are created before the fork, opened by path in the child, and
 * read and removed only after waitpid has returned.
 */
#include "tests/tool/ToolRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorbel::tooltest {

namespace {

std::string readAndRemove(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

std::string captureFile(const char* stream)
{
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/quorbel-tool-test-XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        std::perror(stream);
        std::abort();
    }
    close(descriptor);
    return name;
}

}  // namespace

ToolResult runQuorbel(const std::vector<std::string>& arguments)
{
    const std::string outPath = captureFile("stdout");
    const std::string errPath = captureFile("stderr");
    std::vector<std::string> argv{QUORBEL_TOOL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        // _exit leaves out the exit handlers and stdio buffers inherited from the parent. A failed
        // execv also gives 127.
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ToolResult result;
    // A death by signal 11 gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readAndRemove(outPath);
    result.err = readAndRemove(errPath);
    return result;
}

std::string commandLine(const std::vector<std::string>& arguments)
{
    std::string line = "quorbel";
    for (const std::string& a : arguments) line += " " + a;
    return line;
}

int lineCount(const std::string& text)
{
    int lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    // "a\\nb" counts as 2, "a\\n" as 1 and an empty text as 0.
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

}  // namespace quorbel::tooltest
