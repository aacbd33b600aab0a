#include "tessaro/reader/RevisionReader.h"

#include <algorithm>
#include <string_view>

#include "tessaro/reader/ParagraphPropertiesReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RunPropertiesReader.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/text/Dates.h"

namespace tessaro::reader {
namespace {

Revision revisionFrom(pugi::xml_node element, RevisionType type, Revision::Date readingTime) {
  Revision revision;
  revision.type = type;
  revision.id = intAttribute(element, "w:id").value_or(0);
  revision.author = textAttribute(element, "w:author").value_or("Unknown");
  revision.date = readingTime;
  if (pugi::xml_attribute date = element.attribute("w:date")) {
    if (auto parsed = parseISO8601(date.value())) revision.date = *parsed;
  }
  return revision;
}

std::optional<RevisionType> wrapperType(pugi::xml_node wrapper) {
  const std::string_view local = localName(wrapper);
  if (local == "ins") return RevisionType::insertion;
  if (local == "del") return RevisionType::deletion;
  if (local == "moveFrom") return RevisionType::moveFrom;
  if (local == "moveTo") return RevisionType::moveTo;
  return std::nullopt;
}

}  // namespace

namespace {

bool revisionAddsText(RevisionType type) { return type == RevisionType::insertion || type == RevisionType::moveTo; }

// The range and proofing markers a wrapper may hold among its runs: the
// paragraph holds them as it holds them outside a wrapper.
bool isWrappedMarker(std::string_view local) {
  return local == "proofErr" || local == "bookmarkStart" || local == "bookmarkEnd" || local == "commentRangeStart" ||
         local == "commentRangeEnd" || local == "permStart" || local == "permEnd";
}

// Whether the wrapper is read as runs carrying its mark: its children are
// runs and markers, and in a wrapper not nested itself (`type` given),
// removals (additions) nested in an addition (removal) holding runs and
// markers alone. One holding markers needs a run to carry its mark.
bool readsAsMarkedRuns(pugi::xml_node wrapper, std::optional<RevisionType> type) {
  bool run = false;
  bool marker = false;
  for (pugi::xml_node child : wrapper.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localName(child);
    if (local == "r") {
      run = true;
    } else if (isWrappedMarker(local)) {
      marker = true;
    } else {
      const std::optional<RevisionType> inner = type ? wrapperType(child) : std::nullopt;
      if (!inner || revisionAddsText(*inner) == revisionAddsText(*type) || !readsAsMarkedRuns(child, std::nullopt)) {
        return false;
      }
      run = run || child.child("w:r");
    }
  }
  return run || !marker;
}

// The text a run of a wrapper of this kind records: deleted text from its
// w:delText values, any other from its text.
void appendRecordedText(pugi::xml_node r, const Run& run, RevisionType type, std::string& out) {
  if (type != RevisionType::deletion) {
    out += run.text;
    return;
  }
  for (pugi::xml_node deleted : r.children("w:delText")) out += elementText(deleted);
}

void recordWrapperText(Revision& revision, std::string joined) {
  revision.content = joined;
  if (revisionAddsText(revision.type)) {
    revision.newText = std::move(joined);
  } else {
    revision.originalText = std::move(joined);
  }
}

}  // namespace

RevisionWrapperRead parseRevisionWrapper(const XMLPart& part, pugi::xml_node wrapper,
                                         const RelationshipsCollection& relationships, Revision::Date readingTime) {
  const RevisionType type = wrapperType(wrapper).value_or(RevisionType::insertion);
  RevisionWrapperRead read{revisionFrom(wrapper, type, readingTime), {}, std::nullopt};
  if (!readsAsMarkedRuns(wrapper, type)) {
    read.mixedContent = RawElement{std::string(localName(wrapper)), part.sourceOf(wrapper)};
    read.revision.isMixedContentWrapper = true;
    return read;
  }
  const auto readRun = [&](pugi::xml_node r, std::int64_t id) -> Run& {
    Run run = parseRun(part, r, relationships);
    run.revisionId = id;
    if (auto change = readFormatChange(part, r, run, readingTime)) read.formatChanges.push_back(std::move(*change));
    return read.runs.emplace_back(std::move(run));
  };
  const auto placeMarker = [&](pugi::xml_node marker) { read.markers.push_back({read.runs.size(), marker}); };
  std::string joined;
  for (pugi::xml_node child : wrapper.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localName(child);
    if (local == "r") {
      appendRecordedText(child, readRun(child, read.revision.id), type, joined);
      continue;
    }
    if (isWrappedMarker(local)) {
      placeMarker(child);
      continue;
    }
    // A nested wrapper: its runs carry the removal's id, and the addition's beside it.
    Revision inner = revisionFrom(child, *wrapperType(child), readingTime);
    const bool outerAdds = revisionAddsText(type);
    std::string innerText;
    for (pugi::xml_node r : child.children()) {
      if (r.type() != pugi::node_element) continue;
      if (localName(r) != "r") {
        placeMarker(r);
        continue;
      }
      Run& run = readRun(r, outerAdds ? inner.id : read.revision.id);
      run.extras.edit().additionRevisionId = outerAdds ? read.revision.id : inner.id;
      const RevisionType removal = outerAdds ? inner.type : type;
      appendRecordedText(r, run, removal, innerText);
    }
    joined += innerText;
    recordWrapperText(inner, std::move(innerText));
    read.nested.push_back(std::move(inner));
  }
  recordWrapperText(read.revision, std::move(joined));
  return read;
}

std::optional<Revision> readFormatChange(const XMLPart& part, pugi::xml_node r, Run& run,
                                         Revision::Date readingTime) {
  pugi::xml_node change = r.child("w:rPr").child("w:rPrChange");
  if (!change) return std::nullopt;
  Revision revision = revisionFrom(change, RevisionType::formatChange, readingTime);
  pugi::xml_node previous = change.child("w:rPr");
  revision.previousFormat = previous ? parseRunProperties(part, previous) : RunProperties{};
  revision.previousFormatDescription = summarizeRunPropertiesXML(previous);

  run.extras.edit().formatChangeRevisionId = revision.id;
  if (run.properties.extras->rawChildren) {
    auto& kept = run.properties.extras.edit().rawChildren;
    std::erase_if(*kept, [](const RawElement& e) { return e.name == "rPrChange"; });
    if (kept->empty()) kept.reset();
  }
  // The run as read holds the change, which must go once the change is
  // accepted; from now on the run is written from the model and the mark.
  run.source = {};
  return revision;
}

std::optional<ParagraphFormatChangeRead> readParagraphFormatChange(const XMLPart& part, pugi::xml_node pPr,
                                                                   Revision::Date readingTime) {
  pugi::xml_node change = pPr.child("w:pPrChange");
  if (!change) return std::nullopt;
  ParagraphFormatChangeRead read{revisionFrom(change, RevisionType::paragraphChange, readingTime), {}};
  pugi::xml_node previous = change.child("w:pPr");
  read.revision.previousFormatDescription = summarizeParagraphPropertiesXML(part, previous);
  if (previous) read.previousProperties = parseParagraphProperties(part, previous);
  return read;
}

}  // namespace tessaro::reader
