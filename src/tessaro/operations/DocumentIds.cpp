/*
 * Picks unused ids for a document and rewrites id attributes inside XML text. The scans hand each
 * block's XML to a callback, take the largest number found there and return one more, so gaps are
 * not filled. Tag matching works on the raw text through forEachStartTag, without building a tree,
 * and both the largest-number search and the splicing rest on it. The functions that pick an id
 * take the document as const and record nothing, so a caller must store a new id in the document
 * before asking for the next.
 */
#include "tessaro/operations/DocumentIds.h"

#include <string.h>  // memmem

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <stdexcept>

#include "tessaro/models/BlockStretches.h"
#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace {

// The value of the attribute within one start tag's attribute text.
std::optional<std::int64_t> attributeNumber(std::string_view tag, std::string_view attribute) {
  // A missing attribute and a value that does not parse both give nullopt, which callers pass
  // over.
  const auto value = rawAttributeValue(tag, attribute);
  return value ? parseInt64(*value) : std::nullopt;
}

std::int64_t oneAbove(std::int64_t largest, std::string_view what) { return addOrThrow(largest, 1, what); }

// The first place of `name` in `xml` at or after `from`, or npos. A name
// led by ":" or "<" stops a first-byte search at nearly every tag of a
// 5 MB body; glibc's memmem looks for the whole name at once.
std::size_t findName(std::string_view xml, std::string_view name, std::size_t from) {
  // Keeps the unsigned subtraction below from wrapping to a huge length.
  if (from > xml.size()) return std::string_view::npos;
  const void* found = ::memmem(xml.data() + from, xml.size() - from, name.data(), name.size());
  // Measured from the start of xml, not from `from`, so callers can use the offset directly.
  return found == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(found) - xml.data());
}

}  // namespace

namespace {

// The XML of one block as read when it is unchanged, else as written.
template <typename Visit>
void visitBlock(const BodyChild& child, Visit&& visit) {
  // A paragraph, table or control without source text fails its own test, falls through the chain
  // and is written out at the end.
  if (const Paragraph* paragraph = child.asParagraph(); paragraph && paragraph->source) {
    visit(paragraph->source.text());
  } else if (const Table* table = child.asTable(); table && table->source) {
    visit(table->source.text());
  } else if (const BlockContentControl* control = child.asContentControl(); control && control->source) {
    visit(control->source.text());
  } else if (const RawElement* raw = child.asRawBlockElement()) {
    visit(raw->xml);
  } else {
    // The written XML is a temporary that dies when the call returns, so a visitor must not keep
    // its view.
    visit(xmlForBodyChild(child));
  }
}

// Paragraphs per stretch when a long body is scanned side by side.
constexpr std::size_t kDrawingIdStretchParagraphs = 1024;

}  // namespace

// Runs in document order on the calling thread, so a visitor may update plain local state. Nested
// content arrives inside its top-level block's XML.
void visitBlocks(const std::vector<BodyChild>& children, const XMLVisitor& visit) {
  for (const BodyChild& child : children) visitBlock(child, visit);
}

bool anyBlockXML(const std::vector<BodyChild>& children, const std::function<bool(std::string_view)>& holds) {
  const BlockStretches cut(children, kDrawingIdStretchParagraphs);
  // One char per stretch: vector<bool> packs neighbours into shared bytes, and stretches writing
  // side by side would race.
  std::vector<char> found(cut.count(), 0);
  cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
    // A match ends its own stretch early; the others carry on until they find one or run out.
    for (std::size_t i = from; i < to && found[k] == 0; ++i) {
      visitBlock(children[i], [&](std::string_view xml) { found[k] = holds(xml) ? 1 : 0; });
    }
  });
  return std::any_of(found.begin(), found.end(), [](char f) { return f != 0; });
}

namespace {

// Each start tag of one of `tagStarts` (the names with their "<"), in
// document order, as the text after the name up to its ">": the attributes,
// in place.
template <typename Visit>
void forEachStartTag(std::string_view xml, std::initializer_list<std::string_view> tagStarts, Visit visit) {
  // The next place of each name; the nearest is visited first. On the
  // stack: the id scans run once per block of a long body.
  constexpr std::size_t kMostNames = 4;
  if (tagStarts.size() > kMostNames) throw std::invalid_argument("too many tag names for one scan");
  std::array<std::size_t, kMostNames> places{};
  const auto next = std::span(places).first(tagStarts.size());
  // An absent name gets npos, the largest size_t, so min_element prefers a real place while one
  // remains.
  for (std::size_t k = 0; k < next.size(); ++k) next[k] = findName(xml, tagStarts.begin()[k], 0);
  for (;;) {
    const auto nearest = std::min_element(next.begin(), next.end());
    if (nearest == next.end() || *nearest == std::string_view::npos) return;
    const std::string_view tagStart = tagStarts.begin()[nearest - next.begin()];
    // Copied first, because the slot is overwritten with that name's next place.
    const std::size_t at = *nearest;
    *nearest = findName(xml, tagStart, at + 1);
    const std::size_t after = at + tagStart.size();
    // The name must end here: "<w:id" also matches the start of "<w:ids", and a tag closing
    // straight after its name has no attributes.
    if (after >= xml.size() || !isXMLSpace(xml[after])) continue;
    const std::size_t end = startTagClose(xml, at);
    // For <w:id w:val="7"/>, after is 5 and end is 16, so the visitor gets the 11 characters
    // between. An unclosed tag yields the rest of the text.
    visit(xml.substr(after, end == std::string_view::npos ? end : end - after));
  }
}

}  // namespace

