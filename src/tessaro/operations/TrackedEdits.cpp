#include "tessaro/operations/TrackedEdits.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <pugixml.hpp>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/RunContent.h"
#include "tessaro/models/TextInsertion.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedContainerContent.h"
#include "tessaro/reader/FragmentReader.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {

namespace {


// A listed paragraph (WordDocument::getParagraphs()): its index there and
// its flat number.
struct Target {
  std::int64_t listed = 0;
  std::int64_t flat = 0;
};

void requireTracking(const WordDocument& document) {
  if (!isTrackChangesEnabled(document)) throw WordError::trackChangesNotEnabled();
}

// Refuses a paragraph of a locked control as it refuses a missing one: the
// flat number counts through the block controls on the way down.
Target locate(const WordDocument& document, std::int64_t paragraphIndex) {
  const std::vector<std::size_t> path = document.checkListedParagraphEditable(paragraphIndex);
  std::int64_t flat = 0;
  const std::vector<BodyChild>* blocks = &document.body.children.get();
  for (std::size_t depth = 0; depth < path.size(); ++depth) {
    flat += flatParagraphIndex(*blocks, path[depth]);
    if (depth + 1 < path.size()) blocks = &(*blocks)[path[depth]].asContentControl()->children;
  }
  return Target{paragraphIndex, flat};
}

const Paragraph& paragraphAt(const WordDocument& document, const Target& target) {
  return document.listedParagraph(target.listed);
}

// The characters the paragraph's own runs show: a tracked deletion or move
// away counts none.
std::int64_t totalLength(const Paragraph& paragraph) { return visibleRunLength(paragraph); }

struct Piece {
  std::string text;
  std::optional<std::int64_t> revisionId;
  // The marked range goes on before and after this piece, in other runs.
  std::pair<bool, bool> open{};
};

// The run cut into its non-empty pieces, each a copy of it: a piece with a
// revision id is the one the edit marks (the run is shown: a mark it holds
// is an insertion or a move-to). What the run holds besides its text
// stands where it stood (KeptContentCutter); raw XML is written once, with
// the last piece.
std::vector<ParagraphChild> cut(const Run& run, std::vector<Piece> pieces) {
  KeptContentCutter kept(run);
  std::erase_if(pieces, [](const Piece& p) { return p.text.empty(); });
  std::vector<ParagraphChild> out;
  std::size_t from = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t to = from + pieces[i].text.size();
    Run copy = run;
    copy.dropSources();
    copy.text = std::move(pieces[i].text);
    if (i + 1 < pieces.size()) copy.rawXML.reset();
    if (pieces[i].revisionId) {
      // Added text taken away stays inside its addition, as Word writes it:
      // the addition's mark goes on beside the new one.
      if (run.revisionId) copy.extras.edit().additionRevisionId = run.revisionId;
      copy.revisionId = pieces[i].revisionId;
      const auto [openStart, openEnd] = pieces[i].open;
      if (std::optional<Run> before = kept.change(copy, from, to, openStart, openEnd)) {
        out.emplace_back(std::move(*before));
      }
    } else {
      kept.keep(copy, from, to);
    }
    if (!holdsKeptContent(run)) copy.dropContentOrder();
    out.emplace_back(std::move(copy));
    from = to;
  }
  if (std::optional<Run> rest = kept.rest()) out.emplace_back(std::move(*rest));
  return out;
}

std::string leading(std::string_view text, std::int64_t characters) {
  return std::string(text.substr(0, text::characterByteOffset(text, characters)));
}
std::string trailing(std::string_view text, std::int64_t characters) {
  return std::string(text.substr(text::characterByteOffset(text, characters)));
}

// Places `added` at `position` (validated): in front of the shown run
// starting there, else inside the run spanning it, split in two around it;
// never inside a tracked deletion or move away (at the end it goes after a
// trailing one, at the start before a leading one).
void placeRun(Paragraph& paragraph, std::int64_t position, Run added, bool atEnd = false) {
  placeRunAtGap(paragraph, runGapAt(paragraph, position, atEnd), std::move(added));
}

// Whether the run holds a part of a complex field: a field character or its code.
bool holdsFieldPart(const Run& run) {
  if (!run.rawElements) return false;
  return std::any_of(run.rawElements->begin(), run.rawElements->end(), [](const RawElement& e) {
    return e.name == "fldChar" || e.name == "instrText" || e.name == "delInstrText";
  });
}

// Whether a move may put the run a second time at its target: it names
// nothing of its own, unlike a comment's or a note's reference, a picture
// with its drawing id, an object or a shape, which would stand twice.
bool copiesFreely(const Run& run) {
  if (run.drawing) return false;
  if (!run.rawElements) return true;
  return std::all_of(run.rawElements->begin(), run.rawElements->end(), [](const RawElement& e) {
    static constexpr std::string_view kFree[] = {"fldChar", "instrText", "tab", "ptab", "br", "cr", "sym",
                                                 "noBreakHyphen", "softHyphen", "lastRenderedPageBreak"};
    return std::find(std::begin(kFree), std::end(kFree), e.name) != std::end(kFree);
  });
}

