#include "tessaro/writer/MainPartText.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/StoryRootTag.h"
#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/writer/StrictSpelling.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/RootAttributesReader.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLPart.h"
#include "tessaro/zip/StreamPieces.h"

namespace tessaro::writer {
namespace {

// How a main part's text was composed: kept with the text between writes.
// Block k's separator starts at starts[k], its XML follows it, and the tail
// starts at starts.back(). Holding the blocks holds their nodes, and so the
// sources they were written from: a block that is the same node is the same
// bytes.
struct MainPartLayout {
  BlockList blocks;
  SharedVector<std::string> separators;  // the frame's
  std::string head;
  std::string tail;
  RootAttributes rootAttributes;
  bool strict = false;  // the document's
  std::vector<std::size_t> starts;
  // Each relationship id the text refers to, with the number of blocks (or
  // head, or tail) that do; none when a block's scan does not stand alone.
  std::optional<std::map<std::string, std::size_t, std::less<>>> ids;
};

using LayoutCounts = std::map<std::string, std::size_t, std::less<>>;

// Adds (or, with `sign` -1, takes away) the ids of one stretch; false when
// the stretch does not stand alone.
bool countStretchIds(std::string_view stretch, LayoutCounts& counts, int sign) {
  std::set<std::string> ids;
  if (!relationshipIdsOfStretch(stretch, ids)) return false;
  for (const std::string& id : ids) {
    if (sign > 0) {
      ++counts[id];
    } else if (auto found = counts.find(id); found != counts.end() && --found->second == 0) {
      counts.erase(found);
    }
  }
  return true;
}

std::set<std::string> idsOfCounts(const LayoutCounts& counts) {
  std::set<std::string> out;
  for (const auto& [id, count] : counts) out.insert(out.end(), id);
  return out;
}

bool declares(const RootAttributes& attributes, std::string_view name) {
  return std::any_of(attributes.begin(), attributes.end(), [&](const auto& attribute) { return attribute.first == name; });
}

// Whether documentXML leaves the root start tag as read whatever the body
// holds: it declares both prefixes the model writes and the root attributes
// are the ones it was read with. (With a prefix undeclared, whether the tag
// changes depends on the whole text: such a part is composed whole.)
bool rootTagStaysAsRead(const WordDocument& document, const MainPartLayout* layout, const std::string& head) {
  const DocumentPartFrame& frame = document.documentPart;
  const RootAttributes& attributes = document.documentRootAttributes;
  // A layout is made only where the tag stays; the same head and attributes
  // keep it so.
  if (layout != nullptr && layout->head == head && layout->rootAttributes == attributes) return true;
  const auto tag = rootStartTagIn(frame.beforeBody);
  if (!tag) return true;
  if (!declares(attributes, "xmlns:r") || !declares(attributes, "xmlns:w")) return false;
  return rootAttributesOfTag(frame.beforeBody.substr(tag->first, tag->second - tag->first), frame.partPath) ==
         attributes;
}

// The XML of a block: its kept source when written as read, else written
// from the model into `written`, spelled as the package's conformance has it.
std::string_view blockXML(const BodyChild& child, std::string& written, bool strict) {
  if (const auto kept = keptXMLOfBodyChild(child)) return *kept;
  written = StrictSpelling::spelledIf(strict, xmlForBodyChild(child));
  return written;
}

bool sameBlock(const BodyChild& a, const BodyChild& b) {
  if (a.kind() == BodyChild::Kind::rawBlockElement && b.kind() == BodyChild::Kind::rawBlockElement) {
    return a.asRawBlockElement()->xml == b.asRawBlockElement()->xml;
  }
  return a.sameNode(b);
}

// Around the body, as every text of the main part has it.
struct PartEnds {
  std::string head;
  std::string tail;
  // The part as read, its body written as a container: a layout can vouch
  // for the stretches between the head and the tail.
  bool laidOut = false;
};

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// A part read from a file keeps its bytes around the body as read; a new
// one gets the declaration, a line feed, the root tag, a line feed,
// "<w:body>", and after the children the section and
// "</w:body></w:document>". A body read as an empty element and written
// without children or section is written as read, with no end tag.
PartEnds partEnds(const WordDocument& document) {
  const DocumentPartFrame& frame = document.documentPart;
  const std::optional<std::string> section = finalSectionXML(document);
  if (!frame.kept) {
    std::string head(kDeclaration);
    head += "\n" + DocxWriter::renderDocumentRootOpenTag(document.documentRootAttributes) + "\n<w:body>";
    return {std::move(head), *section + "</w:body></w:document>", false};
  }
  if (frame.bareBody(document.body.children.size(), section)) {
    return {frame.beforeBody + frame.bodyStartTag + frame.afterBody, std::string(), false};
  }
  return {frame.head(), frame.tail(section), true};
}

// The element name of a start tag ("<ns0:document …>" gives "ns0:document").
std::string_view elementNameOfTag(std::string_view tag) {
  std::size_t end = 1;
  while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\n' && tag[end] != '\r' &&
         tag[end] != '>' && tag[end] != '/') {
    ++end;
  }
  return tag.substr(1, end - 1);
}

// The root start tag as read stays while the root attributes are the ones
// it was read with, unless the part now uses the relationships prefix and
// the root, read from a part that needed none, does not declare it: the
// rendered tag always declares it. Nothing changes where
// rootTagStaysAsRead holds.
void settleRootTag(const WordDocument& document, std::string& out) {
  const DocumentPartFrame& frame = document.documentPart;
  const auto tag = rootStartTagIn(frame.beforeBody);
  if (!tag) return;
  const std::string asRead = frame.beforeBody.substr(tag->first, tag->second - tag->first);
  const RootAttributes& attributes = document.documentRootAttributes;
  if ((!declares(attributes, "xmlns:r") && usesPrefix(out, "r")) ||
      rootAttributesOfTag(asRead, frame.partPath) != attributes) {
    // The rendered tag keeps the root's name as read, which its end tag
    // repeats.
    std::string rendered = DocxWriter::renderDocumentRootOpenTag(attributes);
    const std::string_view readName = elementNameOfTag(asRead);
    if (readName != "w:document") rendered.replace(1, std::string_view("w:document").size(), readName);
    out.replace(tag->first, tag->second - tag->first, rendered);
  } else if (!declares(attributes, "xmlns:w") && usesPrefix(out, "w")) {
    // A root read under another prefix for the main namespace (as
    // <ns0:document>) keeps its name, which its end tag repeats; what the
    // model writes is under w:, so the tag as read gains that declaration.
    out.insert(tag->second - 1, " xmlns:w=\"" + std::string(ns::wordMain) + "\"");
  }
}

// The one walk of a body's blocks: `head`, each block after its separator,
// `tail`, into `buffer`'s memory. Blocks written from the model are written
// first; the part is then reserved whole and every block copied once, a run
// of blocks that stand one after the other in the part as read (their
// separators between them) together. With `starts`, where each block's
// stretch (its separator, then its XML) starts, and the tail. `blocks` may
// be a stretch of the body, its first block being body child `firstIndex`
// (the separators are the body's): an edit composes the blocks it changed.
std::string composeBlocks(std::string_view head, std::span<const BodyChild> blocks, std::size_t firstIndex,
                          const DocumentPartFrame::Joints& joints, std::string_view tail, std::string buffer,
                          std::vector<std::size_t>* starts, bool strict) {
  // One view per block (and whether it is its kept source): a long body's
  // list is kept by the thread between writes, not faulted in afresh each
  // time.
  thread_local std::vector<std::pair<std::string_view, bool>> views;
  views.clear();
  views.reserve(blocks.size());
  std::deque<std::string> written;
  std::size_t size = head.size() + tail.size();
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (const auto kept = keptXMLOfBodyChild(blocks[k])) {
      views.emplace_back(*kept, true);
    } else {
      views.emplace_back(written.emplace_back(StrictSpelling::spelledIf(strict, xmlForBodyChild(blocks[k]))), false);
    }
    size += views.back().first.size() + joints.before(firstIndex + k).size();
  }
  // Room for the part to grow a little: edits write into it in place, and
  // a deflater keeps a text with that room as it is.
  std::string out = std::move(buffer);
  out.clear();
  if (out.capacity() < size + size / 16) out.reserve(size + size / 16);
  out += head;
  if (starts != nullptr) starts->reserve(blocks.size() + 1);
  std::size_t at = head.size();
  // Kept sources only: their bytes between them are the part as read. A
  // run is copied about 64 KiB at a time: a copy of megabytes goes past the
  // cache, and the text is read again at once (deflated, compared).
  constexpr std::size_t kRunBytes = 64 * 1024;
  std::string_view run;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (starts != nullptr) starts->push_back(at);
    const std::string_view separator = joints.before(firstIndex + k);
    const auto [xml, kept] = views[k];
    at += separator.size() + xml.size();
    if (kept && !run.empty() && run.size() < kRunBytes && xml.data() == run.data() + run.size() + separator.size() &&
        std::string_view(run.data() + run.size(), separator.size()) == separator) {
      run = std::string_view(run.data(), run.size() + separator.size() + xml.size());
      continue;
    }
    out += run;
    run = {};
    out += separator;
    if (kept) {
      run = xml;
    } else {
      out += xml;
    }
  }
  out += run;
  if (starts != nullptr) starts->push_back(at);
  out += tail;
  views.clear();
  return out;
}

