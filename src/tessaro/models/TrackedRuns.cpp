#include "tessaro/models/TrackedRuns.h"

#include <algorithm>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tessaro/models/RunContent.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/ContentXMLText.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {

bool isRemovedRun(const Run& run, const RevisionRecords& revisions) {
  if (!run.revisionId) return false;
  for (const Revision& revision : revisions) {
    // The first record with the id names the wrapper, as the writer reads it.
    if (revision.id == *run.revisionId) {
      return revision.type == RevisionType::deletion || revision.type == RevisionType::moveFrom;
    }
  }
  return false;
}

std::optional<std::int64_t> wrapperRevisionId(const Run& run) {
  if (const auto& addition = run.extras->additionRevisionId) return addition;
  return run.revisionId;
}

std::optional<std::int64_t> ownMarkId(const RawElement& element) {
  const std::string_view xml = element.xml;
  const std::optional<std::string_view> value = rawAttributeValue(xml.substr(0, startTagClose(xml)), "w:id");
  return value ? parseInt64(*value) : std::nullopt;
}

namespace {

// The id of the one wrapper kept XML holds from its first byte to its last,
// when it is a removal, or with `moveTo` also a move's arrival.
std::optional<std::int64_t> heldWrapperId(std::string_view xml, bool moveTo) {
  for (const std::string_view name : {std::string_view("w:del"), std::string_view("w:moveFrom"),
                                      std::string_view("w:moveTo")}) {
    if (name == "w:moveTo" && !moveTo) break;
    if (!xml.starts_with("<" + std::string(name)) || xml.size() <= name.size() + 1) continue;
    const char after = xml[name.size() + 1];
    if (after != ' ' && after != '>') continue;
    const std::string close = "</" + std::string(name) + ">";
    if (xml.find(close) != xml.size() - close.size()) return std::nullopt;
    const std::optional<std::string_view> id = rawAttributeValue(xml.substr(0, startTagClose(xml)), "w:id");
    return id ? parseInt64(*id) : std::nullopt;
  }
  return std::nullopt;
}

// A proofing, bookmark or comment-range mark kept as read: one empty element.
bool isKeptMark(std::string_view xml) {
  for (const std::string_view mark : {"<w:proofErr ", "<w:bookmarkStart ", "<w:bookmarkEnd ", "<w:commentRangeStart ",
                                      "<w:commentRangeEnd "}) {
    if (xml.starts_with(mark)) return xml.ends_with("/>") && xml.find('<', 1) == std::string_view::npos;
  }
  return false;
}

// Where among a link's children the change it holds whole stands: the one
// child that is a removal (or a move's arrival, with `moveTo`), the others
// marks (a spelling mark the change's runs stood between); none for any
// other link.
std::optional<std::size_t> heldRemovalOf(const Hyperlink& link, bool moveTo) {
  if (!link.runs.empty()) return std::nullopt;
  std::optional<std::size_t> held;
  for (std::size_t i = 0; i < link.children.size(); ++i) {
    const std::string* xml = std::get_if<std::string>(&link.children[i]);
    if (!xml) return std::nullopt;
    if (isKeptMark(*xml)) continue;
    if (held || !heldWrapperId(*xml, moveTo)) return std::nullopt;
    held = i;
  }
  return held;
}

}  // namespace

