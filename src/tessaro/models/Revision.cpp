/*
 * Builds tracked-change records, compares the sources they come from and writes the tags that wrap
 * them. The closing tag comes from a table indexed by revision type, and the opening tag takes its
 * element name from that closing tag, so the two match.
 */
#include "tessaro/models/Revision.h"

#include <array>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/text/Dates.h"

namespace tessaro {
namespace {

// Indexed by the RevisionType value, so the order must follow the enum; rPrChange stands twice
// because formatChange and formatting share that element.
constexpr std::array<std::string_view, 7> kClosing{
    "</w:ins>", "</w:del>", "</w:moveFrom>", "</w:moveTo>", "</w:rPrChange>", "</w:rPrChange>", "</w:pPrChange>",
};

}  // namespace

std::string_view closingXML(RevisionType type) noexcept { return kClosing[static_cast<std::size_t>(type)]; }

RevisionSource RevisionSource::header(std::string id) { return {Kind::header, std::move(id), 0}; }
RevisionSource RevisionSource::footer(std::string id) { return {Kind::footer, std::move(id), 0}; }
RevisionSource RevisionSource::footnote(std::int64_t id) { return {Kind::footnote, "", id}; }
RevisionSource RevisionSource::endnote(std::int64_t id) { return {Kind::endnote, "", id}; }
RevisionSource RevisionSource::body() { return {}; }

bool operator==(const RevisionSource& a, const RevisionSource& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    // Only the payload the kind uses is compared: a noteId left in a header source does not
    // matter.
    case RevisionSource::Kind::header:
    case RevisionSource::Kind::footer: return a.partId == b.partId;
    case RevisionSource::Kind::footnote:
    case RevisionSource::Kind::endnote: return a.noteId == b.noteId;
    case RevisionSource::Kind::body: return true;
  }
  return true;
}

Revision Revision::make(std::int64_t id, RevisionType type, std::string author, std::int64_t paragraphIndex,
                        std::optional<std::string> originalText, std::optional<std::string> newText, Date date) {
  Revision r;
  r.id = id;
  r.type = type;
  r.author = std::move(author);
  r.date = date;
  // Must run before the moves below take both texts. A newText that is set but empty still wins
  // over originalText.
  r.content = newText ? newText : originalText;
  r.paragraphIndex = paragraphIndex;
  r.originalText = std::move(originalText);
  r.newText = std::move(newText);
  return r;
}

Revision Revision::withContent(std::int64_t id, RevisionType type, std::string author, Date date,
                               std::optional<std::string> content, std::optional<RunProperties> previousFormat) {
  Revision r;
  r.id = id;
  r.type = type;
  r.author = std::move(author);
  r.date = date;
  r.content = std::move(content);
  r.previousFormat = std::move(previousFormat);
  return r;
}

std::string Revision::toOpeningXML() const {
  // For an insertion the closing tag has 8 characters, so substr(4, 3) gives ins. The EnumNames
  // text would not do: for formatting it is rPrChange2.
  const std::string_view closing = closingXML(type);  // "</w:" + name + ">"
  return "<w:" + std::string(closing.substr(4, closing.size() - 5)) + " w:id=\"" + std::to_string(id) +
         "\" w:author=\"" + escapeXMLAttribute(author) + "\" w:date=\"" + formatISO8601(date) + "\">";
}

}  // namespace tessaro
