#include "tessaro/operations/StructuralRevisions.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/BlockStretches.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/FieldSimple.h"
#include "tessaro/models/Hyperlink.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/models/Table.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/ChangePick.h"
#include "tessaro/operations/KeptRevisionMarkup.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/VerticalMerges.h"
#include "tessaro/reader/CommentsReader.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/reader/DrawingReader.h"
#include "tessaro/reader/HyperlinkReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RunPropertiesReader.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/reader/SectionPropertiesReader.h"
#include "tessaro/reader/TablePropertiesReader.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/xml/XMLPart.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

// `both`: added and then removed again (w:ins and w:del together), which
// goes whichever way the change is settled.
enum class Mark { none, added, removed, both };

Mark markOf(const std::vector<RawElement>& kept, std::string_view added = "ins", std::string_view removed = "del") {
  bool adds = false;
  bool removes = false;
  for (const RawElement& element : kept) {
    adds = adds || element.name == added || (added == "ins" && element.name == "moveTo");
    removes = removes || element.name == removed || (removed == "del" && element.name == "moveFrom");
  }
  if (adds && removes) return Mark::both;
  return adds ? Mark::added : removes ? Mark::removed : Mark::none;
}

// Whether accepting (rejecting) takes the marked thing away.
// The start tags of a run, in a paragraph and in an equation.
constexpr std::string_view kRunTags[] = {"<w:r>", "<w:r ", "<m:r>", "<m:r "};

bool takesAway(Mark mark, bool accept) {
  return mark == Mark::both || (accept ? mark == Mark::removed : mark == Mark::added);
}

bool isChangeMark(const RawElement& element) {
  return element.name == "ins" || element.name == "del" || element.name == "moveFrom" || element.name == "moveTo";
}

Mark paragraphMark(const Paragraph& paragraph) {
  const auto& mark = paragraph.properties.extras->markRunProperties;
  if (!mark || !mark->extras->rawChildren) return Mark::none;
  return markOf(*mark->extras->rawChildren);
}

// The change marks among kept children that the pick settles now.
std::vector<RawElement> pickedMarks(const std::vector<RawElement>& kept, ChangePick* pick, const char* what) {
  std::vector<RawElement> picked;
  for (const RawElement& element : kept) {
    if (isChangeMark(element) && taken(pick, metChangeOf(element, what))) picked.push_back(element);
  }
  return picked;
}

std::vector<RawElement> pickedParagraphMarks(const Paragraph& paragraph, ChangePick* pick) {
  const auto& mark = paragraph.properties.extras->markRunProperties;
  if (!mark || !mark->extras->rawChildren) return {};
  return pickedMarks(*mark->extras->rawChildren, pick, "paragraph mark");
}

void erasePicked(std::vector<RawElement>& kept, const std::vector<RawElement>& picked) {
  std::erase_if(kept, [&](const RawElement& e) { return std::find(picked.begin(), picked.end(), e) != picked.end(); });
}

// The mark's settled changes go: the mark keeps its present formatting.
void stripParagraphMark(Paragraph& paragraph, const std::vector<RawElement>& picked) {
  auto& kept = paragraph.properties.extras.edit().markRunProperties->extras.edit().rawChildren;
  erasePicked(*kept, picked);
  if (kept->empty()) kept.reset();
}

// The first kept child of this name, or none.
const RawElement* firstNamed(const std::vector<RawElement>& kept, std::string_view name) {
  const auto at = std::find_if(kept.begin(), kept.end(), [&](const RawElement& element) { return element.name == name; });
  return at == kept.end() ? nullptr : &*at;
}

// Whether the pick settles the first kept child of this name (false when there is none).
bool picks(ChangePick* pick, const std::vector<RawElement>& kept, std::string_view name, const char* what) {
  const RawElement* element = firstNamed(kept, name);
  return element && taken(pick, metChangeOf(*element, what));
}

// The properties a change record (w:rPrChange, w:tblPrChange, ...) holds,
// read from its `inner` element by `read`; plain properties when it holds
// none or cannot be read.
template <typename Read>
auto recordedProperties(const std::string& recordXML, const char* inner, Read read)
    -> decltype(read(std::declval<const XMLPart&>(), pugi::xml_node())) {
  try {
    const XMLPart part(recordXML, kDocumentPart);
    if (pugi::xml_node previous = part.root().child(inner)) return read(part, previous);
  } catch (const std::exception&) {
    // Kept as read from a parsed part, so well-formed; plain properties otherwise.
  }
  return {};
}

bool holds(const std::vector<RawElement>& kept, std::string_view name) {
  return std::any_of(kept.begin(), kept.end(), [&](const RawElement& element) { return element.name == name; });
}

// Takes the first kept child of this name out; its XML.
std::string takeOut(std::vector<RawElement>& kept, std::string_view name) {
  const auto at = std::find_if(kept.begin(), kept.end(), [&](const RawElement& element) { return element.name == name; });
  std::string xml = std::move(at->xml);
  kept.erase(at);
  return xml;
}

bool markFormatChanged(const Paragraph& paragraph) {
  const auto& mark = paragraph.properties.extras->markRunProperties;
  return mark && mark->extras->rawChildren &&
         std::any_of(mark->extras->rawChildren->begin(), mark->extras->rawChildren->end(),
                     [](const RawElement& element) { return element.name == "rPrChange"; });
}

// A change of the paragraph's properties that no revision record holds: of
// its numbering (added under tracking) or of its mark's formatting.
bool keptPropertiesChanged(const Paragraph& paragraph) {
  const auto& kept = paragraph.properties.extras->rawChildren;
  return std::any_of(kept.begin(), kept.end(), [](const RawElement& element) { return holdsKeptChanges(element.xml); });
}

bool propertiesChanged(const Paragraph& paragraph) {
  return !paragraph.properties.extras->numberingChanges.empty() || markFormatChanged(paragraph) ||
         holds(paragraph.properties.extras->sectionChildren, "sectPrChange") || keptPropertiesChanged(paragraph);
}

// A section's w:sectPrChange rejected: the properties it recorded, with the
// header and footer references of the present ones, which it never holds.
SectionProperties restoredSection(const std::string& record, const SectionProperties& current) {
  SectionProperties restored = recordedProperties(record, "w:sectPr", reader::parseSectionProperties);
  restored.headerReference = current.headerReference;
  restored.footerReference = current.footerReference;
  restored.headerReferences = current.headerReferences;
  restored.footerReferences = current.footerReferences;
  restored.rawAttributes = current.rawAttributes;
  return restored;
}

// The same for the kept w:sectPr of a paragraph that ends a section.
void settleParagraphSection(ParagraphProperties& properties, bool accept) {
  std::vector<RawElement>& children = properties.extras.edit().sectionChildren;
  const std::string record = takeOut(children, "sectPrChange");
  if (accept) return;
  std::vector<RawElement> restored;
  std::copy_if(children.begin(), children.end(), std::back_inserter(restored), [](const RawElement& e) {
    return e.name == "headerReference" || e.name == "footerReference";
  });
  std::optional<SectionBreakType> type;
  const auto old = recordedProperties(record, "w:sectPr", [&](const XMLPart& part, pugi::xml_node sectPr) {
    std::vector<RawElement> read;
    for (pugi::xml_node child : sectPr.children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) == "w:type") {
        if (pugi::xml_attribute value = child.attribute("w:val")) type = fromRawValue<SectionBreakType>(value.value());
      }
      read.push_back({std::string(reader::localName(child)), part.sourceOf(child)});
    }
    return read;
  });
  restored.insert(restored.end(), old.begin(), old.end());
  children = std::move(restored);
  properties.sectionBreak = type;
}

// Accepted, the change records go and the present properties stay;
// rejected, added numbering goes and the mark takes back its formatting.
void settleProperties(Paragraph& paragraph, bool accept, ChangePick* pick) {
  ParagraphPropertiesExtras& extras = paragraph.properties.extras.edit();
  if (!extras.numberingChanges.empty()) {
    std::vector<RawElement> picked;
    for (const RawElement& element : extras.numberingChanges) {
      if (taken(pick, metChangeOf(element, "numbering"))) picked.push_back(element);
    }
    const bool added = std::any_of(picked.begin(), picked.end(),
                                   [](const RawElement& element) { return element.name == "ins"; });
    if (!accept && added) {
      // The numbering goes, and every change of it with it.
      paragraph.properties.numbering.reset();
      extras.numberingChanges.clear();
    } else {
      erasePicked(extras.numberingChanges, picked);
    }
  }
  if (picks(pick, extras.sectionChildren, "sectPrChange", "section")) settleParagraphSection(paragraph.properties, accept);
  if (keptPropertiesChanged(paragraph)) {
    // A w:numPr the model could not read (no usable w:numId) keeps its mark
    // as read; one whose numbering is rejected goes whole.
    std::vector<RawElement> settled;
    for (RawElement& element : extras.rawChildren) {
      if (std::optional<std::string> xml = settledKeptElement(element.xml, accept, pick)) element.xml = std::move(*xml);
      if (!element.xml.empty()) settled.push_back(std::move(element));
    }
    extras.rawChildren = std::move(settled);
  }
  if (!markFormatChanged(paragraph) ||
      !picks(pick, *extras.markRunProperties->extras->rawChildren, "rPrChange", "paragraph mark")) {
    return;
  }
  RunProperties& mark = *extras.markRunProperties;
  auto& kept = mark.extras.edit().rawChildren;
  const std::string changeXML = takeOut(*kept, "rPrChange");
  if (!accept) {
    RunProperties previous = recordedProperties(changeXML, "w:rPr", reader::parseRunProperties);
    // The mark's own insertion or deletion is not part of its formatting.
    std::vector<RawElement> marks;
    std::copy_if(kept->begin(), kept->end(), std::back_inserter(marks), isChangeMark);
    if (!marks.empty()) {
      auto& previousKept = previous.extras.edit().rawChildren;
      if (!previousKept) previousKept = std::vector<RawElement>{};
      previousKept->insert(previousKept->end(), marks.begin(), marks.end());
    }
    mark = std::move(previous);
    return;
  }
  if (kept->empty()) kept.reset();
}