namespace {

// What a kept element holds between its start tag and `close`, its end tag;
// none when it is empty or not so written.
std::optional<std::string_view> keptContent(std::string_view xml, std::string_view close) {
  const std::size_t open = startTagEnd(xml, 0);
  if (open == std::string_view::npos || xml[open - 2] == '/' || !xml.ends_with(close)) return std::nullopt;
  return xml.substr(open, xml.size() - close.size() - open);
}

// The id of the one change a smart tag (after its properties), an equation,
// or every equation of a display equation holds whole, kept as read.
std::optional<std::int64_t> keptHeldWrapperId(const RawElement& element, bool moveTo) {
  const std::string_view xml = element.xml;
  if (element.name == "smartTag") {
    std::optional<std::string_view> inner = keptContent(xml, "</w:smartTag>");
    if (!inner) return std::nullopt;
    if (inner->starts_with("<w:smartTagPr")) {
      const std::size_t open = startTagEnd(*inner, 0);
      if (open == std::string_view::npos) return std::nullopt;
      const std::size_t end = (*inner)[open - 2] == '/' ? open : inner->find("</w:smartTagPr>");
      if (end == std::string_view::npos) return std::nullopt;
      inner = inner->substr(end == open ? open : end + std::string_view("</w:smartTagPr>").size());
    }
    return heldWrapperId(*inner, moveTo);
  }
  if (element.name == "oMath") {
    const std::optional<std::string_view> inner = keptContent(xml, "</m:oMath>");
    return inner ? heldWrapperId(*inner, moveTo) : std::nullopt;
  }
  if (element.name != "oMathPara") return std::nullopt;
  std::optional<std::int64_t> held;
  constexpr std::string_view kClose = "</m:oMath>";
  for (std::size_t at = xml.find("<m:oMath"); at != std::string_view::npos; at = xml.find("<m:oMath", at + 1)) {
    const char after = at + 8 < xml.size() ? xml[at + 8] : '\0';
    if (after != ' ' && after != '>' && after != '/') continue;
    const std::size_t end = xml.find(kClose, at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::optional<std::string_view> inner = keptContent(xml.substr(at, end + kClose.size() - at), kClose);
    const std::optional<std::int64_t> id = inner ? heldWrapperId(*inner, moveTo) : std::nullopt;
    if (!id || (held && *held != *id)) return std::nullopt;
    held = id;
    at = end;
  }
  return held;
}

std::optional<std::int64_t> heldWhole(const ParagraphChild& child, bool moveTo) {
  if (const RawElement* kept = child.as<RawElement>()) return keptHeldWrapperId(*kept, moveTo);
  if (const Hyperlink* link = child.as<Hyperlink>()) {
    const std::optional<std::size_t> held = heldRemovalOf(*link, moveTo);
    return held ? heldWrapperId(std::get<std::string>(link->children[*held]), moveTo) : std::nullopt;
  }
  if (const FieldSimple* field = child.as<FieldSimple>()) {
    if (!field->runs.empty() || !field->source) return std::nullopt;
    const std::string_view xml = field->source.text();
    const std::size_t open = startTagClose(xml);
    constexpr std::string_view kClose = "</w:fldSimple>";
    if (open == std::string_view::npos || xml[open - 1] == '/' || !xml.ends_with(kClose)) return std::nullopt;
    return heldWrapperId(xml.substr(open + 1, xml.size() - kClose.size() - open - 1), moveTo);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> removalHeldWhole(const ParagraphChild& child) { return heldWhole(child, false); }

std::optional<std::int64_t> changeHeldWhole(const ParagraphChild& child) { return heldWhole(child, true); }

// The link or simple field holding a removal of `from` as its whole content
// (removalHeldWhole) holding it under `to`: a parted change's later stretch
// takes its new id inside the link too.
void renumberHeldRemoval(ParagraphChild& child, std::int64_t from, std::int64_t to) {
  const auto renumbered = [&](std::string_view xml, std::size_t at) {
    const std::string was = " w:id=\"" + std::to_string(from) + "\"";
    const std::size_t tagEnd = startTagClose(xml, at);
    const std::size_t id = xml.find(was, at);
    std::string out(xml);
    if (id != std::string_view::npos && id < tagEnd) out.replace(id, was.size(), " w:id=\"" + std::to_string(to) + "\"");
    return out;
  };
  if (const Hyperlink* read = child.as<Hyperlink>()) {
    const std::size_t held = heldRemovalOf(*read, true).value_or(0);
    Hyperlink& link = *child.edit<Hyperlink>();
    std::string& xml = std::get<std::string>(link.children[held]);
    xml = renumbered(xml, 0);
    link.source = {};
  } else if (const FieldSimple* field = child.as<FieldSimple>()) {
    const std::string_view xml = field->source.text();
    std::string written = renumbered(xml, startTagClose(xml) + 1);
    child.edit<FieldSimple>()->source = SourceText::copyOf(written);
  } else if (const RawElement* kept = child.as<RawElement>()) {
    // Each equation of a display equation holds a wrapper of the change.
    std::string xml = kept->xml;
    for (const std::string_view name : {"<w:del ", "<w:moveFrom ", "<w:moveTo "}) {
      for (std::size_t at = xml.find(name); at != std::string::npos; at = xml.find(name, at + 1)) {
        std::string again = renumbered(xml, at);
        xml = std::move(again);
      }
    }
    child = ParagraphChild(RawElement{kept->name, std::move(xml)});
  }
}

bool standsInChangeWrapper(const ParagraphChild& child) {
  switch (child.kind()) {
    case ParagraphChild::Kind::bookmarkMarker:
    case ParagraphChild::Kind::commentMarker:
    case ParagraphChild::Kind::permissionMarker:
    case ParagraphChild::Kind::proofError: return true;
    case ParagraphChild::Kind::kept: {
      const std::string& name = child.as<RawElement>()->name;
      return name == "proofErr" || name == "bookmarkStart" || name == "bookmarkEnd" || name == "commentRangeStart" ||
             name == "commentRangeEnd" || name == "permStart" || name == "permEnd";
    }
    default: return false;
  }
}

namespace {

bool isContentChange(RevisionType type) {
  return type == RevisionType::insertion || type == RevisionType::moveTo || type == RevisionType::deletion ||
         type == RevisionType::moveFrom;
}

// The records of the changes of content a paragraph writes from its runs,
// by id: the first record with an id names the wrapper, as the writer reads
// it. A paragraph of many changes is looked up in a table.
class OwnChanges {
 public:
  explicit OwnChanges(const RevisionRecords& records) : records_(records) {
    if (records.size() <= kLookedThrough) return;
    for (const Revision& record : records) byId_.try_emplace(record.id, &record);
  }
  const Revision* find(std::int64_t id) const {
    const Revision* first = nullptr;
    if (byId_.empty()) {
      for (const Revision& record : records_) {
        if (record.id == id) {
          first = &record;
          break;
        }
      }
    } else if (const auto at = byId_.find(id); at != byId_.end()) {
      first = at->second;
    }
    if (!first || !isContentChange(first->type) || first->isMixedContentWrapper) return nullptr;
    return first;
  }

 private:
  static constexpr std::size_t kLookedThrough = 16;
  const RevisionRecords& records_;
  std::unordered_map<std::int64_t, const Revision*> byId_;
};

// A record given the text of its stretch, in the field its kind lists.
void setChangeText(Revision& record, std::string text) {
  if (record.type == RevisionType::deletion || record.type == RevisionType::moveFrom) {
    record.originalText = text;
  } else {
    record.newText = text;
  }
  record.content = std::move(text);
}

// A number kept per change id (-1 until set): in a vector by distance from
// the lowest id while the ids lie close together (they mostly do), else in a
// hash table. Tens of thousands of changes in one paragraph are counted so
// without hashing each.
class IdSlots {
 public:
  template <typename Ids>
  explicit IdSlots(const Ids& ids) {
    if (ids.empty()) return;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    lowest_ = *low;
    const auto span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    if (span < 4 * static_cast<std::uint64_t>(ids.size()) + 1024) byDistance_.assign(span + 1, -1);
  }
  std::int32_t& at(std::int64_t id) {
    if (byDistance_.empty()) return byHash_.try_emplace(id, -1).first->second;
    return byDistance_[static_cast<std::size_t>(id - lowest_)];
  }

 private:
  std::int64_t lowest_ = 0;
  std::vector<std::int32_t> byDistance_;
  std::unordered_map<std::int64_t, std::int32_t> byHash_;
};

// Calls `stretch(id, first, end)` for each stretch of children the writer
// puts in one wrapper of a change, in order (whether the change is one the
// paragraph writes from its runs is left to the caller: few ids come twice).
template <typename Stretch>
void forEachChangeStretch(const Paragraph& paragraph, Stretch&& stretch) {
  const std::vector<ParagraphChild>& children = paragraph.children;
  for (std::size_t i = 0; i < children.size();) {
    const Run* run = children[i].asRun();
    const std::optional<std::int64_t> id = run ? wrapperRevisionId(*run) : std::nullopt;
    if (!id) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (std::size_t next = end; next < children.size();) {
      // A link or simple field the change runs across holds its own wrapper of the change.
      if (standsInChangeWrapper(children[next]) || changeHeldWhole(children[next]) == *id) {
        ++next;
        continue;
      }
      const Run* after = children[next].asRun();
      if (!after || wrapperRevisionId(*after) != id) break;
      end = ++next;
    }
    stretch(*id, i, end);
    // The removals nested in it: each stretch of them a wrapper of its own inside.
    for (std::size_t k = i; k < end;) {
      const Run* inner = children[k].asRun();
      const std::optional<std::int64_t> nested =
          inner && inner->extras->additionRevisionId ? inner->revisionId : std::nullopt;
      if (!nested) {
        ++k;
        continue;
      }
      std::size_t last = k + 1;
      for (std::size_t next = last; next < end;) {
        if (standsInChangeWrapper(children[next])) {
          ++next;
          continue;
        }
        const Run* after = children[next].asRun();
        if (!after || !after->extras->additionRevisionId || after->revisionId != nested) break;
        last = ++next;
      }
      stretch(*nested, k, last);
      k = last;
    }
    i = end;
  }
}

}  // namespace

bool partsAChange(const Paragraph& paragraph) {
  std::vector<std::int64_t> ids;
  forEachChangeStretch(paragraph, [&](std::int64_t id, std::size_t, std::size_t) { ids.push_back(id); });
  IdSlots seen(ids);
  std::vector<std::int64_t> twice;
  for (const std::int64_t id : ids) {
    if (std::int32_t& slot = seen.at(id); slot++ == 0) twice.push_back(id);
  }
  if (twice.empty()) return false;
  const OwnChanges records(paragraph.extras->revisions);
  return std::any_of(twice.begin(), twice.end(), [&](std::int64_t id) { return records.find(id) != nullptr; });
}

bool partChanges(Paragraph& paragraph, std::int64_t& nextId, PartedChanges& out) {
  struct Stretch {
    std::int64_t id;
    std::size_t first;
    std::size_t end;
  };
  std::vector<Stretch> stretches;
  forEachChangeStretch(paragraph, [&](std::int64_t id, std::size_t first, std::size_t end) {
    stretches.push_back({id, first, end});
  });
  const auto textOf = [&](const Stretch& stretch) {
    std::string text;
    for (std::size_t i = stretch.first; i < stretch.end; ++i) {
      const Run* run = paragraph.children[i].asRun();
      if (!run) continue;
      if (run->revisionId == stretch.id) {
        text += run->text.view();
      } else if (run->extras->additionRevisionId == stretch.id) {
        // What a change nested in the addition took away is the addition's text too, as its record lists it.
        appendTextRemovedInAddition(*run, text);
      }
    }
    return text;
  };
  // The first stretch of each id keeps it; the text it is left with, by id.
  std::unordered_map<std::int64_t, std::string> kept;
  std::vector<Revision> made;
  // Which stretches are later ones of a change the paragraph writes from its
  // runs (the first record of their id says).
  std::vector<bool> later(stretches.size(), false);
  {
    std::vector<std::int64_t> ids;
    ids.reserve(stretches.size());
    for (const Stretch& stretch : stretches) ids.push_back(stretch.id);
    IdSlots first(ids);
    std::optional<OwnChanges> records;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
      const Stretch& stretch = stretches[k];
      std::int32_t& at = first.at(stretch.id);
      if (at < 0) {
        at = static_cast<std::int32_t>(k);
        continue;
      }
      if (!records) records.emplace(paragraph.extras->revisions);
      const Revision* change = records->find(stretch.id);
      if (!change) continue;
      if (!kept.contains(stretch.id)) kept.emplace(stretch.id, textOf(stretches[static_cast<std::size_t>(at)]));
      Revision own = *change;
      own.id = nextId++;
      setChangeText(own, textOf(stretch));
      made.push_back(std::move(own));
      later[k] = true;
    }
  }
  if (made.empty()) return false;
  // The later stretches take their ids, in the order they were made.
  {
    std::size_t next = 0;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
      if (!later[k]) continue;
      const Stretch& stretch = stretches[k];
      const std::int64_t id = made[next++].id;
      for (std::size_t i = stretch.first; i < stretch.end; ++i) {
        if (changeHeldWhole(paragraph.children[i]) == stretch.id) {
          renumberHeldRemoval(paragraph.children[i], stretch.id, id);
          continue;
        }
        Run* run = paragraph.children[i].asRun() ? paragraph.children[i].editRun() : nullptr;
        if (!run) continue;
        if (run->revisionId == stretch.id) {
          run->revisionId = id;
        } else if (run->extras->additionRevisionId == stretch.id) {
          run->extras.edit().additionRevisionId = id;
        }
      }
    }
  }
  RevisionRecords& records = paragraph.extras.edit().revisions;
  std::unordered_set<std::int64_t> reworded;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const Revision& record = records[k];
    const auto at = kept.find(record.id);
    // The first record with the id is the change's.
    if (at == kept.end() || !reworded.insert(record.id).second) continue;
    if (!isContentChange(record.type) || record.isMixedContentWrapper || record.content == at->second) continue;
    setChangeText(records.edit(k), std::move(at->second));
    out.reworded.push_back(records.node(k));
  }
  for (Revision& record : made) {
    records.push_back(std::move(record));
    out.added.push_back(records.node(records.size() - 1));
  }
  return true;
}

RemovedRuns::RemovedRuns(const RevisionRecords& revisions) : revisions_(&revisions) {
  // Up to this many, looking through them for a run costs less than a table.
  constexpr std::size_t kLookedThrough = 32;
  if (revisions.size() > kLookedThrough) table_.emplace(revisions);
}

namespace {

// Each record is a node of its own, and a paragraph long under tracked
// changes holds thousands: reading them, the ones a few places on are asked
// for ahead, so that their cache misses overlap instead of coming one after
// another.
constexpr std::size_t kRecordsReadAhead = 8;

template <typename Visit>
void visitRecordsReadingAhead(const RevisionRecords& revisions, Visit&& visit) {
  const std::size_t count = revisions.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kRecordsReadAhead < count) __builtin_prefetch(&revisions[i + kRecordsReadAhead]);
    visit(revisions[i]);
  }
}

}  // namespace

