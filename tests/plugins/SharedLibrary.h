#pragma once
// A loaded module and its symbols, on Linux (dlopen) and on Windows
// (LoadLibrary), for the hosts that load a CLAP or VST3 module.

#include <string>

namespace quorbel::plugintest {

class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // Why it did not load.
    const std::string& error() const { return error_; }
    // The native handle (a VST3 module's entry takes it).
    void* handle() const { return handle_; }
    // Null when the module has no such symbol.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace quorbel::plugintest
