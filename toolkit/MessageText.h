#pragma once
// Pieces of input inside an error line. Whatever a file or an argument holds,
// the line stays one line of plain text: control characters, invalid UTF-8,
// quotes and backslashes are written as escapes, and long input is cut short.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorbel::tool {

// How much of an input value a message quotes.
constexpr std::size_t kExcerptBytes = 48;

// `text` with \n, \t, \r, \\, \' and \xHH for every byte that is not
// printable ASCII or part of valid UTF-8 outside the C1 controls.
std::string escaped(std::string_view text);

// The first `limit` bytes of `text` (never cutting a UTF-8 sequence),
// escaped; a cut is marked with "...".
std::string clipped(std::string_view text, std::size_t limit = kExcerptBytes);

// clipped() in single quotes, the way messages quote input.
std::string excerpt(std::string_view text, std::size_t limit = kExcerptBytes);

// A whole message made safe for one line: control characters and invalid
// UTF-8 escaped (backslashes and quotes left as they are, so that escapes
// already in it stay readable) and the line cut at `limit` bytes.
std::string oneLine(std::string_view message, std::size_t limit = 2000);

}  // namespace quorbel::tool
