#include "tessaro/models/Paragraph.h"

#include <algorithm>
#include <unordered_map>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/models/TextElements.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

// The first revision of the paragraph with the id; the wrappers and the
// previous formatting come from it.
const Revision* revisionWithId(const RevisionRecords& revisions, std::optional<std::int64_t> id) {
  if (!id) return nullptr;
  for (const auto& revision : revisions) {
    if (revision.id == *id) return &revision;
  }
  return nullptr;
}

// The same for every run group of one paragraph: a paragraph holding many
// records (a tracked replacement of many matches) is read once, not once
// per group.
class FirstRevisions {
 public:
  explicit FirstRevisions(const RevisionRecords& revisions) : revisions_(revisions) {
    if (revisions.size() <= kScanned) return;
    byId_.reserve(revisions.size());
    for (const Revision& revision : revisions) byId_.emplace(revision.id, &revision);
  }
  const Revision* find(std::optional<std::int64_t> id) const {
    if (revisions_.size() <= kScanned || !id) return revisionWithId(revisions_, id);
    const auto found = byId_.find(*id);
    return found == byId_.end() ? nullptr : found->second;
  }

 private:
  static constexpr std::size_t kScanned = 16;
  const RevisionRecords& revisions_;
  std::unordered_map<std::int64_t, const Revision*> byId_;
};

const std::string* rawRunXML(const Run& run) {
  if (run.rawXML) return &*run.rawXML;
  if (run.properties.extras->rawXML) return &*run.properties.extras->rawXML;
  return nullptr;
}

bool isParagraphLevelRun(const Run& run) { return run.extras->paragraphLevel && rawRunXML(run); }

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

std::string childXML(const ParagraphChild& child);

// Writes the runs from children[i] on that share one revision wrapper;
// returns the index after the last of them. A run deleting text of the
// addition the wrapper holds stands in a wrapper of its own inside it.
// Markers between two runs of one wrapper stand inside it (inside the
// nested one when both runs are in it), as Word writes them: one change is
// one wrapper.
std::size_t writeRunGroup(ParagraphText& text, const std::vector<ParagraphChild>& children, std::size_t i,
                          const RevisionRecords& revisions, const FirstRevisions& wrappers) {
  const std::optional<std::int64_t> revisionId = wrapperRevisionId(*children[i].asRun());
  const Revision* wrapper = wrappers.find(revisionId);
  const bool asDelText = wrapper && wrapper->type == RevisionType::deletion;
  bool open = false;
  const Revision* inner = nullptr;  // the nested wrapper open now
  const auto closeInner = [&] {
    if (inner) text.add(inner->toClosingXML());
    inner = nullptr;
  };
  const auto nestedOf = [&](const Run& run) {
    return run.extras->additionRevisionId ? wrappers.find(run.revisionId) : nullptr;
  };
  for (; i < children.size(); ++i) {
    if (open && standsInChangeWrapper(children[i])) {
      std::size_t next = i;
      while (next < children.size() && standsInChangeWrapper(children[next])) ++next;
      const Run* after = next < children.size() ? children[next].asRun() : nullptr;
      if (!after || wrapperRevisionId(*after) != revisionId || isParagraphLevelRun(*after)) break;
      if (nestedOf(*after) != inner) closeInner();
      for (std::size_t m = i; m < next; ++m) text.add(childXML(children[m]));
      i = next - 1;
      continue;
    }
    const Run* run = children[i].asRun();
    if (!run || wrapperRevisionId(*run) != revisionId) break;
    if (isParagraphLevelRun(*run)) {
      closeInner();
      if (open) text.add(wrapper->toClosingXML());
      open = false;
      text.block(*rawRunXML(*run));
      continue;
    }
    if (wrapper && !open) {
      text.add(wrapper->toOpeningXML());
      open = true;
    }
    const Revision* nested = nestedOf(*run);
    if (nested != inner) {
      closeInner();
      if (nested) text.add(nested->toOpeningXML());
      inner = nested;
    }
    text.add(Paragraph::emitRun(*run, inner ? inner->type == RevisionType::deletion : asDelText, revisions));
  }
  closeInner();
  if (open) text.add(wrapper->toClosingXML());
  return i;
}

std::string openingPTag(const Paragraph& p) {
  std::string out = "<w:p";
  if (p.w14ParaId) out += " w14:paraId=\"" + escapeXMLAttribute(*p.w14ParaId) + "\"";
  if (p.w14TextId) out += " w14:textId=\"" + escapeXMLAttribute(*p.w14TextId) + "\"";
  appendKeptAttributes(out, p.extras->rawAttributes, {"w14:paraId", "w14:textId"});
  out += '>';
  return out;
}

// w:pPr with the section end and the change record, each in its schema
// place (..., w:rPr, w:sectPr, w:pPrChange).
std::string propertiesBlock(const Paragraph& p) {
  const std::string section = p.properties.sectionXML();
  const Revision* change = revisionWithId(p.extras->revisions, p.extras->paragraphFormatChangeRevisionId);
  std::string changeXML;
  if (change && p.extras->previousProperties) {
    changeXML = change->toOpeningXML();
    changeXML += p.extras->previousProperties->toChangeXML();
    changeXML += change->toClosingXML();
  }
  const std::string properties = p.properties.toXML(section, changeXML);
  if (properties.empty() && !change) return {};
  return "<w:pPr>" + properties + "</w:pPr>";
}

