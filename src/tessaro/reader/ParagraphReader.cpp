#include "tessaro/reader/ParagraphReader.h"

#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/models/TrackedRuns.h"
#include "tessaro/reader/AlternateContentReader.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/reader/HyperlinkReader.h"
#include "tessaro/reader/ParagraphPropertiesReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RevisionReader.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro::reader {
namespace {

// Whether the control's content (and each nested control's) opens with an
// element of the main namespace, as the model holds XML content: content
// that opens otherwise (alternate content, math) would be taken for text and
// written escaped once the control is rewritten, so such a control is kept
// as read.
bool contentOpensAsModelled(pugi::xml_node sdt) {
  const pugi::xml_node content = sdt.child("w:sdtContent");
  bool first = true;
  for (pugi::xml_node child : content.children()) {
    if (child.type() != pugi::node_element) continue;
    if (hasLocalName(child, {"sdt"})) {
      if (!contentOpensAsModelled(child)) return false;
      continue;
    }
    if (first && !std::string_view(child.name()).starts_with("w:")) return false;
    first = false;
  }
  return true;
}

// Gives a wrapper read with a repeated id the one it was given instead: its
// record, its runs, and the start tag of a wrapper kept as read. The
// changes nested in it are given theirs (`nestedIds`, in order) the same way.
void renumber(RevisionWrapperRead& wrapper, std::int64_t id, const std::vector<std::int64_t>& nestedIds) {
  const std::int64_t read = wrapper.revision.id;
  const auto nestedId = [&](std::int64_t was) {
    for (std::size_t k = 0; k < wrapper.nested.size(); ++k) {
      if (wrapper.nested[k].id == was) return nestedIds[k];
    }
    return was;
  };
  bool nestedMoved = false;
  for (std::size_t k = 0; k < wrapper.nested.size(); ++k) nestedMoved = nestedMoved || nestedIds[k] != wrapper.nested[k].id;
  if (id == read && !nestedMoved) return;
  const RevisionType type = wrapper.revision.type;
  const bool outerAdds = type == RevisionType::insertion || type == RevisionType::moveTo;
  for (Run& run : wrapper.runs) {
    const std::optional<std::int64_t> addition = run.extras->additionRevisionId;
    if (!addition) {
      run.revisionId = id;
    } else if (outerAdds) {
      run.extras.edit().additionRevisionId = id;  // an addition holding a removal
      run.revisionId = nestedId(run.revisionId.value_or(0));
    } else {
      run.revisionId = id;  // a removal holding an addition
      run.extras.edit().additionRevisionId = nestedId(*addition);
    }
  }
  for (std::size_t k = 0; k < wrapper.nested.size(); ++k) wrapper.nested[k].id = nestedIds[k];
  wrapper.revision.id = id;
  if (!wrapper.mixedContent) return;
  std::string& xml = wrapper.mixedContent->xml;
  const std::string attribute = "w:id=\"" + std::to_string(read) + "\"";
  const auto tagEnd = startTagClose(xml);
  const auto at = xml.find(attribute);
  if (at != std::string::npos && at < tagEnd) {
    xml.replace(at, attribute.size(), "w:id=\"" + std::to_string(id) + "\"");
  }
}

class ParagraphParser {
 public:
  ParagraphParser(const XMLPart& part, pugi::xml_node p, const BlockReadContext& context)
      : part_(part), p_(p), context_(context) {}

  std::int64_t claimRevisionId(std::int64_t id) const {
    return context_.revisionIds ? context_.revisionIds->claim(id) : id;
  }

  Paragraph read() {
    readAttributes();
    pugi::xml_node pPr = p_.child("w:pPr");
    if (pPr) {
      paragraph_.properties = parseParagraphProperties(part_, pPr);
      if (auto change = readParagraphFormatChange(part_, pPr, context_.readingTime)) {
        change->revision.id = claimRevisionId(change->revision.id);
        ParagraphExtras& extras = paragraph_.extras.edit();
        extras.paragraphFormatChangeRevisionId = change->revision.id;
        extras.previousProperties = std::move(change->previousProperties);
        extras.revisions.push_back(std::move(change->revision));
      }
    }

    // Sized once: most children (runs, markers) are one child each.
    std::size_t count = 0;
    for (pugi::xml_node child : p_.children()) count += child.type() == pugi::node_element && child != pPr ? 1 : 0;
    paragraph_.children.reserve(count);

    std::int64_t position = 1;
    for (pugi::xml_node child : p_.children()) {
      if (child.type() != pugi::node_element) continue;
      if (child != pPr) readChild(child, position);
      ++position;
    }
    paragraph_.children.shrink_to_fit();  // held as long as the document is open

    paragraph_.semantic = context_.semantics.of(paragraph_, context_.styles, context_.numbering);
    paragraph_.source = part_.sourceText(p_);
    return std::move(paragraph_);
  }

