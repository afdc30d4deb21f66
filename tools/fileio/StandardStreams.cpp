/*
 * Fills gaps among descriptors 0 to 2, and checks output through both stdio and iostreams. Output
 * failures are thrown and then cleared; standard error failures stay in the stream state until
 * asked about.
 */
#include "tools/fileio/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "toolkit/ToolError.h"

namespace quorbel::tool {

void reserveStandardDescriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free number, so with 0 and 2 closed it returns 0, then 2, and dup2
        // is not needed.
        const int opened = open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

namespace {

ToolError cannotWriteOut(int error)
{
    std::string message = "cannot write to standard output";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    // Cleared so that a later finishStandardOutput() does not report this loss again.
    std::clearerr(stdout);
    std::cout.clear();
    return runtimeError(message);
}

}  // namespace

void writeStandardOutput(std::string_view text)
{
    std::cout.flush();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw cannotWriteOut(errno);
}

void finishStandardOutput()
{
    // A stream already marked bad may set no errno here; the message then gives no reason.
    errno = 0;
    std::cout.flush();
    int error = errno;
    if (std::fflush(stdout) != 0 && errno != 0) error = errno;
    if (!std::ferror(stdout) && std::cout.good()) return;
    throw cannotWriteOut(error);
}

void writeStandardErrorLine(std::string_view line)
{
    static std::mutex lines;
    const std::lock_guard<std::mutex> hold(lines);
    std::cerr << line << '\n';
    std::cerr.flush();
}

bool standardErrorFailed()
{
    std::cerr.flush();
    return std::fflush(stderr) != 0 || std::ferror(stderr) || !std::cerr.good();
}

}  // namespace quorbel::tool