void RemovedRunIds::read(const RevisionRecords& revisions) {
  const auto removes = [](const Revision& revision) {
    return revision.type == RevisionType::deletion || revision.type == RevisionType::moveFrom;
  };
  lowest_ = 0;
  byDistance_.clear();
  slots_.clear();
  if (revisions.empty()) return;
  bool anyRemoves = false;
  std::int64_t lowest = revisions[0].id;
  std::int64_t highest = lowest;
  visitRecordsReadingAhead(revisions, [&](const Revision& revision) {
    anyRemoves = anyRemoves || removes(revision);
    lowest = std::min(lowest, revision.id);
    highest = std::max(highest, revision.id);
  });
  if (!anyRemoves) return;
  // Unsigned, so that the distance of ids far apart cannot overflow.
  const std::uint64_t span = static_cast<std::uint64_t>(highest) - static_cast<std::uint64_t>(lowest);
  // The first record with an id names the wrapper, as the writer reads it.
  if (span < 4 * static_cast<std::uint64_t>(revisions.size()) + 64) {
    lowest_ = lowest;
    byDistance_.assign(static_cast<std::size_t>(span) + 1, 0);
    visitRecordsReadingAhead(revisions, [&](const Revision& revision) {
      std::uint8_t& state = byDistance_[static_cast<std::uint64_t>(revision.id) - static_cast<std::uint64_t>(lowest_)];
      if (state == 0) state = removes(revision) ? kRemoves : kShows;
    });
    return;
  }
  std::size_t size = 16;
  while (size < 2 * revisions.size()) size *= 2;
  slots_.assign(size, Slot{});
  visitRecordsReadingAhead(revisions, [&](const Revision& revision) {
    Slot& slot = slots_[slotOf(revision.id)];
    if (slot.state != 0) return;
    slot.id = revision.id;
    slot.state = removes(revision) ? kRemoves : kShows;
  });
}