// The whole text of the main part, the one walk behind documentXML, every
// write composed whole and the text a deflater is given. With `withLayout`,
// and where a layout can vouch for the text (`tagStays`: rootTagStaysAsRead),
// with its layout and the relationship ids of each of its stretches.
MainPartText composeWhole(const WordDocument& document, PartEnds ends, bool tagStays, bool withLayout,
                          std::string buffer) {
  const std::vector<BodyChild>& blocks = document.body.children;
  const DocumentPartFrame::Joints joints = document.documentPart.joints(blocks.size());
  const bool strict = document.strict;
  MainPartText part;
  if (!withLayout || !ends.laidOut || !tagStays) {
    part.text = composeBlocks(ends.head, blocks, 0, joints, ends.tail, std::move(buffer), nullptr, strict);
    if (document.documentPart.kept && !(ends.laidOut && tagStays)) settleRootTag(document, part.text);
    return part;
  }
  auto layout = std::make_shared<MainPartLayout>();
  layout->blocks = document.body.children;
  layout->separators = document.documentPart.separators;
  layout->rootAttributes = document.documentRootAttributes;
  layout->strict = document.strict;
  std::string out =
      composeBlocks(ends.head, blocks, 0, joints, ends.tail, std::move(buffer), &layout->starts, strict);
  LayoutCounts counts;
  bool alone = countStretchIds(std::string_view(out).substr(0, ends.head.size()), counts, 1) &&
               countStretchIds(std::string_view(out).substr(layout->starts.back()), counts, 1);
  for (std::size_t k = 0; alone && k < blocks.size(); ++k) {
    alone = countStretchIds(std::string_view(out).substr(layout->starts[k], layout->starts[k + 1] - layout->starts[k]),
                            counts, 1);
  }
  if (alone) {
    part.referencedIds = idsOfCounts(counts);
    layout->ids = std::move(counts);
  }
  layout->head = std::move(ends.head);
  layout->tail = std::move(ends.tail);
  part.text = std::move(out);
  part.layout = std::move(layout);
  return part;
}

