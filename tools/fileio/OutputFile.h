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
// file and leaves OUT as it was. A signal that arrives once the commit has
// begun to change OUT waits until the commit is complete: the output is then
// whole, and the signal's message says it was kept.
//
// A command with several outputs commits them together (commitAll): every
// step that can fail while each OUT is still as it was (flushing, closing,
// reserving room for an in-place copy) is done for all of them before the
// first one changes.

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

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

    // Commits every output of the list, or, when a step fails before the
    // first of them changes, none. What is left: a failure while copying into
    // a hard-linked file (a disk error after its room was reserved) leaves
    // the outputs changed before it changed, and that file incomplete.
    static void commitAll(const std::vector<OutputFile*>& outputs);

    // Where the content can be read back before the commit: the temporary
    // file, or OUT itself for a device.
    const std::string& contentPath() const { return kind_ == Kind::Device ? path_ : temporaryPath_; }

private:
    enum class Kind {
        NewFile,       // renamed into place
        ReplacedFile,  // renamed over a plain file, after one fsync
        LinkedFile,    // copied into a plain file with other hard links
        Device,        // written directly
    };

    void startTemporaryFile(const std::string& target);
    void openDevice(Access access, bool fifo);
    // The steps that can fail while OUT is as it was.
    void prepare();
    // The rest, with the fatal signals held back by the caller.
    void install();
    void copyIntoLinkedFile();
    void discard();

    std::string path_;
    std::string finalPath_;  // the file that takes the content (a link's target)
    std::string temporaryPath_;
    Kind kind_ = Kind::NewFile;
    int descriptor_ = -1;
    int linkedDescriptor_ = -1;  // the hard-linked file, open for the copy
    off_t size_ = 0;             // of the content, for the copy
    int slot_ = -1;  // where the signal handler finds temporaryPath_
    bool committed_ = false;
};

// The reason to give for a write into `descriptor` that wrote 0 bytes and set
// no error: "No space left on device" when its file system has no room left,
// else that it wrote nothing.
std::string stalledWriteReason(int descriptor);

// Writes `bytes` to `path` through an OutputFile.
void writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace quorbel::tool
