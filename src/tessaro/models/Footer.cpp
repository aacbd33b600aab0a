/*
 * Builds footer parts and writes them as XML, from the part as read, from the body or from a
 * page-number format. partXML() makes that choice: kept text first, but only without a format,
 * then modelPartXML(), where a format wins over the body. toXML() deals with the body alone and
 * ignores the format.
 */
#include "tessaro/models/Footer.h"

#include "tessaro/xml/XMLElement.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/StoryPart.h"

namespace tessaro {
namespace {

// Written literally, with the cached result 1.
constexpr std::string_view kPageField =
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>\n"
    "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>\n"
    "<w:r><w:t>1</w:t></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
// The order of the marks matters: the instruction stands between begin and separate, the cached
// result between separate and end.
constexpr std::string_view kPagesField =
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>\n"
    "<w:r><w:instrText xml:space=\"preserve\"> NUMPAGES </w:instrText></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>\n"
    "<w:r><w:t>1</w:t></w:r>\n"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

// The texts passed here often begin or end with a blank, such as " of "; without
// xml:space="preserve" a reader may drop it and join the words to the number.
void appendTextRun(std::string& out, std::string_view text) {
  out += "<w:r><w:t xml:space=\"preserve\">";
  out += escapeXMLText(text);
  out += "</w:t></w:r>";
}

// Only the first "#" becomes the page number: the text before it, the
// number, the text up to a second "#".
void appendWithText(std::string& out, std::string_view text) {
  // With "A#B#C" this writes A, the number and B; C is dropped. With no "#", as in "Page", substr
  // up to npos takes the whole text and the number follows it.
  const std::size_t hash = text.find('#');
  const std::string_view first = text.substr(0, hash);
  if (!first.empty()) appendTextRun(out, first);
  out += kPageField;
  if (hash == std::string_view::npos) return;
  const std::string_view rest = text.substr(hash + 1);
  const std::string_view second = rest.substr(0, rest.find('#'));
  if (!second.empty()) appendTextRun(out, second);
}

}  // namespace

Footer::Footer(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
               std::optional<PageNumberFormat> pageNumberFormat, Alignment pageNumberAlignment,
               std::optional<std::string> originalFileName, KeptAttributes rootAttributes)
    : HeaderFooterPart(std::move(id), std::move(paragraphs), type, std::move(originalFileName),
                       std::move(rootAttributes)),
      pageNumberFormat(std::move(pageNumberFormat)),
      pageNumberAlignment(pageNumberAlignment) {}

Footer Footer::withText(std::string text, std::string id, HeaderFooterType type) {
  Paragraph paragraph(std::move(text));
  paragraph.properties.alignment = Alignment::center;
  return Footer(std::move(id), {std::move(paragraph)}, type);
}

// The body stays empty, so the number comes from the format when modelPartXML() runs; toXML()
// would write the body without it.
Footer Footer::withPageNumber(std::string id, Alignment alignment, PageNumberFormat format, HeaderFooterType type) {
  return Footer(std::move(id), {}, type, std::move(format), alignment);
}

std::string Footer::toXML() const {
  // A footer read without body children was read as a page-number part.
  if (const auto kept = partAsReadIfUnchanged(); kept && !bodyChildren.empty()) return std::string(*kept);
  return modelXML();
}

std::string Footer::toXMLWithPageNumber(const PageNumberFormat& format, Alignment alignment) const {
  std::string out(kPartDeclaration);
  out += storyRootTag(rootName, rootAttributes, rootTag);
  out += "<w:p><w:pPr>" + valElement("w:jc", rawValue(alignment)) + "</w:pPr>";
  switch (format.kind) {
    case PageNumberFormat::Kind::simple:
      out += kPageField;
      break;
    case PageNumberFormat::Kind::pageOfTotal:
      appendTextRun(out, "Page ");
      out += kPageField;
      appendTextRun(out, " of ");
      out += kPagesField;
      break;
    case PageNumberFormat::Kind::withDash:
      appendTextRun(out, "- ");
      out += kPageField;
      appendTextRun(out, " -");
      break;
    case PageNumberFormat::Kind::withText:
      appendWithText(out, format.text);
      break;
  }
  // The end tag is a literal while the start tag is built from rootName, so the two must name the
  // same element.
  out += "</w:p></w:ftr>";
  return out;
}

std::string Footer::partXML() const {
  // A format set on a footer that was read must show in the saved part, so the kept text is passed
  // over as soon as there is one.
  if (const auto kept = partAsReadIfUnchanged(); kept && !pageNumberFormat) return std::string(*kept);
  return modelPartXML();
}

std::string Footer::modelPartXML() const {
  if (pageNumberFormat) return toXMLWithPageNumber(*pageNumberFormat, pageNumberAlignment);
  if (!bodyChildren.empty()) return modelXML();
  return toXMLWithPageNumber(PageNumberFormat::simple(), Alignment::center);
}

}  // namespace tessaro