std::size_t RemovedRunIds::slotOf(std::int64_t id) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  // Ids are mostly consecutive: a multiplicative mix spreads them.
  std::size_t at = static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ULL) >> 17) & mask;
  while (slots_[at].state != 0 && slots_[at].id != id) at = (at + 1) & mask;
  return at;
}

bool RemovedRunIds::holdsId(std::int64_t id) const {
  if (!byDistance_.empty()) {
    const std::uint64_t distance = static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(lowest_);
    return distance < byDistance_.size() && byDistance_[distance] == kRemoves;
  }
  if (slots_.empty()) return false;
  return slots_[slotOf(id)].state == kRemoves;
}

namespace {

// Whether the XML holds a start tag of this name (not one that only begins with it).
bool holdsStartTag(std::string_view xml, std::string_view name) {
  for (std::size_t at = xml.find(name); at != std::string_view::npos; at = xml.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    if (after < xml.size() && (xml[after] == ' ' || xml[after] == '>' || xml[after] == '/')) return true;
  }
  return false;
}

// Whether the XML starts with a start tag of this name.
bool opensWithStartTag(std::string_view xml, std::string_view name) {
  return xml.starts_with(name) && xml.size() > name.size() &&
         (xml[name.size()] == ' ' || xml[name.size()] == '>' || xml[name.size()] == '/');
}

}  // namespace