// The layout composeWhole would give the document's text, made
// without that text, when that text is `asRead` (the part as read): where
// each block stands and the ids each refers to, from the blocks' own bytes.
// A block written as read from `asRead` is its own bytes there (a view into
// it); anything else is compared. Nothing where the text would be composed
// without a layout, or would not be `asRead`.
std::shared_ptr<MainPartLayout> layoutOfTextAsRead(const WordDocument& document, std::string_view asRead) {
  const DocumentPartFrame& frame = document.documentPart;
  const std::optional<std::string> section = finalSectionXML(document);
  const std::vector<BodyChild>& blocks = document.body.children;
  if (!frame.kept || frame.bareBody(blocks.size(), section)) return nullptr;
  const bool strict = document.strict;
  std::string head = frame.head();
  if (!rootTagStaysAsRead(document, nullptr, head)) return nullptr;
  const auto standsAt = [&](std::size_t at, std::string_view bytes) {
    return at <= asRead.size() && bytes.size() <= asRead.size() - at &&
           (bytes.data() == asRead.data() + at || asRead.compare(at, bytes.size(), bytes) == 0);
  };
  if (!standsAt(0, head)) return nullptr;
  auto layout = std::make_shared<MainPartLayout>();
  layout->blocks = document.body.children;
  layout->separators = frame.separators;
  layout->rootAttributes = document.documentRootAttributes;
  layout->strict = document.strict;
  layout->tail = frame.tail(section);
  layout->starts.reserve(blocks.size() + 1);
  const DocumentPartFrame::Joints joints = frame.joints(blocks.size());
  LayoutCounts counts;
  bool alone = countStretchIds(head, counts, 1) && countStretchIds(layout->tail, counts, 1);
  std::size_t at = head.size();
  std::string written;
  std::string stretch;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    layout->starts.push_back(at);
    const std::string_view separator = joints.before(k);
    const std::string_view xml = blockXML(blocks[k], written, strict);
    if (!standsAt(at, separator) || !standsAt(at + separator.size(), xml)) return nullptr;
    at += separator.size() + xml.size();
    if (!alone) continue;
    // A block's ids are those of its stretch of the text: its separator,
    // then its XML.
    if (separator.empty()) {
      alone = countStretchIds(xml, counts, 1);
    } else {
      stretch.assign(separator);
      stretch += xml;
      alone = countStretchIds(stretch, counts, 1);
    }
  }
  layout->starts.push_back(at);
  if (at + layout->tail.size() != asRead.size() || !standsAt(at, layout->tail)) return nullptr;
  if (alone) layout->ids = std::move(counts);
  layout->head = std::move(head);
  return layout;
}

