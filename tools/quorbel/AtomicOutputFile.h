#pragma once
// An output file that appears only when it is complete: everything is written
// to a hidden temporary name in the same folder, and commit() renames it over
// the final name. Destroyed without commit (a failure, an exception), it
// removes the temporary file; an interrupting SIGINT, SIGTERM or SIGHUP
// removes it too.

#include <string>

namespace quorbel::tool {

class AtomicOutputFile {
public:
    // Creates the temporary file. Throws a runtime ToolError naming `path`
    // when the folder cannot take it or `path` is a folder.
    explicit AtomicOutputFile(std::string path);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The open descriptor of the temporary file, for writers that take one.
    int descriptor() const { return descriptor_; }

    // Writes all of `bytes` at the current position; throws on failure.
    void write(const std::string& bytes);

    // Flushes to disk, closes and renames to the final name; throws on failure
    // (and then removes the temporary file).
    void commit();

private:
    void discard();

    std::string path_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    int slot_ = -1;  // where the signal cleanup finds temporaryPath_
    bool committed_ = false;
};

// Writes `bytes` to `path` through an AtomicOutputFile.
void writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace quorbel::tool