std::string childXML(const ParagraphChild& child) {
  switch (child.kind()) {
    case ParagraphChild::Kind::run: return child.asRun()->toXML();
    case ParagraphChild::Kind::hyperlink: return child.as<Hyperlink>()->toXML();
    case ParagraphChild::Kind::field: return child.as<FieldSimple>()->toXML();
    case ParagraphChild::Kind::bookmarkMarker: return child.as<BookmarkRangeMarker>()->toXML();
    case ParagraphChild::Kind::commentMarker: return child.as<CommentRangeMarker>()->toXML();
    case ParagraphChild::Kind::permissionMarker: return child.as<PermissionRangeMarker>()->toXML();
    case ParagraphChild::Kind::proofError: return child.as<ProofErrorMarker>()->toXML();
    case ParagraphChild::Kind::contentControl: return child.as<ContentControl>()->toXML();
    case ParagraphChild::Kind::alternateContent: return child.as<AlternateContent>()->rawXML;
    case ParagraphChild::Kind::kept: return child.as<RawElement>()->xml;
  }
  return {};
}

// The one writer: the children in list order.
std::string generateXML(const Paragraph& p) {
  const std::string properties = p.properties.toXML();
  std::string continuation = "<w:p>";
  if (!properties.empty()) continuation += "<w:pPr>" + properties + "</w:pPr>";
  ParagraphText text(openingPTag(p) + propertiesBlock(p), std::move(continuation));
  const FirstRevisions wrappers(p.extras->revisions);
  for (std::size_t i = 0; i < p.children.size();) {
    if (p.children[i].asRun()) {
      i = writeRunGroup(text, p.children, i, p.extras->revisions, wrappers);
    } else {
      text.add(childXML(p.children[i++]));
    }
  }
  return text.finish();
}

}  // namespace

Paragraph::Paragraph(std::vector<Run> runs, ParagraphProperties properties) : properties(std::move(properties)) {
  children.reserve(runs.size());
  for (auto& run : runs) children.emplace_back(std::move(run));
}

Paragraph::Paragraph(std::string text, ParagraphProperties properties)
    : properties(std::move(properties)), children{Run(std::move(text), RunProperties{})} {}

std::vector<const Run*> Paragraph::runs() const {
  std::vector<const Run*> out;
  for (const auto& child : children) {
    if (const Run* run = child.asRun()) out.push_back(run);
  }
  return out;
}

Run* Paragraph::editRun(std::size_t n) {
  for (auto& child : children) {
    if (child.asRun() && n-- == 0) return child.editRun();
  }
  return nullptr;
}

void Paragraph::replaceRuns(std::vector<Run> newRuns) {
  auto first = std::find_if(children.begin(), children.end(), [](const ParagraphChild& c) { return c.asRun(); });
  std::size_t at = first == children.end() ? children.size() : static_cast<std::size_t>(first - children.begin());
  std::erase_if(children, [](const ParagraphChild& c) { return c.asRun() != nullptr; });
  at = std::min(at, children.size());
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(newRuns.begin()),
                  std::make_move_iterator(newRuns.end()));
}

namespace {

// Calls visit(text) for each run text getText() is made of, in order. Text
// a tracked deletion or a move away took out is no longer the paragraph's,
// as a reading of the saved file finds it (its runs hold w:delText there).
template <typename Visit>
void forEachTextPiece(const Paragraph& paragraph, Visit&& visit) {
  const RemovedRuns removed(paragraph.extras->revisions);
  for (const auto& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      if (!removed.holds(*run)) visit(run->text);
    } else if (const auto* link = child.template as<Hyperlink>()) {
      for (const auto& run : link->runs) visit(run.text);
    } else if (const auto* field = child.template as<FieldSimple>()) {
      // A simple field shows its result as a reader sees it ("Revised: " and the date).
      for (const auto& run : field->runs) visit(run.text);
    }
  }
}

}  // namespace

std::string Paragraph::getText() const {
  std::string out;
  out.reserve(textSize());
  appendText(out);
  return out;
}

std::size_t Paragraph::textSize() const {
  std::size_t size = 0;
  forEachTextPiece(*this, [&size](std::string_view text) { size += text.size(); });
  return size;
}

void Paragraph::appendText(std::string& out) const {
  forEachTextPiece(*this, [&out](std::string_view text) { out += text; });
}

std::vector<std::int64_t> Paragraph::commentRangeIds() const {
  std::vector<std::int64_t> ids;
  for (const auto& child : children) {
    const auto* marker = child.as<CommentRangeMarker>();
    if (marker && std::find(ids.begin(), ids.end(), marker->id) == ids.end()) ids.push_back(marker->id);
  }
  return ids;
}

std::string Paragraph::toXML() const { return source ? std::string(source.text()) : generateXML(*this); }

std::string Paragraph::toXMLThrowing() const {
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto* alternate = children[i].as<AlternateContent>();
    if (alternate && alternate->fallbackRunsModified()) {
      throw RoundtripError::unserializedFallbackEdit(static_cast<std::int64_t>(i) + 1);
    }
  }
  return toXML();
}

std::string Paragraph::emitRun(const Run& run, bool asDelText, const RevisionRecords& paragraphRevisions) {
  if (rawRunXML(run)) return run.toXML();
  if (run.source) return std::string(run.source.text());  // as read, in its wrapper
  const Revision* change = revisionWithId(paragraphRevisions, run.extras->formatChangeRevisionId);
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
  // In the order read: a tab inside deleted text stays inside it.
  void (*deleted)(std::string_view, std::string&) = [](std::string_view text, std::string& to) {
    appendTextElements(text, to, "w:delText", true);
  };
  void (*shown)(std::string_view, std::string&) = [](std::string_view text, std::string& to) {
    appendTextElements(text, to, "w:t", true);
  };
  appendRunContent(run, out, asDelText ? deleted : shown);
  out += "</w:r>";
  return out;
}

}  // namespace tessaro
