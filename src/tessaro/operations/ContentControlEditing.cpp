#include "tessaro/operations/ContentControlEditing.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/CutRanges.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/NestingLimit.h"
#include "tessaro/operations/UnreferencedContent.h"
#include "tessaro/operations/WrappedContentControls.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/reader/FragmentReader.h"
#include "tessaro/text/Text.h"
#include "tessaro/writer/StrictSpelling.h"
#include "tessaro/xml/ContentXMLText.h"
#include "tessaro/xml/XMLEscape.h"

#include <pugixml.hpp>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace tessaro {
namespace {


// What to do to the control found: one for a control inside a paragraph (or
// nested in one), one for a block control.
struct Mutation {
  std::function<void(ContentControl&)> inlineControl;
  std::function<void(BlockContentControl&)> blockControl;
};

// The range halves in a control's content that goes whose partner stands
// outside it, as the XML they are written as.
std::string halvesLeaving(std::string_view content) {
  CutRanges ranges;
  ranges.cut(content);
  std::string out;
  for (const RangeHalf& half : ranges.unpaired()) out += half.xml;
  return out;
}

// The same for a block control's blocks.
std::vector<RangeHalf> halvesLeaving(const std::vector<BodyChild>& blocks) {
  CutRanges ranges;
  for (const BodyChild& block : blocks) ranges.cut(block);
  return ranges.unpaired();
}

// The searches first look without touching (so only the nodes on the way to
// the control are copied and lose their source), then edit that one path.

bool treeHas(const ContentControl& control, std::int64_t id) {
  if (control.sdt.id == id) return true;
  for (const auto& nested : control.children) {
    if (treeHas(nested, id)) return true;
  }
  return false;
}

bool paragraphHas(const Paragraph& paragraph, std::int64_t id) {
  for (const auto& child : paragraph.children) {
    if (const auto* control = child.as<ContentControl>(); control && treeHas(*control, id)) return true;
  }
  return false;
}

bool childHas(const BodyChild& child, std::int64_t id);

// A cell's own paragraphs and content controls (not its nested tables).
bool cellHas(const TableCell& cell, std::int64_t id) {
  for (const BodyChild& child : cell.children) {
    if (!child.asTable() && childHas(child, id)) return true;
  }
  return false;
}

bool childHas(const BodyChild& child, std::int64_t id) {
  if (const auto* paragraph = child.asParagraph()) return paragraphHas(*paragraph, id);
  if (const auto* table = child.asTable()) {
    for (const auto& row : table->rows) {
      for (const auto& cell : row->cells) {
        if (cellHas(*cell, id)) return true;
      }
    }
    return false;
  }
  if (const auto* block = child.asContentControl()) {
    if (block->control.sdt.id == id) return true;
    for (const auto& inner : block->children) {
      if (childHas(inner, id)) return true;
    }
  }
  return false;
}

// The blocks of the cell holding the control, made this table's own.
std::vector<BodyChild>& cellBlocksWith(BodyChild& tableChild, std::int64_t id) {
  const Table& table = *tableChild.asTable();
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c = 0; c < table.rows[r]->cells.size(); ++c) {
      if (!cellHas(*table.rows[r]->cells[c], id)) continue;
      return tableChild.editTable()->rows[r].edit().cells[c].edit().children;
    }
  }
  throw WordError::contentControlNotFound(id);  // unreachable: checked by childHas
}

void mutateInTree(ContentControl& control, std::int64_t id, const Mutation& mutation) {
  control.source = {};
  if (control.sdt.id == id) {
    mutation.inlineControl(control);
    return;
  }
  for (auto& nested : control.children) {
    if (treeHas(nested, id)) return mutateInTree(nested, id, mutation);
  }
}

void mutateInParagraph(Paragraph& paragraph, std::int64_t id, const Mutation& mutation) {
  for (auto& child : paragraph.children) {
    if (const auto* control = child.as<ContentControl>(); control && treeHas(*control, id)) {
      return mutateInTree(*child.edit<ContentControl>(), id, mutation);
    }
  }
}

