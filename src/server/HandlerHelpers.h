#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ToolArguments.h"
#include "server/mcp/McpServer.h"
#include "tessaro/threads/SideBySide.h"

namespace velnor::server {

using Json = mcp::Json;

// Text safe inside a JSON string literal (the caller adds the quotes):
// quotation mark, backslash, LF, CR and tab escaped by name, other controls
// below U+0020 as \u00xx, everything else unchanged.
std::string jsonEscape(std::string_view text);

// The text as a JSON string literal: jsonEscape()d, in quotation marks.
std::string jsonQuoted(std::string_view text);

// The placement keys of an insertion tool that are present with the kind
// that counts for them (an object, a string or an integer), sorted.
std::vector<std::string> detectPresentAnchors(const Json& args, const std::vector<std::string>& anchors);

// The anchor keys a tool accepts, in their listed order; empty for a tool
// that takes none.
const std::vector<std::string>& toolAnchorWhitelist(std::string_view tool);

// Whether anything (a file, a folder, a dangling link) stands at the path.
bool pathExists(const std::string& path);

// "red" for "ff0000" and the other named colours; "#" + the input otherwise.
std::string colorHexToName(std::string_view hex);

// Each byte as two lower-case hexadecimal digits.
std::string hexString(const std::vector<std::uint8_t>& bytes);

// The `full_text` argument, given with any value (null and false
// included), refused with WordError::invalidParameter pointing to `summarize`.
void refuseFullText(const ToolArguments& args);

// The `summarize` elision of long texts: a text of more than 5000
// user-perceived characters becomes its first 30, " [...] " and its last 30;
// a shorter one is returned whole.
std::string elideLongText(std::string_view text);

// The `date` of a tool that records a revision: an RFC 3339 date-time with
// whole seconds and "Z" or an offset. Absent, empty or any other form gives
// none (the revision then takes the current time); never fails.
std::optional<std::chrono::system_clock::time_point> parseISODate(const std::optional<std::string>& text);

// Rows 0 to count - 1 of a listing appended to `out` in order, each by
// write(row, text) onto the end of a text, where `write` is what
// writerOf() gives for a stretch of rows (a writer may keep what its rows
// share). A listing of thousands of rows is written in stretches side by
// side, each onto a text of its own, and the texts joined: a writer must
// touch nothing but its own state and its text. `rowBytes` is about what a
// row takes.
template <typename WriterOf>
void appendRowsSideBySide(std::string& out, std::size_t count, std::size_t rowBytes, WriterOf writerOf) {
  const std::size_t stretches = tessaro::stretchCount(count, 2048);
  if (stretches < 2) {
    out.reserve(out.size() + count * rowBytes);
    auto write = writerOf();
    for (std::size_t row = 0; row < count; ++row) write(row, out);
    return;
  }
  std::vector<std::string> pieces(stretches);
  tessaro::runInStretches(count, stretches, [&](std::size_t k, std::size_t from, std::size_t to) {
    pieces[k].reserve((to - from) * rowBytes);
    auto write = writerOf();
    for (std::size_t row = from; row < to; ++row) write(row, pieces[k]);
  });
  std::size_t size = out.size();
  for (const std::string& piece : pieces) size += piece.size();
  out.reserve(size);
  for (const std::string& piece : pieces) out += piece;
}

}  // namespace velnor::server