 private:
  void readAttributes() {
    for (pugi::xml_attribute a : p_.attributes()) {
      const std::string_view name = a.name();
      std::string value = keepXMLCharacters(a.value());
      if (name == "w14:paraId" || name == "w14:textId") {
        if (!value.empty()) (name == "w14:paraId" ? paragraph_.w14ParaId : paragraph_.w14TextId) = std::move(value);
        continue;
      }
      paragraph_.extras.edit().rawAttributes[std::string(name)] = std::move(value);
    }
  }

  // A control showing its placeholder, and each nested one that does,
  // remembers the style the placeholder is shown in.
  void notePlaceholderStyle(ContentControl& control) {
    if (control.contentAsRead.runs && control.sdt.showingPlaceholder.value_or(false)) {
      control.contentAsRead.placeholderStyle = placeholderTextStyle(context_.styles);
    }
    for (ContentControl& nested : control.children) notePlaceholderStyle(nested);
  }

  void keepRaw(pugi::xml_node child) {
    paragraph_.children.emplace_back(
        RawElement{child.name()[0] ? std::string(localName(child)) : "<nil>", part_.sourceOf(child)});
  }

  // `n` is the child's 1-based place among the element children of the w:p
  // (counting w:pPr); it names hyperlinks that have no target.
  void readChild(pugi::xml_node child, std::int64_t n) {
    const std::string_view local = localName(child);
    const RelationshipsCollection& relationships = context_.relationships;
    auto& children = paragraph_.children;
    if (local == "r") {
      Run run = parseRun(part_, child, relationships);
      std::optional<Revision> change = readFormatChange(part_, child, run, context_.readingTime);
      if (change) {
        change->id = claimRevisionId(change->id);
        run.extras.edit().formatChangeRevisionId = change->id;
      }
      children.emplace_back(context_.runs ? context_.runs->hold(std::move(run)) : Shared<Run>(std::move(run)));
      if (change) paragraph_.extras.edit().revisions.push_back(std::move(*change));
    } else if (local == "ins" || local == "del" || local == "moveFrom" || local == "moveTo") {
      RevisionWrapperRead wrapper = parseRevisionWrapper(part_, child, relationships, context_.readingTime);
      if (continueRemoval(wrapper, n)) return;
      const std::int64_t outer = claimRevisionId(wrapper.revision.id);
      std::vector<std::int64_t> nestedIds;
      for (const Revision& inner : wrapper.nested) nestedIds.push_back(claimRevisionId(inner.id));
      renumber(wrapper, outer, nestedIds);
      if (wrapper.mixedContent) children.emplace_back(std::move(*wrapper.mixedContent));
      paragraph_.extras.edit().revisions.push_back(std::move(wrapper.revision));
      for (Revision& inner : wrapper.nested) paragraph_.extras.edit().revisions.push_back(std::move(inner));
      for (Revision& change : wrapper.formatChanges) {
        const std::int64_t read = change.id;
        change.id = claimRevisionId(read);
        for (Run& run : wrapper.runs) {
          if (run.extras->formatChangeRevisionId == read) run.extras.edit().formatChangeRevisionId = change.id;
        }
        paragraph_.extras.edit().revisions.push_back(std::move(change));
      }
      placeRuns(wrapper, n);
      lastRemoval_.reset();
      if (plainRemoval(wrapper) && outer == wrapper.revision.id) {
        lastRemoval_ = LastRemoval{outer, paragraph_.extras->revisions.size() - 1, children.size()};
      }
    } else if (local == "commentRangeStart" || local == "commentRangeEnd") {
      const std::optional<std::int64_t> id = intAttribute(child, "w:id");
      if (!id) return keepRaw(child);
      children.emplace_back(
          CommentRangeMarker{local == "commentRangeStart" ? RangeMarkerKind::start : RangeMarkerKind::end, *id});
    } else if (local == "permStart") {
      children.emplace_back(PermissionRangeMarker{RangeMarkerKind::start, textAttribute(child, "w:id").value_or(""),
                                                  textAttribute(child, "w:edGrp"), textAttribute(child, "w:ed")});
    } else if (local == "permEnd") {
      children.emplace_back(PermissionRangeMarker{RangeMarkerKind::end, textAttribute(child, "w:id").value_or(""),
                                                  std::nullopt, std::nullopt});
    } else if (local == "proofErr") {
      std::optional<ProofErrorMarker::ErrorType> type;
      if (pugi::xml_attribute t = child.attribute("w:type")) type = fromRawValue<ProofErrorMarker::ErrorType>(t.value());
      if (!type) return keepRaw(child);
      children.emplace_back(ProofErrorMarker{*type});
    } else if (local == "bookmarkStart" || local == "bookmarkEnd") {
      const bool start = local == "bookmarkStart";
      const std::optional<std::int64_t> id = intAttribute(child, "w:id");
      std::optional<std::string> name = start ? textAttribute(child, "w:name") : std::nullopt;
      if (!id || (start && !name)) return keepRaw(child);
      BookmarkRangeMarker marker{start ? RangeMarkerKind::start : RangeMarkerKind::end, *id, std::move(name), {}};
      marker.source = part_.sourceText(child);
      children.emplace_back(std::move(marker));
    } else if (local == "sdt") {
      if (!contentOpensAsModelled(child)) return keepRaw(child);
      ContentControl control = parseSDT(part_, child, std::nullopt);
      notePlaceholderStyle(control);
      children.emplace_back(std::move(control));
    } else if (local == "hyperlink") {
      children.emplace_back(parseHyperlink(part_, child, relationships, n, context_.hyperlinkPrefix));
    } else if (local == "fldSimple") {
      children.emplace_back(parseFieldSimple(part_, child, relationships));
    } else if (local == "AlternateContent") {
      children.emplace_back(parseAlternateContent(part_, child, relationships));
    } else {
      keepRaw(child);  // smart tags, custom XML, w:dir and w:bdo, a second w:pPr, ...
    }
  }

