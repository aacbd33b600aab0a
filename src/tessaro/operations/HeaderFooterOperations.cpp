// Adding, replacing and copying headers and footers.
#include "tessaro/operations/HeaderFooterOperations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/ParagraphId.h"
#include "tessaro/operations/BlockMarkerSweep.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/PartTextPatterns.h"
#include "tessaro/operations/RunRemoval.h"
#include "tessaro/operations/SectionOperations.h"
#include "tessaro/operations/UnreferencedContent.h"
#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/package/StoryPartNames.h"
#include "tessaro/reader/DocumentPasses.h"
#include "tessaro/reader/FragmentReader.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {

constexpr const char* kContentTypes = "[Content_Types].xml";

void markNewPart(WordDocument& document, const std::string& fileName) {
  document.markPartDirty("word/" + fileName);
  document.markPartDirty(kDocumentPart);
  document.markPartDirty(kDocumentRelationships);
  document.markPartDirty(kContentTypes);
}

// The names the file-name rule must avoid: the document's headers and
// footers and every part directly under word/ of the package as read, so
// that a new part never overwrites one it does not own.
PackageContents namesInUse(const WordDocument& document) {
  PackageContents contents = packageContentsOf(document);
  if (document.packageArchive) {
    for (const auto& name : document.packageArchive->fileNames()) {
      if (!name.starts_with("word/") || name.find('/', 5) != std::string::npos) continue;
      contents.headers.push_back({"", HeaderFooterType::default_, name.substr(5)});
    }
  }
  return contents;
}

bool nameTaken(const PackageContents& inUse, const std::string& fileName) {
  const std::string folded = ZipHelper::foldedName(fileName);
  auto same = [&](const StoryPartRef& part, std::string (*name)(const StoryPartRef&)) {
    return ZipHelper::foldedName(name(part)) == folded;
  };
  return std::any_of(inUse.headers.begin(), inUse.headers.end(), [&](const auto& h) { return same(h, &headerFileName); }) ||
         std::any_of(inUse.footers.begin(), inUse.footers.end(), [&](const auto& f) { return same(f, &footerFileName); });
}

// A header copied whole holds the changes of the one it copies: they are
// recorded under the copy's id, as a reading of its part records them.
void recordCopiedChanges(WordDocument& document, const Header& copy) {
  std::vector<Revision> found;
  reader::propagateRevisionsFromBodyChildren(copy.bodyChildren, RevisionSource::header(copy.id), found);
  for (Revision& revision : found) document.revisions.revisions.push_back(std::move(revision));
}

// A part that no section names any more leaves the document, and with it
// its relationship and content type at the next save; one still named
// somewhere stays.
template <typename Parts>
void dropIfUnreferenced(WordDocument& document, Parts& parts, HeaderFooterKind kind, const std::string& id) {
  if (sectionsReference(document, kind, id)) return;
  std::vector<BodyChild> went;
  for (std::size_t i = parts.size(); i-- > 0;) {
    if (parts.get()[i].id != id) continue;
    went.insert(went.end(), parts.get()[i].bodyChildren.begin(), parts.get()[i].bodyChildren.end());
    parts.erase(i);
  }
  if (went.empty()) return;
  document.markPartDirty(kContentTypes);
  document.markPartDirty(kDocumentRelationships);
  // The comments and notes only it referred to go with it.
  dropMarkedOnlyIn(document, went);
}

// The section names `id` for its part of the type; the parts it named
// before go when nothing names them any more.
template <typename Parts>
void takeOverReference(WordDocument& document, Parts& parts, HeaderFooterKind kind, std::int64_t sectionIndex,
                       HeaderFooterType type, const std::string& id) {
  for (const std::string& replaced : setSectionReference(document, sectionIndex, kind, type, id)) {
    dropIfUnreferenced(document, parts, kind, replaced);
  }
}

// Adds the record, makes it the document's section's part of its type and
// marks the parts; returns a copy of the stored record.
template <typename Part, typename Parts>
Part addPart(WordDocument& document, Part part, Parts& parts, HeaderFooterKind kind) {
  const std::string fileName = part.fileName();
  parts.push_back(part);
  takeOverReference(document, parts, kind, sectionCount(document) - 1, part.type, part.id);
  markNewPart(document, fileName);
  return part;
}

