#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// The one small element writer of the model writers. It appends to a string
// the model is building; attribute values are escaped here (five entities),
// so callers always hand over plain text.
//
//   XMLElement(out, "w:tblW").attribute("w:w", width).attribute("w:type", "dxa").end();
//   XMLElement(out, "w:sdtPr").content(inner);
class XMLElement {
 public:
  // Appends "<" + name.
  XMLElement(std::string& out, std::string_view name);
  XMLElement(const XMLElement&) = delete;
  XMLElement& operator=(const XMLElement&) = delete;

  XMLElement& attribute(std::string_view name, std::string_view value);
  XMLElement& attribute(std::string_view name, std::int64_t value);
  // Nothing when absent.
  XMLElement& optionalAttribute(std::string_view name, const std::optional<std::string>& value);
  XMLElement& optionalAttribute(std::string_view name, const std::optional<std::int64_t>& value);

  // "/>".
  void end();
  // ">" + the XML as given + "</name>"; "/>" when it is empty.
  void content(std::string_view xml);

 private:
  std::string& out_;
  std::string_view name_;
};

// <name w:val="value"/>, the value escaped.
std::string valElement(std::string_view name, std::string_view value);
std::string valElement(std::string_view name, std::int64_t value);

}  // namespace tessaro