bool mutateInList(std::vector<BodyChild>& children, std::int64_t id, const Mutation& mutation) {
  for (auto& child : children) {
    if (!childHas(child, id)) continue;
    switch (child.kind()) {
      case BodyChild::Kind::paragraph:
        mutateInParagraph(*child.editParagraph(), id, mutation);
        break;
      case BodyChild::Kind::table:
        mutateInList(cellBlocksWith(child, id), id, mutation);
        break;
      case BodyChild::Kind::contentControl: {
        BlockContentControl& block = *child.editContentControl();
        if (block.control.sdt.id == id) {
          mutation.blockControl(block);
        } else {
          mutateInList(block.children, id, mutation);
        }
        break;
      }
      default:
        break;
    }
    return true;
  }
  return false;
}

// Whether a paragraph's control, a block control or one nested in them has
// the id: those are searched before the controls around rows or cells.
bool modelledControlHas(const WordDocument& document, std::int64_t id) {
  for (const BodyChild& child : document.body.children.get()) {
    if (childHas(child, id)) return true;
  }
  return false;
}

// The control around rows or cells with the id, when no other has it.
std::optional<WrappedControlPlace> wrappedControlWith(const WordDocument& document, std::int64_t id) {
  if (modelledControlHas(document, id)) return std::nullopt;
  return findWrappedControl(document, id);
}

// Runs the mutation on a copy of the body, so that a throwing mutation
// leaves the document as it was. With `checkNesting` (content from the
// caller), a body that would nest deeper than the reader reads is refused.
void mutateContentControl(WordDocument& document, std::int64_t id, const Mutation& mutation,
                          bool checkNesting = false) {
  Body body = document.body;
  if (!mutateInList(body.children.edit(), id, mutation)) throw WordError::contentControlNotFound(id);
  if (checkNesting) requireReadableBodyChildren("Content XML", document.body, body);
  document.body = std::move(body);
  document.markPartDirty(kDocumentPart);
}

// A control's content as run-level XML: XML as it stands, text as one run.
std::string runXMLFor(const std::string& content) {
  if (content.empty() || content.rfind("<w:", 0) == 0) return content;
  return "<w:r><w:t xml:space=\"preserve\">" + escapeXMLText(content, XMLEntities::three) + "</w:t></w:r>";
}

// w:document and w:body stand above a paragraph of the body.
constexpr int kAboveBodyBlock = 2;

bool holdsTrackedChange(std::string_view xml) {
  for (const std::string_view tag : {"<w:ins ", "<w:ins>", "<w:del ", "<w:del>", "<w:moveFrom ", "<w:moveFrom>",
                                     "<w:moveTo ", "<w:moveTo>", "<w:rPrChange"}) {
    if (xml.find(tag) != std::string_view::npos) return true;
  }
  return false;
}

// What stays of a removed control inside a paragraph: its content as the
// runs a reopening reads it as, then its nested controls. Tracked changes in
// the content come with their records (into `records`): a run only marks
// its change, and the paragraph's record of it writes the change's wrapper.
std::vector<ParagraphChild> keptInParagraph(const ContentControl& control, std::vector<Revision>& records) {
  std::vector<ParagraphChild> kept;
  std::string xml = runXMLFor(control.content);
  if (!xml.empty() && holdsTrackedChange(xml)) {
    static const StyleList noStyles{};
    static const Numbering noNumbering{};
    try {
      std::vector<BodyChild> read =
          reader::readBlockFragment("<w:p>" + xml + "</w:p>", noStyles, noNumbering, kAboveBodyBlock);
      if (read.size() == 1 && read.front().asParagraph()) {
        const Paragraph& paragraph = *read.front().asParagraph();
        kept.assign(paragraph.children.begin(), paragraph.children.end());
        for (const Revision& record : paragraph.extras->revisions) records.push_back(record);
        xml.clear();
      }
    } catch (const WordError&) {
      // Read as runs below, as any other content.
    }
  }
  if (!xml.empty()) kept = readBuiltRuns(std::move(xml));
  for (const auto& nested : control.children) kept.emplace_back(nested);
  return kept;
}