// A math run is written from its raw XML, which holds what its kept
// elements hold (a text box beside the math) or more (one inside a math run).
bool mathRunKeepsChanges(const Run& run) { return run.rawXML && holdsKeptChanges(*run.rawXML); }

// A picture read with changes in what the model does not read of it (the
// text box of a shape filled with a picture), kept only in its source.
bool drawingKeepsChanges(const Run& run) {
  return run.drawing && run.drawing->source && holdsKeptChanges(run.drawing->source.text());
}

bool runKeepsChanges(const Run& run) {
  // Most runs hold none of these: every run of a story is asked.
  if (!run.rawElements && !run.rawXML && !run.drawing) return false;
  return (run.rawElements && std::any_of(run.rawElements->begin(), run.rawElements->end(),
                                         [](const RawElement& kept) { return holdsKeptChanges(kept.xml); })) ||
         mathRunKeepsChanges(run) || drawingKeepsChanges(run);
}

// An inline content control's own run-level content holding changes, or,
// for one holding nested controls, its whole element.
bool controlKeepsChanges(const ContentControl& control) {
  if (!control.children.empty()) {
    return control.source ? holdsKeptChanges(control.source.text()) : holdsKeptChanges(control.generateXML());
  }
  return control.content.starts_with("<w:") && holdsKeptChanges(control.content);
}

// The control's content settled; empty when it cannot be (then it stays).
std::optional<std::string> settledControlContent(const std::string& content, bool accept, ChangePick* pick) {
  constexpr std::string_view kOpen = "<c>";
  constexpr std::string_view kClose = "</c>";
  std::optional<std::string> settled =
      settledKeptElement(std::string(kOpen) + content + std::string(kClose), accept, pick);
  if (!settled) return std::nullopt;
  // Left with nothing, the control holds the empty run it is written with
  // (its content is never empty), as a reading of the saved file gives it.
  if (*settled == "<c/>") return std::string(ContentControl::kEmptyContent);
  if (!settled->starts_with(kOpen) || !settled->ends_with(kClose)) return std::nullopt;
  std::string inner = settled->substr(kOpen.size(), settled->size() - kOpen.size() - kClose.size());
  if (inner.empty()) return std::string(ContentControl::kEmptyContent);
  // The writer takes content that is not an element of ours for text.
  if (!inner.starts_with("<w:")) return std::nullopt;
  return inner;
}

// A link or simple field read with changes inside it, which no record
// reaches (they are kept in its source).
template <typename T>
bool sourceKeepsChanges(const T& element) {
  return element.source && holdsKeptChanges(element.source.text());
}