Header addNamedHeader(WordDocument& document, Header header) {
  header.setOriginalFileName(allocateHeaderFileName(header.type, namesInUse(document)));
  return addPart(document, std::move(header), document.headers, HeaderFooterKind::header);
}

Footer addNamedFooter(WordDocument& document, Footer footer) {
  footer.setOriginalFileName(allocateFooterFileName(footer.type, namesInUse(document)));
  return addPart(document, std::move(footer), document.footers, HeaderFooterKind::footer);
}

// Removes every "header" and ".xml" from the name and reads the rest as an
// integer; nothing when it is not one.
std::optional<std::int64_t> headerNumber(std::string name) {
  for (std::string_view piece : {std::string_view("header"), std::string_view(".xml")}) {
    for (std::size_t at = name.find(piece); at != std::string::npos; at = name.find(piece, at)) {
      name.erase(at, piece.size());
    }
  }
  return parseInt64(name);
}

struct NumberedHeader {
  std::string fileName;
  std::string id;
};

NumberedHeader numberedHeaderName(const WordDocument& document) {
  std::optional<std::int64_t> largest;
  for (const auto& header : document.headers) {
    if (auto n = headerNumber(header.fileName())) largest = std::max(largest.value_or(*n), *n);
  }
  std::optional<std::int64_t> n = largest ? checkedAdd(*largest, 1) : std::optional<std::int64_t>(1);
  const PackageContents inUse = namesInUse(document);
  const RelationshipIdAllocator ids = documentRelationshipIds(document);
  // Raised past every name and id in use, both together: an id or part
  // that another relationship or part has would make the two clash.
  while (n) {
    const std::optional<std::int64_t> idNumber = checkedAdd(*n, 1000);
    if (!idNumber) break;
    const std::string fileName = "header" + std::to_string(*n) + ".xml";
    if (!nameTaken(inUse, fileName) && !ids.observed().contains(*idNumber)) {
      return {fileName, "rId" + std::to_string(*idNumber)};
    }
    n = checkedAdd(*n, 1);
  }
  throw WordError::invalidFormat("no header number is left for a new header part");
}

template <typename Parts>
auto findById(Parts& parts, const std::string& id) {
  return std::find_if(parts.begin(), parts.end(), [&](const auto& part) { return part.id == id; });
}

// The body of the first part with the id becomes one plain paragraph.
template <typename Parts>
void replaceText(WordDocument& document, Parts& parts, const std::string& id, std::string text, const char* what,
                 const RevisionSource& source) {
  const auto found = findById(parts, id);
  if (found == parts.end()) throw WordError::invalidFormat(std::string(what) + " '" + id + "' not found");
  // The position first: edit() may give this document its own list, and the
  // iterator points into the shared one.
  const auto at = static_cast<std::size_t>(found - parts.begin());
  auto& part = parts.edit()[at];
  const std::vector<BodyChild> went = std::exchange(part.bodyChildren, {BodyChild::paragraph(Paragraph(std::move(text)))});
  // A footer made to show a page number is written from its format while it
  // has one: the text takes its place.
  if constexpr (requires { part.pageNumberFormat; }) part.pageNumberFormat.reset();
  document.markPartDirty("word/" + part.fileName());
  // The changes its content held go with it, and the comments and notes
  // only it referred to.
  document.forgetStoryRevisions(source);
  dropMarkedOnlyIn(document, went);
}

// The section's slots for headers (footers), the single default one first.
template <typename Section>
auto sectionSlots(Section& section, bool header) {
  auto& refs = header ? section.headerReferences : section.footerReferences;
  return std::array{header ? &section.headerReference : &section.footerReference, &refs.defaultRef, &refs.firstRef,
                    &refs.evenRef};
}

bool sectionNames(const SectionProperties& section, const std::string& id, bool header) {
  const auto slots = sectionSlots(section, header);
  return std::any_of(slots.begin(), slots.end(), [&](const auto* slot) { return *slot == id; });
}

