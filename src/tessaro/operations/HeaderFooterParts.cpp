// Header and footer parts as text.
#include "tessaro/operations/HeaderFooterParts.h"

#include "tessaro/operations/PartTextPatterns.h"
#include "tessaro/text/Text.h"
#include "tessaro/unicode/Utf8.h"
#include "tessaro/writer/StoryParts.h"
#include "tessaro/writer/StrictSpelling.h"
#include "tessaro/xml/ContentXMLText.h"

namespace tessaro {
namespace {

// Tabs and space separators at both ends go; line breaks stay.
std::string trimBlanks(std::string_view text) {
  // Works on code points rather than bytes, so that a space of several UTF-8 bytes is tested and
  // cut as a whole.
  const std::u32string points = text::codePoints(text);
  auto blank = [](char32_t c) { return c == U'\t' || text::isSpaceSeparator(c); };
  std::size_t begin = 0;
  std::size_t end = points.size();
  while (begin < end && blank(points[begin])) ++begin;
  while (end > begin && blank(points[end - 1])) --end;
  // Blank-only text makes begin meet end, which gives an empty string; begin never passes end, so
  // the length cannot underflow.
  return text::fromCodePoints(std::u32string_view(points).substr(begin, end - begin));
}

// Both patterns passed in must hold the instruction in their group 1. Fields are appended to what
// is there, so the order of the calls is the order of the result.
void appendFields(std::vector<FooterField>& out, std::string_view xml, const PartPattern& pattern) {
  for (const auto& match : pattern.all(xml)) {
    FooterField field;
    field.instruction = trimBlanks(match.group(xml, 1));
    const std::size_t space = field.instruction.find(' ');
    // Without a space, find gives npos and the whole instruction is the type. " PAGE \*
    // MERGEFORMAT " is trimmed first and so gives "PAGE", not an empty type.
    field.type = field.instruction.empty() ? "unknown" : field.instruction.substr(0, space);
    out.push_back(std::move(field));
  }
}

// A Strict package's part written from the model is spelled after it is
// written; one still as the package holds it is copied as it was.
std::string asSaved(const WordDocument& document, const std::string& fileName, std::string xml) {
  if (!document.strict) return xml;
  // The archive keeps the part under its full path, while fileName() has no folder. The comparison
  // covers the whole text, so one differing byte sends the part through the Strict spelling.
  if (document.packageArchive && document.packageArchive->read("word/" + fileName) == xml) return xml;
  return StrictSpelling::spelled(xml);
}

}  // namespace

std::string headerPartXML(const WordDocument& document, const Header& header) {
  return asSaved(document, header.fileName(), StoryParts::headerPart(header).part.text);
}

std::string footerPartXML(const WordDocument& document, const Footer& footer) {
  return asSaved(document, footer.fileName(), StoryParts::footerPart(footer).part.text);
}

std::string extractTextRuns(std::string_view xml) {
  // Elements such as w:tbl begin with the same letters, but a tag follows them, not text and
  // </w:t>, so they do not match.
  static const PartPattern text("<w:t" + std::string(kStartTagPiece) + "*>([^<]*)</w:t>");
  // A text box in alternate content is there twice; Word shows its choice.
  const auto fallbacks = contentxml::fallbackSpans(xml);
  // One cursor is enough as long as matches and spans both come in text order. With a span from
  // 100 to 200, a match at 50 is kept, one at 150 is skipped, and one at 200 moves the cursor on
  // and is kept.
  auto span = fallbacks.begin();
  std::string out;
  for (const auto& match : text.all(xml)) {
    const std::size_t at = match.groups[0].begin;
    while (span != fallbacks.end() && span->second <= at) ++span;
    if (span != fallbacks.end() && span->first <= at) continue;
    out += match.group(xml, 1);
  }
  return out;
}

bool headerHasWatermark(std::string_view xml) {
  // The word boundary after "shape" keeps v:shapetype out: a shape type that is only defined, with
  // no shape drawn from it, does not count as a watermark.
  static const PartPattern shape(R"(<v:shape\b)" + std::string(kStartTagPiece) + R"(*\bo:spt="136")");
  return xml.find("PowerPlusWaterMarkObject") != std::string_view::npos || shape.found(xml);
}

std::optional<std::string> watermarkText(std::string_view xml) {
  // A v:textpath without a string attribute, as shape types carry, is passed over. An empty
  // attribute gives an empty string, not nullopt.
  static const PartPattern textpath(R"re(<v:textpath)re" + std::string(kStartTagPiece) + R"re(*\bstring="([^"]*)")re");
  const auto match = textpath.first(xml);
  if (!match) return std::nullopt;
  return std::string(match->group(xml, 1));
}

bool footerHasPageNumber(std::string_view xml) {
  const std::string piece(kStartTagPiece);
  // The boundaries around PAGE keep NUMPAGES, SECTIONPAGES and PAGEREF from counting as a page
  // number.
  static const PartPattern simple(R"(<w:fldSimple\b)" + piece + R"(*\bw:instr="[^"]*\bPAGE\b)");
  static const PartPattern begin(R"(<w:fldChar\b)" + piece + R"(*\bw:fldCharType="begin")");
  static const PartPattern instruction(R"(<w:instrText\b)" + piece + R"(*>[^<]*\bPAGE\b)");
  static const PartPattern end(R"(<w:fldChar\b)" + piece + R"(*\bw:fldCharType="end")");
  return simple.found(xml) || (begin.found(xml) && instruction.found(xml) && end.found(xml));
}

std::vector<FooterField> extractFooterFields(std::string_view xml) {
  static const PartPattern simple(R"re(<w:fldSimple\s+w:instr="([^"]+)")re");
  // An instruction split over several w:instrText elements gives one entry for each piece, since
  // the pieces are not joined.
  static const PartPattern instruction("<w:instrText" + std::string(kStartTagPiece) + "*>([^<]+)</w:instrText>");
  std::vector<FooterField> fields;
  appendFields(fields, xml, simple);
  appendFields(fields, xml, instruction);
  return fields;
}

}  // namespace tessaro