// Whether the drawing or shape XML names what a copy would share or repeat:
// a chart, a diagram, ink or an embedded object names a part of its own,
// and a text box holds paragraphs whose ids and marks would stand twice.
bool namesWhatACopyShares(std::string_view xml) {
  for (const std::string_view mark : {"<w:txbxContent", "/chart\"", "/chartex\"", "/diagram\"", "<c:chart", "<dgm:",
                                      "contentPart", "<o:OLEObject", "<w:control", "/lockedCanvas\"",
                                      "/wordprocessingCanvas\""}) {
    if (xml.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

// Whether a move may put a copy of the run's picture or shape at its target
// under ids of its own: a picture of an image part, a shape or a group of
// shapes (DrawingML, alternate content holding one with its VML fallback,
// or VML alone), nothing else in the run but a page-break mark. The two
// share the image, and settling the move leaves one of them.
bool copiesAsNewPicture(const Run& run) {
  bool drawn = false;
  if (run.drawing) {
    if (!run.drawing->source) return false;
    const std::string_view xml = run.drawing->source.text();
    const bool picture = !run.drawing->imageId.empty() && xml.find("<pic:pic") != std::string_view::npos;
    const bool shape = xml.find("/wordprocessingShape\"") != std::string_view::npos ||
                       xml.find("/wordprocessingGroup\"") != std::string_view::npos;
    if ((!picture && !shape) || namesWhatACopyShares(xml)) return false;
    drawn = true;
  }
  if (run.rawElements) {
    for (const RawElement& e : *run.rawElements) {
      if (e.name == "lastRenderedPageBreak") continue;
      const bool shape = e.name == "AlternateContent" || e.name == "pict" ||
                         (e.name == "drawing" && e.xml.find("/wordprocessingShape\"") != std::string::npos);
      if (drawn || !shape || namesWhatACopyShares(e.xml)) return false;
      drawn = true;
    }
  }
  return drawn;
}

// Whether a move may copy the note for its target: a note of text alone
// (no change, bookmark, comment, picture, control, link or nested
// reference, whose ids or names would stand twice or whose records it
// would need).
bool copiesAsNote(const Note& note) {
  std::string xml;
  visitBlocks(note.bodyChildren, [&](std::string_view block) { xml += block; });
  if (xml.empty()) return false;
  for (const std::string_view mark : {"<w:ins", "<w:del ", "<w:del>", "<w:moveFrom", "<w:moveTo", "Change", "<w:bookmark",
                                      "<w:comment", ":docPr", "<w:pict", "<w:object", "<w:sdt", "r:id=", "r:embed=",
                                      "<w:footnoteReference", "<w:endnoteReference", "<w:perm"}) {
    if (xml.find(mark) != std::string::npos) return false;
  }
  return true;
}

// A copy of the note under `id`, its paragraphs without the paragraph ids
// of the note copied (Word gives them new ones), read as a saved file gives it.
Note copiedNote(const WordDocument& document, const Note& note, std::int64_t id, std::int64_t paragraphIndex) {
  std::string xml;
  visitBlocks(note.bodyChildren, [&](std::string_view block) { xml += block; });
  for (const std::string_view name : {std::string_view(" w14:paraId=\""), std::string_view(" w14:textId=\"")}) {
    for (std::size_t at = xml.find(name); at != std::string::npos; at = xml.find(name, at)) {
      const std::size_t close = xml.find('"', at + name.size());
      if (close == std::string::npos) break;
      xml.erase(at, close + 1 - at);
    }
  }
  Note copy(note.kind, id, note.text, paragraphIndex);
  copy.bodyChildren = reader::readBlockFragment(std::move(xml), document.styles, document.numbering, 2);
  return copy;
}

// The runs that show no text (field characters and codes, comment and note
// references, pictures, symbols, tabs, breaks) standing strictly inside
// [start, end), by children index: Word's deletion of a selection wraps
// every run in it, so the change stays one around them; one left out would
// part it in two. A complex field whose begin or end lies outside the range
// (or outside the paragraph) keeps its characters and code: half a field is
// a broken one. For a move, only what may stand twice (see copiesFreely) and
// pictures, whose copy takes a drawing id of its own (copiesAsNewPicture).
std::vector<bool> enclosedRuns(const Paragraph& paragraph, std::int64_t start, std::int64_t end, bool forMove,
                               const std::function<bool(const Run&)>& copiesNote = {}) {
  const std::vector<ParagraphChild>& children = paragraph.children;
  std::vector<bool> inside(children.size(), false);
  const RemovedRuns removed(paragraph.extras->revisions);
  std::int64_t s = 0;
  bool anyField = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Run* run = children[i].asRun();
    if (!run || removed.holds(*run)) continue;
    if (!run->text.empty()) {
      s += text::characterCount(run->text);
      continue;
    }
    const bool plain = !run->rawXML && !run->properties.extras->rawXML && !run->extras->paragraphLevel;
    inside[i] = plain && start < s && s < end &&
                (!forMove || copiesFreely(*run) || copiesAsNewPicture(*run) || (copiesNote && copiesNote(*run)));
    anyField = anyField || (inside[i] && holdsFieldPart(*run));
  }
  if (!anyField) return inside;
  // Each field's runs (begin to end, nested fields inside it too) go only when all of them are inside.
  std::vector<bool> whole;
  std::vector<std::size_t> open;
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> parts;  // a run and the fields it is part of
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Run* run = children[i].asRun();
    if (!run || !holdsFieldPart(*run)) continue;
    std::vector<std::size_t> of(open);
    bool orphan = false;
    for (const RawElement& element : *run->rawElements) {
      if (element.name != "fldChar") {
        orphan = orphan || open.empty();
        continue;
      }
      const std::string_view tag = std::string_view(element.xml).substr(0, startTagClose(element.xml));
      const std::string_view type = rawAttributeValue(tag, "w:fldCharType").value_or("");
      if (type == "begin") {
        open.push_back(whole.size());
        whole.push_back(inside[i]);
        of.push_back(open.back());
      } else if (open.empty()) {
        orphan = true;
      } else {
        whole[open.back()] = whole[open.back()] && inside[i];
        if (type == "end") open.pop_back();
      }
    }
    if (orphan) inside[i] = false;
    parts.emplace_back(i, std::move(of));
  }
  for (const std::size_t unended : open) whole[unended] = false;
  for (const auto& [i, of] : parts) {
    if (!std::all_of(of.begin(), of.end(), [&](std::size_t f) { return whole[f]; })) inside[i] = false;
  }
  return inside;
}

// A field's code in a deleted run is deleted code (w:delInstrText), as a
// deleted run's text is deleted text; rejecting the deletion turns it back.
void deleteFieldCode(Run& run) {
  if (!run.rawElements) return;
  if (std::none_of(run.rawElements->begin(), run.rawElements->end(),
                   [](const RawElement& e) { return e.name == "instrText"; })) {
    return;
  }
  std::vector<RawElement> elements = *run.rawElements;
  for (RawElement& element : elements) {
    if (element.name != "instrText") continue;
    for (const std::string_view tag : {std::string_view("<w:instrText"), std::string_view("</w:instrText")}) {
      if (const auto at = element.xml.find(tag); at != std::string::npos) {
        element.xml.replace(at, tag.size(), tag[1] == '/' ? "</w:delInstrText" : "<w:delInstrText");
      }
    }
    element.name = "delInstrText";
  }
  run.rawElements = std::move(elements);
}

// The link or simple field's runs, each marked with `id`, and a record of
// the kind there, which only tells the writer how to wrap them. A deletion
// turns a field's code into deleted code; `runsOnly` leaves out the marks
// between the runs (a copy must not repeat a bookmark).
ParagraphChild markedContainer(const ParagraphChild& child, TrackableContent content, std::int64_t id,
                               RevisionType type, const std::string& author, std::int64_t flat, Revision::Date date,
                               bool runsOnly) {
  Paragraph& inner = content.contents.front();
  if (runsOnly) std::erase_if(inner.children, [](const ParagraphChild& c) { return c.asRun() == nullptr; });
  std::string text;
  for (ParagraphChild& each : inner.children) {
    if (!each.asRun()) continue;
    Run& run = *each.editRun();
    run.dropSources();
    if (type == RevisionType::deletion) deleteFieldCode(run);
    run.revisionId = id;
    text += run.text.view();
  }
  const bool removal = type != RevisionType::moveTo;
  inner.extras.edit().revisions.push_back(Revision::make(id, type, author, flat, removal ? std::optional(text) : std::nullopt,
                                                         removal ? std::nullopt : std::optional(text), date));
  return withTrackedContent(child, content.contents);
}

// A field's code and a run's text in kept run XML written as deleted.
std::string deletedRunText(std::string xml) {
  static constexpr std::pair<std::string_view, std::string_view> kTags[] = {
      {"<w:t>", "<w:delText>"},           {"<w:t ", "<w:delText "},           {"</w:t>", "</w:delText>"},
      {"<w:instrText>", "<w:delInstrText>"}, {"<w:instrText ", "<w:delInstrText "}, {"</w:instrText>", "</w:delInstrText>"}};
  for (const auto& [was, now] : kTags) {
    for (std::size_t at = xml.find(was); at != std::string::npos; at = xml.find(was, at + now.size())) {
      xml.replace(at, was.size(), now);
    }
  }
  return xml;
}

// A kept smart tag or equation (each equation of a display equation)
// standing strictly inside a deletion or a move, written holding the change
// around all it holds (a smart tag's properties first): a w:del may not hold
// an equation, and Word reads a smart tag so written as one deleted with the
// text around it. None when it holds a change of its own, or what a w:del
// may not hold (a link, a simple field, a paragraph-level child); for a
// move's arrival, a copy, when it holds a bookmark (whose name would stand
// twice).
std::optional<std::string> markedKeptContainer(const RawElement& kept, const Revision& change) {
  const std::string_view xml = kept.xml;
  for (const std::string_view mark : {"<w:ins", "<w:del ", "<w:del>", "<w:moveFrom", "<w:moveTo", "Change ", "Change>",
                                      "<w:hyperlink", "<w:fldSimple", "<w:customXml", "<w:p ", "<w:p>"}) {
    if (xml.find(mark) != std::string_view::npos) return std::nullopt;
  }
  if (change.type == RevisionType::moveTo && xml.find("<w:bookmark") != std::string_view::npos) return std::nullopt;
  const bool deleted = change.type == RevisionType::deletion;
  pugi::xml_document parsed;
  if (!parsed.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    return std::nullopt;
  }
  const pugi::xml_node root = parsed.first_child();
  const std::string opening = change.toOpeningXML();
  const std::string closing(closingXML(change.type));
  // Between the start tag (and `skip`, a child that stays first) and the end tag, in one wrapper.
  const auto wrapped = [&](std::string_view element, std::string_view close, std::string_view skip,
                           bool runs) -> std::optional<std::string> {
    const std::size_t open = startTagEnd(element, 0);
    if (open == std::string_view::npos || element[open - 2] == '/' || !element.ends_with(close)) return std::nullopt;
    std::size_t from = open;
    if (!skip.empty() && element.substr(from).starts_with(skip)) {
      const std::size_t end = startTagEnd(element, from);
      if (end == std::string_view::npos) return std::nullopt;
      const std::string endTag = "</" + std::string(skip.substr(1)) + ">";
      from = element[end - 2] == '/' ? end : element.find(endTag, from);
      if (from == std::string_view::npos) return std::nullopt;
      if (element[end - 2] != '/') from += endTag.size();
    }
    const std::string_view inner = element.substr(from, element.size() - close.size() - from);
    if (inner.empty()) return std::nullopt;
    return std::string(element.substr(0, from)) + opening +
           (runs && deleted ? deletedRunText(std::string(inner)) : std::string(inner)) + closing + std::string(close);
  };
  if (kept.name == "smartTag") {
    // Runs, marks and smart tags nested in it (Word tags a place's name and kind inside the place), all of
    // which a w:del may hold.
    bool any = false;
    const std::function<bool(pugi::xml_node, int)> holdsRunsOnly = [&](pugi::xml_node tag, int depth) {
      for (pugi::xml_node c : tag.children()) {
        const std::string_view name = c.name();
        if (name == "w:r") any = true;
        // Nested deeper than Word ever tags, it is left as read.
        if (name == "w:smartTag" && (depth >= 16 || !holdsRunsOnly(c, depth + 1))) return false;
        if (name != "w:r" && name != "w:smartTag" && name != "w:smartTagPr" && name != "w:proofErr" &&
            name != "w:bookmarkStart" && name != "w:bookmarkEnd") {
          return false;
        }
      }
      return true;
    };
    return holdsRunsOnly(root, 0) && any ? wrapped(xml, "</w:smartTag>", "<w:smartTagPr", true) : std::nullopt;
  }
  if (kept.name == "oMath") return wrapped(xml, "</m:oMath>", "", false);
  if (kept.name != "oMathPara") return std::nullopt;
  std::string out;
  std::size_t copied = 0;
  bool any = false;
  constexpr std::string_view kClose = "</m:oMath>";
  for (std::size_t at = xml.find("<m:oMath"); at != std::string_view::npos; at = xml.find("<m:oMath", at + 1)) {
    const char after = at + 8 < xml.size() ? xml[at + 8] : '\0';
    if (after != ' ' && after != '>') continue;
    const std::size_t end = xml.find(kClose, at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::optional<std::string> one = wrapped(xml.substr(at, end + kClose.size() - at), kClose, "", false);
    if (!one) return std::nullopt;
    out += std::string(xml.substr(copied, at - copied)) + *one;
    copied = end + kClose.size();
    at = end;
    any = true;
  }
  if (!any) return std::nullopt;
  return out + std::string(xml.substr(copied));
}

// A move's copy of a link or simple field it took, for its target.
struct ContainerTwin {
  std::size_t at;  // the original's place among the source's children
  ParagraphChild twin;
};

// The links and simple fields standing strictly inside [start, end) (their
// text counts no characters there), each holding a removal (`type`, a
// deletion or a move away) of `id` around all its runs: Word's deletion of
// a selection takes a link in it, and as a w:del may not hold a link, the
// link holds a w:del of the same change, so that the deletion stays one
// change on either side of it. A link or field holding anything but plain
// runs (a change, a picture; in a field, a mark too, as the field keeps it
// only in its source) is left as it is. A move (`twins` given) takes a copy
// of each such link for its target, holding its runs arrived under `twinId`
// (a link may be referred to twice: the copy shares its address).
void markEnclosedContainers(Paragraph& paragraph, std::int64_t start, std::int64_t end, std::int64_t id,
                            RevisionType type, const std::string& author, std::int64_t flat, Revision::Date date,
                            std::vector<ContainerTwin>* twins = nullptr, std::int64_t twinId = 0,
                            std::int64_t twinFlat = 0) {
  const RemovedRuns removed(paragraph.extras->revisions);
  std::int64_t s = 0;
  for (std::size_t i = 0; i < paragraph.children.size() && s < end; ++i) {
    const ParagraphChild& child = paragraph.children[i];
    if (const Run* run = child.asRun()) {
      if (!removed.holds(*run)) s += text::characterCount(run->text);
      continue;
    }
    if (s <= start) continue;
    if (const RawElement* kept = child.as<RawElement>()) {
      const Revision change = Revision::make(id, type, author, flat, std::nullopt, std::nullopt, date);
      std::optional<std::string> xml = markedKeptContainer(*kept, change);
      std::optional<std::string> copy;
      if (xml && twins) {
        const Revision arrival = Revision::make(twinId, RevisionType::moveTo, author, twinFlat, std::nullopt,
                                                std::nullopt, date);
        copy = markedKeptContainer(*kept, arrival);
        if (!copy) continue;
        twins->push_back({i, ParagraphChild(RawElement{kept->name, std::move(*copy)})});
      }
      if (xml) paragraph.children[i] = ParagraphChild(RawElement{kept->name, std::move(*xml)});
      continue;
    }
    const ParagraphChild::Kind kind = child.kind();
    if (kind != ParagraphChild::Kind::hyperlink && kind != ParagraphChild::Kind::field) continue;
    std::optional<TrackableContent> content = trackableContent(child);
    if (!content || content->contents.size() != 1) continue;
    const Paragraph& inner = content->contents.front();
    // Runs, and a link's proofing or bookmark marks between them, which stay where they stand.
    const auto plainRun = [&](const ParagraphChild& c) {
      const Run* run = c.asRun();
      if (!run) return kind == ParagraphChild::Kind::hyperlink && standsInChangeWrapper(c);
      return !run->revisionId && !run->extras->additionRevisionId && !run->extras->formatChangeRevisionId &&
             !run->rawXML && !run->properties.extras->rawXML && !run->extras->paragraphLevel &&
             (!twins || copiesFreely(*run));
    };
    const bool plain = std::any_of(inner.children.begin(), inner.children.end(), [](const ParagraphChild& c) {
      return c.asRun() != nullptr;
    }) && std::all_of(inner.children.begin(), inner.children.end(), plainRun);
    if (!plain) continue;
    if (twins) {
      twins->push_back({i, markedContainer(child, *content, twinId, RevisionType::moveTo, author, twinFlat, date, true)});
    }
    paragraph.children[i] = markedContainer(child, std::move(*content), id, type, author, flat, date, false);
  }
}

// What a range marked as moved away holds, in order, for the move's target:
// its text, and between the text the runs without text it took (a copy of
// each, unmarked; a picture's under the next drawing id, from
// `nextDrawingId`) and the copies of the links and fields it took (`twins`,
// already marked as arrived).
struct MovedContent {
  std::int64_t arrivalId = 0;  // what the target's runs are marked with
  std::string text;
  std::vector<ParagraphChild> items;
  // The first of `count` fresh drawing ids; the next fresh VML shape number.
  std::function<std::int64_t(std::int64_t count)> drawingIds;
  std::function<std::int64_t()> shapeNumber;
  // Whether a run is a note's reference whose note the move may copy; the
  // reference to a copy of the note (made now) for the target.
  std::function<bool(const Run&)> copiesNote;
  std::function<RawElement(const RawElement&)> noteCopy;
  std::vector<ContainerTwin> twins;
};

// `xml` with every drawing id (wp:docPr) and VML shape id (o:spid, and a
// shape's id of the same form) fresh ones, so that no two shapes of the
// package share one.
std::string withFreshShapeIds(std::string_view xml, MovedContent& moved) {
  std::int64_t drawings = 0;
  for (std::size_t at = xml.find(":docPr "); at != std::string_view::npos; at = xml.find(":docPr ", at + 1)) ++drawings;
  std::string out(xml);
  if (drawings > 0) {
    std::int64_t next = moved.drawingIds(drawings);
    out = renumberAttribute(out, ":docPr", "id", next);
  }
  // Each VML shape's id (o:spid, or its id where that is of the same form), the other tags' left.
  std::string renumbered;
  std::size_t copied = 0;
  for (std::size_t at = out.find("<v:"); at != std::string::npos; at = out.find("<v:", at + 1)) {
    const std::size_t end = startTagEnd(out, at);
    if (end == std::string::npos) break;
    const std::string_view tag = std::string_view(out).substr(at, end - at);
    if (tag.starts_with("<v:shapetype")) continue;
    const std::optional<std::string_view> spid = rawAttributeValue(tag, "o:spid");
    const std::optional<std::string_view> id = rawAttributeValue(tag, "id");
    const auto ofForm = [](std::optional<std::string_view> v) { return v && v->starts_with("_x0000_s") && v->size() > 8; };
    if (!ofForm(spid) && !ofForm(id)) continue;
    const std::string fresh = "_x0000_s" + std::to_string(moved.shapeNumber());
    // Values in the order they stand in the tag, each replaced by the fresh id.
    std::vector<std::string_view> values;
    if (ofForm(spid)) values.push_back(*spid);
    if (ofForm(id)) values.push_back(*id);
    std::sort(values.begin(), values.end(), [](std::string_view x, std::string_view y) { return x.data() < y.data(); });
    for (const std::string_view value : values) {
      const auto from = static_cast<std::size_t>(value.data() - out.data());
      renumbered.append(out, copied, from - copied);
      renumbered += fresh;
      copied = from + value.size();
    }
  }
  renumbered.append(out, copied);
  out = std::move(renumbered);
  return out;
}

// The picture's or shape's copy for the move's target: its bytes as read,
// its ids fresh ones.
void renumberPicture(Run& twin, const Run& run, MovedContent& moved) {
  if (run.drawing) {
    const std::string xml = withFreshShapeIds(run.drawing->source.text(), moved);
    if (const std::optional<std::string_view> id = rawAttributeValueOf(xml, "wp:docPr", "id")) {
      if (std::optional<std::int64_t> number = parseInt64(*id)) twin.drawing->docPrId = *number;
    }
    twin.keepPictureSource(SourceText::copyOf(xml));
  }
  if (run.rawElements) {
    std::vector<RawElement> elements = *run.rawElements;
    for (RawElement& element : elements) {
      if (element.name != "lastRenderedPageBreak") element.xml = withFreshShapeIds(element.xml, moved);
    }
    twin.rawElements = std::move(elements);
  }
}

// Marks the characters [start, end) (validated) with `id` and returns them:
// the runs showing no text inside the range (see enclosedRuns) go with
// them. A move (`moved` given) collects what it took there.
std::string markRange(Paragraph& paragraph, std::int64_t start, std::int64_t end, std::int64_t id,
                      MovedContent* moved = nullptr) {
  const std::vector<bool> enclosed =
      enclosedRuns(paragraph, start, end, moved != nullptr, moved ? moved->copiesNote : std::function<bool(const Run&)>{});
  std::vector<ParagraphChild> rebuilt;
  rebuilt.reserve(paragraph.children.size() + 2);
  std::string marked;
  std::string pending;  // moved text not yet in a run of the target
  const auto flush = [&] {
    if (!moved || pending.empty()) return;
    Run run(std::move(pending), RunProperties{});
    run.revisionId = moved->arrivalId;
    moved->items.emplace_back(std::move(run));
    pending.clear();
  };
  std::int64_t s = 0;
  // Read before the children move: the records stay as they are meanwhile.
  const RemovedRuns removed(paragraph.extras->revisions);
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    ParagraphChild& child = paragraph.children[i];
    const Run* run = child.asRun();
    if (enclosed[i]) {
      Run copy = *run;
      // Marking a run changes its wrapper, never the picture it holds.
      SourceText picture = run->pictureSource();
      copy.dropSources();
      copy.keepPictureSource(std::move(picture));
      if (moved) {
        flush();
        Run twin = copy;
        if (moved->copiesNote && moved->copiesNote(*run)) {
          std::vector<RawElement> elements = *run->rawElements;
          for (RawElement& element : elements) {
            if (element.name == "footnoteReference" || element.name == "endnoteReference") {
              element = moved->noteCopy(element);
            }
          }
          twin.rawElements = std::move(elements);
        } else if (!copiesFreely(*run)) {
          renumberPicture(twin, *run, *moved);
        }
        twin.revisionId = moved->arrivalId;
        if (twin.extras->additionRevisionId || twin.extras->formatChangeRevisionId) {
          twin.extras.edit().additionRevisionId.reset();
          twin.extras.edit().formatChangeRevisionId.reset();
        }
        moved->items.emplace_back(std::move(twin));
      } else {
        deleteFieldCode(copy);
      }
      if (run->revisionId) copy.extras.edit().additionRevisionId = run->revisionId;
      copy.revisionId = id;
      rebuilt.emplace_back(std::move(copy));
      continue;
    }
    if (moved && !run) {
      const auto twin = std::find_if(moved->twins.begin(), moved->twins.end(),
                                     [&](const ContainerTwin& t) { return t.at == i; });
      if (twin != moved->twins.end()) {
        flush();
        moved->items.push_back(std::move(twin->twin));
      }
    }
    // Text already deleted or moved away is neither counted nor marked again.
    if (!run || run->text.empty() || removed.holds(*run)) {
      rebuilt.push_back(std::move(child));
      continue;
    }
    const std::int64_t e = s + text::characterCount(run->text);
    if (e <= start || s >= end) {
      rebuilt.push_back(std::move(child));
    } else {
      const std::int64_t from = std::max(start, s) - s;
      const std::int64_t to = std::min(end, e) - s;
      std::string inside = text::characterSlice(run->text, from, to - from);
      marked += inside;
      pending += inside;
      const std::pair<bool, bool> open{from == 0 && start < s, s + to == e && end > e};
      for (auto& piece : cut(*run, {{leading(run->text, from), std::nullopt},
                                    {std::move(inside), id, open},
                                    {trailing(run->text, to), std::nullopt}})) {
        rebuilt.push_back(std::move(piece));
      }
    }
    s = e;
  }
  flush();
  paragraph.children = std::move(rebuilt);
  if (moved) moved->text = marked;
  return marked;
}

Run insertedRun(std::string text, std::int64_t id) {
  Run run(std::move(text), RunProperties{});
  run.revisionId = id;
  return run;
}

Revision::Date dateOrNow(const std::optional<Revision::Date>& date) {
  return date ? *date : std::chrono::system_clock::now();
}

// Stores the record in the paragraph and in the document-wide list.
void record(WordDocument& document, Paragraph& paragraph, const Revision& revision) {
  paragraph.extras.edit().revisions.push_back(revision);
  document.revisions.revisions.push_back(revision);
}

// Drops the record of the formatting change `id` of the kind, which a new
// change of the same run or paragraph takes over: the saved file holds one
// such change there. A change another run still carries stays.
void dropTakenOverChange(WordDocument& document, Paragraph& paragraph, std::int64_t id, bool ofRuns) {
  if (ofRuns) {
    std::size_t carrying = 0;
    for (const Run* run : paragraph.runs()) carrying += run->extras->formatChangeRevisionId == id ? 1 : 0;
    if (carrying > 0) return;
  }
  const auto taken = [&](const Revision& r) {
    return r.id == id && (ofRuns ? r.type == RevisionType::formatChange : r.type == RevisionType::paragraphChange);
  };
  const RevisionRecords& own = paragraph.extras->revisions;
  const auto found = std::find_if(own.begin(), own.end(), taken);
  if (found == own.end()) return;
  const RevisionSource source = found->source;
  paragraph.extras.edit().revisions.eraseIf(taken);
  RevisionList& list = document.revisions.revisions;
  list.keepOnly([&](std::size_t i) { return !(taken(list[i]) && list[i].source == source); });
}

Paragraph& editAt(WordDocument& document, const Target& target) {
  return document.editListedParagraph(target.listed);
}

// A change the edit parted (or marked in pieces) becomes a change per
// piece, as the saved file holds them (see partChanges).
void partChangesAt(WordDocument& document, std::int64_t listed) {
  // The edit split a run: each piece writes the format change it carried.
  if (splitsAFormatChange(std::as_const(document).listedParagraph(listed))) {
    std::int64_t nextId = allocateRevisionId(document);
    std::vector<RevisionRecords::Node> added;
    partFormatChanges(document.editListedParagraph(listed), nextId, added);
    for (RevisionRecords::Node& node : added) document.revisions.revisions.push_back(std::move(node));
  }
  if (!partsAChange(std::as_const(document).listedParagraph(listed))) return;
  std::int64_t nextId = allocateRevisionId(document);
  PartedChanges parted;
  if (!partChanges(document.editListedParagraph(listed), nextId, parted)) return;
  RevisionList& list = document.revisions.revisions;
  if (!parted.reworded.empty()) {
    list.replaceWhere([&](std::size_t i) -> const RevisionRecords::Node* {
      const Revision& record = list[i];
      if (record.source.kind != RevisionSource::Kind::body) return nullptr;
      for (const RevisionRecords::Node& node : parted.reworded) {
        if (node->id == record.id && node->type == record.type) return &node;
      }
      return nullptr;
    });
  }
  for (RevisionRecords::Node& node : parted.added) list.push_back(std::move(node));
}

// The insertion at a validated position.
std::int64_t insertAt(WordDocument& document, const Target& target, std::string text, std::int64_t position,
                      bool atEnd, const std::optional<std::string>& author, std::optional<Revision::Date> date) {
  const std::int64_t id = allocateRevisionId(document);
  const Revision revision = Revision::make(id, RevisionType::insertion, resolveAuthor(document, author), target.flat,
                                           std::nullopt, text, dateOrNow(date));
  Paragraph& paragraph = editAt(document, target);
  placeRun(paragraph, position, insertedRun(std::move(text), id), atEnd);
  record(document, paragraph, revision);
  partChangesAt(document, target.listed);
  document.markPartDirty(kDocumentPart);
  return id;
}

}  // namespace