  // The wrapper's runs as the paragraph's own; the markers among them stand
  // where they stood.
  void placeRuns(RevisionWrapperRead& wrapper, std::int64_t n) {
    auto& children = paragraph_.children;
    std::size_t placed = 0;
    for (const RevisionWrapperRead::PlacedMarker& marker : wrapper.markers) {
      for (; placed < marker.runsBefore; ++placed) children.emplace_back(std::move(wrapper.runs[placed]));
      readChild(marker.node, n);
    }
    for (; placed < wrapper.runs.size(); ++placed) children.emplace_back(std::move(wrapper.runs[placed]));
  }

  // A deletion or either end of a move of runs (and markers), nothing nested in it.
  static bool plainRemoval(const RevisionWrapperRead& wrapper) {
    const RevisionType type = wrapper.revision.type;
    return (type == RevisionType::deletion || type == RevisionType::moveFrom || type == RevisionType::moveTo) &&
           !wrapper.mixedContent &&
           wrapper.nested.empty() && wrapper.formatChanges.empty();
  }

  // A removal (or a move's arrival) of the id, kind, author and date of the
  // paragraph's last one, with only links or simple fields between them,
  // each holding a change of that id as its whole content: one change run
  // across them (a w:del may not hold a link), read as one, its text
  // joined. True when taken so.
  bool continueRemoval(RevisionWrapperRead& wrapper, std::int64_t n) {
    if (!lastRemoval_ || !plainRemoval(wrapper) || wrapper.revision.id != lastRemoval_->id) return false;
    const Revision& last = paragraph_.extras->revisions[lastRemoval_->record];
    const Revision& next = wrapper.revision;
    if (last.type != next.type || last.author != next.author || last.date != next.date) return false;
    auto& children = paragraph_.children;
    bool across = false;
    for (std::size_t i = lastRemoval_->childrenEnd; i < children.size(); ++i) {
      const bool held = changeHeldWhole(children[i]) == next.id;
      if (!held && !standsInChangeWrapper(children[i])) return false;
      across = across || held;
    }
    if (!across) return false;
    Revision& joined = paragraph_.extras.edit().revisions.edit(lastRemoval_->record);
    if (next.originalText) joined.originalText = joined.originalText.value_or("") + *next.originalText;
    if (next.content) joined.content = joined.content.value_or("") + *next.content;
    if (next.newText) joined.newText = joined.newText.value_or("") + *next.newText;
    placeRuns(wrapper, n);
    lastRemoval_->childrenEnd = children.size();
    return true;
  }

  // The paragraph's last removal read, while it may go on across a link.
  struct LastRemoval {
    std::int64_t id;
    std::size_t record;       // its record among the paragraph's
    std::size_t childrenEnd;  // the children after its runs
  };

  const XMLPart& part_;
  pugi::xml_node p_;
  const BlockReadContext& context_;
  Paragraph paragraph_;
  std::optional<LastRemoval> lastRemoval_;
};

}  // namespace

Paragraph parseParagraph(const XMLPart& part, pugi::xml_node p, const BlockReadContext& context) {
  return ParagraphParser(part, p, context).read();
}

}  // namespace tessaro::reader
