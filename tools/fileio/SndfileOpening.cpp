/*
 * Hands out one process-wide lock, and close-on-exec duplicates that share the original
 * descriptor's file offset.
 */
#include "tools/fileio/SndfileOpening.h"

#include <fcntl.h>

namespace quorbel::tool {

std::unique_lock<std::mutex> sndfileOpeningTurn()
{
    static std::mutex opening;
    return std::unique_lock<std::mutex>(opening);
}

int descriptorForSndfile(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

}  // namespace quorbel::tool