bool removeFromControlList(std::vector<ContentControl>& controls, std::int64_t id, bool keepContent,
                           ContentControl& parent) {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].sdt.id == id) {
      ContentControl removed = std::move(controls[i]);
      controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(i));
      if (keepContent) {
        // A nested control's content is written after its parent's content:
        // appending it there keeps the text where it was.
        parent.content = runXMLFor(parent.content) + runXMLFor(removed.content);
        controls.insert(controls.begin() + static_cast<std::ptrdiff_t>(i), removed.children.begin(),
                        removed.children.end());
      } else if (const std::string halves = halvesLeaving(removed.toXML()); !halves.empty()) {
        // A range that runs on out of it keeps its half, where the content went.
        parent.content = runXMLFor(parent.content) + halves;
      }
      // Left with nothing, the parent is written holding an empty run (its
      // content is never empty): it holds that run, as a reading gives it.
      if (parent.children.empty() && parent.content.empty()) parent.content = ContentControl::kEmptyContent;
      return true;
    }
    if (treeHas(controls[i], id)) {
      controls[i].source = {};
      return removeFromControlList(controls[i].children, id, keepContent, controls[i]);
    }
  }
  return false;
}

// `adopted` gets the records of the tracked changes that content kept
// brings into the paragraph.
void removeInParagraph(Paragraph& paragraph, std::int64_t id, bool keepContent, std::vector<Revision>& adopted) {
  auto& children = paragraph.children;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto* control = children[i].as<ContentControl>();
    if (!control || !treeHas(*control, id)) continue;
    if (control->sdt.id == id) {
      std::vector<Revision> records;
      std::vector<ParagraphChild> kept = keepContent ? keptInParagraph(*control, records) : std::vector<ParagraphChild>{};
      CutRanges ranges;
      if (!keepContent) ranges.cut(control->toXML());
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), kept.begin(), kept.end());
      // A range that runs on out of the content that went keeps its half there.
      placeCutHalves(paragraph, i, ranges.unpaired());
      for (const Revision& record : records) {
        const RevisionRecords& own = paragraph.extras->revisions;
        if (std::none_of(own.begin(), own.end(), [&](const Revision& r) { return r.id == record.id; })) {
          paragraph.extras.edit().revisions.push_back(record);
          adopted.push_back(record);
        }
      }
    } else {
      ContentControl& own = *children[i].edit<ContentControl>();
      removeFromControlList(own.children, id, keepContent, own);
    }
    return;
  }
}

bool removeContentControl(std::vector<BodyChild>& children, std::int64_t id, bool keepContent,
                          std::vector<Revision>& adopted) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    BodyChild& child = children[i];
    if (!childHas(child, id)) continue;
    switch (child.kind()) {
      case BodyChild::Kind::paragraph:
        removeInParagraph(*child.editParagraph(), id, keepContent, adopted);
        break;
      case BodyChild::Kind::table: {
        std::vector<BodyChild>& cell = cellBlocksWith(child, id);
        removeContentControl(cell, id, keepContent, adopted);
        closeCellWithParagraph(cell);
        break;
      }
      case BodyChild::Kind::contentControl: {
        const BlockContentControl& block = *child.asContentControl();
        if (block.control.sdt.id == id) {
          std::vector<BodyChild> kept = keepContent ? block.children : std::vector<BodyChild>{};
          const std::vector<RangeHalf> halves = keepContent ? std::vector<RangeHalf>{} : halvesLeaving(block.children);
          children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
          children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), kept.begin(), kept.end());
          placeCutHalves(children, i, halves);
        } else {
          removeContentControl(child.editContentControl()->children, id, keepContent, adopted);
        }
        break;
      }
      default:
        break;
    }
    return true;
  }
  return false;
}

bool acceptsTextUpdate(SDTType type) {
  switch (type) {
    case SDTType::picture:
    case SDTType::dropDownList:
    case SDTType::comboBox:
    case SDTType::checkbox:
    case SDTType::group:
    case SDTType::repeatingSection:
    case SDTType::repeatingSectionItem:
      return false;
    default:
      return true;
  }
}

// --- Kept XML read with regular expressions ---

struct RegexHit {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t groupBegin = 0;
  std::size_t groupEnd = 0;
};