std::int64_t insertTextAsRevision(WordDocument& document, std::string text, std::int64_t atParagraph,
                                  std::int64_t position, const std::optional<std::string>& author,
                                  std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  if (position < 0 || position > totalLength(paragraphAt(document, target))) {
    throw WordError::invalidIndex(position);
  }
  return insertAt(document, target, std::move(text), position, false, author, date);
}

void insertTextFollowingTracking(WordDocument& document, std::int64_t paragraphIndex, const std::string& text,
                                 std::optional<std::int64_t> position) {
  if (!isTrackChangesEnabled(document) || text.empty()) {
    insertTextInParagraph(document, paragraphIndex, text, position);
    partChangesAt(document, paragraphIndex);
    return;
  }
  const Target target = locate(document, paragraphIndex);
  const std::int64_t total = totalLength(paragraphAt(document, target));
  const std::int64_t at = position ? std::clamp<std::int64_t>(*position, 0, total) : total;
  insertAt(document, target, text, at, !position, std::nullopt, std::nullopt);
}

std::int64_t deleteTextAsRevision(WordDocument& document, std::int64_t atParagraph, std::int64_t start,
                                  std::int64_t end, const std::optional<std::string>& author,
                                  std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  if (start < 0 || end < start || end > totalLength(paragraphAt(document, target))) {
    throw WordError::invalidIndex(end);
  }
  const std::int64_t id = allocateRevisionId(document);
  // Nothing to delete writes no change, so none is recorded.
  if (start == end) return id;
  const std::string who = resolveAuthor(document, author);
  Paragraph& paragraph = editAt(document, target);
  const Revision::Date when = dateOrNow(date);
  markEnclosedContainers(paragraph, start, end, id, RevisionType::deletion, who, target.flat, when);
  const std::string marked = markRange(paragraph, start, end, id);
  record(document, paragraph,
         Revision::make(id, RevisionType::deletion, who, target.flat, marked, std::nullopt, when));
  partChangesAt(document, target.listed);
  document.markPartDirty(kDocumentPart);
  return id;
}