// Cuts the reference elements naming the id out of the kept children of
// paragraph-level sections; true when one went.
// The references to the part among kept section children (each one element
// as read: one the model did not take, such as a reference declaring its own
// namespace) go; true when any did.
bool dropKeptReferences(std::vector<RawElement>& children, const PartPattern& reference, const std::string& needle) {
  bool dropped = false;
  for (RawElement& child : children) {
    if (child.xml.find(needle) == std::string::npos) continue;
    const auto matches = reference.all(child.xml);
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
      const auto& whole = match->groups.front();
      child.xml.erase(whole.begin, whole.end - whole.begin);
      dropped = true;
    }
  }
  std::erase_if(children, [](const RawElement& child) { return child.xml.empty(); });
  return dropped;
}

bool namesKept(const std::vector<RawElement>& children, const PartPattern& reference, const std::string& needle) {
  return std::any_of(children.begin(), children.end(), [&](const RawElement& child) {
    return child.xml.find(needle) != std::string::npos && reference.found(child.xml);
  });
}

// Drops the kept references to the part: those of the paragraphs that end
// sections and those of the last section the model did not take.
bool dropKeptSectionReferences(WordDocument& document, const std::string& id, bool header) {
  const std::string element = header ? "w:headerReference" : "w:footerReference";
  const std::string needle = "r:id=\"" + id + "\"";
  const PartPattern reference("<" + escapeRegexLiteral(element) + "\\b[^>]*\\b" + escapeRegexLiteral(needle) +
                              "[^>]*/>");
  bool dropped = false;
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    const Paragraph* read = document.body.children[i].asParagraph();
    if (read == nullptr || read->properties.extras.none()) continue;
    if (!namesKept(read->properties.extras->sectionChildren, reference, needle)) continue;
    auto& children = document.body.children[i].editParagraph()->properties.extras.edit().sectionChildren;
    dropped = dropKeptReferences(children, reference, needle) || dropped;
  }
  if (namesKept(document.sectionProperties->rawChildren, reference, needle)) {
    dropped = dropKeptReferences(document.sectionProperties.edit().rawChildren, reference, needle) || dropped;
  }
  return dropped;
}

template <typename Parts>
std::optional<std::string> deletePart(WordDocument& document, Parts& parts, const std::string& id, bool header) {
  const auto found = findById(parts, id);
  if (found == parts.end()) return std::nullopt;
  std::string fileName = found->fileName();
  const std::vector<BodyChild> went = found->bodyChildren;
  parts.erase(static_cast<std::size_t>(found - parts.begin()));
  document.markPartDirty(kContentTypes);
  document.markPartDirty(kDocumentRelationships);
  // The comments and notes only it referred to go with it.
  dropMarkedOnlyIn(document, went);
  if (findById(parts, id) != parts.end()) return fileName;
  document.forgetStoryRevisions(header ? RevisionSource::header(id) : RevisionSource::footer(id));
  bool dropped = false;
  if (sectionNames(*document.sectionProperties, id, header)) {
    for (auto* slot : sectionSlots(document.sectionProperties.edit(), header)) {
      if (*slot == id) slot->reset();
    }
    dropped = true;
  }
  dropped = dropKeptSectionReferences(document, id, header) || dropped;
  if (dropped) document.markPartDirty(kDocumentPart);
  return fileName;
}

void renameReference(std::optional<std::string>& slot, const std::string& from, const std::string& to) {
  if (slot && *slot == from) slot = to;
}

}  // namespace

Header addHeader(WordDocument& document, std::string text, HeaderFooterType type) {
  return addNamedHeader(document, Header::withText(std::move(text), nextDocumentRelationshipId(document), type));
}

Header addHeaderWithPageNumber(WordDocument& document, HeaderFooterType type) {
  return addNamedHeader(document, Header::withPageNumber(nextDocumentRelationshipId(document), Alignment::center, type));
}

Footer addFooter(WordDocument& document, std::string text, HeaderFooterType type) {
  return addNamedFooter(document, Footer::withText(std::move(text), nextDocumentRelationshipId(document), type));
}

