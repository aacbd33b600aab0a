#include "tessaro/reader/ParagraphReader.h"

#include <string_view>

#include "tessaro/reader/AlternateContentReader.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/reader/HyperlinkReader.h"
#include "tessaro/reader/ParagraphPropertiesReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RevisionReader.h"
#include "tessaro/reader/RunReader.h"

namespace tessaro::reader {
namespace {

class Reader {
 public:
  Reader(const XMLPart& part, pugi::xml_node p, const BlockReadContext& context)
      : part_(part), p_(p), context_(context) {}

  Paragraph read() {
    readAttributes();
    pugi::xml_node pPr = p_.child("w:pPr");
    if (pPr) {
      paragraph_.properties = parseParagraphProperties(part_, pPr);
      if (auto change = readParagraphFormatChange(part_, pPr, context_.readingTime)) {
        paragraph_.paragraphFormatChangeRevisionId = change->revision.id;
        paragraph_.previousProperties = std::move(change->previousProperties);
        paragraph_.revisions.push_back(std::move(change->revision));
      }
    }

    std::int64_t position = 1;
    for (pugi::xml_node child : p_.children()) {
      if (child.type() != pugi::node_element) continue;
      if (child != pPr) readChild(child, position);
      ++position;
    }

    paragraph_.semantic =
        detectParagraphSemantic(paragraph_.properties, paragraph_.runs, context_.styles, context_.numbering);
    keepSource(paragraph_, part_.sourceOf(p_), [](const Paragraph& x) { return x.toXML(); });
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
      paragraph_.rawAttributes[std::string(name)] = std::move(value);
    }
  }

  void keepRaw(pugi::xml_node child, std::int64_t position) {
    paragraph_.unrecognizedChildren.push_back(
        {child.name()[0] ? std::string(localName(child)) : "<nil>", part_.sourceOf(child), position});
  }

  void readChild(pugi::xml_node child, std::int64_t n) {
    const std::string_view local = localName(child);
    const RelationshipsCollection& relationships = context_.relationships;
    if (local == "r") {
      Run run = parseRun(part_, child, relationships);
      run.position = n;
      std::optional<Revision> change = readFormatChange(part_, child, run, context_.readingTime);
      paragraph_.runs.push_back(std::move(run));
      if (change) paragraph_.revisions.push_back(std::move(*change));
    } else if (local == "ins" || local == "del" || local == "moveFrom" || local == "moveTo") {
      RevisionWrapperRead wrapper = parseRevisionWrapper(part_, child, relationships, n, context_.readingTime);
      if (wrapper.mixedContent) {
        paragraph_.unrecognizedChildren.push_back({wrapper.mixedContent->name, wrapper.mixedContent->xml, n});
      }
      for (auto& run : wrapper.runs) paragraph_.runs.push_back(std::move(run));
      paragraph_.revisions.push_back(std::move(wrapper.revision));
    } else if (local == "commentRangeStart" || local == "commentRangeEnd") {
      const std::optional<std::int64_t> id = intAttribute(child, "w:id");
      if (!id) return keepRaw(child, n);
      paragraph_.commentRangeMarkers.push_back(
          {local == "commentRangeStart" ? RangeMarkerKind::start : RangeMarkerKind::end, *id, n});
    } else if (local == "permStart") {
      paragraph_.permissionRangeMarkers.push_back({RangeMarkerKind::start, textAttribute(child, "w:id").value_or(""),
                                                   textAttribute(child, "w:edGrp"), textAttribute(child, "w:ed"), n});
    } else if (local == "permEnd") {
      paragraph_.permissionRangeMarkers.push_back(
          {RangeMarkerKind::end, textAttribute(child, "w:id").value_or(""), std::nullopt, std::nullopt, n});
    } else if (local == "proofErr") {
      std::optional<ProofErrorMarker::ErrorType> type;
      if (pugi::xml_attribute t = child.attribute("w:type")) type = proofErrorTypeFromRawValue(t.value());
      if (!type) return keepRaw(child, n);
      paragraph_.proofErrorMarkers.push_back({*type, n});
    } else if (local == "smartTag") {
      paragraph_.smartTags.push_back({part_.sourceOf(child), n});
    } else if (local == "customXml") {
      paragraph_.customXmlBlocks.push_back({part_.sourceOf(child), n});
    } else if (local == "dir" || local == "bdo") {
      paragraph_.bidiOverrides.push_back(
          {local == "dir" ? BidiOverrideBlock::Element::dir : BidiOverrideBlock::Element::bdo, part_.sourceOf(child),
           n});
    } else if (local == "bookmarkStart") {
      const std::optional<std::int64_t> id = intAttribute(child, "w:id");
      std::optional<std::string> name = textAttribute(child, "w:name");
      if (!id || !name) return keepRaw(child, n);
      BookmarkRangeMarker marker{RangeMarkerKind::start, *id, n, std::nullopt};
      keepSource(marker, part_.sourceOf(child),
                 [&](const BookmarkRangeMarker& m) { return m.generateParagraphXML(*name); });
      paragraph_.bookmarks.push_back({*id, std::move(*name)});
      paragraph_.bookmarkMarkers.push_back(std::move(marker));
    } else if (local == "bookmarkEnd") {
      const std::optional<std::int64_t> id = intAttribute(child, "w:id");
      if (!id) return keepRaw(child, n);
      BookmarkRangeMarker marker{RangeMarkerKind::end, *id, n, std::nullopt};
      keepSource(marker, part_.sourceOf(child),
                 [](const BookmarkRangeMarker& m) { return m.generateParagraphXML({}); });
      paragraph_.bookmarkMarkers.push_back(std::move(marker));
    } else if (local == "sdt") {
      paragraph_.contentControls.push_back(parseSDT(part_, child, std::nullopt, n));
    } else if (local == "hyperlink") {
      paragraph_.hyperlinks.push_back(parseHyperlink(part_, child, relationships, n));
    } else if (local == "fldSimple") {
      paragraph_.fieldSimples.push_back(parseFieldSimple(part_, child, relationships, n));
    } else if (local == "AlternateContent") {
      paragraph_.alternateContents.push_back(parseAlternateContent(part_, child, relationships, n));
    } else {
      keepRaw(child, n);  // a second w:pPr included
    }
  }

  const XMLPart& part_;
  pugi::xml_node p_;
  const BlockReadContext& context_;
  Paragraph paragraph_;
};

}  // namespace

Paragraph parseParagraph(const XMLPart& part, pugi::xml_node p, const BlockReadContext& context) {
  return Reader(part, p, context).read();
}

}  // namespace tessaro::reader
