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

RevisionWrapperRead parseRevisionWrapper(const XMLPart& part, pugi::xml_node wrapper,
                                         const RelationshipsCollection& relationships, Revision::Date readingTime) {
  const RevisionType type = wrapperType(wrapper).value_or(RevisionType::insertion);
  RevisionWrapperRead read{revisionFrom(wrapper, type, readingTime), {}, std::nullopt};
  if (hasNonRunChild(wrapper)) {
    read.mixedContent = RawElement{std::string(localName(wrapper)), part.sourceOf(wrapper)};
    read.revision.isMixedContentWrapper = true;
    return read;
  }
  std::string joined;
  for (pugi::xml_node r : wrapper.children("w:r")) {
    if (type == RevisionType::deletion) {
      for (pugi::xml_node deleted : r.children("w:delText")) joined += elementText(deleted);
    }
    Run run = parseRun(part, r, relationships);
    run.revisionId = read.revision.id;
    if (auto change = readFormatChange(part, r, run, readingTime)) read.formatChanges.push_back(std::move(*change));
    if (type != RevisionType::deletion) joined += run.text;
    read.runs.push_back(std::move(run));
  }
  read.revision.content = joined;
  if (type == RevisionType::insertion || type == RevisionType::moveTo) {
    read.revision.newText = joined;
  } else {
    read.revision.originalText = joined;
  }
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
  read.revision.previousFormatDescription = summarizeParagraphPropertiesXML(previous);
  if (previous) read.previousProperties = parseParagraphProperties(part, previous);
  return read;
}

}  // namespace tessaro::reader
