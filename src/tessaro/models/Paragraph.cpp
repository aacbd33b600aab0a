#include "tessaro/models/Paragraph.h"

#include <algorithm>
#include <unordered_set>
#include <variant>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

constexpr std::string_view kPageBreakRun = "<w:r><w:br w:type=\"page\"/></w:r>";

// The first revision of the paragraph with the id; the wrappers and the
// previous formatting come from it.
const Revision* revisionWithId(const std::vector<Revision>& revisions, std::optional<std::int64_t> id) {
  if (!id) return nullptr;
  for (const auto& revision : revisions) {
    if (revision.id == *id) return &revision;
  }
  return nullptr;
}

bool positioned(const std::optional<std::int64_t>& position) { return position && *position >= 1; }

const std::string* rawRunXML(const Run& run) {
  if (run.rawXML) return &*run.rawXML;
  if (run.properties.extras->rawXML) return &*run.properties.extras->rawXML;
  return nullptr;
}

// Builders of block content (a table of contents, a repeating section, a
// display equation) hand it over as the raw XML of one run.
bool isParagraphLevelRun(const Run& run) {
  const std::string* raw = rawRunXML(run);
  return raw && holdsParagraphLevelXML(*raw);
}

std::string idElement(std::string_view name, std::int64_t id) {
  return "<w:" + std::string(name) + " w:id=\"" + std::to_string(id) + "\"/>";
}

std::string bookmarkStartXML(std::int64_t id, std::string_view name) {
  return BookmarkRangeMarker{RangeMarkerKind::start, id, std::nullopt, std::nullopt}.toParagraphXML(name);
}

std::string_view bookmarkName(const Paragraph& p, std::int64_t id) {
  for (const auto& bookmark : p.bookmarks) {
    if (bookmark.id == id) return bookmark.name;
  }
  return {};
}

std::string commentEndXML(std::int64_t id) {
  return idElement("commentRangeEnd", id) + "<w:r>" + idElement("commentReference", id) + "</w:r>";
}

std::string noteReferenceXML(std::string_view style, std::string_view element, std::int64_t id) {
  return "<w:r><w:rPr><w:rStyle w:val=\"" + std::string(style) + "\"/></w:rPr>" + idElement(element, id) + "</w:r>";
}

// Collects the text of one w:p. Content that cannot stand inside a
// paragraph closes the paragraph written so far and stands between
// paragraphs; what follows it goes into a continuation paragraph with the
// same formatting (without the identifiers, the section end or the change
// record, which belong to one paragraph only). An empty paragraph around
// such content is left out.
class ParagraphText {
 public:
  ParagraphText(std::string head, std::string continuationHead)
      : current_(std::move(head)), continuationHead_(std::move(continuationHead)) {}

  void add(std::string_view xml) {
    current_ += xml;
    hasContent_ = true;
  }

  void block(std::string_view xml) {
    if (hasContent_ || (first_ && current_ != "<w:p>")) {
      out_ += current_;
      out_ += "</w:p>";
    }
    out_ += xml;
    current_ = continuationHead_;
    hasContent_ = false;
    first_ = false;
  }

  std::string finish() {
    if (first_ || hasContent_) {
      out_ += current_;
      out_ += "</w:p>";
    }
    return std::move(out_);
  }

 private:
  std::string out_;
  std::string current_;
  std::string continuationHead_;
  bool hasContent_ = false;
  bool first_ = true;
};

// Runs that share one revision id, written inside one revision wrapper.
struct RunGroup {
  std::optional<std::int64_t> revisionId;
  std::vector<const Run*> runs;
};

std::vector<RunGroup> groupRunsByRevisionId(const std::vector<const Run*>& runs) {
  std::vector<RunGroup> groups;
  for (const Run* run : runs) {
    if (groups.empty() || groups.back().revisionId != run->revisionId) {
      groups.push_back(RunGroup{run->revisionId, {}});
    }
    groups.back().runs.push_back(run);
  }
  return groups;
}

void writeGroup(ParagraphText& text, const RunGroup& group, const std::vector<Revision>& revisions) {
  const Revision* wrapper = revisionWithId(revisions, group.revisionId);
  const bool asDelText = wrapper && wrapper->type == RevisionType::deletion;
  bool open = false;
  for (const Run* run : group.runs) {
    if (isParagraphLevelRun(*run)) {
      if (open) text.add(wrapper->toClosingXML());
      open = false;
      text.block(*rawRunXML(*run));
      continue;
    }
    if (wrapper && !open) {
      text.add(wrapper->toOpeningXML());
      open = true;
    }
    text.add(Paragraph::emitRun(*run, asDelText, revisions));
  }
  if (open) text.add(wrapper->toClosingXML());
}

