#include "server/mcp/JsonRpc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tessaro/unicode/Utf8.h"

namespace velnor::mcp {
namespace {

// Nesting beyond this is refused: it keeps recursive consumers of the value
// well clear of the stack's end. It lies above what the deepest argument a
// tool takes can need (a math component tree is refused by its tool past 256
// levels, two levels of JSON each), so that tool answers such a tree itself.
constexpr std::size_t kMaxDepth = 1024;

// Builds the DOM like nlohmann's own parser, but also keeps the raw text of a
// top-level numeric "id" that is not an exact integer, so it is echoed as sent.
class DomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit DomBuilder(Json& root) : root_(root) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t& raw) {
    if (atTopLevelKey("id")) rawId = raw;
    return put(Json(v));
  }
  bool string(string_t& v) { return put(Json(std::move(v))); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(string_t& k) {
    key_ = std::move(k);
    if (stack_.size() == 1) topKey_ = key_;
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    errorText = e.what();
    // 406: a number beyond the range of a double.
    overflow = e.id == 406;
    return false;
  }

  std::optional<std::string> rawId;
  std::string errorText;
  bool tooDeep = false;
  bool overflow = false;

 private:
  bool atTopLevelKey(std::string_view k) const { return stack_.size() == 1 && topKey_ == k; }

  Json* place(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(Json&& v) {
    if (stack_.size() >= kMaxDepth) {
      tooDeep = true;
      return false;
    }
    stack_.push_back(place(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Json*> stack_;
  std::string key_;
  std::string topKey_;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// A surrogate escape without its partner is repaired to U+FFFD, as ill-formed
// UTF-8 is, so that such a request is still answered on its own id instead of
// failing to parse.
void repairLoneSurrogateEscapes(std::string& text) {
  if (text.find('\\') == std::string::npos) return;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const int unit = escapedUnit(text, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      ++i;  // skip the escaped character, so "\\ud800" stays a backslash and text
      continue;
    }
    if (unit <= 0xDBFF) {
      const int low = escapedUnit(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 11;
        continue;
      }
    }
    text.replace(i + 2, 4, "fffd");
    i += 5;
  }
}

// Where the top-level "id" value and every number stand in a line of JSON,
// found without building anything: the parser reports neither positions nor
// the raw text of strings, and an id must be echoed as it was sent.
struct LineLayout {
  struct Span {
    std::size_t start = 0;
    std::size_t size = 0;
  };
  std::optional<Span> id;  // a string or number value only
  std::vector<Span> numbers;
};

bool numberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

LineLayout layoutOf(std::string_view text) {
  LineLayout layout;
  std::size_t depth = 0;
  bool rootIsObject = false;
  bool expectKey = false;   // at the top level of the root object
  bool idValueNext = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, text.size());
      const std::string_view token = text.substr(start, i - start);
      if (depth == 1 && rootIsObject && expectKey) {
        idValueNext = token == "\"id\"";
        expectKey = false;
      } else if (depth == 1 && idValueNext) {
        layout.id = LineLayout::Span{start, i - start};
        idValueNext = false;
      }
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      while (i < text.size() && numberChar(text[i])) ++i;
      layout.numbers.push_back({start, i - start});
      if (depth == 1 && idValueNext) layout.id = layout.numbers.back();
      idValueNext = false;
      continue;
    }
    if (c == '{' || c == '[') {
      if (depth == 0) rootIsObject = c == '{';
      if (depth == 0 && rootIsObject) expectKey = true;
      idValueNext = false;
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 1 && rootIsObject) {
      expectKey = true;
    } else if (c == 't' || c == 'f' || c == 'n') {
      idValueNext = false;
    }
    ++i;
  }
  return layout;
}

// Every number of the line too large for a double is replaced by the largest
// one of its sign, so that the rest of the request can still be read and
// answered on its own id. Returns the spans replaced, as they stood in the
// line that was sent.
std::vector<LineLayout::Span> clampOverflows(std::string& text, const LineLayout& layout) {
  static constexpr std::string_view kLargest = "1.7976931348623157e308";
  std::vector<LineLayout::Span> replaced;
  for (auto it = layout.numbers.rbegin(); it != layout.numbers.rend(); ++it) {
    const std::string token = text.substr(it->start, it->size);
    const double value = std::strtod(token.c_str(), nullptr);
    if (!std::isinf(value)) continue;
    const std::string clamped = (token.front() == '-' ? "-" : "") + std::string(kLargest);
    text.replace(it->start, it->size, clamped);
    replaced.push_back(*it);
  }
  return replaced;
}

Message invalid(int code, const std::string& text, std::string idText = "null") {
  Message m;
  m.kind = Message::Kind::invalid;
  m.idText = std::move(idText);
  m.error = RpcError(code, text);
  return m;
}

}  // namespace

std::string toWire(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Message decodeMessage(std::string_view line) {
  const std::string sent = tessaro::toValidUtf8(line);
  std::string text = sent;
  repairLoneSurrogateEscapes(text);
  const auto parse = [](const std::string& source, DomBuilder& builder) {
    try {
      return Json::sax_parse(source, &builder, Json::input_format_t::json, true, false);
    } catch (const std::exception& e) {
      builder.errorText = e.what();
      return false;
    }
  };
  Json root;
  auto builder = std::make_unique<DomBuilder>(root);
  bool ok = parse(text, *builder);
  // The layout is needed only for what the parser cannot say: an id to echo
  // as sent, a number beyond a double.
  std::optional<LineLayout> layout;
  std::vector<LineLayout::Span> clamped;
  if (!ok && builder->overflow) {
    layout = layoutOf(sent);
    clamped = clampOverflows(text, *layout);
    root = Json();
    builder = std::make_unique<DomBuilder>(root);
    ok = !clamped.empty() && parse(text, *builder);
  }
  if (!ok) {
    return invalid(rpc_code::parseError,
                   builder->tooDeep ? "Parse error: nesting too deep" : "Parse error");
  }
  if (!root.is_object()) return invalid(rpc_code::invalidRequest, "Invalid Request");

  std::string idText = "null";
  bool hasUsableId = false;
  if (auto it = root.find("id"); it != root.end()) {
    // A string id whose escapes were repaired, or a number id that was
    // clamped, goes back exactly as it came.
    const bool repaired = (it->is_string() && text != sent) || !clamped.empty();
    if (repaired && !layout) layout = layoutOf(sent);
    if (repaired && layout->id && (it->is_string() || it->is_number())) {
      idText = sent.substr(layout->id->start, layout->id->size);
      hasUsableId = true;
    } else if (it->is_string() || it->is_number_integer() || it->is_number_unsigned()) {
      idText = toWire(*it);
      hasUsableId = true;
    } else if (it->is_number_float() && builder->rawId) {
      idText = *builder->rawId;
      hasUsableId = true;
    } else {
      return invalid(rpc_code::invalidRequest, "Invalid Request: id must be a string or a number");
    }
  }
  const bool hasId = root.contains("id");

  auto version = root.find("jsonrpc");
  auto method = root.find("method");
  if (method == root.end()) {
    // A response to a request of ours: the server sends none, so it is dropped.
    if (hasId && (root.contains("result") || root.contains("error"))) {
      Message m;
      m.kind = Message::Kind::response;
      m.idText = idText;
      return m;
    }
    return invalid(rpc_code::invalidRequest, "Invalid Request", idText);
  }
  if (version == root.end() || *version != "2.0") {
    return invalid(rpc_code::invalidRequest, "Invalid Request: jsonrpc must be \"2.0\"", idText);
  }
  if (!method->is_string()) {
    return invalid(rpc_code::invalidRequest, "Invalid Request: method must be a string", idText);
  }
  // A number beyond a double elsewhere than in the id: the request is
  // refused on its own id rather than run with a value it did not send.
  const bool onlyTheId = clamped.size() == 1 && layout && layout->id && clamped.front().start == layout->id->start;
  if (hasUsableId && !clamped.empty() && !onlyTheId) {
    return invalid(rpc_code::invalidParams, "Invalid params: a number is beyond the range of a double", idText);
  }
  Message m;
  m.kind = hasUsableId ? Message::Kind::request : Message::Kind::notification;
  m.idText = idText;
  m.method = method->get<std::string>();
  if (auto params = root.find("params"); params != root.end()) {
    if (!params->is_object() && !params->is_array()) {
      if (m.kind == Message::Kind::notification) return m;
      return invalid(rpc_code::invalidRequest, "Invalid Request: params must be an object or array",
                     idText);
    }
    m.params = std::move(*params);
  }
  return m;
}

std::string resultLine(std::string_view idText, std::string_view resultJson) {
  std::string line;
  line.reserve(resultJson.size() + idText.size() + 32);
  line += R"({"jsonrpc":"2.0","id":)";
  line += idText;
  line += R"(,"result":)";
  line += resultJson;
  line += '}';
  return line;
}

std::string errorLine(std::string_view idText, int code, std::string_view message) {
  Json error = Json::object();
  error["code"] = code;
  error["message"] = std::string(message);
  std::string line = R"({"jsonrpc":"2.0","id":)";
  line += idText;
  line += R"(,"error":)";
  line += toWire(error);
  line += '}';
  return line;
}

}  // namespace velnor::mcp