std::unique_ptr<icu::RegexPattern> compilePattern(const char* pattern, std::uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, where, status));
  if (U_FAILURE(status)) throw WordError::unknownError(std::string("pattern does not compile: ") + pattern);
  return compiled;
}

// A w:t element with its content; group 1 is the content.
const icu::RegexPattern& textElementPattern() {
  static const auto pattern = compilePattern("<w:t[^>]*>([^<]*)</w:t>", 0);
  return *pattern;
}

// From a bare "<w:sdt>" to the first "</w:sdt>" preceded by an item marker,
// with no "</w:sdt>" in between: one item of a section (the first match also
// takes in the section's own start).
const icu::RegexPattern& repeatingItemPattern() {
  static const auto pattern = compilePattern(
      "<w:sdt>(?:(?!</w:sdt>).)*?<w15:repeatingSectionItem[^>]*?/>(?:(?!</w:sdt>).)*?</w:sdt>", UREGEX_DOTALL);
  return *pattern;
}

// Every match in the UTF-8 text, left to right, not overlapping; offsets in
// bytes (the text is matched in place as UTF-8).
std::vector<RegexHit> findAll(const icu::RegexPattern& pattern, std::string_view text) {
  std::vector<RegexHit> hits;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
  if (U_FAILURE(status) || !matcher) {
    utext_close(utext);
    return hits;
  }
  matcher->reset(utext);
  const bool grouped = matcher->groupCount() > 0;
  while (matcher->find(status) && U_SUCCESS(status)) {
    RegexHit hit;
    hit.begin = static_cast<std::size_t>(matcher->start64(status));
    hit.end = static_cast<std::size_t>(matcher->end64(status));
    if (grouped) {
      hit.groupBegin = static_cast<std::size_t>(matcher->start64(1, status));
      hit.groupEnd = static_cast<std::size_t>(matcher->end64(1, status));
    }
    hits.push_back(hit);
  }
  matcher.reset();
  utext_close(utext);
  return hits;
}

// The text of a w:t element's content: the five predefined entities and
// character references replaced by their characters, as any XML reader
// shows them. Content that does not read as text stays as it stands.
std::string decodedText(std::string_view content) {
  if (content.find('&') == std::string_view::npos) return std::string(content);
  const std::string wrapped = "<t>" + std::string(content) + "</t>";
  pugi::xml_document parsed;
  if (!parsed.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    return std::string(content);
  }
  return parsed.document_element().child_value();
}

std::string joinedTextElements(std::string_view xml) {
  std::string out;
  const auto fallbacks = contentxml::fallbackSpans(xml);
  auto span = fallbacks.begin();
  for (const RegexHit& hit : findAll(textElementPattern(), xml)) {
    while (span != fallbacks.end() && span->second <= hit.begin) ++span;
    if (span != fallbacks.end() && span->first <= hit.begin) continue;
    out += decodedText(xml.substr(hit.groupBegin, hit.groupEnd - hit.groupBegin));
  }
  return out;
}

// The item's XML with the text element in its first w:t, the other w:t
// emptied; a paragraph holding it when the item has no w:t.
std::string itemWithText(std::string_view item, const std::string& element) {
  const std::vector<RegexHit> hits = findAll(textElementPattern(), item);
  std::string out;
  if (hits.empty()) {
    const std::string paragraph = "<w:p><w:r>" + element + "</w:r></w:p>";
    if (const std::size_t close = item.rfind("</w:sdtContent>"); close != std::string_view::npos) {
      return std::string(item.substr(0, close)) + paragraph + std::string(item.substr(close));
    }
    if (const std::size_t empty = item.rfind("<w:sdtContent/>"); empty != std::string_view::npos) {
      return std::string(item.substr(0, empty)) + "<w:sdtContent>" + paragraph + "</w:sdtContent>" +
             std::string(item.substr(empty + std::string_view("<w:sdtContent/>").size()));
    }
    return std::string(item);
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    out += item.substr(at, hits[i].begin - at);
    out += i == 0 ? element : "<w:t></w:t>";
    at = hits[i].end;
  }
  out += item.substr(at);
  return out;
}

// The listing's walk. Controls around rows or cells open and close as their
// halves are met; what is met meanwhile is held by the innermost open one.
class ControlWalk {
 public:
  std::vector<ListedContentControl> met;