// What changed between the blocks a layout holds and a document's: the
// layout's text [oldFrom, oldTo) became the blocks between the same ones at
// the start and at the end, composed (each after its separator) into
// `middle`; only the bytes `edit` names differ. `next` is the layout of the
// document's text.
struct BlockChange {
  std::size_t first = 0;  // blocks the same at the start
  std::size_t count = 0;  // blocks in `middle`
  std::string middle;
  std::size_t oldFrom = 0;
  std::size_t oldTo = 0;
  TextEdit edit;
  std::shared_ptr<MainPartLayout> next;
};

// The change from a layout's text of `textSize` bytes to this document's,
// when the layout vouches for everything outside the blocks; nothing
// otherwise. `oldText(from, to)` gives the layout's text [from, to), the
// stretch the changed blocks stood in.
std::optional<BlockChange> changedBlocks(const WordDocument& document, const MainPartLayout& layout,
                                         const std::string& head, const std::string& tail, std::size_t textSize,
                                         const std::function<std::string_view(std::size_t, std::size_t)>& oldText) {
  const DocumentPartFrame& frame = document.documentPart;
  if (!frame.separators.sameList(layout.separators) || layout.head != head || layout.tail != tail ||
      layout.rootAttributes != document.documentRootAttributes || layout.strict != document.strict ||
      layout.starts.size() != layout.blocks.size() + 1 || layout.starts.back() + tail.size() != textSize) {
    return std::nullopt;
  }
  const bool strict = document.strict;
  const std::vector<BodyChild>& before = layout.blocks;
  const std::vector<BodyChild>& now = document.body.children;
  const DocumentPartFrame::Joints jointsBefore = frame.joints(before.size());
  const DocumentPartFrame::Joints jointsNow = frame.joints(now.size());
  const auto same = [&](std::size_t k, std::size_t j) {
    return sameBlock(before[k], now[j]) && jointsBefore.before(k) == jointsNow.before(j);
  };
  const std::size_t shorter = std::min(before.size(), now.size());
  BlockChange change;
  std::size_t& first = change.first;
  while (first < shorter && same(first, first)) ++first;
  std::size_t last = 0;
  while (last < shorter - first && same(before.size() - 1 - last, now.size() - 1 - last)) ++last;

  // The blocks between, after their separators, and where each ends.
  std::vector<std::size_t> ends;
  change.count = now.size() - last - first;
  change.middle = composeBlocks({}, std::span(now).subspan(first, change.count), first, jointsNow, {}, {}, &ends,
                                strict);
  ends.erase(ends.begin());  // each stretch's start is the end of the one before
  const std::string& middle = change.middle;
  const std::size_t oldFrom = layout.starts[first];
  const std::size_t oldTo = layout.starts[before.size() - last];
  change.oldFrom = oldFrom;
  change.oldTo = oldTo;
  const std::string_view old = oldText(oldFrom, oldTo);
  if (old.size() != oldTo - oldFrom) return std::nullopt;

  auto next = std::make_shared<MainPartLayout>();
  next->blocks = document.body.children;
  next->separators = frame.separators;
  next->head = head;
  next->tail = tail;
  next->rootAttributes = document.documentRootAttributes;
  next->strict = document.strict;
  if (layout.ids) {
    LayoutCounts counts = *layout.ids;
    bool alone = true;
    for (std::size_t k = first; k + last < before.size(); ++k) {
      countStretchIds(old.substr(layout.starts[k] - oldFrom, layout.starts[k + 1] - layout.starts[k]), counts, -1);
    }
    std::size_t at = 0;
    for (const std::size_t end : ends) {
      alone = alone && countStretchIds(std::string_view(middle).substr(at, end - at), counts, 1);
      at = end;
    }
    if (alone) next->ids = std::move(counts);
  }
  next->starts.reserve(now.size() + 1);
  next->starts.assign(layout.starts.begin(), layout.starts.begin() + static_cast<std::ptrdiff_t>(first) + 1);
  for (const std::size_t end : ends) next->starts.push_back(oldFrom + end);
  for (std::size_t k = before.size() - last + 1; k <= before.size(); ++k) {
    next->starts.push_back(layout.starts[k] - oldTo + oldFrom + middle.size());
  }
  change.next = std::move(next);

  // Only the bytes that differ count as changed.
  const std::size_t common = std::min(old.size(), middle.size());
  std::size_t start = 0;
  while (start < common && old[start] == middle[start]) ++start;
  std::size_t end = 0;
  while (end < common - start && old[old.size() - 1 - end] == middle[middle.size() - 1 - end]) ++end;
  change.edit = TextEdit{oldFrom + start, oldTo - end, oldFrom + middle.size() - end};
  return change;
}

