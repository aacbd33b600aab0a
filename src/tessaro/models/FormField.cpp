/*
 * Writes form fields as content controls, each from the same opening with the name and the same
 * closing of run and control. Between these, every toXML() adds its own control properties and
 * then the run's visible text, which must agree with them.
 */
#include "tessaro/models/FormField.h"

#include <algorithm>
#include <utility>

#include "tessaro/models/FieldSimple.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

// <w:sdt><w:sdtPr> with the name as display name and tag.
std::string openWithName(const std::string& name) {
  return "<w:sdt><w:sdtPr>" + valElement("w:alias", name) + valElement("w:tag", name);
}

constexpr const char* kRunAndClose = "</w:r></w:sdtContent></w:sdt>";

}  // namespace

std::string FormTextField::toXML() const {
  std::string out = openWithName(name) + "<w:text/></w:sdtPr><w:sdtContent><w:r>";
  // Only an absent default gives the ten spaces; one set to an empty string gives an empty w:t.
  out += "<w:t>" + (defaultValue ? escapeXMLForField(*defaultValue) : std::string(10, ' ')) + "</w:t>";
  return out + kRunAndClose;
}

std::string FormCheckbox::toXML() const {
  std::string out = openWithName(name);
  // Declaring the w14 prefix on the element itself lets the fragment stand in a part whose root
  // does not declare it.
  out += "<w14:checkbox xmlns:w14=\"" + std::string(ns::word2010) + "\">";
  out += std::string("<w14:checked w14:val=\"") + (isChecked ? "1" : "0") + "\"/>";
  out += "<w14:checkedState w14:val=\"2612\" w14:font=\"MS Gothic\"/>";
  out += "<w14:uncheckedState w14:val=\"2610\" w14:font=\"MS Gothic\"/>";
  out += "</w14:checkbox></w:sdtPr><w:sdtContent><w:r>";
  out += "<w:rPr><w:rFonts w:ascii=\"MS Gothic\" w:hAnsi=\"MS Gothic\" w:hint=\"eastAsia\"/></w:rPr>";
  out += std::string("<w:t>") + (isChecked ? "\u2612" : "\u2610") + "</w:t>";
  return out + kRunAndClose;
}

// `this->options` is the member, already filled because it is declared before selectedIndex; the
// parameter of that name has been moved from. With three options, index 5 becomes 2.
FormDropdown::FormDropdown(std::string name, std::vector<std::string> options, std::int64_t selectedIndex)
    : name(std::move(name)),
      options(std::move(options)),
      selectedIndex(std::min(selectedIndex, static_cast<std::int64_t>(this->options.size()) - 1)) {}

std::string FormDropdown::toXML() const {
  std::string out = openWithName(name) + "<w:dropDownList>";
  for (std::size_t i = 0; i < options.size(); ++i) {
    XMLElement(out, "w:listItem")
        .attribute("w:displayText", options[i])
        .attribute("w:value", static_cast<std::int64_t>(i))
        .end();
  }
  out += "</w:dropDownList></w:sdtPr><w:sdtContent><w:r><w:t>";
  // Checked again because both fields are public and may have changed since construction; out of
  // range leaves the shown text empty.
  if (selectedIndex >= 0 && selectedIndex < static_cast<std::int64_t>(options.size())) {
    out += escapeXMLForField(options[static_cast<std::size_t>(selectedIndex)]);
  }
  out += "</w:t>";
  return out + kRunAndClose;
}

}  // namespace tessaro
