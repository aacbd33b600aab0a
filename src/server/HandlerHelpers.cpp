#include "server/HandlerHelpers.h"

#include <algorithm>
#include <limits>
#include <map>

#include "tessaro/errors/WordError.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

enum class AnchorKind { object, string, integer };

const std::map<std::string, AnchorKind, std::less<>>& anchorPresence() {
  static const std::map<std::string, AnchorKind, std::less<>> kTable = {
      {"into_table_cell", AnchorKind::object}, {"after_image_id", AnchorKind::string},
      {"after_text", AnchorKind::string},      {"before_text", AnchorKind::string},
      {"index", AnchorKind::integer},          {"paragraph_index", AnchorKind::integer},
      {"after_table_index", AnchorKind::integer},
  };
  return kTable;
}

const Json* member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  return it == args.end() ? nullptr : &*it;
}

bool isInteger(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return true;
  return value.is_number_unsigned() &&
         value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

}  // namespace

std::string jsonEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Bytes at or above 0x80 belong to non-ASCII scalars and pass unchanged.
  for (char ch : text) {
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

std::vector<std::string> detectPresentAnchors(const Json& args, const std::vector<std::string>& anchors) {
  std::vector<std::string> present;
  for (const std::string& key : anchors) {
    auto kind = anchorPresence().find(key);
    const Json* value = member(args, key);
    if (kind == anchorPresence().end() || value == nullptr) continue;
    const bool counts = (kind->second == AnchorKind::object && value->is_object()) ||
                        (kind->second == AnchorKind::string && value->is_string()) ||
                        (kind->second == AnchorKind::integer && isInteger(*value));
    if (counts) present.push_back(key);
  }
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

std::string colorHexToName(std::string_view hex) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"FF0000", "red"},   {"00FF00", "green"},  {"0000FF", "blue"},  {"FFFF00", "yellow"},
      {"00FFFF", "cyan"},  {"FF00FF", "magenta"}, {"000000", "black"}, {"FFFFFF", "white"},
      {"808080", "gray"},  {"FFA500", "orange"}, {"800080", "purple"},
  };
  auto it = kNames.find(tessaro::text::toUpper(hex));
  if (it != kNames.end()) return it->second;
  return "#" + std::string(hex);
}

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

std::optional<std::string> stringArg(const Json& args, std::string_view key) {
  const Json* value = member(args, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> boolArg(const Json& args, std::string_view key) {
  const Json* value = member(args, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::int64_t> intArg(const Json& args, std::string_view key) {
  const Json* value = member(args, key);
  if (value == nullptr || !isInteger(*value)) return std::nullopt;
  if (value->is_number_unsigned()) return static_cast<std::int64_t>(value->get<std::uint64_t>());
  return value->get<std::int64_t>();
}

const Json* objectArg(const Json& args, std::string_view key) {
  const Json* value = member(args, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

std::string requireString(const Json& args, std::string_view key) {
  auto value = stringArg(args, key);
  if (!value) throw tessaro::WordError::missingParameter(std::string(key));
  return *value;
}

std::int64_t requireInt(const Json& args, std::string_view key) {
  auto value = intArg(args, key);
  if (!value) throw tessaro::WordError::missingParameter(std::string(key));
  return *value;
}

}  // namespace velnor::server