// The element read again from its settled XML, so that its typed view (the
// runs) matches what it writes; empty when it cannot be.
template <typename Read>
auto settledAndRead(std::string_view source, bool accept, ChangePick* pick, Read read)
    -> std::optional<decltype(read(std::declval<const XMLPart&>(), pugi::xml_node()))> {
  std::optional<std::string> settled = settledKeptElement(std::string(source), accept, pick);
  if (!settled || settled->empty()) return std::nullopt;
  try {
    const XMLPart part(std::move(*settled), kDocumentPart);
    return read(part, part.root());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A link with changes inside it that no record reaches: kept in its source,
// or, once an edit of its address or tooltip let go of the source, in the
// children it is written from.
bool linkKeepsChanges(const Hyperlink& link) {
  if (link.source) return holdsKeptChanges(link.source.text());
  const auto kept = [](const std::string& xml) { return holdsKeptChanges(xml); };
  if (link.childrenHoldRuns()) {
    return std::any_of(link.children.begin(), link.children.end(), [&](const HyperlinkChild& child) {
      const std::string* xml = std::get_if<std::string>(&child);
      return xml && kept(*xml);
    });
  }
  return std::any_of(link.rawChildren.begin(), link.rawChildren.end(), kept);
}

// Changes in what the paragraph keeps as read: its kept elements (math,
// smart tags, custom XML) and its runs' (text boxes of drawings and of VML
// shapes, alternate content), which no revision record reaches.
bool childKeepsChanges(const ParagraphChild& child) {
  if (const RawElement* kept = child.as<RawElement>()) return holdsKeptChanges(kept->xml);
  if (const Run* run = child.asRun()) return runKeepsChanges(*run);
  if (const AlternateContent* alternate = child.as<AlternateContent>()) return holdsKeptChanges(alternate->rawXML);
  if (const ContentControl* control = child.as<ContentControl>()) return controlKeepsChanges(*control);
  if (const Hyperlink* link = child.as<Hyperlink>()) return linkKeepsChanges(*link);
  if (const FieldSimple* field = child.as<FieldSimple>()) return sourceKeepsChanges(*field);
  return false;
}

// Every run of every story is asked, and each is a node of its own: the
// fields it is asked about are asked for a few runs ahead, so that the
// cache misses of a paragraph overlap.
constexpr std::size_t kKeptRunsAhead = 4;
bool keepsChanges(const Paragraph& paragraph) {
  const std::vector<ParagraphChild>& children = paragraph.children;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (i + kKeptRunsAhead < children.size()) {
      if (const Run* ahead = children[i + kKeptRunsAhead].asRun()) __builtin_prefetch(&ahead->drawing);
    }
    if (childKeepsChanges(children[i])) return true;
  }
  return false;
}

// A pick that settles what another pick decided of the same changes, for
// content held twice: the second copy is settled alike and met once.
class MirroredPick {
 public:
  explicit MirroredPick(ChangePick* pick)
      : first_([this, pick](const MetChange& change) {
          const bool take = taken(pick, change);
          decided_[{change.name, change.id.value_or("")}] = take;
          return take;
        }) {}
  MirroredPick(const MirroredPick&) = delete;
  MirroredPick& operator=(const MirroredPick&) = delete;
  // The pick of the first copy, which meets every change.
  ChangePick* first() { return &first_; }
  // Whether the second copy settles this change: as the first did.
  bool asFirst(const MetChange& change) const {
    const auto at = decided_.find({change.name, change.id.value_or("")});
    return at != decided_.end() && at->second;
  }
  ChangePick second() const {
    return ChangePick([this](const MetChange& change) { return asFirst(change); });
  }

 private:
  std::map<std::pair<std::string, std::string>, bool> decided_;
  ChangePick first_;
};

void settleKeptRunElements(Run& run, bool accept, ChangePick* pick) {
  if (!run.rawElements) return;
  std::vector<RawElement> elements = *run.rawElements;
  for (RawElement& element : elements) {
    if (auto settled = settledKeptElement(element.xml, accept, pick)) element.xml = std::move(*settled);
  }
  run.rawElements = std::move(elements);
}

// The run's picture read again from its settled source, so that what it
// writes (its source) holds no change; empty when it cannot be. Read from
// the run as it stands: a copy of the run for editing no longer holds the
// source, and a picture written from the model loses the shape around it.
std::optional<Drawing> settledDrawing(const Run& run, bool accept, ChangePick* pick) {
  if (!drawingKeepsChanges(run)) return std::nullopt;
  auto read = settledAndRead(run.drawing->source.text(), accept, pick, [](const XMLPart& part, pugi::xml_node root) {
    return reader::parseDrawing(part, root, RelationshipsCollection{});
  });
  if (!read || !*read) return std::nullopt;
  return std::move(**read);
}

// A math run is written from its raw XML: that is what is met, settled
// through `mirror`, whose second pick its kept elements and picture, copies
// of some of it, then follow. Empty for another run.
std::optional<std::string> settledRawXML(const Run& run, bool accept, MirroredPick& mirror) {
  if (!mathRunKeepsChanges(run)) return std::nullopt;
  std::optional<std::string> settled = settledKeptElement(*run.rawXML, accept, mirror.first());
  if (settled && settled->empty()) return std::nullopt;
  return settled;
}

void settleRunElements(Run& run, bool accept, ChangePick* pick) {
  MirroredPick mirror(pick);
  ChangePick copies = mirror.second();
  const bool math = mathRunKeepsChanges(run);
  if (std::optional<std::string> raw = settledRawXML(run, accept, mirror)) run.rawXML = std::move(*raw);
  settleKeptRunElements(run, accept, math ? &copies : pick);
}

// The run's picture read again from its source as it stands, for a run
// about to be edited: so it keeps being written as read.
std::optional<Drawing> drawingAsRead(const Run& run) {
  if (!run.drawing || !run.drawing->source) return std::nullopt;
  try {
    const XMLPart part(std::string(run.drawing->source.text()), kDocumentPart);
    return reader::parseDrawing(part, part.root(), RelationshipsCollection{});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The run, its picture included, settled in place; what stands in the run
// as read is read before the run is edited.
void settleRun(ParagraphChild& child, bool accept, ChangePick* pick) {
  MirroredPick mirror(pick);
  ChangePick copies = mirror.second();
  const bool math = mathRunKeepsChanges(*child.asRun());
  std::optional<std::string> raw = settledRawXML(*child.asRun(), accept, mirror);
  ChangePick* rest = math ? &copies : pick;
  std::optional<Drawing> picture = settledDrawing(*child.asRun(), accept, rest);
  if (!picture) picture = drawingAsRead(*child.asRun());
  Run& run = *child.editRun();
  if (raw) run.rawXML = std::move(*raw);
  if (picture) run.drawing = std::move(*picture);
  settleKeptRunElements(run, accept, rest);
}

// Alternate content holds its content twice (choice and fallback): the
// fallback's changes are settled as the choice's were, and met once.
std::vector<Run> settledFallbackRuns(std::vector<Run> runs, bool accept, const MirroredPick& choice) {
  ChangePick mirror = choice.second();
  for (Run& run : runs) {
    if (runKeepsChanges(run)) settleRunElements(run, accept, &mirror);
  }
  return runs;
}

// Whether a link or simple field holds nothing at all, or a kept smart tag
// or equation no run.
bool holdsNothing(const ParagraphChild& child) {
  if (const RawElement* kept = child.as<RawElement>()) {
    const std::string_view xml = kept->xml;
    return std::none_of(std::begin(kRunTags), std::end(kRunTags),
                        [&](std::string_view tag) { return xml.find(tag) != std::string_view::npos; });
  }
  if (const Hyperlink* link = child.as<Hyperlink>()) {
    return link->runs.empty() && link->rawChildren.empty() && link->children.empty();
  }
  if (const FieldSimple* field = child.as<FieldSimple>()) {
    if (!field->runs.empty()) return false;
    const std::string_view xml = field->source.text();
    const std::size_t open = startTagClose(xml);
    return open == std::string_view::npos || xml[open - 1] == '/' || xml.substr(open + 1).starts_with("</w:fldSimple>");
  }
  return false;
}

// Whether settling the change a link, a simple field, a smart tag or an equation holds whole leaves it
// nothing that was ever its own: an accepted removal, a rejected arrival of
// a move (the copy a move put there).
bool emptiedBySettling(const ParagraphChild& child, bool accept) {
  if (accept) return removalHeldWhole(child).has_value();
  return changeHeldWhole(child).has_value() && !removalHeldWhole(child);
}

void settleKeptChildren(Paragraph& paragraph, bool accept, ChangePick* pick) {
  // Where a move began or ended means nothing once the moves are settled.
  std::erase_if(paragraph.children, [&](const ParagraphChild& child) {
    const RawElement* kept = child.as<RawElement>();
    return kept && isChangeRangeMarker(kept->name) && taken(pick, metChangeOf(*kept, ""));
  });
  // Kept elements settled here, by position: what no longer holds a change
  // is read as runs once the walk is done.
  std::vector<std::size_t> settledKept;
  // Links and simple fields whose whole content a removal was, by their
  // node: accepted, they hold nothing and go with it, as in Word (an empty
  // field would show its value again once updated).
  std::vector<const void*> emptied;
  const auto noteEmptied = [&](const ParagraphChild& settled, const void* node, bool whole) {
    if (whole && holdsNothing(settled)) emptied.push_back(node);
  };
  for (ParagraphChild& child : paragraph.children) {
    if (const RawElement* kept = child.as<RawElement>()) {
      // A range marker left above is a change not taken: met once, there.
      if (isChangeRangeMarker(kept->name)) continue;
      const bool whole = emptiedBySettling(child, accept);
      if (auto settled = settledKeptElement(kept->xml, accept, pick)) {
        child = ParagraphChild(RawElement{kept->name, std::move(*settled)});
        settledKept.push_back(static_cast<std::size_t>(&child - paragraph.children.data()));
        noteEmptied(child, child.as<RawElement>(), whole);
      }
    } else if (const Run* run = child.asRun(); run && runKeepsChanges(*run)) {
      settleRun(child, accept, pick);
    } else if (const ContentControl* control = child.as<ContentControl>(); control && controlKeepsChanges(*control)) {
      if (!control->children.empty()) {
        // Rewritten from the model, its content would be put before its
        // nested controls: it is settled whole and read again.
        auto read = settledAndRead(control->toXML(), accept, pick, [&](const XMLPart& part, pugi::xml_node root) {
          return reader::parseSDT(part, root, control->parentSdtId);
        });
        if (read) {
          keepContentAsRead(*control, *read);
          child = ParagraphChild(std::move(*read));
        }
      } else if (auto settled = settledControlContent(control->content, accept, pick)) {
        child.edit<ContentControl>()->content = std::move(*settled);
      }
    } else if (const Hyperlink* link = child.as<Hyperlink>(); link && linkKeepsChanges(*link)) {
      // The relationships only resolve the address, which the link keeps.
      auto read = settledAndRead(link->toXML(), accept, pick, [&](const XMLPart& part, pugi::xml_node root) {
        return reader::parseHyperlink(part, root, RelationshipsCollection{}, 0);
      });
      if (read) {
        read->id = link->id;
        read->url = link->url;
        const bool whole = emptiedBySettling(child, accept);
        child = ParagraphChild(std::move(*read));
        noteEmptied(child, child.as<Hyperlink>(), whole);
      }
    } else if (const FieldSimple* field = child.as<FieldSimple>(); field && sourceKeepsChanges(*field)) {
      auto read = settledAndRead(field->source.text(), accept, pick, [](const XMLPart& part, pugi::xml_node root) {
        return reader::parseFieldSimple(part, root, RelationshipsCollection{});
      });
      if (read) {
        const bool whole = emptiedBySettling(child, accept);
        child = ParagraphChild(std::move(*read));
        noteEmptied(child, child.as<FieldSimple>(), whole);
      }
    } else if (const AlternateContent* alternate = child.as<AlternateContent>()) {
      // Choice and fallback hold the same content twice; both are settled alike.
      MirroredPick choice(pick);
      if (auto settled = settledKeptElement(alternate->rawXML, accept, choice.first())) {
        child = ParagraphChild(
            AlternateContent(std::move(*settled), settledFallbackRuns(alternate->fallbackRuns(), accept, choice)));
      }
    }
  }
  // A wrapper kept whole whose last change inside it is settled now (a
  // deletion left in a move away settled before it) is plain text again:
  // read as a reopening reads it, so that searches and counts see it. From
  // the end, so that the positions before stay.
  for (auto at = settledKept.rbegin(); at != settledKept.rend(); ++at) {
    const RawElement& kept = *paragraph.children[*at].as<RawElement>();
    std::optional<std::vector<ParagraphChild>> runs = readPlainRuns(kept.xml);
    if (!runs) continue;
    const auto place = paragraph.children.begin() + static_cast<std::ptrdiff_t>(*at);
    paragraph.children.insert(paragraph.children.erase(place), std::make_move_iterator(runs->begin()),
                              std::make_move_iterator(runs->end()));
  }
  if (emptied.empty()) return;
  std::erase_if(paragraph.children, [&](const ParagraphChild& child) {
    const void* node = child.as<Hyperlink>()     ? static_cast<const void*>(child.as<Hyperlink>())
                       : child.as<FieldSimple>() ? static_cast<const void*>(child.as<FieldSimple>())
                                                 : static_cast<const void*>(child.as<RawElement>());
    return node && std::find(emptied.begin(), emptied.end(), node) != emptied.end();
  });
}

Mark rowMark(const TableRow& row) { return markOf(row.properties.rawChildren); }
Mark cellMark(const TableCell& cell) { return markOf(cell.properties.rawChildren, "cellIns", "cellDel"); }

bool cellChanged(const TableCell& cell) {
  return cellMark(cell) != Mark::none || holds(cell.properties.rawChildren, "cellMerge");
}

// The table's grid change record, kept as read; empty when it has none (a
// self-closing record holds no grid).
std::string_view gridChangeOf(const Table& table) {
  return table.gridChangeXML ? std::string_view(*table.gridChangeXML) : std::string_view();
}

bool tablePropertiesChanged(const Table& table) {
  return holds(table.properties.rawChildren, "tblPrChange") || !gridChangeOf(table).empty();
}

bool rowPropertiesChanged(const TableRow& row) {
  return holds(row.properties.rawChildren, "trPrChange") ||
         (row.propertyExceptionsXML && holdsKeptChanges(*row.propertyExceptionsXML)) ||
         std::any_of(row.cells.begin(), row.cells.end(), [](const Shared<TableCell>& cell) {
           return holds(cell->properties.rawChildren, "tcPrChange") || cellChanged(*cell);
         });
}

// A w:cellMerge made final: accepted, the merge it records becomes the
// cell's w:vMerge; rejected, the cell is left as it was before: unmerged,
// unless the record keeps an earlier merge (w:vMergeOrig).
void settleCellMerge(TableCellProperties& properties, bool accept) {
  const std::string record = takeOut(properties.rawChildren, "cellMerge");
  pugi::xml_document read;
  read.load_buffer(record.data(), record.size());
  const std::string_view merge = read.first_child().attribute(accept ? "w:vMerge" : "w:vMergeOrig").value();
  if (merge == "rest") {
    properties.verticalMerge = VerticalMerge::restart;
  } else if (merge == "cont") {
    properties.verticalMerge = VerticalMerge::continue_;
  } else if (!accept) {
    properties.verticalMerge.reset();
  }
}

// The table's, row's and cells' property changes: accepted, the records go;
// rejected, the properties they recorded come back.
// `gridChange` is the table's grid change, taken before the table is edited;
// it is settled only when the pick takes it.
void settleTableProperties(Table& table, const std::string& gridChange, bool accept, ChangePick* pick) {
  const bool gridTaken = !gridChange.empty() && taken(pick, metChangeOf(gridChange, "table grid"));
  if (gridTaken) table.gridChangeXML.reset();
  if (gridTaken && !accept) {
    table.gridColumns = recordedProperties(gridChange, "w:tblGrid", [](const XMLPart&, pugi::xml_node old) {
      std::vector<std::int64_t> widths;
      for (pugi::xml_node column : old.children("w:gridCol")) {
        const std::optional<std::int64_t> width = intAttribute(column, "w:w");
        if (!width) return std::vector<std::int64_t>{};  // rebuilt from the first row when written
        widths.push_back(*width);
      }
      return widths;
    });
  }
  if (!picks(pick, table.properties.rawChildren, "tblPrChange", "table")) return;
  const std::string record = takeOut(table.properties.rawChildren, "tblPrChange");
  if (accept) return;
  table.properties = recordedProperties(record, "w:tblPr", reader::parseTableProperties);
  const auto old = recordedProperties(record, "w:tblPr", [](const XMLPart&, pugi::xml_node tblPr) {
    std::pair<std::optional<std::int64_t>, std::optional<TableLayout>> read{
        intAttribute(tblPr.child("w:tblInd"), "w:w"), std::nullopt};
    if (pugi::xml_attribute type = tblPr.child("w:tblLayout").attribute("w:type")) {
      read.second = fromRawValue<TableLayout>(type.value());
    }
    return read;
  });
  table.tableIndent = old.first;
  table.explicitLayout = old.second;
}

void settleRowProperties(TableRow& row, bool accept, ChangePick* pick) {
  if (row.propertyExceptionsXML) {
    if (auto settled = settledKeptElement(*row.propertyExceptionsXML, accept, pick)) row.propertyExceptionsXML = *settled;
  }
  if (picks(pick, row.properties.rawChildren, "trPrChange", "table row")) {
    const std::string record = takeOut(row.properties.rawChildren, "trPrChange");
    if (!accept) {
      // The row's own insertion or deletion is not part of what the record holds.
      std::vector<RawElement> marks;
      std::copy_if(row.properties.rawChildren.begin(), row.properties.rawChildren.end(), std::back_inserter(marks),
                   isChangeMark);
      row.properties = recordedProperties(record, "w:trPr", reader::parseTableRowProperties);
      row.properties.rawChildren.insert(row.properties.rawChildren.end(), marks.begin(), marks.end());
    }
  }
  const auto isCellChange = [](const RawElement& e) {
    return e.name == "cellIns" || e.name == "cellDel" || e.name == "cellMerge";
  };
  for (auto& cell : row.cells) {
    if (!picks(pick, cell->properties.rawChildren, "tcPrChange", "table cell")) continue;
    TableCellProperties& properties = cell.edit().properties;
    const std::string record = takeOut(properties.rawChildren, "tcPrChange");
    if (accept) continue;
    // Cell insertions, deletions and merges are not part of what the record
    // holds: the present ones stay, the record's copies are not written twice.
    std::vector<RawElement> kept;
    std::copy_if(properties.rawChildren.begin(), properties.rawChildren.end(), std::back_inserter(kept), isCellChange);
    properties = recordedProperties(record, "w:tcPr", reader::parseTableCellProperties);
    std::erase_if(properties.rawChildren, isCellChange);
    properties.rawChildren.insert(properties.rawChildren.end(), kept.begin(), kept.end());
  }
}

// An element kept between rows or cells that marks where a move began or
// ended, or holds changes (a content control around rows or cells).
template <typename T>
bool keepsChangesBetween(const NodeList<T>& list) {
  return std::any_of(list.entries().begin(), list.entries().end(), [](const auto& entry) {
    const RawElement* kept = NodeList<T>::keptOf(entry);
    return kept && !isControlHalf(*kept) && (isChangeRangeMarker(kept->name) || holdsKeptChanges(kept->xml));
  });
}

// An element kept between rows or cells, settled into `list`: a range
// marker of a settled move goes, kept XML is settled as read. Whether what
// is kept holds a row or cell (its start tag `holding`, "<w:tr" or "<w:tc").
template <typename T>
bool keepSettled(NodeList<T>& list, const RawElement& kept, bool accept, ChangePick* pick, std::string_view holding) {
  // Half a content control around rows (cells): they are settled as nodes.
  if (isControlHalf(kept)) {
    list.keep(kept);
    return false;
  }
  if (isChangeRangeMarker(kept.name)) {
    if (!taken(pick, metChangeOf(kept, ""))) list.keep(kept);
    return false;
  }
  RawElement settled = kept;
  if (std::optional<std::string> xml = settledKeptElement(kept.xml, accept, pick)) {
    if (xml->empty()) return false;
    settled.xml = std::move(*xml);
  }
  const bool holds = settled.xml.find(std::string(holding) + ">") != std::string::npos ||
                     settled.xml.find(std::string(holding) + " ") != std::string::npos;
  list.keep(std::move(settled));
  return holds;
}

// The row's cells settled: a cell taken away goes, one that stays loses its
// mark and its merge is made final. False when no cell is left.
bool settleCells(TableRow& row, bool accept, ChangePick* pick) {
  NodeList<TableCell> cells;
  bool anyCell = false;
  for (const auto& entry : row.cells.entries()) {
    const auto* cell = std::get_if<Shared<TableCell>>(&entry);
    if (!cell) {
      anyCell = keepSettled(cells, *NodeList<TableCell>::keptOf(entry), accept, pick, "<w:tc") || anyCell;
      continue;
    }
    std::vector<RawElement> picked;
    for (const RawElement& e : (*cell)->properties.rawChildren) {
      if ((e.name == "cellIns" || e.name == "cellDel" || e.name == "cellMerge") &&
          taken(pick, metChangeOf(e, "table cell"))) {
        picked.push_back(e);
      }
    }
    const Mark mark = markOf(picked, "cellIns", "cellDel");
    if (mark != Mark::none && takesAway(mark, accept)) continue;
    Shared<TableCell> kept = *cell;
    if (!picked.empty()) {
      TableCellProperties& properties = kept.edit().properties;
      std::vector<RawElement> merges;
      std::copy_if(picked.begin(), picked.end(), std::back_inserter(merges),
                   [](const RawElement& e) { return e.name == "cellMerge"; });
      const auto isPickedMerge = [&](const RawElement& e) {
        return std::find(merges.begin(), merges.end(), e) != merges.end();
      };
      std::erase_if(picked, [](const RawElement& e) { return e.name == "cellMerge"; });
      erasePicked(properties.rawChildren, picked);
      // Each picked merge record in turn, the first one left being the next.
      while (std::any_of(properties.rawChildren.begin(), properties.rawChildren.end(), isPickedMerge)) {
        const auto at = std::find_if(properties.rawChildren.begin(), properties.rawChildren.end(), isPickedMerge);
        std::rotate(properties.rawChildren.begin(), at, at + 1);
        settleCellMerge(properties, accept);
      }
    }
    cells.push_back(std::move(kept));
    anyCell = true;
  }
  cells.dropEmptyControls();  // a control whose cells all went goes too
  row.cells = std::move(cells);
  return anyCell;
}


bool holdsMarks(const std::vector<BodyChild>& children);

bool tableHoldsMarks(const Table& table) {
  if (tablePropertiesChanged(table) || keepsChangesBetween(table.rows)) return true;
  for (const auto& row : table.rows) {
    if (rowMark(*row) != Mark::none || rowPropertiesChanged(*row) || keepsChangesBetween(row->cells)) return true;
    for (const auto& cell : row->cells) {
      if (holdsMarks(cell->children)) return true;
    }
  }
  return false;
}

bool blockHoldsMarks(const BodyChild& child) {
  if (const Paragraph* p = child.asParagraph()) {
    return paragraphMark(*p) != Mark::none || keepsChanges(*p) || propertiesChanged(*p);
  }
  if (const Table* t = child.asTable()) return tableHoldsMarks(*t);
  if (const auto* c = child.asContentControl()) return holdsMarks(c->children);
  if (const RawElement* kept = child.asRawBlockElement()) return holdsKeptChanges(kept->xml);
  return false;
}

bool holdsMarks(const std::vector<BodyChild>& children) {
  return std::any_of(children.begin(), children.end(), blockHoldsMarks);
}

// Whether any block of a story passes `test`: a long story is looked at in
// stretches side by side (it is only read meanwhile).
template <typename Test>
bool anyBlockSideBySide(const std::vector<BodyChild>& children, Test test) {
  const BlockStretches cut(children, 1024);
  if (cut.count() < 2) return std::any_of(children.begin(), children.end(), test);
  std::vector<char> found(cut.count(), 0);
  cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && !found[k]; ++i) {
      // A paragraph is three nodes deep (the node, its list of children,
      // each child): the node is asked for four blocks ahead, its list two.
      if (i + 4 < to) {
        if (const Paragraph* ahead = children[i + 4].asParagraph()) {
          __builtin_prefetch(&ahead->properties);
          __builtin_prefetch(&ahead->children);
        }
      }
      if (i + 2 < to) {
        if (const Paragraph* ahead = children[i + 2].asParagraph()) __builtin_prefetch(ahead->children.data());
      }
      found[k] = test(children[i]);
    }
  });
  return std::find(found.begin(), found.end(), 1) != found.end();
}

