#include "tessaro/operations/WatermarkOperations.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/models/ImageDimensions.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/ImageInsertion.h"
#include "tessaro/package/StrictNames.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

constexpr std::string_view kMarker = "PowerPlusWaterMarkObject";

// The shape is self-contained: it declares the VML namespaces it uses, so a
// header read without them needs no change to its root.
constexpr std::string_view kPictStart =
    "<w:r><w:rPr><w:noProof/></w:rPr><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    "xmlns:r=\"";
constexpr std::string_view kPictEnd = "</w:pict></w:r>";

// The start of the shape's run in `header`: its picture id is in the
// relationships namespace of the header, the Strict one in a header read in
// the Strict vocabulary.
std::string pictStart(const Header& header) {
  std::string_view relationships = ns::relationships;
  const auto declared = header.rootAttributes.find("xmlns:r");
  if (declared != header.rootAttributes.end() && declared->second == strictName(ns::relationships)) {
    relationships = declared->second;
  }
  return std::string(kPictStart) + std::string(relationships) + "\">";
}

constexpr std::string_view kTextShapeType =
    "<v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
    "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/>"
    "<v:f eqn=\"sum 21600 0 @1\"/><v:f eqn=\"sum 0 0 @2\"/><v:f eqn=\"sum 21600 0 @3\"/><v:f eqn=\"if @0 @3 0\"/>"
    "<v:f eqn=\"if @0 21600 @1\"/><v:f eqn=\"if @0 0 @2\"/><v:f eqn=\"if @0 @4 21600\"/><v:f eqn=\"mid @5 @6\"/>"
    "<v:f eqn=\"mid @8 @5\"/><v:f eqn=\"mid @7 @8\"/><v:f eqn=\"mid @6 @7\"/><v:f eqn=\"sum @6 0 @5\"/>"
    "</v:formulas><v:path textpathok=\"t\" o:connecttype=\"custom\" o:connectlocs=\"@9,0;@10,10800;@11,21600;"
    "@12,10800\" o:connectangles=\"270,180,90,0\"/><v:textpath on=\"t\" fitshape=\"t\"/><v:handles>"
    "<v:h position=\"#0,bottomRight\" xrange=\"6629,14971\"/></v:handles><o:lock v:ext=\"edit\" text=\"t\" "
    "shapetype=\"t\"/></v:shapetype>";

constexpr std::string_view kPictureShapeType =
    "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" o:preferrelative=\"t\" "
    "path=\"m@4@5l@4@11@9@11@9@5xe\" filled=\"f\" stroked=\"f\"><v:stroke joinstyle=\"miter\"/><v:formulas>"
    "<v:f eqn=\"if lineDrawn pixelLineWidth 0\"/><v:f eqn=\"sum @0 1 0\"/><v:f eqn=\"sum 0 0 @1\"/>"
    "<v:f eqn=\"prod @2 1 2\"/><v:f eqn=\"prod @3 21600 pixelWidth\"/><v:f eqn=\"prod @3 21600 pixelHeight\"/>"
    "<v:f eqn=\"sum @0 0 1\"/><v:f eqn=\"prod @6 1 2\"/><v:f eqn=\"prod @7 21600 pixelWidth\"/>"
    "<v:f eqn=\"sum @8 21600 0\"/><v:f eqn=\"prod @7 21600 pixelHeight\"/><v:f eqn=\"sum @10 21600 0\"/>"
    "</v:formulas><v:path o:extrusionok=\"f\" gradientshapeok=\"t\" o:connecttype=\"rect\"/>"
    "<o:lock v:ext=\"edit\" aspectratio=\"t\"/></v:shapetype>";

// Centred on the page margins, behind the text.
std::string shapeStyle(std::int64_t widthPt, std::int64_t heightPt, std::int64_t rotation) {
  std::string style = "position:absolute;margin-left:0;margin-top:0;width:" + std::to_string(widthPt) +
                      "pt;height:" + std::to_string(heightPt) + "pt";
  if (rotation != 0) style += ";rotation:" + std::to_string(rotation);
  return style +
         ";z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;"
         "mso-position-vertical:center;mso-position-vertical-relative:margin";
}


// True when the XML holds a watermark shape: the marker id, or a VML shape
// of the text-path type 136.
bool holdsWatermark(std::string_view xml) {
  if (xml.find(kMarker) != std::string_view::npos) return true;
  for (std::size_t at = xml.find("<v:shape"); at != std::string_view::npos; at = xml.find("<v:shape", at + 1)) {
    const std::size_t nameEnd = at + 8;
    if (nameEnd < xml.size() && xml[nameEnd] != ' ' && xml[nameEnd] != '\t' && xml[nameEnd] != '\n' &&
        xml[nameEnd] != '\r') {
      continue;  // v:shapetype and the like
    }
    const std::size_t tagEnd = startTagClose(xml, at);
    const std::string_view tag = xml.substr(at, tagEnd == std::string_view::npos ? std::string_view::npos : tagEnd - at);
    if (rawAttributeValue(tag, "o:spt") == "136") return true;
  }
  return false;
}

