#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Footer.h"
#include "tessaro/models/Header.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Reading header and footer parts as text: the part as the session's
// document would save it now, unsaved edits included (a part unchanged since
// it was read is its text as read). The patterns run on the raw text;
// entities stay as written.

// The XML of the header's (footer's) part of `document` as the package
// writer writes it: in a Strict package, a part written from the model takes
// the Strict spelling the save gives it. Fails only with what a body child's
// writer raises.
std::string headerPartXML(const WordDocument& document, const Header& header);
std::string footerPartXML(const WordDocument& document, const Footer& footer);

// The texts of every w:t element, joined without separator.
std::string extractTextRuns(std::string_view xml);

// A watermark marker: the PowerPlusWaterMarkObject text, or a v:shape of
// the text-watermark shape type 136.
bool headerHasWatermark(std::string_view xml);
// The string of the first v:textpath, raw.
std::optional<std::string> watermarkText(std::string_view xml);

// A PAGE field: a simple field with PAGE in its instruction, or a complex
// field's begin, a PAGE instruction text and an end found anywhere.
bool footerHasPageNumber(std::string_view xml);

struct FooterField {
  std::string type;
  std::string instruction;

  friend bool operator==(const FooterField&, const FooterField&) = default;
};
// The simple fields whose w:instr is their first attribute, then every
// instruction text, each in text order. The instruction is trimmed of tabs
// and space separators; the type is its part before the first space
// ("unknown" when empty).
std::vector<FooterField> extractFooterFields(std::string_view xml);

}  // namespace tessaro
