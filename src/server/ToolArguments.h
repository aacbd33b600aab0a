#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/mcp/McpServer.h"

namespace velnor::server {

using Json = mcp::Json;

// The one reader of a tool's arguments. A value of the wrong JSON kind (null
// included) counts as absent; an integer is a JSON integer within the signed
// 64-bit range, never a number with a fraction part (2.0 included) nor a
// string. A key the tool's catalogue definition and its handler spell
// differently (ArgumentAliases.h) is found under either spelling, whichever
// the handler asks by; the catalogue's spelling wins when both come, and a
// missing key is reported under the catalogue's spelling.
class ToolArguments {
 public:
  // `json` must outlive the reader. Without a tool name no alias applies
  // (the members of a nested object, say).
  explicit ToolArguments(const Json& json, std::string_view tool = {}) : json_(json), tool_(tool) {}

  const Json& json() const noexcept { return json_; }
  std::string_view tool() const noexcept { return tool_; }

  // Whether the key is there at all, with any value (null included).
  bool has(std::string_view key) const;

  std::optional<std::string> string(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  // An integer or a number with a fraction part.
  std::optional<double> number(std::string_view key) const;
  const Json* object(std::string_view key) const;
  const Json* array(std::string_view key) const;

  // WordError::missingParameter(key) when absent.
  std::string requireString(std::string_view key) const;
  std::int64_t requireInt(std::string_view key) const;

  // A size or distance a part stores unsigned (a row height, a border
  // width, the space between columns), times `factor` when the call gives it
  // in larger units than the part holds (points as half points or
  // twentieths): WordError::invalidParameter naming the key when negative,
  // since the part could not hold it (the value as given in the message), or
  // when the product does not fit. Absent when not an integer. The one place
  // such arguments are refused.
  std::optional<std::int64_t> measure(std::string_view key, std::int64_t factor = 1) const;
  // The same, required: WordError::missingParameter when absent.
  std::int64_t requireMeasure(std::string_view key) const;

  // A colour a part stores as it is given (w:color, w:shd, borders): six
  // hexadecimal digits, a leading "#" dropped, or "auto". Anything else (a
  // name, a short form) would make the part invalid, and is refused with
  // WordError::invalidParameter naming the key. Absent when not a string.
  std::optional<std::string> hexColor(std::string_view key) const;
  std::string requireHexColor(std::string_view key) const;

  // insert_toc: "heading_levels" as "a-b" (two whole numbers, digits only,
  // around one hyphen), else the integers "min_level" and "max_level", each
  // absent when not given. A heading_levels text of another shape is
  // WordError::invalidParameter.
  struct HeadingRange {
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    friend bool operator==(const HeadingRange&, const HeadingRange&) = default;
  };
  HeadingRange headingRange() const;

  // insert_floating_image: the picture as "base64" data with its "file_name"
  // (file_name then required), else as a file under "path";
  // WordError::missingParameter("base64") when neither comes.
  struct PictureData {
    std::string base64;
    std::string fileName;
    friend bool operator==(const PictureData&, const PictureData&) = default;
  };
  struct PictureFile {
    std::string path;
    friend bool operator==(const PictureFile&, const PictureFile&) = default;
  };
  std::variant<PictureData, PictureFile> pictureSource() const;

 private:
  enum class Kind { string, boolean, integer, number, object, array };
  // The value of the first spelling of the key that holds the kind.
  const Json* find(std::string_view key, Kind kind) const;
  // The spelling a missing key is reported under.
  std::string reportedName(std::string_view key) const;

  const Json& json_;
  std::string_view tool_;
};

}  // namespace velnor::server