// Whether any block passes `first` and whether any passes `second`, in one
// walk of the story (side by side when long).
template <typename First, typename Second>
std::pair<bool, bool> anyBlocksSideBySide(const std::vector<BodyChild>& children, First first, Second second) {
  const auto look = [&](std::size_t from, std::size_t to, bool& a, bool& b) {
    for (std::size_t i = from; i < to && !(a && b); ++i) {
      a = a || first(children[i]);
      b = b || second(children[i]);
    }
  };
  const BlockStretches cut(children, 1024);
  if (cut.count() < 2) {
    bool a = false;
    bool b = false;
    look(0, children.size(), a, b);
    return {a, b};
  }
  std::vector<std::pair<bool, bool>> found(cut.count(), {false, false});
  cut.run([&](std::size_t k, std::size_t from, std::size_t to) { look(from, to, found[k].first, found[k].second); });
  return {std::any_of(found.begin(), found.end(), [](const auto& f) { return f.first; }),
          std::any_of(found.begin(), found.end(), [](const auto& f) { return f.second; })};
}

// Where the block list stands: a cell must keep a paragraph; a control's
// content may go whole (the control goes with it).
enum class Container { story, cell, control };

void resolveBlocks(std::vector<BodyChild>& children, bool accept, Container container, ChangePick* pick,
                   std::int64_t base);