bool opensAnAddition(std::string_view xml) {
  return opensWithStartTag(xml, "<w:ins") || opensWithStartTag(xml, "<w:moveTo");
}

void appendTextRemovedInAddition(const Run& run, std::string& out) {
  out += run.text.view();
  if (!run.text.empty() || !run.rawElements) return;
  // As read, the text stands in w:delText elements kept as they were.
  for (const RawElement& element : *run.rawElements) {
    if (element.name != "delText") continue;
    pugi::xml_document fragment;
    if (fragment.load_buffer(element.xml.data(), element.xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
      out += fragment.document_element().text().get();
    }
  }
}

bool keptMarkupAddsText(std::string_view xml) {
  return holdsStartTag(xml, "<w:ins") || holdsStartTag(xml, "<w:moveTo");
}

bool keptMarkupRemovesText(std::string_view xml) {
  return holdsStartTag(xml, "<w:del") || holdsStartTag(xml, "<w:moveFrom");
}

void appendVisibleText(const Paragraph& paragraph, std::string& out) {
  walkVisibleText(
      paragraph, [&](const Run& run) { out += run.text; },
      [&](std::string_view xml) { out += flatTextOfContentXML(xml); }, [](const ParagraphChild&) {});
}

std::string visibleText(const Paragraph& paragraph) {
  std::string out;
  appendVisibleText(paragraph, out);
  return out;
}

std::int64_t visibleRunLength(const Paragraph& paragraph) {
  std::int64_t total = 0;
  const RemovedRuns removed(paragraph.extras->revisions);
  for (const ParagraphChild& child : paragraph.children) {
    const Run* run = child.asRun();
    if (run && !run->text.empty() && !removed.holds(*run)) {
      total += text::characterCount(run->text);
    }
  }
  return total;
}

RunGap runGapAt(const Paragraph& paragraph, std::int64_t position, bool atEnd) {
  const auto& children = paragraph.children;
  std::optional<std::size_t> firstRun;
  std::optional<std::size_t> lastRun;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!children[i].asRun()) continue;
    if (!firstRun) firstRun = i;
    lastRun = i;
  }
  if (!firstRun) return {children.size()};
  const std::int64_t total = visibleRunLength(paragraph);
  const std::int64_t cut = std::clamp<std::int64_t>(position, 0, total);
  if (total == 0) return {atEnd ? *lastRun + 1 : *firstRun};
  if (cut == 0) return {*firstRun};
  if (cut == total) return {*lastRun + 1};
  std::int64_t start = 0;
  const RemovedRuns removed(paragraph.extras->revisions);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Run* run = children[i].asRun();
    if (!run || run->text.empty() || removed.holds(*run)) continue;
    const std::int64_t length = text::characterCount(run->text);
    if (start == cut) return {i};
    if (cut < start + length) return {i, i, cut - start};
    start += length;
  }
  return {*lastRun + 1};
}