  void list(const std::vector<BodyChild>& children, bool inCell) {
    for (const BodyChild& child : children) block(child, inCell);
  }

 private:
  void add(ListedContentControl control) {
    (open_.empty() ? met : open_.back().held).push_back(std::move(control));
  }

  void block(const BodyChild& child, bool inCell) {
    if (const auto* paragraph = child.asParagraph()) {
      for (const auto& inParagraph : paragraph->children) {
        if (const auto* control = inParagraph.as<ContentControl>()) add({control, nullptr, {}, counter_, {}});
      }
      ++counter_;
    } else if (const auto* table = child.asTable()) {
      if (inCell) return;
      wrapping(table->rows, [&](const TableRow& row) {
        wrapping(row.cells, [&](const TableCell& cell) { list(cell.children, true); });
      });
    } else if (const auto* control = child.asContentControl()) {
      add({&control->control, control, {}, counter_, {}});
      list(control->children, false);
    }
  }

  // The nodes of a row or cell list in order, the controls around them
  // opened and closed on the way.
  template <typename T, typename Visit>
  void wrapping(const NodeList<T>& nodes, const Visit& visit) {
    const auto& entries = nodes.entries();
    const std::size_t depth = open_.size();
    std::vector<bool> listed;  // per half opened here: whether it reads as a control
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const RawElement* kept = NodeList<T>::keptOf(entries[i]);
      if (!kept) {
        visit(*std::get<Shared<T>>(entries[i]));
      } else if (isControlOpening(*kept)) {
        std::optional<ContentControl> control = wrappedControlAt(nodes, i);
        listed.push_back(control.has_value());
        if (control) {
          open_.push_back(
              {nullptr, nullptr, std::make_shared<const ContentControl>(std::move(*control)), counter_, {}});
        }
      } else if (isControlClosing(*kept) && !listed.empty()) {
        if (listed.back()) close();
        listed.pop_back();
      }
    }
    while (open_.size() > depth) close();
  }

  void close() {
    ListedContentControl done = std::move(open_.back());
    open_.pop_back();
    add(std::move(done));
  }

  std::int64_t counter_ = 0;
  std::vector<ListedContentControl> open_;
};

}  // namespace

std::vector<ListedContentControl> listContentControls(const WordDocument& document) {
  ControlWalk walk;
  walk.list(document.body.children.get(), false);
  return std::move(walk.met);
}

std::string contentControlXML(const ContentControl& control, const BlockContentControl* block) {
  // A block control read from a file holds its content as blocks, not as
  // text of its own.
  if (block && control.content.empty()) return block->contentXML();
  return control.content;
}

std::string contentControlXMLAsSaved(const WordDocument& document, const ContentControl& control,
                                     const BlockContentControl* block) {
  const std::string content =
      block && control.content.empty() ? block->contentXMLAsWritten() : control.contentAsWritten();
  return StrictSpelling::spelledIf(document.strict, content);
}

std::string contentControlText(std::string_view content) {
  // Content is XML when it is written as XML: from "<w:" on, or read from a
  // file (a well-formed fragment). Other text, a "<" in it or not, is
  // written as the text of one run.
  const bool xml = content.starts_with("<w:") ||
                   (content.starts_with("<") && reader::runLevelContentXML(content).has_value());
  return xml ? joinedTextElements(content) : std::string(content);
}

bool holdsRepeatingSection(std::string_view xml, std::int64_t id) {
  return xml.find("<w15:repeatingSection") != std::string_view::npos &&
         xml.find("w:id w:val=\"" + std::to_string(id) + "\"") != std::string_view::npos;
}

std::vector<std::string> repeatingSectionItemTexts(std::string_view xml) {
  std::vector<std::string> texts;
  for (const RegexHit& item : findAll(repeatingItemPattern(), xml)) {
    texts.push_back(joinedTextElements(xml.substr(item.begin, item.end - item.begin)));
  }
  return texts;
}