std::int64_t paragraphsIn(const std::vector<BodyChild>& children) {
  return flatParagraphIndex(children, children.size());
}

// The flat number of the first paragraph of each cell of the row, the
// row's first at `base`; empty unless the pick asks for places.
std::vector<std::int64_t> cellBases(const TableRow& row, std::int64_t base, ChangePick* pick) {
  std::vector<std::int64_t> bases;
  if (!pick || !pick->wantsPlaces()) return bases;
  for (const auto& cell : row.cells) {
    bases.push_back(base);
    base += paragraphsIn(cell->children);
  }
  return bases;
}

// The table resolved (its first paragraph numbered `base`); false when no
// row is left.
bool resolveTable(Table& table, const std::string& gridChange, bool accept, ChangePick* pick, std::int64_t base) {
  if (pick) pick->paragraph = base;
  settleTableProperties(table, gridChange, accept, pick);
  NodeList<TableRow> rows;
  bool anyRow = false;
  // The rows taken away, in runs, each before the row at its position.
  std::vector<std::pair<std::size_t, std::vector<const TableRow*>>> gone;
  std::vector<const TableRow*> going;
  for (const auto& entry : table.rows.entries()) {
    const auto* row = std::get_if<Shared<TableRow>>(&entry);
    if (!row) {
      anyRow = keepSettled(rows, *NodeList<TableRow>::keptOf(entry), accept, pick, "<w:tr") || anyRow;
      continue;
    }
    const std::vector<std::int64_t> bases = cellBases(**row, base, pick);
    if (pick && pick->wantsPlaces()) {
      pick->paragraph = base;
      for (const auto& cell : (*row)->cells) base += paragraphsIn(cell->children);
    }
    const std::vector<RawElement> picked = pickedMarks((*row)->properties.rawChildren, pick, "table row");
    const Mark mark = markOf(picked);
    if (mark != Mark::none && takesAway(mark, accept)) {
      going.push_back(&**row);
      continue;
    }
    Shared<TableRow> kept = *row;
    const bool cellsMarked = std::any_of((*row)->cells.begin(), (*row)->cells.end(),
                                         [](const Shared<TableCell>& cell) { return holdsMarks(cell->children); });
    if (mark != Mark::none || cellsMarked || rowPropertiesChanged(**row) || keepsChangesBetween((*row)->cells)) {
      TableRow& edited = kept.edit();
      erasePicked(edited.properties.rawChildren, picked);
      settleRowProperties(edited, accept, pick);
      if (!settleCells(edited, accept, pick)) {
        going.push_back(&**row);
        continue;
      }
      // Cells taken away leave no number behind: the bases are of the cells as read.
      std::size_t c = 0;
      for (auto& cell : edited.cells) {
        const std::int64_t at = c < bases.size() ? bases[c] : -1;
        ++c;
        if (holdsMarks(cell->children)) resolveBlocks(cell.edit().children, accept, Container::cell, pick, at);
      }
    }
    if (!going.empty()) gone.emplace_back(rows.size(), std::move(going));
    going.clear();
    rows.push_back(std::move(kept));
    anyRow = true;
  }
  if (!going.empty()) gone.emplace_back(rows.size(), std::move(going));
  rows.dropEmptyControls();  // a control whose rows all went goes too
  // The rows as read (still held by `table`) tell what the merges were.
  const NodeList<TableRow> before = std::move(table.rows);
  table.rows = std::move(rows);
  for (const auto& [at, run] : gone) mendMergesAfterRemoval(table, at, run);
  return anyRow;
}

// A block-level element that only marks where a range begins or ends.
bool isBlockMarker(const BodyChild& child) {
  if (child.asBookmarkMarker()) return true;
  const RawElement* kept = child.asRawBlockElement();
  return kept && (isLastingRangeMarker(kept->name) || isChangeRangeMarker(kept->name));
}

// A block-level marker as a paragraph child, for a paragraph it moves into.
ParagraphChild asParagraphChild(const BodyChild& marker) {
  if (const BookmarkRangeMarker* bookmark = marker.asBookmarkMarker()) return *bookmark;
  return *marker.asRawBlockElement();
}

// A paragraph child that only marks a range, which the paragraph can hand
// on to the blocks around it when it goes.
bool isParagraphMarker(const ParagraphChild& child) {
  using Kind = ParagraphChild::Kind;
  switch (child.kind()) {
    case Kind::bookmarkMarker:
    case Kind::commentMarker:
    case Kind::permissionMarker:
    case Kind::proofError:
      return true;
    case Kind::kept:
      return isLastingRangeMarker(child.as<RawElement>()->name) || child.as<RawElement>()->name == "proofErr";
    default:
      return false;
  }
}

// The paragraph's range markers as blocks, to stand where it stood.
std::vector<BodyChild> markersAsBlocks(const Paragraph& paragraph) {
  std::vector<BodyChild> blocks;
  for (const ParagraphChild& child : paragraph.children) {
    if (const BookmarkRangeMarker* bookmark = child.as<BookmarkRangeMarker>()) {
      blocks.push_back(BodyChild::bookmarkMarker(*bookmark));
    } else if (const CommentRangeMarker* comment = child.as<CommentRangeMarker>()) {
      blocks.push_back(BodyChild::rawBlockElement(
          {comment->kind == RangeMarkerKind::start ? "commentRangeStart" : "commentRangeEnd", comment->toXML()}));
    } else if (const PermissionRangeMarker* permission = child.as<PermissionRangeMarker>()) {
      blocks.push_back(BodyChild::rawBlockElement(
          {permission->kind == RangeMarkerKind::start ? "permStart" : "permEnd", permission->toXML()}));
    } else if (const RawElement* kept = child.as<RawElement>(); kept && isLastingRangeMarker(kept->name)) {
      blocks.push_back(BodyChild::rawBlockElement(*kept));
    }
  }
  return blocks;
}

// Whether settling this way takes the run's content away: its change is a
// deletion accepted or an addition rejected, or it deletes added text.
bool runGoes(const Paragraph& paragraph, const Run& run, bool accept) {
  if (run.extras->additionRevisionId) return true;
  if (!run.revisionId) return false;
  const RevisionRecords& records = paragraph.extras->revisions;
  for (std::size_t r = 0; r < records.size(); ++r) {
    const Revision& record = records[r];
    if (record.id != *run.revisionId) continue;
    const RevisionType type = record.type;
    if (type == RevisionType::insertion || type == RevisionType::moveTo) return !accept;
    if (type == RevisionType::deletion || type == RevisionType::moveFrom) return accept;
    return false;
  }
  return false;
}

// Whether the paragraph whose mark goes, with nothing after it to join,
// can go whole: it holds nothing but range markers and content its own
// changes take away the same way (settled in any order, a last paragraph
// all deleted goes as when its content went first), ends no section, and
// a paragraph is left before it (a control's content may go whole).
bool goesWhole(const std::vector<BodyChild>& children, std::size_t at, Container container, bool accept) {
  const Paragraph& paragraph = *children[at].asParagraph();
  if (!std::all_of(paragraph.children.begin(), paragraph.children.end(), [&](const ParagraphChild& child) {
        const Run* run = child.asRun();
        return isParagraphMarker(child) || (run && runGoes(paragraph, *run, accept));
      })) {
    return false;
  }
  if (paragraph.properties.sectionBreak || !paragraph.properties.extras->sectionChildren.empty()) return false;
  if (container == Container::control) return true;
  return std::any_of(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(at),
                     [](const BodyChild& child) { return child.asParagraph() != nullptr; });
}

// What follows each block as read, range markers passed over: a paragraph
// (which a mark taken away joins), nothing, or another block (a table,
// which no paragraph joins across, even one that goes itself).
enum class Following { paragraph, nothing, block };

std::vector<Following> followingAsRead(const std::vector<BodyChild>& children) {
  std::vector<Following> following(children.size(), Following::nothing);
  Following after = Following::nothing;
  for (std::size_t i = children.size(); i-- > 0;) {
    following[i] = after;
    if (!isBlockMarker(children[i])) after = children[i].asParagraph() ? Following::paragraph : Following::block;
  }
  return following;
}

