/*
 * Stateless helpers for tool handlers: they write JSON and hex text, find which placement keys a
 * call carries, probe paths and refuse a removed argument. Anchor detection rests on two tables:
 * toolAnchorWhitelist() lists the keys a tool takes, and detectPresentAnchors() looks each one up
 * in anchorPresence() for the JSON kind that makes it count. Both tables are function-local
 * statics, built on first use and only read afterwards, so references into them stay good between
 * calls. Colour names, dates and elision are handed on to the tessaro library.
 */
#include "server/HandlerHelpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "server/ToolArguments.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ParagraphMarkup.h"
#include "tessaro/text/Dates.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

enum class AnchorKind { object, string, integer };

// A key listed for a tool but missing here is skipped by detectPresentAnchors(), so a new anchor
// needs a row in both tables.
const std::map<std::string, AnchorKind, std::less<>>& anchorPresence() {
  static const std::map<std::string, AnchorKind, std::less<>> kTable = {
      {"into_table_cell", AnchorKind::object}, {"after_image_id", AnchorKind::string},
      {"after_text", AnchorKind::string},      {"before_text", AnchorKind::string},
      {"index", AnchorKind::integer},          {"paragraph_index", AnchorKind::integer},
      {"after_table_index", AnchorKind::integer},
  };
  return kTable;
}

}  // namespace

bool pathExists(const std::string& path) {
  struct stat st{};
  // lstat does not follow a final link, which is why a dangling one counts. Any failure reads as
  // absent, including a parent folder that may not be searched.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string jsonEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Bytes at or above 0x80 belong to non-ASCII scalars and pass unchanged.
  for (char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative, pass the test below 0x20 and
    // index kHex out of bounds.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string jsonQuoted(std::string_view text) { return "\"" + jsonEscape(text) + "\""; }

std::vector<std::string> detectPresentAnchors(const Json& args, const std::vector<std::string>& anchors) {
  std::vector<std::string> present;
  for (const std::string& key : anchors) {
    auto kind = anchorPresence().find(key);
    if (kind == anchorPresence().end()) continue;
    const ToolArguments reader(args);
    // A key of another kind is passed over, not refused. For integers the optional is tested, not
    // its value, so index 0 counts.
    const bool counts = (kind->second == AnchorKind::object && reader.object(key)) ||
                        (kind->second == AnchorKind::string && reader.string(key)) ||
                        (kind->second == AnchorKind::integer && reader.integer(key));
    if (counts) present.push_back(key);
  }
  // Sorting makes the order independent of the tool's list, so a conflict message names the keys
  // alphabetically.
  std::sort(present.begin(), present.end());
  return present;
}

const std::vector<std::string>& toolAnchorWhitelist(std::string_view tool) {
  static const std::map<std::string, std::vector<std::string>, std::less<>> kTable = {
      {"insert_paragraph", {"into_table_cell", "after_image_id", "after_text", "before_text", "index"}},
      {"insert_image_from_path", {"into_table_cell", "after_image_id", "after_text", "before_text", "index"}},
      {"insert_equation", {"into_table_cell", "after_image_id", "after_text", "before_text", "paragraph_index"}},
      {"insert_caption", {"paragraph_index", "after_image_id", "after_table_index", "after_text", "before_text"}},
  };
  static const std::vector<std::string> kNone;
  auto it = kTable.find(tool);
  return it == kTable.end() ? kNone : it->second;
}

std::string colorHexToName(std::string_view hex) { return tessaro::colorDisplayName(hex); }

std::string hexString(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

void refuseFullText(const ToolArguments& args) {
  if (!args.has("full_text")) return;
  throw tessaro::WordError::invalidParameter(
      "full_text",
      "removed in this release; use 'summarize' (inverted default \u2014 pass summarize: true to enable elision; omit "
      "for complete text)");
}

std::optional<std::chrono::system_clock::time_point> parseISODate(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return tessaro::parseISO8601(*text);
}

std::string elideLongText(std::string_view text) { return tessaro::text::elideLongText(text); }

}  // namespace velnor::server
