#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Reading header and footer parts as text, as the package holds them (read
// or last saved): what an edit since then changed is not in them. The
// patterns run on the raw text; entities stay as written.

// The part "word/" + fileName of the document's package; nothing when the
// document has no package, the name is not a safe part path inside word/,
// or the package has no such part.
std::optional<std::string> headerFooterPartXML(const WordDocument& document, const std::string& fileName);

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