// A paragraph whose mark is taken away: joined with the next paragraph
// (whose properties stay), the range markers between them moving into it;
// with nothing after it, gone when it holds nothing, else kept unmarked.
void takeMarkAway(std::vector<BodyChild>& children, std::size_t i, Following following, Container container,
                  const std::vector<RawElement>& picked, bool accept) {
  std::size_t next = i + 1;
  while (next < children.size() && isBlockMarker(children[next])) ++next;
  const auto from = children.begin() + static_cast<std::ptrdiff_t>(i);
  if (following == Following::paragraph && next < children.size() && children[next].asParagraph()) {
    std::vector<ParagraphChild> joined = children[i].asParagraph()->children;
    for (std::size_t m = i + 1; m < next; ++m) {
      const RawElement* kept = children[m].asRawBlockElement();
      if (!kept || !isChangeRangeMarker(kept->name)) joined.push_back(asParagraphChild(children[m]));
    }
    // The records of the changes its runs (or wrappers kept as read) carry
    // come along: the writer writes a run's change from its paragraph's
    // records, and without them it would be written as plain text.
    std::vector<RevisionRecords::Node> carried;
    {
      const Paragraph& leaving = *children[i].asParagraph();
      std::vector<std::int64_t> ids;
      for (const ParagraphChild& child : leaving.children) {
        if (const Run* run = child.asRun()) {
          for (const auto& id : revisionIdsOf(*run)) {
            if (id) ids.push_back(*id);
          }
        }
      }
      const RevisionRecords& records = leaving.extras->revisions;
      for (std::size_t r = 0; r < records.size(); ++r) {
        const Revision& record = records[r];
        if (record.isMixedContentWrapper || std::find(ids.begin(), ids.end(), record.id) != ids.end()) {
          carried.push_back(records.node(r));
        }
      }
    }
    Paragraph& into = *children[next].editParagraph();
    joined.insert(joined.end(), std::make_move_iterator(into.children.begin()),
                  std::make_move_iterator(into.children.end()));
    into.children = std::move(joined);
    if (!carried.empty()) {
      RevisionRecords& records = into.extras.edit().revisions;
      RevisionRecords both;
      both.reserve(carried.size() + records.size());
      for (RevisionRecords::Node& node : carried) both.push_back(std::move(node));
      for (std::size_t r = 0; r < records.size(); ++r) both.push_back(records.node(r));
      records = std::move(both);
    }
    children.erase(from, children.begin() + static_cast<std::ptrdiff_t>(next));
    return;
  }
  if (following != Following::block && next == children.size() && goesWhole(children, i, container, accept)) {
    std::vector<BodyChild> markers = markersAsBlocks(*children[i].asParagraph());
    children.erase(from);
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(markers.begin()),
                    std::make_move_iterator(markers.end()));
    return;
  }
  stripParagraphMark(*children[i].editParagraph(), picked);
}

bool holdsBlocks(const std::vector<BodyChild>& children) {
  return std::any_of(children.begin(), children.end(), [](const BodyChild& child) {
    return child.asParagraph() || child.asTable() || child.asContentControl();
  });
}

void resolveBlocks(std::vector<BodyChild>& children, bool accept, Container container, ChangePick* pick,
                   std::int64_t base) {
  // Where a move began or ended means nothing once the moves are settled.
  std::erase_if(children, [&](const BodyChild& child) {
    const RawElement* kept = child.asRawBlockElement();
    return kept && isChangeRangeMarker(kept->name) && taken(pick, metChangeOf(*kept, ""));
  });
  // Blocks before the one being resolved keep their places, so what
  // followed each as read is known by its index.
  const std::vector<Following> following = followingAsRead(children);
  const bool places = pick && pick->wantsPlaces();
  // Each block's first flat number, counted once: resolving a block changes
  // only it and those after it, never the count before it.
  std::vector<std::int64_t> firstNumber;
  if (places) {
    firstNumber.reserve(children.size());
    std::int64_t counted = base;
    for (const BodyChild& child : children) {
      firstNumber.push_back(counted);
      counted += flatParagraphCount(child);
    }
  }
  // From the end, so that a paragraph joins a next one already resolved.
  for (std::size_t i = children.size(); i-- > 0;) {
    BodyChild& child = children[i];
    const std::int64_t at = places ? firstNumber[i] : -1;
    if (pick) pick->paragraph = at;
    if (child.asParagraph()) {
      if (keepsChanges(*child.asParagraph())) settleKeptChildren(*child.editParagraph(), accept, pick);
      if (propertiesChanged(*child.asParagraph())) settleProperties(*child.editParagraph(), accept, pick);
      if (pick) pick->paragraph = at;
      const std::vector<RawElement> picked = pickedParagraphMarks(*child.asParagraph(), pick);
      const Mark mark = markOf(picked);
      if (mark == Mark::none) continue;
      if (takesAway(mark, accept)) {
        takeMarkAway(children, i, following[i], container, picked, accept);
      } else {
        stripParagraphMark(*child.editParagraph(), picked);
      }
    } else if (const Table* t = child.asTable()) {
      if (!tableHoldsMarks(*t)) continue;
      const std::string gridChange(gridChangeOf(*t));
      // Rewritten, a table loses what the model does not read (its grid
      // change): one holding nothing the pick takes stays as read.
      Table settled = *t;
      const std::size_t takenBefore = pick ? pick->takenCount() : 0;
      const bool anyRow = resolveTable(settled, gridChange, accept, pick, at);
      if (pick && pick->takenCount() == takenBefore) continue;
      settled.source = {};
      if (!anyRow) {
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        // A mark before it that this way takes away goes with it, unjoined,
        // as it does when settled first (no paragraph joins across a table):
        // else the order of settling would decide what it joins.
        std::size_t before = i;
        while (before > 0 && isBlockMarker(children[before - 1])) --before;
        if (before > 0 && children[before - 1].asParagraph()) {
          const std::vector<RawElement> marks = pickedParagraphMarks(*children[before - 1].asParagraph(), nullptr);
          if (takesAway(markOf(marks), accept)) stripParagraphMark(*children[before - 1].editParagraph(), marks);
        }
      } else {
        *child.editTable() = std::move(settled);
      }
    } else if (const auto* c = child.asContentControl()) {
      if (!holdsMarks(c->children)) continue;
      const bool heldBlocks = holdsBlocks(c->children);
      std::vector<BodyChild>& content = child.editContentControl()->children;
      resolveBlocks(content, accept, Container::control, pick, at);
      if (heldBlocks && !holdsBlocks(content)) {
        // Left with nothing to hold (its content was all taken away), the control goes; its markers stay.
        std::vector<BodyChild> markers = std::move(content);
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(markers.begin()),
                        std::make_move_iterator(markers.end()));
      }
    } else if (const RawElement* kept = child.asRawBlockElement();
               kept && !isChangeRangeMarker(kept->name) && holdsKeptChanges(kept->xml)) {
      // Block content kept as read (custom XML around paragraphs, ...); a
      // range marker still here is a change not taken, met once above.
      if (auto settled = settledKeptElement(kept->xml, accept, pick)) {
        if (settled->empty()) {
          children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          child = BodyChild::rawBlockElement(RawElement{kept->name, std::move(*settled)});
        }
      }
    }
  }
}

// --- Fields left broken by settling ---

enum class FieldPiece { none, begin, separate, end, code };

FieldPiece fieldPieceOf(const RawElement& element) {
  if (element.name == "instrText" || element.name == "delInstrText") return FieldPiece::code;
  if (element.name != "fldChar") return FieldPiece::none;
  const auto type = rawAttributeValue(element.xml, "w:fldCharType");
  if (type == "begin") return FieldPiece::begin;
  if (type == "separate") return FieldPiece::separate;
  if (type == "end") return FieldPiece::end;
  return FieldPiece::none;
}

// The walk over a story's field pieces in document order: each piece has
// its ordinal; `visit` sees the runs of a paragraph (its own and its
// links'). False when a field character stands where the walk cannot reach
// (kept XML, a control's content), so that nothing is judged half seen.
template <typename Visit>
bool walkRuns(const std::vector<BodyChild>& children, Visit& visit);

template <typename Visit>
bool walkParagraphRuns(const Paragraph& paragraph, Visit& visit) {
  constexpr std::string_view kFieldChar = "w:fldChar";
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      if (run->rawXML && run->rawXML->find(kFieldChar) != std::string::npos) return false;
      visit(*run);
    } else if (const Hyperlink* link = child.as<Hyperlink>()) {
      for (const Run& inner : link->runs) visit(inner);
    } else if (const RawElement* kept = child.as<RawElement>()) {
      if (kept->xml.find(kFieldChar) != std::string::npos) return false;
    } else if (const ContentControl* control = child.as<ContentControl>()) {
      if (control->content.find(kFieldChar) != std::string::npos || !control->children.empty()) return false;
    } else if (const AlternateContent* alternate = child.as<AlternateContent>()) {
      if (alternate->rawXML.find(kFieldChar) != std::string::npos) return false;
    } else if (const FieldSimple* field = child.as<FieldSimple>()) {
      if (field->source && field->source.text().find(kFieldChar) != std::string_view::npos) return false;
    }
  }
  return true;
}

template <typename Visit>
bool walkBlockRuns(const BodyChild& child, Visit& visit) {
  if (const Paragraph* p = child.asParagraph()) return walkParagraphRuns(*p, visit);
  if (const Table* table = child.asTable()) {
    for (const auto& row : table->rows) {
      for (const auto& cell : row->cells) {
        if (!walkRuns(cell->children, visit)) return false;
      }
    }
  } else if (const auto* control = child.asContentControl()) {
    return walkRuns(control->children, visit);
  } else if (const RawElement* kept = child.asRawBlockElement()) {
    return kept->xml.find("w:fldChar") == std::string::npos;
  }
  return true;
}

template <typename Visit>
bool walkRuns(const std::vector<BodyChild>& children, Visit& visit) {
  return std::all_of(children.begin(), children.end(), [&](const BodyChild& child) { return walkBlockRuns(child, visit); });
}

std::size_t fieldPiecesIn(const Run& run) {
  if (!run.rawElements) return 0;
  return static_cast<std::size_t>(std::count_if(run.rawElements->begin(), run.rawElements->end(),
                                                [](const RawElement& e) { return fieldPieceOf(e) != FieldPiece::none; }));
}

// Whether the walk over the story's field pieces meets any: when it meets
// none, none stands outside a field. A long story is looked at side by side.
bool walkMeetsFieldPieces(const std::vector<BodyChild>& children) {
  return anyBlockSideBySide(children, [](const BodyChild& child) {
    bool met = false;
    auto visit = [&](const Run& run) { met = met || fieldPiecesIn(run) > 0; };
    walkBlockRuns(child, visit);
    return met;
  });
}

