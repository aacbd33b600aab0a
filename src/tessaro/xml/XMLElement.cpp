/*
 * Writes one element straight into the caller's string: the constructor leaves the start tag open,
 * attributes are added to it, and one final call to end() or content() closes it.
 */
#include "tessaro/xml/XMLElement.h"

#include "tessaro/xml/XMLEscape.h"

namespace tessaro {

// Only a reference and a view are kept, so the string and the name's storage must outlive the
// writer.
XMLElement::XMLElement(std::string& out, std::string_view name) : out_(out), name_(name) {
  out_ += '<';
  out_ += name_;
}

XMLElement& XMLElement::attribute(std::string_view name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  out_ += escapeXMLAttribute(value);
  out_ += '"';
  return *this;
}

XMLElement& XMLElement::attribute(std::string_view name, std::int64_t value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  out_ += std::to_string(value);
  out_ += '"';
  return *this;
}

XMLElement& XMLElement::optionalAttribute(std::string_view name, const std::optional<std::string>& value) {
  // A present but empty string still writes the attribute, with an empty value.
  if (value) attribute(name, std::string_view(*value));
  return *this;
}

XMLElement& XMLElement::optionalAttribute(std::string_view name, const std::optional<std::int64_t>& value) {
  if (value) attribute(name, *value);
  return *this;
}

void XMLElement::end() { out_ += "/>"; }

void XMLElement::content(std::string_view xml) {
  if (xml.empty()) {
    end();
    return;
  }
  out_ += '>';
  out_ += xml;
  out_ += "</";
  out_ += name_;
  out_ += '>';
}

std::string valElement(std::string_view name, std::string_view value) {
  std::string out;
  // The temporary writer lives until the end of the full statement, so the chained references stay
  // valid.
  XMLElement(out, name).attribute("w:val", value).end();
  return out;
}

std::string valElement(std::string_view name, std::int64_t value) {
  std::string out;
  XMLElement(out, name).attribute("w:val", value).end();
  return out;
}

}  // namespace tessaro