std::pair<std::int64_t, std::int64_t> moveTextAsRevision(WordDocument& document, std::int64_t fromParagraph,
                                                         std::int64_t fromStart, std::int64_t fromEnd,
                                                         std::int64_t toParagraph, std::int64_t toPosition,
                                                         const std::optional<std::string>& author,
                                                         std::optional<Revision::Date> date) {
  requireTracking(document);
  if (fromParagraph == toParagraph) {
    throw WordError::invalidParameter("toParagraph",
                                      "single-paragraph move is out of scope; use delete + insert instead");
  }
  const Target source = locate(document, fromParagraph);
  const Target destination = locate(document, toParagraph);
  if (fromStart < 0 || fromEnd < fromStart || fromEnd > totalLength(paragraphAt(document, source))) {
    throw WordError::invalidIndex(fromEnd);
  }
  if (toPosition < 0 || toPosition > totalLength(paragraphAt(document, destination))) {
    throw WordError::invalidIndex(toPosition);
  }
  const std::int64_t fromId = allocateRevisionId(document);
  const std::int64_t toId = addOrThrow(fromId, 1, "The next revision id");
  const std::string who = resolveAuthor(document, author);
  const Revision::Date when = dateOrNow(date);

  // Moving nothing away writes no move-from (the move-to stands, empty).
  MovedContent moved;
  moved.arrivalId = toId;
  // Found before the source is marked (the search reads every paragraph), when it holds a picture or a shape.
  const std::vector<ParagraphChild>& sourceChildren = paragraphAt(document, source).children;
  const bool drawn = fromStart < fromEnd && std::any_of(sourceChildren.begin(), sourceChildren.end(),
                                                         [](const ParagraphChild& c) {
                                                           const Run* run = c.asRun();
                                                           return run && !copiesFreely(*run);
                                                         });
  std::optional<std::int64_t> drawingId = drawn ? std::optional(nextDrawingId(document)) : std::nullopt;
  std::optional<std::int64_t> shape = drawn ? std::optional(nextVMLShapeNumber(document)) : std::nullopt;
  moved.drawingIds = [&](std::int64_t count) {
    const std::int64_t fresh = drawingId.value_or(1);
    drawingId = addOrThrow(fresh, count, "Drawing id");
    return fresh;
  };
  moved.shapeNumber = [&] {
    const std::int64_t fresh = shape.value_or(1025);
    shape = addOrThrow(fresh, 1, "Shape id");
    return fresh;
  };
  // A note's reference goes with the move, the target's to a copy of the note under an id of its own: accepted,
  // the source's reference and its note go; rejected, the copy's (UnreferencedContent drops the note left
  // without a reference).
  std::vector<Note> noteCopies;
  std::int64_t nextFootnote = document.footnotes.nextNoteId();
  std::int64_t nextEndnote = document.endnotes.nextNoteId();
  const auto noteOf = [&](const RawElement& element) -> const Note* {
    const bool foot = element.name == "footnoteReference";
    if (!foot && element.name != "endnoteReference") return nullptr;
    const std::optional<std::int64_t> id = ownMarkId(element);
    if (!id) return nullptr;
    const auto& notes = foot ? document.footnotes.notes : document.endnotes.notes;
    const auto found = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == *id; });
    return found == notes.end() ? nullptr : &*found;
  };
  moved.copiesNote = [&](const Run& run) {
    if (!run.rawElements) return false;
    bool reference = false;
    for (const RawElement& element : *run.rawElements) {
      if (element.name == "lastRenderedPageBreak") continue;
      const Note* note = noteOf(element);
      if (!note || reference || !copiesAsNote(*note)) return false;
      reference = true;
    }
    return reference;
  };
  moved.noteCopy = [&](const RawElement& element) {
    const Note& note = *noteOf(element);
    const bool foot = note.kind == NoteKind::footnote;
    std::int64_t& next = foot ? nextFootnote : nextEndnote;
    noteCopies.push_back(copiedNote(document, note, next, destination.flat));
    const std::string reference = foot ? "<w:footnoteReference" : "<w:endnoteReference";
    std::int64_t fresh = next;
    next = addOrThrow(next, 1, "Note id");
    return RawElement{element.name, renumberAttribute(element.xml, reference, "w:id", fresh)};
  };
  if (fromStart < fromEnd) {
    Paragraph& from = editAt(document, source);
    markEnclosedContainers(from, fromStart, fromEnd, fromId, RevisionType::moveFrom, who, source.flat, when,
                           &moved.twins, toId, destination.flat);
    markRange(from, fromStart, fromEnd, fromId, &moved);
    record(document, from,
           Revision::make(fromId, RevisionType::moveFrom, who, source.flat, moved.text, std::nullopt, when));
  }
  Paragraph& to = editAt(document, destination);
  // What went starts with its text (a run or a link strictly inside the range comes after some).
  if (moved.items.empty() || !moved.items.front().asRun()) moved.items.insert(moved.items.begin(), Run());
  // The target holds what went (marked as arrived), the runs without text and the links among the text as
  // they stood.
  std::size_t at = placeRunAtGap(to, runGapAt(to, toPosition, false), *moved.items.front().asRun());
  to.children[at].editRun()->revisionId = toId;
  for (std::size_t k = 1; k < moved.items.size(); ++k) {
    to.children.insert(to.children.begin() + static_cast<std::ptrdiff_t>(++at), std::move(moved.items[k]));
  }
  record(document, to,
         Revision::make(toId, RevisionType::moveTo, who, destination.flat, std::nullopt, moved.text, when));
  for (Note& note : noteCopies) {
    const bool foot = note.kind == NoteKind::footnote;
    (foot ? document.footnotes.notes : document.endnotes.notes).push_back(std::move(note));
    document.markPartDirty(foot ? "word/footnotes.xml" : "word/endnotes.xml");
  }
  // The move's ids are both taken before any piece takes one.
  partChangesAt(document, destination.listed);
  if (fromStart < fromEnd) partChangesAt(document, source.listed);
  document.markPartDirty(kDocumentPart);
  return {fromId, toId};
}