// Whether the block may meet a field piece once its changes are settled: it
// holds one the walk reaches, or a field character out of the walk's reach
// (settling may bring what follows it within reach).
bool blockMayMeetFieldPieces(const BodyChild& child) {
  bool met = false;
  auto visit = [&](const Run& run) { met = met || fieldPiecesIn(run) > 0; };
  return !walkBlockRuns(child, visit) || met;
}

// The ordinals of the pieces that stand outside any field; empty when none
// does or the story cannot be judged.
std::set<std::size_t> strayFieldPieces(const std::vector<BodyChild>& children) {
  struct Open {
    std::vector<std::size_t> pieces;  // its begin, code and separate
    bool separated = false;
  };
  std::vector<Open> open;
  std::set<std::size_t> stray;
  std::size_t ordinal = 0;
  auto visit = [&](const Run& run) {
    if (!run.rawElements) return;
    for (const RawElement& element : *run.rawElements) {
      const FieldPiece piece = fieldPieceOf(element);
      if (piece == FieldPiece::none) continue;
      const std::size_t at = ordinal++;
      switch (piece) {
        case FieldPiece::begin:
          open.push_back({{at}, false});
          break;
        case FieldPiece::code:
          if (open.empty()) stray.insert(at);
          else if (!open.back().separated) open.back().pieces.push_back(at);
          break;
        case FieldPiece::separate:
          if (open.empty() || open.back().separated) {
            stray.insert(at);
          } else {
            open.back().separated = true;
            open.back().pieces.push_back(at);
          }
          break;
        case FieldPiece::end:
          if (open.empty()) stray.insert(at);
          else open.pop_back();
          break;
        case FieldPiece::none:
          break;
      }
    }
  };
  if (!walkRuns(children, visit)) return {};
  // A field begun and never ended: its start and code go, its result stays as text.
  for (const Open& field : open) stray.insert(field.pieces.begin(), field.pieces.end());
  return stray;
}

// Takes the stray pieces out of the run; false when nothing is left of it.
bool dropStrayPieces(Run& run, const std::set<std::size_t>& stray, std::size_t& ordinal) {
  std::vector<RawElement> kept;
  std::vector<RunContentPiece> order;
  std::size_t element = 0;
  if (run.extras->contentOrder) {
    for (const RunContentPiece& piece : *run.extras->contentOrder) {
      if (piece.kind != RunContentPiece::Kind::element || element >= run.rawElements->size()) {
        order.push_back(piece);
        continue;
      }
      const RawElement& raw = (*run.rawElements)[element++];
      if (fieldPieceOf(raw) != FieldPiece::none && stray.contains(ordinal++)) continue;
      order.push_back(piece);
      kept.push_back(raw);
    }
  }
  for (; element < run.rawElements->size(); ++element) {
    const RawElement& raw = (*run.rawElements)[element];
    if (fieldPieceOf(raw) != FieldPiece::none && stray.contains(ordinal++)) continue;
    kept.push_back(raw);
  }
  if (run.extras->contentOrder) run.extras.edit().contentOrder = std::move(order);
  if (kept.empty()) {
    run.rawElements.reset();
  } else {
    run.rawElements = std::move(kept);
  }
  return run.rawElements || !run.text.empty() || run.drawing || run.rawXML;
}

bool anyStrayIn(const std::set<std::size_t>& stray, std::size_t from, std::size_t count) {
  const auto at = stray.lower_bound(from);
  return at != stray.end() && *at < from + count;
}

std::size_t fieldPiecesIn(const std::vector<BodyChild>& children) {
  std::size_t count = 0;
  auto visit = [&](const Run& run) { count += fieldPiecesIn(run); };
  walkRuns(children, visit);
  return count;
}

// What becomes of the changes whose runs a repair took out of a paragraph:
// the ids those runs carried, for the paragraph to forget those it no
// longer carries.
using ForgetDropped = std::function<void(Paragraph&, std::set<std::int64_t>)>;

void dropStrayPieces(std::vector<BodyChild>& children, const std::set<std::size_t>& stray, std::size_t& ordinal,
                     const ForgetDropped& forget);

void addRevisionIds(const Run& run, std::set<std::int64_t>& ids) {
  for (const auto& id : revisionIdsOf(run)) {
    if (id) ids.insert(*id);
  }
}

void dropStrayPieces(Paragraph& paragraph, const std::set<std::size_t>& stray, std::size_t& ordinal,
                     std::set<std::int64_t>& dropped) {
  std::vector<ParagraphChild> kept;
  for (ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun(); run && fieldPiecesIn(*run) > 0) {
      if (!anyStrayIn(stray, ordinal, fieldPiecesIn(*run))) {
        ordinal += fieldPiecesIn(*run);
      } else if (!dropStrayPieces(*child.editRun(), stray, ordinal)) {
        addRevisionIds(*child.asRun(), dropped);
        continue;
      }
    } else if (const Hyperlink* link = child.as<Hyperlink>()) {
      std::size_t count = 0;
      for (const Run& inner : link->runs) count += fieldPiecesIn(inner);
      if (!anyStrayIn(stray, ordinal, count)) {
        ordinal += count;
      } else {
        std::vector<Run>& runs = child.edit<Hyperlink>()->runs;
        std::erase_if(runs, [&](Run& inner) {
          if (fieldPiecesIn(inner) == 0 || dropStrayPieces(inner, stray, ordinal)) return false;
          addRevisionIds(inner, dropped);
          return true;
        });
      }
    }
    kept.push_back(std::move(child));
  }
  paragraph.children = std::move(kept);
}

void dropStrayPieces(std::vector<BodyChild>& children, const std::set<std::size_t>& stray, std::size_t& ordinal,
                     const ForgetDropped& forget) {
  for (BodyChild& child : children) {
    std::size_t count = 0;
    auto visit = [&](const Run& run) { count += fieldPiecesIn(run); };
    if (const Paragraph* p = child.asParagraph()) {
      walkParagraphRuns(*p, visit);
      if (anyStrayIn(stray, ordinal, count)) {
        std::set<std::int64_t> dropped;
        Paragraph& edited = *child.editParagraph();
        dropStrayPieces(edited, stray, ordinal, dropped);
        if (!dropped.empty()) forget(edited, std::move(dropped));
      } else {
        ordinal += count;
      }
    } else if (child.asTable()) {
      walkRuns(std::vector<BodyChild>{child}, visit);
      if (!anyStrayIn(stray, ordinal, count)) {
        ordinal += count;
        continue;
      }
      for (auto& row : child.editTable()->rows) {
        for (auto& cell : row.edit().cells) dropStrayPieces(cell.edit().children, stray, ordinal, forget);
      }
    } else if (const auto* control = child.asContentControl()) {
      count = fieldPiecesIn(control->children);
      if (anyStrayIn(stray, ordinal, count)) dropStrayPieces(child.editContentControl()->children, stray, ordinal, forget);
      else ordinal += count;
    }
  }
}

// --- Changes inside comments ---

constexpr std::string_view kCommentsPartKey = "word/comments.xml";

// Whether the comment is written from its children as read (its text and
// paragraph id as they were read), and those hold changes.
bool commentKeepsChanges(const Comment& comment) {
  return comment.content && comment.shownAsRead && comment.shownAsRead->text == comment.text &&
         comment.shownAsRead->paraId == comment.paraId && holdsKeptChanges(comment.content.text());
}

// Whether the comment is written whole as read.
bool commentWrittenAsRead(const Comment& comment) {
  if (!comment.source || !comment.shownAsRead) return false;
  const Comment::Shown& read = *comment.shownAsRead;
  return read.id == comment.id && read.author == comment.author && read.date == comment.date &&
         read.text == comment.text && read.initials == comment.initials && read.paraId == comment.paraId;
}

// The comment with the changes the pick takes settled in what it keeps as
// read (its whole element when that is what it writes, else its children),
// its text read again from it; empty when nothing was settled.
std::optional<Comment> settledComment(const Comment& comment, bool accept, ChangePick* pick) {
  const bool whole = commentWrittenAsRead(comment);
  const std::string xml = whole ? std::string(comment.source.text())
                                : "<w:comment>" + std::string(comment.content.text()) + "</w:comment>";
  const std::size_t takenBefore = pick ? pick->takenCount() : 0;
  std::optional<std::string> settled = settledKeptElement(xml, accept, pick);
  if (!settled || (pick && pick->takenCount() == takenBefore)) return std::nullopt;
  pugi::xml_document read;
  if (!read.load_buffer(settled->data(), settled->size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                        pugi::encoding_utf8) ||
      !read.first_child()) {
    return std::nullopt;
  }
  Comment result = comment;
  result.text = reader::commentText(read.first_child());
  const std::size_t tagEnd = startTagClose(*settled);
  const std::size_t closeAt = settled->rfind("</");
  std::string children;
  if (tagEnd != std::string::npos && closeAt != std::string::npos && closeAt > tagEnd && (*settled)[tagEnd - 1] != '/') {
    children = settled->substr(tagEnd + 1, closeAt - tagEnd - 1);
  }
  result.keepContent(std::string_view(children));
  if (whole) result.keepElement(SourceText::copyOf(*settled));
  return result;
}