std::string withRepeatingSectionItemText(std::string_view xml, std::int64_t index, std::string_view text) {
  const std::vector<RegexHit> items = findAll(repeatingItemPattern(), xml);
  if (index < 0 || static_cast<std::uint64_t>(index) >= items.size()) return std::string(xml);
  const RegexHit& item = items[static_cast<std::size_t>(index)];
  const std::string element =
      "<w:t xml:space=\"preserve\">" + escapeXMLText(text, XMLEntities::three) + "</w:t>";
  return std::string(xml.substr(0, item.begin)) + itemWithText(xml.substr(item.begin, item.end - item.begin), element) +
         std::string(xml.substr(item.end));
}

std::optional<std::string> disallowedElement(std::string_view contentXML) {
  if (text::trimWhiteSpace(contentXML).rfind("<?xml", 0) == 0) return "<?xml";
  for (const char* name : {"w:sdt", "w:body", "w:sectPr"}) {
    if (contentXML.find("<" + std::string(name)) != std::string_view::npos) return name;
  }
  return std::nullopt;
}

namespace {

// An edit that takes a control's content away: the records of changes only
// that content held go with it, as they go from the saved file. The edit
// replaces the top-level block holding the control; the others stay.
template <typename Edit>
void takingContentAway(WordDocument& document, const Edit& edit) {
  if (document.revisions.revisions.empty()) {
    edit();
    return;
  }
  const BlockList before = document.body.children;
  edit();
  document.forgetRevisionsOfReplacedBlocks(before);
}

void rewriteControlText(WordDocument& document, std::int64_t id, const std::string& newText) {
  const std::string run =
      "<w:r><w:t xml:space=\"preserve\">" + escapeXMLText(newText, XMLEntities::three) + "</w:t></w:r>";
  const auto refuseKind = [](const ContentControl& control) {
    if (!acceptsTextUpdate(control.sdt.type)) throw WordError::unsupportedSDTType(caseName(control.sdt.type));
  };
  if (const auto place = wrappedControlWith(document, id)) {
    refuseKind(place->control);
    return setWrappedControlText(document, *place, newText);
  }
  takingContentAway(document, [&] {
    mutateContentControl(document, id,
                         {[&](ContentControl& control) {
                            refuseKind(control);
                            // Written inside a paragraph: runs only; a range running on
                            // out of the old content keeps its half after the text. The
                            // controls nested in it are old content too.
                            control.content = run + halvesLeaving(control.content);
                            control.children.clear();
                            control.sdt.showingPlaceholder = false;
                          },
                          [&](BlockContentControl& block) {
                            refuseKind(block.control);
                            // Its content is its blocks, as a control read from the file holds it.
                            block.control.content.clear();
                            block.control.sdt.showingPlaceholder = false;
                            const std::vector<RangeHalf> halves = halvesLeaving(block.children);
                            block.children = {BodyChild::paragraph(Paragraph(newText))};
                            placeCutHalves(block.children, 1, halves);
                          }});
  });
}

}  // namespace

void updateContentControl(WordDocument& document, std::int64_t id, const std::string& newText) {
  droppingUnreferenced(document, [&] { rewriteControlText(document, id, newText); });
}

