/*
 * Fetches byte runs, tags and integers of either byte order from one source, a descriptor or a
 * memory block, as the constructor chose. The tag and integer readers go through read(), which
 * holds the one range check, and turn its failure into false or an empty optional. The object
 * keeps just the descriptor or pointer it was given and never closes or frees it, so the source
 * must outlive it.
 */
#pragma once
// A file's bytes, read on demand from a descriptor (with pread, so that the
// descriptor's position stays where it is) or from memory, for the code that
// reads audio headers itself. Every read past the end fails.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace quorbel::tool {

enum class ByteOrder { Little, Big };

class HeaderBytes {
public:
    HeaderBytes(int descriptor, std::int64_t size) : descriptor_(descriptor), size_(size) {}
    HeaderBytes(const unsigned char* bytes, std::int64_t size) : bytes_(bytes), size_(size) {}

    std::int64_t size() const { return size_; }

    bool read(std::int64_t offset, void* out, std::size_t count) const
    {
        // Comparing with size_ - offset, not offset + count, keeps a huge offset from overflowing.
        // Zero bytes at the very end succeed.
        if (offset < 0 || offset > size_ || static_cast<std::int64_t>(count) > size_ - offset) return false;
        auto* bytes = static_cast<unsigned char*>(out);
        if (bytes_ != nullptr) {
            std::memcpy(bytes, bytes_ + offset, count);
            return true;
        }
        std::size_t got = 0;
        while (got < count) {
            // pread may deliver less than asked, so the loop resumes at `got`; 0 means the file
            // ends before size_.
            const ssize_t n = pread(descriptor_, bytes + got, count - got, static_cast<off_t>(offset) + got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    // A tag longer than 32 bytes never matches.
    bool tagIs(std::int64_t offset, const char* tag) const
    {
        const std::size_t length = std::strlen(tag);
        std::array<char, 32> bytes{};
        return length <= bytes.size() && read(offset, bytes.data(), length) &&
               std::memcmp(bytes.data(), tag, length) == 0;
    }

    std::optional<std::uint64_t> unsignedAt(std::int64_t offset, std::size_t width, ByteOrder order) const
    {
        std::array<unsigned char, 8> bytes{};
        if (width > bytes.size() || !read(offset, bytes.data(), width)) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Takes the most significant byte first: bytes 01 02 give 0x0102 for Big and 0x0201
            // for Little.
            const std::size_t at = order == ByteOrder::Big ? i : width - 1 - i;
            value = value << 8 | bytes[at];
        }
        return value;
    }

    std::optional<std::uint64_t> u16(std::int64_t at, ByteOrder order) const { return unsignedAt(at, 2, order); }
    std::optional<std::uint64_t> u24(std::int64_t at, ByteOrder order) const { return unsignedAt(at, 3, order); }
    std::optional<std::uint64_t> u32(std::int64_t at, ByteOrder order) const { return unsignedAt(at, 4, order); }
    std::optional<std::uint64_t> u64(std::int64_t at, ByteOrder order) const { return unsignedAt(at, 8, order); }

private:
    int descriptor_ = -1;
    // Null makes read() use the descriptor.
    const unsigned char* bytes_ = nullptr;
    std::int64_t size_;
};

}  // namespace quorbel::tool
