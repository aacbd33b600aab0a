#pragma once

#include <string_view>
#include <vector>

#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParsedField.h"

namespace tessaro {

// Finds the complex fields of a paragraph in either of their two shapes: the
// five runs of a field held whole in one run's raw XML (fields the system
// inserts), or a field spread over the runs of a read document, its field
// characters and instruction kept as the runs' raw elements. Only the
// paragraph's own runs are looked at (not those in links, controls or simple
// fields). Never throws.
class FieldParser {
 public:
  // When any run holds whole fields, those fields, in order; the spread
  // shape is then not looked for. Otherwise the spread fields, in the order
  // of their end runs. A spread field is reported only when it has an
  // instruction and an end; a begin inside an open field drops the open one,
  // and an instruction in a later run replaces an earlier one.
  static std::vector<ParsedField> parse(const Paragraph& paragraph);

  // Whether a run of a spread field's result carries result text: a text of
  // its own, even beside kept elements such as w:lastRenderedPageBreak; a
  // field character never does.
  static bool carriesResultText(const Run& run);

  // The instruction texts of every w:instrText element of an XML text, as
  // written (not trimmed, entities not decoded), left to right.
  static std::vector<std::string_view> instructionTexts(std::string_view xml);
};

}  // namespace tessaro
