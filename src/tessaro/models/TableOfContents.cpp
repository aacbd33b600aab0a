/*
 * Builds the WordprocessingML for a table of contents as one string, gathered line by line in a
 * small text builder. An optional title paragraph comes first, then a content control holding a
 * complex field: begin, instruction runs, separate, placeholder result, end. Each instruction step
 * closes its own run and opens the next, so the steps depend on their order.
 */
#include "tessaro/models/TableOfContents.h"

#include "tessaro/errors/WordError.h"
#include "tessaro/models/FieldSimple.h"

namespace tessaro {
namespace {

// Appends lines, each opened by its indent and ended by a line feed except
// the last.
class Lines {
 public:
  Lines& line(int indent, std::string_view text) {
    if (!out_.empty()) out_ += '\n';
    out_.append(static_cast<std::size_t>(indent), ' ');
    out_ += text;
    return *this;
  }
  // More text on the line written last.
  Lines& then(std::string_view text) {
    out_ += text;
    return *this;
  }
  // Moves the text out, so this must be the last call on the builder.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Both open one run and differ only in leading spaces: the shorter precedes another instruction
// run, the deeper the separate mark.
constexpr std::string_view kNextRunSameIndent = "    <w:r>";
constexpr std::string_view kNextRunDeeper = "        <w:r>";

}  // namespace

HeadingLevels HeadingLevels::between(std::int64_t lower, std::int64_t upper) {
  // Equal bounds pass: 2 and 2 gives the range "2-2".
  if (lower > upper) {
    throw WordError::invalidParameter("headingLevels", "the lowest level " + std::to_string(lower) +
                                                           " is above the highest " + std::to_string(upper));
  }
  return {lower, upper};
}

std::string TableOfContents::toXML() const {
  Lines lines;
  // Tests presence, not content: an empty title still writes its paragraph.
  if (title) {
    lines.line(0, "<w:p>")
        .line(4, "<w:pPr>")
        .line(8, "<w:pStyle w:val=\"TOCHeading\"/>")
        .line(4, "</w:pPr>")
        .line(4, "<w:r>")
        .line(8, "<w:t>" + escapeXMLForField(*title) + "</w:t>")
        .line(4, "</w:r>")
        .line(0, "</w:p>")
        .then("<w:sdt>");
  } else {
    lines.line(0, "<w:sdt>");
  }
  lines.line(4, "<w:sdtPr>")
      .line(8, "<w:docPartObj>")
      .line(12, "<w:docPartGallery w:val=\"Table of Contents\"/>")
      .line(12, "<w:docPartUnique/>")
      .line(8, "</w:docPartObj>")
      .line(4, "</w:sdtPr>")
      .line(4, "<w:sdtContent>")
      .then("    <w:p>")
      .line(8, "<w:r>")
      .line(12, "<w:fldChar w:fldCharType=\"begin\"/>")
      .line(8, "</w:r>")
      .line(8, "<w:r>")
      .line(12, "<w:instrText xml:space=\"preserve\"> TOC \\o \"" + std::to_string(headingLevels.lower) + "-" +
                    std::to_string(headingLevels.upper) + "\"</w:instrText>")
      .line(8, "</w:r>")
      .then(useHyperlinks || !includePageNumbers ? kNextRunSameIndent : kNextRunDeeper);
  // A run is already open here. The leading space in the text keeps the switch apart from the
  // preceding instruction: with the defaults the pieces join as TOC \o "1-3" \h.
  if (useHyperlinks) {
    lines.line(8, "<w:instrText xml:space=\"preserve\"> \\h</w:instrText>")
        .line(4, "</w:r>")
        .then(!includePageNumbers ? kNextRunSameIndent : kNextRunDeeper);
  }
  if (!includePageNumbers) {
    lines.line(8, "<w:instrText xml:space=\"preserve\"> \\n</w:instrText>").line(4, "</w:r>").then(kNextRunDeeper);
  }
  // Lands in the run opened by whichever step above ran last.
  lines.line(12, "<w:fldChar w:fldCharType=\"separate\"/>")
      .line(8, "</w:r>")
      .line(8, "<w:r>")
      .line(12, "<w:t>Update this field to generate table of contents.</w:t>")
      .line(8, "</w:r>")
      .line(8, "<w:r>")
      .line(12, "<w:fldChar w:fldCharType=\"end\"/>")
      .line(8, "</w:r>")
      .line(4, "</w:p>")
      .then("    </w:sdtContent>")
      .line(0, "</w:sdt>");
  return lines.take();
}

}  // namespace tessaro