std::int64_t applyParagraphPropertiesAsRevision(WordDocument& document, std::int64_t atParagraph,
                                                ParagraphProperties newProperties,
                                                const std::optional<std::string>& author,
                                                std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  const std::int64_t id = allocateRevisionId(document);
  Revision revision = Revision::make(id, RevisionType::paragraphChange, resolveAuthor(document, author), target.flat,
                                     std::nullopt, std::nullopt, dateOrNow(date));
  revision.content.reset();
  revision.previousFormatDescription = "ParagraphProperties change";
  Paragraph& paragraph = editAt(document, target);
  // A change record holds neither the section end nor the mark's
  // formatting: they stay with the paragraph, or they would be lost.
  const ParagraphProperties& was = paragraph.properties;
  if (!newProperties.sectionBreak) newProperties.sectionBreak = was.sectionBreak;
  if (const ParagraphPropertiesExtras& before = *was.extras;
      before.markRunProperties || !before.sectionAttributes.empty() || !before.sectionChildren.empty()) {
    ParagraphPropertiesExtras& now = newProperties.extras.edit();
    if (!now.markRunProperties) now.markRunProperties = before.markRunProperties;
    if (now.sectionAttributes.empty() && now.sectionChildren.empty()) {
      now.sectionAttributes = before.sectionAttributes;
      now.sectionChildren = before.sectionChildren;
    }
  }
  paragraph.extras.edit().previousProperties = std::move(paragraph.properties);
  paragraph.properties = std::move(newProperties);
  const std::optional<std::int64_t> earlier = paragraph.extras->paragraphFormatChangeRevisionId;
  paragraph.extras.edit().paragraphFormatChangeRevisionId = id;
  if (earlier) dropTakenOverChange(document, paragraph, *earlier, false);
  record(document, paragraph, revision);
  document.markPartDirty(kDocumentPart);
  return id;
}