// The lent text edited into this document's, when its layout vouches for
// everything outside the blocks; nothing (the text untouched) otherwise.
std::optional<MainPartText> patchLentText(const WordDocument& document, IncrementalDeflate::Loan& loan,
                                          const MainPartLayout& layout, const std::string& head,
                                          const std::string& tail) {
  std::optional<BlockChange> change =
      changedBlocks(document, layout, head, tail, loan.text.size(), [&](std::size_t from, std::size_t to) {
        return std::string_view(loan.text).substr(from, to - from);
      });
  if (!change) return std::nullopt;
  const TextEdit& edit = change->edit;
  const std::size_t skipped = edit.from - change->oldFrom;
  MainPartText part;
  if (change->next->ids) part.referencedIds = idsOfCounts(*change->next->ids);
  part.undo = MainPartText::Undo{edit.from, loan.text.substr(edit.from, edit.oldTo - edit.from),
                                 edit.newTo - edit.from, loan.layout};
  // The last step that may fail; a string that fails to change is left as
  // it was.
  loan.text.replace(edit.from, edit.oldTo - edit.from, change->middle, skipped, edit.newTo - edit.from);
  part.text = std::move(loan.text);
  part.handback = IncrementalDeflate::Handback{loan.version, edit};
  part.layout = std::move(change->next);
  return part;
}

