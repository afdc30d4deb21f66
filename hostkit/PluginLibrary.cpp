/*
 * Finds plug-in records, either in a library loaded from disk or in a list linked into the
 * program. open() loads the library, looks up the exported list head and stores the record
 * addresses in records_, which find() then searches. A failure in open() leaves its reason in
 * error_ and nothing loaded. The records of a loaded library live inside it, so pointers from
 * find() go stale when close() or the destructor unloads it.
 */
#include "hostkit/PluginLibrary.h"

#include <algorithm>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quorbel::hostkit {

namespace {

#if defined(_WIN32)
void* openLibrary(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* openLibrary(const std::string& path, std::string& error)
{
    // A bare file name would make dlopen search the system paths instead of
    // opening the file the caller named.
    const std::string target = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here rather than in the middle of a later call,
    // and RTLD_LOCAL keeps the library's symbols from being used by libraries loaded afterwards.
    void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown error");
    }
    return handle;
}

void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void closeLibrary(void* handle) { dlclose(handle); }
#endif

// The records from `head` on, at most kMaxPluginRecords of them; false when
// the list comes back to a record it passed or goes on past the limit.
bool walkRecords(const AK::PluginRegistration* head, std::vector<const AK::PluginRegistration*>& records,
                 std::string& problem)
{
    records.clear();
    // For a list that runs A, B, A, the third step finds A at index 0 with two records stored, and
    // the text says that record 3 is record 1 again.
    for (const AK::PluginRegistration* record = head; record; record = record->pNext) {
        const auto seen = std::find(records.begin(), records.end(), record);
        if (seen != records.end()) {
            problem = "loops: record " + std::to_string(records.size() + 1) + " is record " +
                      std::to_string(seen - records.begin() + 1) + " again";
            return false;
        }
        // Tested before the push, so a list of exactly kMaxPluginRecords passes and one more
        // record fails.
        if (records.size() == kMaxPluginRecords) {
            problem = "goes on past " + std::to_string(kMaxPluginRecords) + " records";
            return false;
        }
        records.push_back(record);
    }
    return true;
}

}  // namespace

PluginLibrary::~PluginLibrary() { close(); }

// The handle is taken out of the other object so that its destructor does not unload the library
// this one now holds.
PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      head_(std::exchange(other.head_, nullptr)),
      records_(std::move(other.records_)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_))
{
}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept
{
    if (this != &other) {
        // The library held so far has to be unloaded before its handle is overwritten.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        head_ = std::exchange(other.head_, nullptr);
        records_ = std::move(other.records_);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool PluginLibrary::open(const std::string& path)
{
    close();
    path_ = path;
    error_.clear();
    handle_ = openLibrary(path, error_);
    if (handle_ == nullptr) return false;
    // The symbol's address is that of the head variable, not of the first record, hence the extra
    // level of pointer.
    head_ = static_cast<AK::PluginRegistration* const*>(findSymbol(handle_, AK::kPluginListSymbol));
    if (head_ == nullptr) {
        error_ = path + " does not export " + AK::kPluginListSymbol;
        close();
        return false;
    }
    if (!readRecords()) {
        close();
        return false;
    }
    return true;
}

bool PluginLibrary::readRecords()
{
    std::string problem;
    if (walkRecords(listHead(), records_, problem)) return true;
    records_.clear();
    error_ = path_ + ": the registration list " + AK::kPluginListSymbol + " " + problem;
    return false;
}

// Leaves path_ and error_ alone, so open() can store the reason for a failure and then close
// without losing it.
void PluginLibrary::close()
{
    if (handle_ != nullptr) closeLibrary(handle_);
    handle_ = nullptr;
    head_ = nullptr;
    records_.clear();
}

// Keeps the address of `head`, which must outlive the result. No handle is set, so close() has
// nothing to unload; a list that fails the walk shows up as a text in error_ and no records.
PluginLibrary PluginLibrary::linked(AK::PluginRegistration* const& head, const std::string& name)
{
    PluginLibrary library;
    library.head_ = &head;
    library.path_ = name;
    library.readRecords();
    return library;
}

AK::PluginRegistration* PluginLibrary::listHead() const { return head_ ? *head_ : nullptr; }

int PluginLibrary::recordCount() const { return static_cast<int>(records_.size()); }

const AK::PluginRegistration* PluginLibrary::find(AkPluginType type, AkUInt32 companyID,
                                                  AkUInt32 pluginID)
{
    if (records_.empty() && !error_.empty()) return nullptr;  // a list that loops says so already
    for (const AK::PluginRegistration* record : records_) {
        if (record->eType == type && record->uCompanyID == companyID && record->uPluginID == pluginID) {
            // HostSession calls both factories without testing them, so a record lacking either is
            // turned away here.
            if (record->pCreateFunc == nullptr || record->pCreateParamFunc == nullptr) {
                error_ = path_ + ": the plug-in record has no factories";
                return nullptr;
            }
            return record;
        }
    }
    error_ = path_ + " has no plug-in record with type " + std::to_string(type) + ", company " +
             std::to_string(companyID) + ", plug-in " + std::to_string(pluginID);
    return nullptr;
}

std::string pluginFileName()
{
#if defined(_WIN32)
    return "Quorbel.dll";
#else
    return "Quorbel.so";
#endif
}

}  // namespace quorbel::hostkit
