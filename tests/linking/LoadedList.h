#pragma once
// A plug-in library opened with dlopen and the list head it exports, for the
// tests of which list a library registers into.

#include <dlfcn.h>

#include <string>

#include "host/PluginRegistration.h"

namespace quorbel::test {

class LoadedList {
public:
    LoadedList(const char* path, int flags) : path_(path)
    {
        handle_ = dlopen(path, flags);
        if (handle_ == nullptr) {
            const char* reason = dlerror();
            error_ = std::string("cannot load ") + path + ": " + (reason ? reason : "?");
            return;
        }
        // dlsym with the library's handle starts at the library itself, so
        // this is its own definition whatever else defines the name.
        head_ = static_cast<AK::PluginRegistration**>(dlsym(handle_, AK::kPluginListSymbol));
        if (head_ == nullptr) error_ = std::string(path) + " exports no " + AK::kPluginListSymbol;
    }
    ~LoadedList() { close(); }
    LoadedList(const LoadedList&) = delete;
    LoadedList& operator=(const LoadedList&) = delete;

    void close()
    {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = nullptr;
        head_ = nullptr;
    }

    bool ok() const { return head_ != nullptr; }
    const std::string& error() const { return error_; }
    AK::PluginRegistration** head() const { return head_; }

private:
    std::string path_;
    std::string error_;
    void* handle_ = nullptr;
    AK::PluginRegistration** head_ = nullptr;
};

// The definition of g_pAKPluginList that the dynamic linker gives a library
// resolving the name at run time: the first in the global scope.
inline AK::PluginRegistration** firstDefinitionInProcess()
{
    return static_cast<AK::PluginRegistration**>(dlsym(RTLD_DEFAULT, AK::kPluginListSymbol));
}

}  // namespace quorbel::test