// Appends [from, to) of the text `layout` describes to `out`, composing only
// the stretches that overlap it. `fresh`, when not empty, is the stretch of
// blocks [freshFirst, freshFirst + freshCount) as composed already. A block
// whose XML no longer has the length the layout gives it is an error
// (WordError::zipError): the text would not be the one laid out.
void appendRange(const MainPartLayout& layout, std::size_t from, std::size_t to, std::string& out,
                 std::string_view fresh = {}, std::size_t freshFirst = 0, std::size_t freshCount = 0) {
  const std::vector<std::size_t>& starts = layout.starts;
  const bool strict = layout.strict;
  const auto take = [&](std::size_t at, std::string_view stretch) {
    const std::size_t a = std::max(from, at);
    const std::size_t b = std::min(to, at + stretch.size());
    if (a < b) out.append(stretch.substr(a - at, b - a));
  };
  if (from < starts.front()) take(0, layout.head);
  DocumentPartFrame frame;
  frame.separators = layout.separators;
  const DocumentPartFrame::Joints joints = frame.joints(layout.blocks.size());
  // The block whose stretch holds `from` (its stretch ends past it).
  std::size_t k = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin());
  k = k > 0 ? k - 1 : 0;
  std::string written;
  for (; k < layout.blocks.size() && starts[k] < to; ++k) {
    if (freshCount > 0 && k >= freshFirst && k < freshFirst + freshCount) {
      take(starts[freshFirst], fresh);
      k = freshFirst + freshCount - 1;
      continue;
    }
    const std::string_view separator = joints.before(k);
    const std::string_view xml = blockXML(layout.blocks[k], written, strict);
    if (separator.size() + xml.size() != starts[k + 1] - starts[k]) {
      throw WordError::zipError("cannot deflate an entry");
    }
    take(starts[k], separator);
    take(starts[k] + separator.size(), xml);
  }
  if (to > starts.back()) take(starts.back(), layout.tail);
}

// The write after a quiet spell let go of the text: the pieces around the
// edit are composed from the layout (blocks as read are stretches of the
// part as read, changed blocks are written) and deflated, the others copied
// as deflated; nothing when the pieces kept no layout or it cannot vouch
// for this document (the text is then composed whole).
std::optional<MainPartText> deflateAroundEdit(const WordDocument& document, IncrementalDeflate& deflater) {
  if (!deflater.textlessLayout()) return std::nullopt;
  const DocumentPartFrame& frame = document.documentPart;
  const std::optional<std::string> section = finalSectionXML(document);
  if (!frame.kept || frame.bareBody(document.body.children.size(), section)) return std::nullopt;
  const std::string head = frame.head();
  const std::string tail = frame.tail(section);
  std::optional<IncrementalDeflate::LayoutLoan> loan = deflater.lendLayout();
  if (!loan) return std::nullopt;
  struct LoanGuard {
    IncrementalDeflate& deflater;
    std::optional<IncrementalDeflate::LayoutLoan>& loan;
    ~LoanGuard() {
      if (loan) deflater.giveBackLayout(*loan);
    }
  } guard{deflater, loan};
  const auto& layout = *static_cast<const MainPartLayout*>(loan->layout.get());
  // The ids the text refers to must be known without the text.
  if (!layout.ids || !rootTagStaysAsRead(document, &layout, head)) return std::nullopt;
  std::string old;
  std::optional<BlockChange> change =
      changedBlocks(document, layout, head, tail, loan->size, [&](std::size_t from, std::size_t to) {
        old.reserve(to - from);
        appendRange(layout, from, to, old);
        return std::string_view(old);
      });
  if (!change || !change->next->ids) return std::nullopt;
  const MainPartLayout& next = *change->next;
  const std::size_t size = next.starts.back() + next.tail.size();
  // A short part is deflated whole.
  if (size < IncrementalDeflate::kMinimumBytes) return std::nullopt;
  const IncrementalDeflate::TextRange text = [&](std::size_t from, std::size_t to, std::string& out) {
    appendRange(next, from, to, out, change->middle, change->first, change->count);
  };
  MainPartText part;
  part.referencedIds = idsOfCounts(*next.ids);
  // The claim is the deflater's to end from here on.
  const IncrementalDeflate::LayoutLoan claimed = *std::exchange(loan, std::nullopt);
  try {
    part.stream = deflater.deflateAround(claimed, change->edit, size, text, change->next);
  } catch (const WordError&) {
    // A block that no longer reads as laid out: composed whole instead.
    return std::nullopt;
  }
  return part;
}

