#pragma once
// Every file the tool writes goes through an OutputFile, which looks at what
// OUT is and writes it without losing or damaging anything:
//
// - a new name or a plain file: the content goes to a hidden temporary file
//   in the same folder, which commit() renames over OUT. A replaced file
//   keeps its permission bits and, where the system allows it, its owner and
//   group (set-ID bits are dropped when the owner cannot be kept), and is
//   flushed to disk once before the rename; a new file needs no flush.
// - a plain file with other hard links: the content goes to a temporary
//   file first and is copied into the file itself at commit(), so that every
//   name sees it.
// - a symbolic link: the file it points to is written as above (the target
//   of a dangling link is created), and the link stays a link.
// - a character or block device, or a FIFO: written into directly, never
//   replaced. An output that must seek back (a WAV header) is refused for a
//   FIFO and for a device that cannot seek.
// - a folder or a socket: refused.
//
// Nothing appears under OUT before commit() (except in a device or FIFO).
// Destroyed without commit, or ended by a signal, it removes its temporary
// file and leaves OUT as it was.

#include <string>
#include <string_view>

namespace quorbel::tool {

class OutputFile {
public:
    // What the writer of the output's format does.
    enum class Access {
        Stream,  // writes once, front to back
        Seek,    // goes back to finish what it wrote first
    };

    // Decides how to write `path` and opens what it writes into. Throws a
    // runtime ToolError naming `path` when it cannot be written.
    explicit OutputFile(std::string path, Access access = Access::Stream);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The name the user gave.
    const std::string& path() const { return path_; }
    // The open descriptor to write into, for writers that take one.
    int descriptor() const { return descriptor_; }

    // Writes all of `bytes` at the current position; throws on failure.
    void write(std::string_view bytes);

    // Makes the written content OUT's content; throws on failure, and then
    // OUT is as it was (a device or FIFO has what was written into it).
    void commit();

private:
    enum class Kind {
        NewFile,       // renamed into place
        ReplacedFile,  // renamed over a plain file, after one fsync
        LinkedFile,    // copied into a plain file with other hard links
        Device,        // written directly
    };

    void startTemporaryFile(const std::string& target);
    void openDevice(Access access, bool fifo);
    void copyIntoLinkedFile();
    void discard();

    std::string path_;
    std::string finalPath_;  // the file that takes the content (a link's target)
    std::string temporaryPath_;
    Kind kind_ = Kind::NewFile;
    int descriptor_ = -1;
    int slot_ = -1;  // where the signal handler finds temporaryPath_
    bool committed_ = false;
};

// Writes `bytes` to `path` through an OutputFile.
void writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace quorbel::tool