namespace {

// Elements whose content is elements only: characters among their children
// would be written as they are and make the part invalid.
bool holdsElementsOnly(std::string_view name) {
  static constexpr std::string_view kNames[] = {"w:p",        "w:r",         "w:hyperlink", "w:ins", "w:del",
                                                "w:moveFrom", "w:moveTo",    "w:smartTag",  "w:tbl", "w:tr",
                                                "w:tc",       "w:customXml", "w:fldSimple", "w:pPr", "w:rPr"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The first non-blank text standing directly in the fragment or in an
// element that holds elements only; empty when none.
std::optional<std::string> strayText(pugi::xml_node node, bool top) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      std::string text(text::trimWhiteSpace(child.value()));
      if (!text.empty() && (top || holdsElementsOnly(node.name()))) return text;
    } else if (child.type() == pugi::node_element) {
      if (auto text = strayText(child, false)) return text;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string checkedContentXML(std::string_view contentXML) {
  if (auto element = disallowedElement(contentXML)) throw WordError::disallowedElement(*element);
  if (contentXML.find("<!DOCTYPE") != std::string_view::npos) {
    throw WordError::invalidFormat("Content XML must not hold a document type declaration.");
  }
  if (contentXML.find("<?") != std::string_view::npos) {
    throw WordError::invalidFormat("Content XML must not hold a processing instruction.");
  }
  // White space around the elements means nothing, but content that does
  // not start with an element would be written as text.
  std::string trimmed(text::trimWhiteSpace(contentXML));
  // Content deeper than any part may be is refused before it is walked.
  requireReadableNesting("Content XML", 0, trimmed);
  if (!reader::runLevelContentXML(trimmed)) throw WordError::invalidFormat("Content XML is not well-formed.");
  const std::string wrapped = "<c>" + trimmed + "</c>";
  pugi::xml_document fragment;
  fragment.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                       pugi::encoding_utf8);
  if (auto text = strayText(fragment.child("c"), true)) {
    throw WordError::invalidFormat("Content XML holds text outside its runs: '" + *text + "'.");
  }
  return trimmed;
}

namespace {

void replaceControlContent(WordDocument& document, std::int64_t id, const std::string& contentXML) {
  const std::string trimmed = checkedContentXML(contentXML);
  if (const auto place = wrappedControlWith(document, id)) {
    throw WordError::invalidParameter("id", wrappedControlName(*place) +
                                                ": its content is what it wraps, not XML given for it; the table "
                                                "tools edit those");
  }
  const std::string runLevel = *reader::runLevelContentXML(trimmed);
  // The changes the new blocks hold are the document's, those of the old
  // ones that stay take the text they have now.
  std::set<std::int64_t> replaced;
  std::vector<BodyChild> placed;
  takingContentAway(document, [&] {
    mutateContentControl(document, id,
                         {[&](ContentControl& control) {
                            // The controls nested in it are old content too.
                            control.content = runLevel + halvesLeaving(control.content);
                            control.children.clear();
                            control.sdt.showingPlaceholder = false;
                          },
                          [&](BlockContentControl& block) {
                            collectRevisionIds(block.children, replaced);
                            block.control.content = trimmed;
                            block.control.sdt.showingPlaceholder = false;
                            const std::vector<RangeHalf> halves = halvesLeaving(block.children);
                            block.children = blockContentFor(trimmed);
                            placeCutHalves(block.children, block.children.size(), halves);
                            // Its content read as its blocks, as a control read from the file holds it.
                            std::vector<BodyChild> read =
                                readBackBlock(document, BodyChild::contentControl(block.control, block.children));
                            if (read.size() == 1 && read.front().asContentControl()) {
                              block = *read.front().asContentControl();
                            }
                            placed = block.children;
                          }},
                         true);
    document.adoptBodyRevisions(placed, replaced);
  });
  declareBodyExtensions(document, trimmed);
}

}  // namespace

void replaceContentControlContent(WordDocument& document, std::int64_t id, const std::string& contentXML) {
  droppingUnreferenced(document, [&] { replaceControlContent(document, id, contentXML); });
}

namespace {

void removeControl(WordDocument& document, std::int64_t id, bool keepContent) {
  if (const auto place = wrappedControlWith(document, id)) {
    return takingContentAway(document, [&] { deleteWrappedControl(document, *place, keepContent); });
  }
  std::vector<Revision> adopted;
  takingContentAway(document, [&] {
    Body body = document.body;
    if (!removeContentControl(body.children.edit(), id, keepContent, adopted)) {
      throw WordError::contentControlNotFound(id);
    }
    document.body = std::move(body);
  });
  // The changes the unwrapped content holds are the body's changes now.
  RevisionList& records = document.revisions.revisions;
  for (Revision& record : adopted) {
    const bool listed = std::any_of(records.begin(), records.end(), [&](const Revision& r) {
      return r.id == record.id && r.source.kind == RevisionSource::Kind::body;
    });
    if (!listed) records.push_back(std::move(record));
  }
  document.markPartDirty(kDocumentPart);
}

}  // namespace

void deleteContentControl(WordDocument& document, std::int64_t id, bool keepContent) {
  droppingUnreferenced(document, [&] { removeControl(document, id, keepContent); });
}

}  // namespace tessaro