// The text a layout was made with, composed again from what it holds: the
// same blocks (nodes, so the same bytes), separators, head and tail.
std::string composeFromLayout(const MainPartLayout& layout, std::string buffer) {
  DocumentPartFrame frame;
  frame.separators = layout.separators;
  const std::vector<BodyChild>& blocks = layout.blocks;
  return composeBlocks(layout.head, blocks, 0, frame.joints(blocks.size()), layout.tail, std::move(buffer), nullptr,
                       layout.strict);
}

}  // namespace

bool keepPiecesAsRead(const WordDocument& document, IncrementalDeflate& deflater) {
  const std::shared_ptr<const PiecesAsRead>& asRead = document.mainPartPieces;
  if (!asRead || asRead->pieces.empty() || !asRead->text || asRead->pieces.back().to != asRead->text->size()) {
    return false;
  }
  if (std::shared_ptr<MainPartLayout> layout = layoutOfTextAsRead(document, *asRead->text)) {
    return deflater.keepPieces(asRead->pieces, std::move(layout));
  }
  // The text is composed for the first write, and given to the pieces
  // where it is theirs.
  return deflater.keepPieces(asRead->pieces);
}

bool restoreLetGoText(IncrementalDeflate& deflater) {
  IncrementalDeflate::Layout kept = deflater.textlessLayout();
  if (!kept) return false;
  const auto& layout = *static_cast<const MainPartLayout*>(kept.get());
  if (layout.starts.size() != layout.blocks.size() + 1) return false;
  // The pieces check the text they take: a text that came out otherwise is
  // refused, and the write deflates in full, as do the next ones (the layout
  // goes, so it is not composed in vain again).
  const void* tried = kept.get();
  if (deflater.adoptText(composeFromLayout(layout, deflater.takeBuffer()), std::move(kept))) return true;
  if (deflater.textlessLayout().get() == tried) deflater.forgetLayout();
  return false;
}

std::optional<std::string> finalSectionXML(const WordDocument& document) {
  const DocumentPartFrame& frame = document.documentPart;
  // A body read without a final section gets none while the model's section
  // is still the default; otherwise the section goes last, as read when
  // unchanged. A stray w:sectPr kept between blocks that an edit left last
  // would be read back as the final section: the default is written after it.
  const auto& children = document.body.children;
  const RawElement* last = children.empty() ? nullptr : children.back().asRawBlockElement();
  if (!frame.kept || frame.hasFinalSection || !(document.sectionProperties == SectionProperties{}) ||
      (last != nullptr && last->name == "sectPr")) {
    return document.sectionProperties->toXML();
  }
  return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> rootStartTagIn(const std::string& text) {
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      at = text.find("-->", at + 4);
      if (at == std::string::npos) return std::nullopt;
    } else if (text.compare(at, 2, "<?") == 0) {
      at = text.find("?>", at + 2);
      if (at == std::string::npos) return std::nullopt;
    } else if (text.compare(at, 2, "<!") == 0) {
      at = text.find('>', at + 2);
      if (at == std::string::npos) return std::nullopt;
    } else {
      const std::size_t end = startTagEnd(text, at);
      if (end == std::string::npos) return std::nullopt;
      return std::make_pair(at, end);
    }
  }
  return std::nullopt;
}

