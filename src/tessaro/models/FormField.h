#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaro {

// Form fields written as inline content controls whose content is one run.
// The name serves as both the display name (w:alias) and the tag. Their XML
// is run-level: it goes inside a paragraph.

// A plain-text field. maxLength and helpText are kept for callers; the XML
// does not carry them.
struct FormTextField {
  std::string name;
  std::optional<std::string> defaultValue{};
  std::optional<std::int64_t> maxLength{};
  std::optional<std::string> helpText{};

  // The default value as the run's text, else ten spaces to type over.
  std::string toXML() const;

  friend bool operator==(const FormTextField&, const FormTextField&) = default;
};

// A check box. The symbols are kept for callers; the XML always uses the
// ballot boxes U+2612 (checked) and U+2610 in MS Gothic.
struct FormCheckbox {
  std::string name;
  bool isChecked = false;
  std::string checkedSymbol;
  std::string uncheckedSymbol;

  std::string toXML() const;

  friend bool operator==(const FormCheckbox&, const FormCheckbox&) = default;
};

// A drop-down list; list item values are the options' positions from 0.
struct FormDropdown {
  std::string name;
  std::vector<std::string> options;
  // The shown option; an index past the end is stored as the last option's
  // (-1 when there are none). A negative index selects nothing.
  std::int64_t selectedIndex = 0;

  FormDropdown(std::string name, std::vector<std::string> options, std::int64_t selectedIndex);

  std::string toXML() const;

  friend bool operator==(const FormDropdown&, const FormDropdown&) = default;
};

}  // namespace tessaro