// Calls next once per tag that has the attribute, in document order, and inserts its result
// unescaped, so it must already be valid attribute text.
std::string spliceAttribute(std::string_view xml, std::initializer_list<std::string_view> tagStarts,
                            std::string_view attribute, const std::function<std::string()>& next) {
  std::string out;
  out.reserve(xml.size());
  std::size_t copied = 0;
  forEachStartTag(xml, tagStarts, [&](std::string_view tag) {
    const auto value = rawAttributeValue(tag, attribute);
    if (!value) return;
    // Works because the value is a view into xml itself; a copied value would make this
    // subtraction meaningless.
    const auto from = static_cast<std::size_t>(value->data() - xml.data());
    out.append(xml.substr(copied, from - copied));
    out += next();
    // Skips the old value: in id="5" with 12 as the new one, the text up to the opening quote is
    // copied, 12 is added, and copying resumes at the closing quote.
    copied = from + value->size();
  });
  out.append(xml.substr(copied));
  return out;
}

// Leaves next at the first number not used: starting from 7, two tags become 7 and 8 and next ends
// at 9.
std::string renumberAttribute(std::string_view xml, std::string_view tagStart, std::string_view attribute,
                              std::int64_t& next) {
  return spliceAttribute(xml, {tagStart}, attribute, [&] {
    std::string value = std::to_string(next);
    next = oneAbove(next, "Drawing id");
    return value;
  });
}

std::int64_t largestAttributeNumber(std::string_view xml, std::string_view tagStart, std::string_view attribute) {
  // Starting at 0 means negative ids are ignored and text without a match gives 0.
  std::int64_t largest = 0;
  forEachStartTag(xml, {tagStart}, [&](std::string_view tag) {
    if (auto value = attributeNumber(tag, attribute)) largest = std::max(largest, *value);
  });
  return largest;
}

void visitStoriesBesideBody(const WordDocument& document, const XMLVisitor& visit, bool comments) {
  for (const auto& header : document.headers) visitBlocks(header.bodyChildren, visit);
  for (const auto& footer : document.footers) visitBlocks(footer.bodyChildren, visit);
  for (const auto& note : document.footnotes.notes) visitBlocks(note.bodyChildren, visit);
  for (const auto& note : document.endnotes.notes) visitBlocks(note.bodyChildren, visit);
  if (!comments) return;
  for (const Comment& comment : document.comments->comments) visit(comment.toXML());
}

std::int64_t nextDrawingId(const WordDocument& document) {
  std::int64_t largest = 0;
  const XMLVisitor scan = [&](std::string_view xml) {
    largest = std::max(largest, largestAttributeNumber(xml, ":docPr", "id"));
  };
  // The body (a long document's bulk) in stretches side by side.
  const std::vector<BodyChild>& body = document.body.children.get();
  const BlockStretches cut(body, kDrawingIdStretchParagraphs);
  // Each stretch raises its own slot, so no lock is needed; the shared maximum is touched after
  // the run.
  std::vector<std::int64_t> largestIn(cut.count(), 0);
  cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      // The name starts at the colon, so docPr is found under whichever namespace prefix the XML
      // uses.
      visitBlock(body[i], [&](std::string_view xml) {
        largestIn[k] = std::max(largestIn[k], largestAttributeNumber(xml, ":docPr", "id"));
      });
    }
  });
  for (const std::int64_t each : largestIn) largest = std::max(largest, each);
  visitStoriesBesideBody(document, scan, true);
  return oneAbove(largest, "Drawing id");
}

std::int64_t nextVMLShapeNumber(const WordDocument& document) {
  // The floor makes 1025 the lowest number returned.
  std::int64_t largest = 1024;
  const XMLVisitor scan = [&](std::string_view xml) {
    // The leading quote ties the match to the start of a double-quoted value: "_x0000_s1030" reads
    // as 1030 and leads to 1031.
    constexpr std::string_view kForm = "\"_x0000_s";
    for (std::size_t at = xml.find(kForm); at != std::string_view::npos; at = xml.find(kForm, at + 1)) {
      const std::size_t from = at + kForm.size();
      const std::size_t to = xml.find('"', from);
      // A further match would itself begin with a quote, so with none left the scan is finished.
      if (to == std::string_view::npos) break;
      if (const std::optional<std::int64_t> number = parseInt64(xml.substr(from, to - from))) {
        largest = std::max(largest, *number);
      }
    }
  };
  visitBlocks(document.body.children.get(), scan);
  visitStoriesBesideBody(document, scan, true);
  return oneAbove(largest, "Shape id");
}

std::int64_t nextContentControlId(const WordDocument& document) {
  std::int64_t largest = 0;
  const XMLVisitor scan = [&](std::string_view xml) {
    largest = std::max(largest, largestAttributeNumber(xml, "<w:id", "w:val"));
  };
  visitBlocks(document.body.children.get(), scan);
  // A header's control (a title bound to the properties) shares the ids.
  visitStoriesBesideBody(document, scan, false);
  return oneAbove(largest, "Content control id");
}

RelationshipIdAllocator documentRelationshipIds(const WordDocument& document) {
  const std::optional<std::string> asRead = document.packageEntry(document.documentPart.relationshipsPath());
  return RelationshipIdAllocator::forMainDocument(packageContentsOf(document), asRead.value_or(""));
}

std::string nextDocumentRelationshipId(const WordDocument& document) {
  // The allocator is dropped after one id; to take several, keep one from documentRelationshipIds.
  return documentRelationshipIds(document).allocate();
}

std::string nextPartRelationshipId(const RelationshipsCollection& relationships) {
  std::int64_t largest = 0;
  for (const Relationship& r : relationships.relationships) {
    // Ids without a number count as 0, so an empty collection yields rId1.
    largest = std::max(largest, RelationshipIdAllocator::numberOf(r.id).value_or(0));
  }
  return "rId" + std::to_string(addOrThrow(largest, 1, "relationship id"));
}

}  // namespace tessaro