RootAttributes rootAttributesOfTag(const std::string& startTag, const std::string& partPath) {
  std::string element = startTag;
  if (element.size() >= 2 && element[element.size() - 2] != '/') element.insert(element.size() - 1, "/");
  const XMLPart part(std::move(element), partPath);
  RootAttributes out;
  for (auto& attribute : reader::parseStoryRootAttributes(part)) out.push_back(std::move(attribute));
  return out;
}

MainPartText composeMainPart(const WordDocument& document, IncrementalDeflate* deflater) {
  if (deflater != nullptr) {
    // A text let go of while the session was quiet is not made again: only
    // the pieces around the edit are. Where the layout cannot vouch for
    // that, the text is made again first, and this write then edits it in
    // place and re-deflates only around the edit.
    if (std::optional<MainPartText> around = deflateAroundEdit(document, *deflater)) return std::move(*around);
    restoreLetGoText(*deflater);
  }
  PartEnds ends = partEnds(document);
  std::optional<IncrementalDeflate::Loan> loan =
      deflater != nullptr && ends.laidOut ? deflater->lendText() : std::nullopt;
  // Unless it is edited, the lent text goes back as it was, whatever fails:
  // the edit is the last step that may fail, and it changes the text whole
  // or not at all.
  struct LoanGuard {
    IncrementalDeflate* deflater;
    std::optional<IncrementalDeflate::Loan>& loan;
    void giveBack() {
      if (loan) deflater->giveBack(std::move(*std::exchange(loan, std::nullopt)));
    }
    ~LoanGuard() { giveBack(); }
  } guard{deflater, loan};
  const auto* layout = loan ? static_cast<const MainPartLayout*>(loan->layout.get()) : nullptr;
  const bool tagStays = ends.laidOut && rootTagStaysAsRead(document, layout, ends.head);
  if (loan && tagStays) {
    if (std::optional<MainPartText> patched = patchLentText(document, *loan, *layout, ends.head, ends.tail)) {
      loan.reset();  // its text is the patched one
      return std::move(*patched);
    }
  }
  guard.giveBack();
  MainPartText part = composeWhole(document, std::move(ends), tagStays, true,
                                   deflater != nullptr ? deflater->takeBuffer() : std::string());
  if (deflater != nullptr) {
    part.handback.emplace();
  } else {
    part.layout.reset();
  }
  return part;
}

MainPartText composeWholeMainPart(const WordDocument& document) {
  PartEnds ends = partEnds(document);
  const bool tagStays = ends.laidOut && rootTagStaysAsRead(document, nullptr, ends.head);
  return composeWhole(document, std::move(ends), tagStays, true, std::string());
}

std::string mainPartXML(const WordDocument& document, std::string buffer) {
  PartEnds ends = partEnds(document);
  const bool tagStays = ends.laidOut && rootTagStaysAsRead(document, nullptr, ends.head);
  return std::move(composeWhole(document, std::move(ends), tagStays, false, std::move(buffer)).text);
}

void handBackMainPart(MainPartText& part, IncrementalDeflate& deflater) noexcept {
  if (!part.handback) return;
  const std::uint64_t lent = part.handback->version;
  part.handback.reset();
  try {
    if (deflater.keepText(part.text, std::move(part.layout))) return;
    if (part.undo) {
      // Never packed: the lent text goes back as it was lent.
      part.text.replace(part.undo->from, part.undo->length, part.undo->before);
      deflater.giveBack({std::move(part.text), std::move(part.undo->layout), lent});
      return;
    }
    deflater.keepBuffer(std::move(part.text));
  } catch (...) {
    // Out of memory putting it back: the next write composes and deflates
    // in full.
  }
}

}  // namespace tessaro::writer