std::string childXML(const ParagraphChild& child) {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Shared<RawElement>>) {
          return value->xml;
        } else if constexpr (std::is_same_v<T, Shared<AlternateContent>>) {
          return value->rawXML;
        } else if constexpr (requires { value->toXML(); }) {
          return value->toXML();
        } else {
          return value.toXML();
        }
      },
      child.value);
}

// The ids of r:id="..." attributes in the XML.
std::vector<std::string> referencedIds(std::string_view xml) {
  std::vector<std::string> ids;
  for (std::size_t at = xml.find("r:id=\""); at != std::string_view::npos; at = xml.find("r:id=\"", at + 1)) {
    const std::size_t start = at + 6;
    const std::size_t end = xml.find('"', start);
    if (end == std::string_view::npos) break;
    ids.emplace_back(xml.substr(start, end - start));
  }
  return ids;
}

// Removes the watermark children of the paragraphs of the blocks (block
// content controls entered); collects their XML. True when any went.
bool removeFromBlocks(std::vector<BodyChild>& blocks, std::string& removedXML) {
  bool changed = false;
  for (BodyChild& block : blocks) {
    if (const Paragraph* read = block.asParagraph()) {
      const bool any = std::any_of(read->children.begin(), read->children.end(),
                                   [](const ParagraphChild& c) { return holdsWatermark(childXML(c)); });
      if (!any) continue;
      std::erase_if(block.editParagraph()->children, [&](const ParagraphChild& c) {
        std::string xml = childXML(c);
        if (!holdsWatermark(xml)) return false;
        removedXML += xml;
        return true;
      });
      changed = true;
    } else if (const auto* control = block.asContentControl()) {
      std::vector<BodyChild> inner = control->children;
      if (removeFromBlocks(inner, removedXML)) {
        block.editContentControl()->children = std::move(inner);
        changed = true;
      }
    }
  }
  return changed;
}

// Removes the watermarks of one header; true when it changed. The targets
// of the relationships that went with them are added to `dropped`.
bool removeFromHeader(Header& header, std::vector<std::string>& dropped) {
  std::string removedXML;
  if (!removeFromBlocks(header.bodyChildren, removedXML)) return false;
  // A relationship only the removed shapes used goes with them.
  const std::string remaining = header.modelXML();
  for (const std::string& id : referencedIds(removedXML)) {
    if (remaining.find("\"" + id + "\"") != std::string::npos) continue;
    std::erase_if(header.relationships.relationships, [&](const Relationship& r) {
      if (r.id != id) return false;
      dropped.push_back(r.target);
      return true;
    });
  }
  return true;
}

// Whether any header or footer still refers to the target.
bool targetedByStoryParts(const WordDocument& document, const std::string& target) {
  auto refers = [&](const auto& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const auto& part) {
      return std::any_of(part.relationships.relationships.begin(), part.relationships.relationships.end(),
                         [&](const Relationship& r) { return r.target == target; });
    });
  };
  return refers(document.headers) || refers(document.footers);
}

// A picture part a removed watermark showed goes too when nothing else shows
// it: no header or footer relationship names it and no picture of the body
// shows the image entry a watermark made for it.
void dropUnusedWatermarkImages(WordDocument& document, const std::vector<std::string>& dropped) {
  for (const std::string& target : dropped) {
    if (!target.starts_with("media/") || targetedByStoryParts(document, target)) continue;
    const std::string fileName = target.substr(6);
    for (std::size_t i = document.images.size(); i-- > 0;) {
      const ImageReference& image = document.images.get()[i];
      if (image.fileName != fileName) continue;
      bool shown = false;
      for (const Paragraph* paragraph : document.getAllParagraphs()) {
        for (const Run* run : paragraph->runs()) shown = shown || (run->drawing && run->drawing->imageId == image.id);
      }
      if (shown) continue;
      document.images.erase(i);
      document.markPartDirty("word/" + target);
      document.markPartDirty("word/_rels/document.xml.rels");
      document.markPartDirty("[Content_Types].xml");
    }
  }
}

void removeWatermarksFromHeaders(WordDocument& document) {
  std::vector<std::string> dropped;
  for (std::size_t i = 0; i < document.headers.size(); ++i) {
    Header header = document.headers.get()[i];
    if (!removeFromHeader(header, dropped)) continue;
    document.markPartDirty("word/" + header.fileName());
    document.headers[i] = std::move(header);
  }
  dropUnusedWatermarkImages(document, dropped);
}

// Puts the run, built by `shapeFor(headerIndex, header)`, at the start of
// the first paragraph of every header (a default header made first when
// there is none); earlier watermarks are replaced.
void ensureHeader(WordDocument& document) {
  if (document.headers.empty()) addHeader(document, "", HeaderFooterType::default_);
}