Footer addFooterWithPageNumber(WordDocument& document, PageNumberFormat format, HeaderFooterType type,
                              Alignment alignment) {
  return addNamedFooter(document, Footer::withPageNumber(nextDocumentRelationshipId(document), alignment,
                                                         std::move(format), type));
}

void updateHeader(WordDocument& document, const std::string& id, std::string text) {
  replaceText(document, document.headers, id, std::move(text), "Header", RevisionSource::header(id));
}

void updateFooter(WordDocument& document, const std::string& id, std::string text) {
  replaceText(document, document.footers, id, std::move(text), "Footer", RevisionSource::footer(id));
}

std::string addHeaderOfType(WordDocument& document, std::string text, HeaderFooterType type) {
  const NumberedHeader named = numberedHeaderName(document);
  Header header(named.id, {Paragraph(std::move(text))}, type, named.fileName);
  const auto same = std::find_if(document.headers.begin(), document.headers.end(),
                                 [&](const Header& h) { return h.type == type; });
  if (same == document.headers.end()) {
    document.headers.push_back(std::move(header));
  } else {
    const std::string replacedId = same->id;
    document.headers[static_cast<std::size_t>(same - document.headers.begin())] = std::move(header);
    // The section goes on showing a header where it showed the replaced one.
    const SectionProperties& section = *document.sectionProperties;
    const bool referenced = section.headerReference == replacedId || section.headerReferences.defaultRef == replacedId ||
                            section.headerReferences.firstRef == replacedId ||
                            section.headerReferences.evenRef == replacedId;
    if (referenced) {
      SectionProperties& edited = document.sectionProperties.edit();
      renameReference(edited.headerReference, replacedId, named.id);
      renameReference(edited.headerReferences.defaultRef, replacedId, named.id);
      renameReference(edited.headerReferences.firstRef, replacedId, named.id);
      renameReference(edited.headerReferences.evenRef, replacedId, named.id);
    }
  }
  markNewPart(document, named.fileName);
  return named.fileName;
}

std::string cloneHeaderForSection(WordDocument& document, const std::string& sourceFileName,
                                  std::int64_t targetSectionIndex, HeaderFooterType type) {
  if (targetSectionIndex != 0) throw WordError::invalidIndex(targetSectionIndex);
  const auto source = std::find_if(document.headers.begin(), document.headers.end(),
                                   [&](const Header& h) { return h.fileName() == sourceFileName; });
  if (source == document.headers.end()) {
    throw WordError::parseError("source header " + sourceFileName + " not found");
  }
  const NumberedHeader named = numberedHeaderName(document);
  Header clone(named.id, source->paragraphs(), type, named.fileName, source->rootAttributes);
  clone.relationships = source->relationships;
  recordCopiedChanges(document, clone);
  document.headers.push_back(std::move(clone));
  markNewPart(document, named.fileName);
  return named.fileName;
}