void writeRuns(ParagraphText& text, const std::vector<const Run*>& runs, const std::vector<Revision>& revisions) {
  for (const auto& group : groupRunsByRevisionId(runs)) writeGroup(text, group, revisions);
}

std::string openingPTag(const Paragraph& p) {
  std::string out = "<w:p";
  if (p.w14ParaId) out += " w14:paraId=\"" + escapeXMLAttribute(*p.w14ParaId) + "\"";
  if (p.w14TextId) out += " w14:textId=\"" + escapeXMLAttribute(*p.w14TextId) + "\"";
  appendKeptAttributes(out, p.rawAttributes, {"w14:paraId", "w14:textId"});
  out += '>';
  return out;
}

// w:pPr with the section end and the change record, then the page break.
std::string propertiesBlock(const Paragraph& p) {
  const std::string properties = p.properties.toXML();
  const std::string section = p.properties.sectionXML();
  const Revision* change = revisionWithId(p.revisions, p.paragraphFormatChangeRevisionId);
  std::string out;
  if (!properties.empty() || !section.empty() || change) {
    out += "<w:pPr>" + properties + section;
    if (change && p.previousProperties) {
      out += change->toOpeningXML();
      out += "<w:pPr>" + p.previousProperties->toXML() + "</w:pPr>";
      out += change->toClosingXML();
    }
    out += "</w:pPr>";
  }
  if (p.hasPageBreak) out += kPageBreakRun;
  return out;
}

ParagraphText startParagraph(const Paragraph& p) {
  const std::string properties = p.properties.toXML();
  std::string continuation = "<w:p>";
  if (!properties.empty()) continuation += "<w:pPr>" + properties + "</w:pPr>";
  return ParagraphText(openingPTag(p) + propertiesBlock(p), std::move(continuation));
}

std::vector<const Run*> pointersTo(const std::vector<Run>& runs) {
  std::vector<const Run*> out;
  out.reserve(runs.size());
  for (const auto& run : runs) out.push_back(&run);
  return out;
}

// The fixed order of a paragraph built in memory.
std::string toXMLLegacy(const Paragraph& p) {
  ParagraphText text = startParagraph(p);
  for (const auto& bookmark : p.bookmarks) text.add(bookmarkStartXML(bookmark.id, bookmark.name));
  for (const auto id : p.commentIds) text.add(idElement("commentRangeStart", id));
  writeRuns(text, pointersTo(p.runs), p.revisions);
  for (const auto& control : p.contentControls) text.add(control.toXML());
  for (const auto& hyperlink : p.hyperlinks) text.add(hyperlink.toXML());
  for (const auto id : p.commentIds) text.add(commentEndXML(id));
  for (const auto id : p.footnoteIds) text.add(noteReferenceXML("FootnoteReference", "footnoteReference", id));
  for (const auto id : p.endnoteIds) text.add(noteReferenceXML("EndnoteReference", "endnoteReference", id));
  for (const auto& bookmark : p.bookmarks) text.add(idElement("bookmarkEnd", bookmark.id));
  return text.finish();
}

// A child waiting for its place: a run (kept apart so that neighbouring runs
// can share a wrapper) or a child already written.
struct PositionedEntry {
  std::int64_t position;
  std::variant<const Run*, std::string> entry;
};

// Where each run goes among the positioned children. A run read from the
// package goes to its own position. A run made by editing takes the place
// of the run before it in the run list (so it follows that run), or, when no
// read run precedes it, the place of the next read run (so it precedes
// that run); with no read run at all it has no place and follows the
// positioned children.
std::vector<std::optional<std::int64_t>> runPlaces(const std::vector<Run>& runs) {
  std::vector<std::optional<std::int64_t>> places(runs.size());
  std::optional<std::int64_t> previous;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (positioned(runs[i].position)) previous = runs[i].position;
    places[i] = previous;
  }
  std::optional<std::int64_t> next;
  for (std::size_t i = runs.size(); i-- > 0;) {
    if (positioned(runs[i].position)) {
      next = runs[i].position;
    } else if (!places[i]) {
      places[i] = next;
    }
  }
  return places;
}