template <typename ShapeFor>
void placeInHeaders(WordDocument& document, ShapeFor&& shapeFor) {
  ensureHeader(document);
  removeWatermarksFromHeaders(document);
  for (std::size_t i = 0; i < document.headers.size(); ++i) {
    Header header = document.headers.get()[i];
    Run run;
    run.rawXML = pictStart(header) + shapeFor(i, header) + std::string(kPictEnd);
    auto first = std::find_if(header.bodyChildren.begin(), header.bodyChildren.end(),
                              [](const BodyChild& c) { return c.asParagraph() != nullptr; });
    if (first == header.bodyChildren.end()) {
      header.bodyChildren.insert(header.bodyChildren.begin(), BodyChild::paragraph(Paragraph()));
      first = header.bodyChildren.begin();
    }
    auto& children = first->editParagraph()->children;
    children.insert(children.begin(), ParagraphChild(std::move(run)));
    document.markPartDirty("word/" + header.fileName());
    document.headers[i] = std::move(header);
  }
}

std::string shapeId(std::size_t index) { return std::string(kMarker) + std::to_string(index + 1); }

// A relationship id no relationship of the header uses.
}  // namespace

void insertTextWatermark(WordDocument& document, const TextWatermark& watermark) {
  // Word's own limits for a font size; the box is about as wide as the text.
  const std::int64_t size = std::clamp<std::int64_t>(watermark.size, 1, 1638);
  const std::int64_t characters = std::clamp<std::int64_t>(text::characterCount(watermark.text), 1, 10000);
  const std::int64_t rotation = ((watermark.rotation % 360) + 360) % 360;
  std::string font = watermark.font;
  std::erase_if(font, [](char c) { return c == '"' || c == ';'; });
  std::string shape(kTextShapeType);
  placeInHeaders(document, [&](std::size_t index, const Header&) {
    std::string out = "<v:shape id=\"" + shapeId(index) + "\" o:spt=\"136\" type=\"#_x0000_t136\" style=\"" +
                      shapeStyle(size * characters * 6 / 10, size, rotation) + "\" o:allowincell=\"f\" fillcolor=\"" +
                      (isSixHexDigits(watermark.color) ? "#" + watermark.color : std::string("silver")) +
                      "\" stroked=\"f\">";
    if (watermark.semitransparent) out += "<v:fill opacity=\".5\"/>";
    out += "<v:textpath style=\"" + escapeXMLAttribute("font-family:\"" + font + "\";font-size:1pt") +
           "\" string=\"" + escapeXMLAttribute(watermark.text) + "\"/><w10:wrap anchorx=\"margin\" anchory=\"margin\"/>" +
           "</v:shape>";
    return shape + out;
  });
}

void insertImageWatermark(WordDocument& document, const std::string& path, std::int64_t scale, bool washout) {
  std::vector<std::uint8_t> bytes;
  ImageDimensions dimensions;
  try {
    bytes = readFileBytes(path);
    dimensions = ImageDimensions::fromBytes(lowerCasedExtension(path), bytes);
  } catch (const std::exception&) {
    throw WordError::invalidParameter("image_path", "not a readable PNG or JPEG image file: " + path);
  }
  // The new header, if any, takes its relationship id before the image does.
  ensureHeader(document);
  ImageReference image = ImageReference::fromBytes(std::move(bytes), unusedMediaFileName(document, lastPathComponent(path)),
                                                   nextDocumentRelationshipId(document));
  // Pixels at 96 dpi are three quarters of a point; sizes stay within a page's reach.
  const std::int64_t percent = std::clamp<std::int64_t>(scale, 1, 10000);
  const auto points = [&](std::int64_t px) { return std::max<std::int64_t>(1, std::min<std::int64_t>(px, 100000) * 3 * percent / 400); };
  const std::string target = "media/" + image.fileName;
  const std::string mediaPart = "word/" + target;
  placeInHeaders(document, [&](std::size_t index, Header& header) {
    const std::string id = nextPartRelationshipId(header.relationships);
    header.relationships.relationships.push_back(Relationship::make(id, RelationshipType::image, target));
    std::string out(kPictureShapeType);
    out += "<v:shape id=\"" + shapeId(index) + "\" type=\"#_x0000_t75\" style=\"" +
           shapeStyle(points(dimensions.widthPx), points(dimensions.heightPx), 0) +
           "\" o:allowincell=\"f\"><v:imagedata r:id=\"" + id + "\" o:title=\"\"";
    if (washout) out += " gain=\"19661f\" blacklevel=\"22938f\"";
    out += "/><w10:wrap anchorx=\"margin\" anchory=\"margin\"/></v:shape>";
    return out;
  });
  document.images.push_back(std::move(image));
  document.markPartDirty(mediaPart);
  document.markPartDirty("word/_rels/document.xml.rels");
  document.markPartDirty("[Content_Types].xml");
}

void removeWatermarks(WordDocument& document) { removeWatermarksFromHeaders(document); }

}  // namespace tessaro