std::size_t placeRunAtGap(Paragraph& paragraph, const RunGap& gap, Run added) {
  auto& children = paragraph.children;
  if (!gap.inside) {
    const std::size_t at = std::min(gap.at, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
    return at;
  }
  const std::size_t i = *gap.inside;
  const Run& run = *children[i].asRun();
  const std::size_t byte = text::characterByteOffset(run.text, gap.offset);
  // What the run holds besides its text stays where it stood: what stands
  // at the cut goes after the added run. Raw XML is written once, with the
  // second half.
  Run first = run;
  first.dropSources();
  first.text = run.text.substr(0, byte);
  first.rawXML.reset();
  Run second = run;
  second.dropSources();
  second.text = run.text.substr(byte);
  const std::vector<StandingPiece> places = standingContent(run);
  std::vector<std::size_t> before;
  std::vector<std::size_t> after;
  for (std::size_t k = 0; k < places.size(); ++k) (places[k].at < byte ? before : after).push_back(k);
  giveKeptContent(first, run, places, before, 0);
  giveKeptContent(second, run, places, after, byte);
  children[i] = std::move(first);
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(added));
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(i) + 2, std::move(second));
  return i + 1;
}

bool partFormatChanges(Paragraph& paragraph, std::int64_t& nextId, std::vector<RevisionRecords::Node>& added) {
  // Most paragraphs carry no format change, or each on one run.
  std::unordered_set<std::int64_t> seen;
  std::vector<std::size_t> later;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const Run* run = paragraph.children[i].asRun();
    if (!run || !run->extras->formatChangeRevisionId) continue;
    if (!seen.insert(*run->extras->formatChangeRevisionId).second) later.push_back(i);
  }
  if (later.empty()) return false;
  // The format changes the paragraph records, by id, looked up once: a
  // replacement of thousands of matches in one run splits it thousands of times.
  std::unordered_map<std::int64_t, const Revision*> recorded;
  for (const Revision& record : paragraph.extras->revisions) {
    if (record.type == RevisionType::formatChange || record.type == RevisionType::formatting) {
      recorded.try_emplace(record.id, &record);
    }
  }
  std::vector<Revision> made;
  for (const std::size_t i : later) {
    const auto at = recorded.find(*paragraph.children[i].asRun()->extras->formatChangeRevisionId);
    if (at == recorded.end()) continue;  // written from nothing the paragraph records
    const Revision* change = at->second;
    Revision own = *change;
    own.id = nextId;
    nextId = addOrThrow(nextId, 1, "The next revision id");
    paragraph.children[i].editRun()->extras.edit().formatChangeRevisionId = own.id;
    made.push_back(std::move(own));
  }
  if (made.empty()) return false;
  RevisionRecords& own = paragraph.extras.edit().revisions;
  for (Revision& record : made) {
    own.push_back(std::move(record));
    added.push_back(own.node(own.size() - 1));
  }
  return true;
}