// Settles the changes inside comments; true when any was settled. The other
// comments keep what they keep as read (a copy of a comment shares it).
bool settleComments(WordDocument& document, bool accept, ChangePick* pick) {
  const std::vector<Comment>& comments = document.comments->comments;
  if (std::none_of(comments.begin(), comments.end(), commentKeepsChanges)) return false;
  if (pick) {
    pick->part = std::string(kCommentsPartKey);
    pick->paragraph = -1;
  }
  std::map<std::size_t, Comment> settled;
  for (std::size_t i = 0; i < comments.size(); ++i) {
    if (!commentKeepsChanges(comments[i])) continue;
    if (std::optional<Comment> comment = settledComment(comments[i], accept, pick)) settled.emplace(i, std::move(*comment));
  }
  if (settled.empty()) return false;
  CommentsCollection rebuilt = *document.comments;
  for (auto& [i, comment] : settled) rebuilt.comments[i] = std::move(comment);
  document.comments.reset(std::move(rebuilt));
  return true;
}

}  // namespace

std::set<std::string> resolveStructuralRevisions(WordDocument& document, bool accept, ChangePick* pick,
                                                 const MarkedStories* stories) {
  std::set<std::string> changed;
  if (pick) {
    pick->part = kDocumentPart;
    pick->paragraph = -1;
  }
  if (picks(pick, document.sectionProperties->rawChildren, "sectPrChange", "section")) {
    SectionProperties& section = document.sectionProperties.edit();
    const std::string record = takeOut(section.rawChildren, "sectPrChange");
    if (!accept) section = restoredSection(record, section);
    changed.insert(kDocumentPart);
  }
  std::size_t story = 0;
  const auto resolveStory = [&](const std::vector<BodyChild>& read, const std::string& key, auto store) {
    if (stories && !stories->mayHold(story++, key)) return;
    if (!holdsMarks(read)) return;
    if (pick) pick->part = key;
    // Walked on a copy: a walk that settles nothing leaves the part as read.
    std::vector<BodyChild> settled = read;
    const std::size_t takenBefore = pick ? pick->takenCount() : 0;
    resolveBlocks(settled, accept, Container::story, pick, 0);
    if (pick && pick->takenCount() == takenBefore) return;
    store(std::move(settled));
    changed.insert(key);
  };
  resolveStory(document.body.children.get(), kDocumentPart,
               [&](std::vector<BodyChild> settled) { document.body.children.edit() = std::move(settled); });
  const auto resolveStories = [&](auto& stories) {
    for (std::size_t i = 0; i < stories.size(); ++i) {
      resolveStory(stories.get()[i].bodyChildren, "word/" + stories.get()[i].fileName(),
                   [&](std::vector<BodyChild> settled) { stories[i].bodyChildren = std::move(settled); });
    }
  };
  resolveStories(document.headers);
  resolveStories(document.footers);
  for (auto* notes : {&document.footnotes.notes, &document.endnotes.notes}) {
    const std::string key = notes == &document.footnotes.notes ? "word/footnotes.xml" : "word/endnotes.xml";
    for (std::size_t i = 0; i < notes->size(); ++i) {
      resolveStory(notes->get()[i].bodyChildren, key,
                   [&](std::vector<BodyChild> settled) {
                     Note& note = (*notes)[i];
                     note.bodyChildren = std::move(settled);
                     note.text = note.bodyText();  // the listing's text follows what settled
                   });
    }
  }
  if (settleComments(document, accept, pick)) changed.insert(std::string(kCommentsPartKey));
  for (const std::string& part : changed) document.markPartDirty(part);
  return changed;
}

namespace {

// The story's stray field pieces taken out; true when there were any.
bool repairFields(std::vector<BodyChild>& children, const ForgetDropped& forget) {
  const std::set<std::size_t> stray = strayFieldPieces(children);
  if (stray.empty()) return false;
  std::size_t ordinal = 0;
  dropStrayPieces(children, stray, ordinal, forget);
  return true;
}

void unsettledIn(const std::vector<BodyChild>& children, std::vector<std::string>& names) {
  for (const BodyChild& child : children) {
    if (blockHoldsMarks(child)) {
      try {
        changeElementNamesIn(xmlForBodyChild(child), names);
      } catch (const std::exception&) {
        // A block that cannot be written cannot be looked into either.
      }
    }
  }
}

}  // namespace

namespace {

// Calls `visit` with each story's blocks, ordinal and part key, in the
// order MarkedStories counts them.
template <typename Document, typename Visit>
void forEachStory(Document& document, Visit visit) {
  std::size_t story = 0;
  visit(document.body.children.get(), story++, std::string(kDocumentPart));
  for (const Header& header : document.headers.get()) visit(header.bodyChildren, story++, "word/" + header.fileName());
  for (const Footer& footer : document.footers.get()) visit(footer.bodyChildren, story++, "word/" + footer.fileName());
  for (const auto& note : document.footnotes.notes.get()) visit(note.bodyChildren, story++, std::string("word/footnotes.xml"));
  for (const auto& note : document.endnotes.notes.get()) visit(note.bodyChildren, story++, std::string("word/endnotes.xml"));
}

}  // namespace

MarkedStories MarkedStories::of(const WordDocument& document) {
  MarkedStories scan;
  forEachStory(document, [&](const std::vector<BodyChild>& blocks, std::size_t story, const std::string&) {
    if (story > 0) {
      scan.marked_.push_back(anyBlockSideBySide(blocks, blockHoldsMarks));
      return;
    }
    // The body's field pieces are looked for in the same walk.
    const auto [marked, fieldPieces] = anyBlocksSideBySide(blocks, blockHoldsMarks, blockMayMeetFieldPieces);
    scan.marked_.push_back(marked);
    scan.bodyFieldPieces_ = fieldPieces;
  });
  return scan;
}

MarkedStories MarkedStories::of(const WordDocument& document, bool bodyMarked, const MarkedStories* earlier) {
  // In the order forEachStory gives the stories.
  MarkedStories scan;
  scan.marked_.push_back(bodyMarked);
  const auto family = [&](std::size_t f, const auto& stories) {
    scan.lists_[f] = &stories.get();
    scan.starts_[f] = scan.marked_.size();
    if (earlier && earlier->lists_[f] == scan.lists_[f]) {
      const auto from = earlier->marked_.begin() + static_cast<std::ptrdiff_t>(earlier->starts_[f]);
      scan.marked_.insert(scan.marked_.end(), from, from + static_cast<std::ptrdiff_t>(stories.size()));
      return;
    }
    for (const auto& story : stories.get()) scan.marked_.push_back(anyBlockSideBySide(story.bodyChildren, blockHoldsMarks));
  };
  family(0, document.headers);
  family(1, document.footers);
  family(2, document.footnotes.notes);
  family(3, document.endnotes.notes);
  return scan;
}

bool blockHoldsWalkedChanges(const BodyChild& block) { return blockHoldsMarks(block); }

bool MarkedStories::mayHold(std::size_t story, const std::string& partKey) const {
  return story >= marked_.size() || marked_[story] || touched_.contains(partKey);
}

std::vector<std::string> unsettledChanges(const WordDocument& document, const MarkedStories* stories) {
  std::vector<std::string> names;
  forEachStory(document, [&](const std::vector<BodyChild>& blocks, std::size_t story, const std::string& key) {
    if (!stories || stories->mayHold(story, key)) unsettledIn(blocks, names);
  });
  for (const Comment& comment : document.comments->comments) {
    if (commentKeepsChanges(comment)) changeElementNamesIn(comment.content.text(), names);
  }
  return names;
}

bool repairSettledFields(WordDocument& document, const std::string& partKey, bool bodySideBySide) {
  bool changed = false;
  if (partKey == kDocumentPart) {
    const std::vector<BodyChild>& body = document.body.children.get();
    if ((!bodySideBySide || walkMeetsFieldPieces(body)) && !strayFieldPieces(body).empty()) {
      // A change that held nothing but the pieces taken out is gone from the
      // body, so it goes from the list too: the save would not hold it.
      changed = repairFields(document.body.children.edit(), [&](Paragraph& paragraph, std::set<std::int64_t> ids) {
        document.forgetChangesNotCarried(paragraph, std::move(ids));
      });
    }
  }
  // The same for a header's, footer's or note's changes, in their story.
  const auto forgetIn = [&](RevisionSource source) -> ForgetDropped {
    return [&document, source = std::move(source)](Paragraph& paragraph, std::set<std::int64_t> ids) {
      document.forgetChangesNotCarried(paragraph, std::move(ids), source);
    };
  };
  const auto inStories = [&](auto& stories, RevisionSource (*sourceOf)(std::string)) {
    for (std::size_t i = 0; i < stories.size(); ++i) {
      if ("word/" + stories.get()[i].fileName() != partKey) continue;
      if (!strayFieldPieces(stories.get()[i].bodyChildren).empty()) {
        const ForgetDropped forget = forgetIn(sourceOf(stories.get()[i].id));
        changed = repairFields(stories[i].bodyChildren, forget) || changed;
      }
    }
  };
  inStories(document.headers, &RevisionSource::header);
  inStories(document.footers, &RevisionSource::footer);
  for (auto* notes : {&document.footnotes.notes, &document.endnotes.notes}) {
    const bool footnotes = notes == &document.footnotes.notes;
    if (partKey != (footnotes ? "word/footnotes.xml" : "word/endnotes.xml")) continue;
    for (std::size_t i = 0; i < notes->size(); ++i) {
      if (!strayFieldPieces(notes->get()[i].bodyChildren).empty()) {
        const std::int64_t id = notes->get()[i].id;
        const ForgetDropped forget = forgetIn(footnotes ? RevisionSource::footnote(id) : RevisionSource::endnote(id));
        changed = repairFields((*notes)[i].bodyChildren, forget) || changed;
      }
    }
  }
  if (changed) document.markPartDirty(partKey);
  return changed;
}

}  // namespace tessaro