// Source order for a paragraph that holds children read from a package.
std::string toXMLSortedByPosition(const Paragraph& p) {
  ParagraphText text = startParagraph(p);
  if (p.bookmarkMarkers.empty()) {
    for (const auto& bookmark : p.bookmarks) text.add(bookmarkStartXML(bookmark.id, bookmark.name));
  }
  std::unordered_set<std::int64_t> markedComments;
  for (const auto& marker : p.commentRangeMarkers) markedComments.insert(marker.id);
  for (const auto id : p.commentIds) {
    if (!markedComments.contains(id)) text.add(idElement("commentRangeStart", id));
  }

  std::vector<PositionedEntry> entries;
  auto addXML = [&](const std::optional<std::int64_t>& position, auto&& makeXML) {
    if (positioned(position)) entries.push_back({*position, std::string(makeXML())});
  };
  const auto places = runPlaces(p.runs);
  std::vector<const Run*> unplacedRuns;
  for (std::size_t i = 0; i < p.runs.size(); ++i) {
    if (places[i]) {
      entries.push_back({*places[i], &p.runs[i]});
    } else {
      unplacedRuns.push_back(&p.runs[i]);
    }
  }
  for (const auto& h : p.hyperlinks) addXML(h.position, [&] { return h.toXML(); });
  for (const auto& f : p.fieldSimples) addXML(f.position, [&] { return f.toXML(); });
  for (const auto& a : p.alternateContents) addXML(a.position, [&] { return a.rawXML; });
  for (const auto& m : p.bookmarkMarkers) addXML(m.position, [&] { return m.toParagraphXML(bookmarkName(p, m.id)); });
  for (const auto& m : p.commentRangeMarkers) addXML(m.position, [&] { return m.toXML(); });
  for (const auto& m : p.permissionRangeMarkers) addXML(m.position, [&] { return m.toXML(); });
  for (const auto& m : p.proofErrorMarkers) addXML(m.position, [&] { return m.toXML(); });
  for (const auto& b : p.smartTags) addXML(b.position, [&] { return b.rawXML; });
  for (const auto& b : p.customXmlBlocks) addXML(b.position, [&] { return b.rawXML; });
  for (const auto& b : p.bidiOverrides) addXML(b.position, [&] { return b.rawXML; });
  for (const auto& b : p.unrecognizedChildren) addXML(b.position, [&] { return b.rawXML; });
  for (const auto& c : p.contentControls) addXML(c.position, [&] { return c.toXML(); });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PositionedEntry& a, const PositionedEntry& b) { return a.position < b.position; });

  for (std::size_t i = 0; i < entries.size();) {
    if (const auto* xml = std::get_if<std::string>(&entries[i].entry)) {
      text.add(*xml);
      ++i;
      continue;
    }
    RunGroup group{std::get<const Run*>(entries[i].entry)->revisionId, {}};
    while (i < entries.size()) {
      const auto* run = std::get_if<const Run*>(&entries[i].entry);
      if (!run || (*run)->revisionId != group.revisionId) break;
      group.runs.push_back(*run);
      ++i;
    }
    writeGroup(text, group, p.revisions);
  }

  // Children made by editing that have no place of their own.
  auto unplaced = [](const std::optional<std::int64_t>& position) { return !positioned(position); };
  for (const auto& c : p.contentControls) {
    if (unplaced(c.position)) text.add(c.toXML());
  }
  writeRuns(text, unplacedRuns, p.revisions);
  for (const auto& h : p.hyperlinks) {
    if (unplaced(h.position)) text.add(h.toXML());
  }
  for (const auto& f : p.fieldSimples) {
    if (unplaced(f.position)) text.add(f.toXML());
  }
  for (const auto& a : p.alternateContents) {
    if (unplaced(a.position)) text.add(a.rawXML);
  }
  for (const auto& m : p.bookmarkMarkers) {
    if (unplaced(m.position)) text.add(m.toParagraphXML(bookmarkName(p, m.id)));
  }
  for (const auto& m : p.commentRangeMarkers) {
    if (unplaced(m.position)) text.add(m.toXML());
  }
  for (const auto& m : p.permissionRangeMarkers) {
    if (unplaced(m.position)) text.add(m.toXML());
  }
  for (const auto& m : p.proofErrorMarkers) {
    if (unplaced(m.position)) text.add(m.toXML());
  }
  for (const auto& b : p.smartTags) {
    if (unplaced(b.position)) text.add(b.rawXML);
  }
  for (const auto& b : p.customXmlBlocks) {
    if (unplaced(b.position)) text.add(b.rawXML);
  }
  for (const auto& b : p.bidiOverrides) {
    if (unplaced(b.position)) text.add(b.rawXML);
  }
  for (const auto& b : p.unrecognizedChildren) {
    if (unplaced(b.position)) text.add(b.rawXML);
  }

  for (const auto id : p.commentIds) {
    if (!markedComments.contains(id)) text.add(commentEndXML(id));
  }
  for (const auto id : p.footnoteIds) text.add(noteReferenceXML("FootnoteReference", "footnoteReference", id));
  for (const auto id : p.endnoteIds) text.add(noteReferenceXML("EndnoteReference", "endnoteReference", id));
  if (p.bookmarkMarkers.empty()) {
    for (const auto& bookmark : p.bookmarks) text.add(idElement("bookmarkEnd", bookmark.id));
  }
  return text.finish();
}

}  // namespace

