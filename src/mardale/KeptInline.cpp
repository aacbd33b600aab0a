// The inline Markdown of content the model keeps as XML: content controls,
// smart tags, custom XML, alternate content. Their runs keep their emphasis
// and pictures, as the paragraph's own runs do.
#include <pugixml.hpp>

#include <sstream>

#include "mardale/WordConverter.h"
#include "tessaro/models/KeptPictures.h"
#include "tessaro/models/ShownText.h"
#include "tessaro/reader/ReaderSupport.h"

namespace mardale {
namespace {

std::string_view localNameOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Parts that show no text where they stand: deleted and moved-away content,
// properties, the choice of alternate content (its fallback is read, as for
// plain text).
bool showsNothing(std::string_view local) {
  return local == "del" || local == "moveFrom" || local == "rPr" || local == "pPr" || local == "sdtPr" ||
         local == "sdtEndPr" || local == "smartTagPr" || local == "customXmlPr" || local == "Choice";
}

bool isOn(pugi::xml_node properties, const char* name) {
  const pugi::xml_node element = properties.child(name);
  if (!element) return false;
  const auto value = tessaro::reader::onOffValue(element);
  return value && value->isOn();
}

std::string printed(pugi::xml_node node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

void formatRunXML(pugi::xml_node run, ConversionContext& context, ParagraphLine& line) {
  const std::string xml = printed(run);
  for (const auto& picture : tessaro::picturesInXML(xml)) {
    line.picture(WordConverter::formatPicture(picture.description.empty() ? picture.name : picture.description,
                                             picture.imageId, context, nullptr));
  }
  std::string shown;
  tessaro::appendShownTextOfXML(xml, shown, line.fields);
  const pugi::xml_node properties = run.child("w:rPr");
  line.shownText(shown, {isOn(properties, "w:b"), isOn(properties, "w:i"), isOn(properties, "w:strike")});
}

void formatChildren(pugi::xml_node node, ConversionContext& context, ParagraphLine& line) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localNameOf(child.name());
    if (showsNothing(local)) continue;
    if (local == "r" || local == "oMath" || local == "oMathPara") {
      formatRunXML(child, context, line);
    } else {
      formatChildren(child, context, line);  // content, nested containers, inserted and moved-here text
    }
  }
}

}  // namespace

void WordConverter::formatKeptXML(std::string_view xml, ConversionContext& context, ParagraphLine& line) {
  if (!xml.starts_with("<")) {
    line.shownText(xml);  // a control's text content, written as one run
    return;
  }
  // pugixml reads prefixes as part of the names: one root around the
  // fragment is all it needs.
  std::string wrapped = "<fragment>";
  wrapped += xml;
  wrapped += "</fragment>";
  pugi::xml_document document;
  if (!document.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                            pugi::encoding_utf8)) {
    std::string shown;
    tessaro::appendShownTextOfXML(xml, shown);
    line.shownText(shown);
    return;
  }
  formatChildren(document.first_child(), context, line);
}

}  // namespace mardale