std::int64_t applyRunPropertiesAsRevision(WordDocument& document, std::int64_t atParagraph, std::int64_t atRunIndex,
                                          RunProperties newProperties, const std::optional<std::string>& author,
                                          std::optional<Revision::Date> date) {
  requireTracking(document);
  const Target target = locate(document, atParagraph);
  const auto runs = paragraphAt(document, target).runs();
  if (atRunIndex < 0 || atRunIndex >= static_cast<std::int64_t>(runs.size())) {
    throw WordError::invalidIndex(atRunIndex);
  }
  const std::int64_t id = allocateRevisionId(document);
  Revision revision = Revision::make(id, RevisionType::formatChange, resolveAuthor(document, author), target.flat,
                                     std::nullopt, std::nullopt, dateOrNow(date));
  revision.content.reset();
  // Only the formatting changes: a picture in the run keeps its bytes as read.
  SourceText picture = runs[static_cast<std::size_t>(atRunIndex)]->pictureSource();
  Paragraph& paragraph = editAt(document, target);
  Run& run = *paragraph.editRun(static_cast<std::size_t>(atRunIndex));
  run.keepPictureSource(std::move(picture));
  revision.previousFormat = run.properties;
  run.properties = std::move(newProperties);
  const std::optional<std::int64_t> earlier = run.extras->formatChangeRevisionId;
  run.extras.edit().formatChangeRevisionId = id;
  if (earlier) dropTakenOverChange(document, paragraph, *earlier, true);
  record(document, paragraph, revision);
  document.markPartDirty(kDocumentPart);
  return id;
}

}  // namespace tessaro
