#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Numbering.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Run.h"
#include "tessaro/models/SemanticAnnotation.h"
#include "tessaro/models/Style.h"

namespace tessaro::reader {

// What paragraph classification needs to know of one style of the document:
// its identifier (w:styleId), its display name (w:name) and the identifier
// it is based on. The document's style list is turned into these, in the
// list's order, by whoever holds it.
struct StyleInfo {
  std::string id;
  std::string name;
  std::optional<std::string> basedOn{};

  friend bool operator==(const StyleInfo&, const StyleInfo&) = default;
};

// The document's styles as classification reads them, in the list's order.
std::vector<StyleInfo> styleInfos(const StyleList& styles);

// The id of the style Word shows a control's placeholder text in (named
// "Placeholder Text"); none when the document has none.
std::optional<std::string> placeholderTextStyle(const std::vector<StyleInfo>& styles);

// The heading level (1 to 9) of a paragraph style: from an identifier
// "heading" + level (any letter case), else from the display name of the
// first style with that identifier ("heading 2"), else from the style it is
// based on, and so on. A chain that comes back to a style already visited
// ends without a level.
std::optional<std::int64_t> detectHeadingLevel(std::string_view styleId, const std::vector<StyleInfo>& styles);

// Whether the numbering instance draws bullets: the first level of its
// definition has the bullet format or a bullet glyph in its text.
bool isBulletList(std::int64_t numId, const Numbering& numbering);

// What a read paragraph is, by the first rule that applies: a heading (by its
// style), a subtitle or title (a style identifier containing the word, any
// letter case), a list item (bulleted or numbered, at the paragraph's
// level), a page break before, an equation or a picture (the first run that
// holds one decides), else an ordinary paragraph. `runs` are the
// paragraph's own runs (not those of links, fields or alternate content).
SemanticAnnotation detectParagraphSemantic(const ParagraphProperties& properties, const std::vector<const Run*>& runs,
                                           const std::vector<StyleInfo>& styles, const Numbering& numbering);
// The same for a paragraph with its own runs.
SemanticAnnotation detectParagraphSemantic(const Paragraph& paragraph, const std::vector<StyleInfo>& styles,
                                           const Numbering& numbering);

// The annotations of one read: what a paragraph style makes of its
// paragraphs is worked out once per style, and the paragraphs of one kind
// share one annotation. Gives what detectParagraphSemantic gives.
class SemanticsOfRead {
 public:
  Boxed<SemanticAnnotation> of(const Paragraph& paragraph, const std::vector<StyleInfo>& styles,
                               const Numbering& numbering);

 private:
  Boxed<SemanticAnnotation> held(SemanticAnnotation annotation);

  std::map<std::string, std::optional<SemanticAnnotation>, std::less<>> byStyle_;
  std::vector<Boxed<SemanticAnnotation>> held_;
};

}  // namespace tessaro::reader