Paragraph::Paragraph(std::string text, ParagraphProperties properties)
    : runs{Run(std::move(text), RunProperties{})}, properties(std::move(properties)) {}

std::string Paragraph::getText() const {
  std::string out;
  for (const auto& run : runs) out += run.text;
  for (const auto& hyperlink : hyperlinks) {
    for (const auto& run : hyperlink.runs) out += run.text;
  }
  return out;
}

std::vector<std::int64_t> Paragraph::commentRangeIds() const {
  std::vector<std::int64_t> ids;
  for (const auto& marker : commentRangeMarkers) {
    if (std::find(ids.begin(), ids.end(), marker.id) == ids.end()) ids.push_back(marker.id);
  }
  return ids;
}

bool Paragraph::hasSourcePositionedChildren() const {
  if (!bookmarkMarkers.empty() || !fieldSimples.empty() || !alternateContents.empty() || !commentRangeMarkers.empty() ||
      !permissionRangeMarkers.empty() || !proofErrorMarkers.empty() || !smartTags.empty() || !customXmlBlocks.empty() ||
      !bidiOverrides.empty() || !unrecognizedChildren.empty()) {
    return true;
  }
  auto placed = [](const auto& child) { return positioned(child.position); };
  return std::any_of(runs.begin(), runs.end(), placed) || std::any_of(hyperlinks.begin(), hyperlinks.end(), placed) ||
         std::any_of(contentControls.begin(), contentControls.end(), placed);
}

std::string Paragraph::toXML() const {
  return sourceOr(*this, hasSourcePositionedChildren() ? toXMLSortedByPosition(*this) : toXMLLegacy(*this));
}

std::string Paragraph::toXMLThrowing() const {
  for (const auto& alternate : alternateContents) {
    if (alternate.fallbackRunsModified())
      throw RoundtripError::unserializedFallbackEdit(alternate.position.value_or(0));
  }
  return toXML();
}

std::string Paragraph::emitRun(const Run& run, bool asDelText, const std::vector<Revision>& paragraphRevisions) {
  if (rawRunXML(run)) return run.toXML();
  const Revision* change = revisionWithId(paragraphRevisions, run.formatChangeRevisionId);
  if (!asDelText && !change) return run.toXML();
  std::string out = "<w:r>";
  const std::string properties = run.properties.toXML();
  if (!properties.empty() || change) {
    out += "<w:rPr>" + properties;
    if (change && change->previousFormat) {
      out += change->toOpeningXML();
      out += change->previousFormat->toChangeXML();
      out += change->toClosingXML();
    }
    out += "</w:rPr>";
  }
  const bool hasRawElements = run.rawElements && !run.rawElements->empty();
  if (run.drawing) {
    out += run.drawing->toXML();
  } else if (!run.text.empty() || !hasRawElements) {
    out += asDelText ? "<w:delText xml:space=\"preserve\">" : "<w:t xml:space=\"preserve\">";
    out += escapeXMLText(run.text);
    out += asDelText ? "</w:delText>" : "</w:t>";
  }
  if (run.rawElements) {
    for (const auto& element : *run.rawElements) out += element.xml;
  }
  out += "</w:r>";
  return sourceOr(run, std::move(out));
}

}  // namespace tessaro