bool splitsAFormatChange(const Paragraph& paragraph) {
  std::unordered_set<std::int64_t> seen;
  for (const ParagraphChild& child : paragraph.children) {
    const Run* run = child.asRun();
    if (run && run->extras->formatChangeRevisionId && !seen.insert(*run->extras->formatChangeRevisionId).second) {
      return true;
    }
  }
  return false;
}

namespace {

bool blockSplitsAFormatChange(const BodyChild& block) {
  if (const Paragraph* paragraph = block.asParagraph()) return splitsAFormatChange(*paragraph);
  const auto anyIn = [](const std::vector<BodyChild>& blocks) {
    return std::any_of(blocks.begin(), blocks.end(), blockSplitsAFormatChange);
  };
  if (const auto* control = block.asContentControl()) return anyIn(control->children);
  if (const Table* table = block.asTable()) {
    for (const auto& row : table->rows) {
      for (const auto& cell : row->cells) {
        if (anyIn(cell->children)) return true;
      }
    }
  }
  return false;
}

}  // namespace

bool partFormatChanges(BodyChild& block, std::int64_t& nextId, std::vector<RevisionRecords::Node>& added) {
  if (!blockSplitsAFormatChange(block)) return false;
  bool parted = false;
  const auto partIn = [&](std::vector<BodyChild>& blocks) {
    for (BodyChild& child : blocks) parted = partFormatChanges(child, nextId, added) || parted;
  };
  if (block.asParagraph()) {
    parted = partFormatChanges(*block.editParagraph(), nextId, added);
  } else if (block.asContentControl()) {
    partIn(block.editContentControl()->children);
  } else if (const Table* table = block.asTable()) {
    for (std::size_t r = 0; r < table->rows.size(); ++r) {
      for (std::size_t c = 0; c < table->rows[r]->cells.size(); ++c) {
        const auto& cells = block.asTable()->rows[r]->cells;
        if (!std::any_of(cells[c]->children.begin(), cells[c]->children.end(), blockSplitsAFormatChange)) continue;
        partIn(block.editTable()->rows[r].edit().cells[c].edit().children);
      }
    }
  }
  return parted;
}

}  // namespace tessaro