namespace {

// Every paragraph id (w14:paraId) the package's stories and comments use.
std::set<std::uint32_t> paragraphIdsInUse(const WordDocument& document) {
  std::set<std::uint32_t> inUse;
  const XMLVisitor scan = [&](std::string_view xml) { collectParagraphIds(xml, inUse); };
  visitBlocks(document.body.children.get(), scan);
  visitStoriesBesideBody(document, scan, true);
  return inUse;
}

// `xml` with the w14:paraId of each paragraph and row replaced by an id no
// paragraph of the package uses.
std::string withFreshParagraphIds(std::string_view xml, const WordDocument& document) {
  ParagraphIdAllocator ids(paragraphIdsInUse(document));
  return spliceAttribute(xml, {"<w:p", "<w:tr"}, "w14:paraId", [&] { return ids.next(); });
}

// The header's blocks for a copy of it: pictures (wp:docPr), content
// controls (w:id in w:sdtPr) and paragraphs (w14:paraId), in modelled
// content and in kept XML alike, get ids of their own, since Word wants
// them unique across the package; a header with none is shared as it is.
std::vector<BodyChild> withFreshIds(const WordDocument& document, const Header& source) {
  std::string xml;
  visitBlocks(source.bodyChildren, [&](std::string_view block) { xml += block; });
  const bool pictures = xml.find(":docPr") != std::string::npos;
  const bool controls = xml.find("<w:sdtPr") != std::string::npos;
  const bool paragraphs = xml.find("w14:paraId=") != std::string::npos;
  if (!pictures && !controls && !paragraphs) return source.bodyChildren;
  if (paragraphs) xml = withFreshParagraphIds(xml, document);
  if (pictures) {
    std::int64_t next = nextDrawingId(document);
    xml = renumberAttribute(xml, ":docPr", "id", next);
  }
  if (controls) {
    std::int64_t next = nextContentControlId(document);
    xml = renumberAttribute(xml, "<w:id", "w:val", next);
  }
  // w:hdr stands above a header's blocks.
  return reader::readBlockFragment(xml, document.styles, document.numbering, 1, source.relationships);
}

// Takes out of a header's copy what stands once in a document and stays in
// the header it copies: bookmarks, the range markers and reference marks of
// comments (in paragraphs and between blocks), references to notes (a note
// referred to twice would be numbered twice).
void dropAnchorsOfTheOriginal(std::vector<BodyChild>& children) {
  dropBookmarkMarkers(children);
  const auto isMarker = [](const ParagraphChild& c) { return c.as<CommentRangeMarker>() != nullptr; };
  const BlockMarkerSweep ranges{[](const RawElement& raw) { return keptRangeMarkerId(raw, "commentRange").has_value(); },
                                {},
                                [&](const Paragraph& paragraph) {
                                  return std::any_of(paragraph.children.begin(), paragraph.children.end(), isMarker);
                                },
                                [&](Paragraph& paragraph) { std::erase_if(paragraph.children, isMarker); }};
  if (ranges.heldBy(children)) ranges.dropFrom(children);
  Body held{children};
  const auto isReference = [](const RawElement& element) {
    return element.name == "commentReference" || element.name == "footnoteReference" ||
           element.name == "endnoteReference";
  };
  if (removeRunElementsWhere(held, isReference) > 0) children = held.children.get();
}

}  // namespace

std::optional<std::string> unlinkSectionHeader(WordDocument& document, std::int64_t sectionIndex,
                                               HeaderFooterType type) {
  if (sectionIndex < 0 || sectionIndex >= sectionCount(document)) throw WordError::invalidIndex(sectionIndex);
  const auto shown = shownSectionReference(document, sectionIndex, HeaderFooterKind::header, type);
  if (!shown) return std::nullopt;
  const auto source = findById(document.headers, *shown);
  if (source == document.headers.end()) return std::nullopt;
  const NumberedHeader named = numberedHeaderName(document);
  // All of it, tables and controls too, with what its content refers to.
  Header copy(named.id, {}, type, named.fileName, source->rootAttributes);
  copy.bodyChildren = withFreshIds(document, *source);
  copy.relationships = source->relationships;
  recordCopiedChanges(document, copy);
  document.headers.push_back(std::move(copy));
  takeOverReference(document, document.headers, HeaderFooterKind::header, sectionIndex, type, named.id);
  // The header copied from, no longer shown, takes its changes with it;
  // still shown by another section, it keeps its bookmarks, comments and
  // note references.
  if (findById(document.headers, *shown) == document.headers.end()) {
    document.forgetStoryRevisions(RevisionSource::header(*shown));
  } else {
    const auto at = static_cast<std::size_t>(findById(document.headers, named.id) - document.headers.begin());
    dropAnchorsOfTheOriginal(document.headers.edit()[at].bodyChildren);
  }
  markNewPart(document, named.fileName);
  return named.fileName;
}

std::optional<std::string> deleteHeader(WordDocument& document, const std::string& id) {
  return deletePart(document, document.headers, id, true);
}

std::optional<std::string> deleteFooter(WordDocument& document, const std::string& id) {
  return deletePart(document, document.footers, id, false);
}

void setEvenAndOddHeaders(WordDocument& document, bool enabled) {
  document.evenAndOddHeaders = enabled;
  document.markPartDirty("word/settings.xml");
}

}  // namespace tessaro
