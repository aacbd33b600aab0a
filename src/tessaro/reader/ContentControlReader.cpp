#include "tessaro/reader/ContentControlReader.h"

#include <sstream>
#include <string_view>

#include "tessaro/models/Run.h"
#include "tessaro/xml/XMLEscape.h"

#include "tessaro/reader/ReaderSupport.h"

namespace tessaro::reader {
namespace {

// The kind decided by the first child that names one; rich text when none.
SDTType detectType(pugi::xml_node sdtPr) {
  for (pugi::xml_node child : sdtPr.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localName(child);
    if (local == "richText") continue;  // not among the names that decide
    if (std::optional<SDTType> type = fromRawValue<SDTType>(local)) return *type;
  }
  return SDTType::richText;
}

// Read into fields; everything else of w:sdtPr is kept.
constexpr std::string_view kLineBreakRun = "<w:r><w:br/></w:r>";

bool isName(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

std::string print(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

std::string startTag(const pugi::xml_node& node) {
  std::string out = "<" + std::string(node.name());
  for (const auto& a : node.attributes()) {
    out += " " + std::string(a.name()) + "=\"" + escapeXMLAttribute(a.value()) + "\"";
  }
  return out + ">";
}

// True when the node's children hold paragraph-level content that cannot
// stand inside a paragraph.
bool holdsBlockContent(const pugi::xml_node& parent) {
  for (const auto& child : parent.children()) {
    if (isName(child, "w:p") || isName(child, "w:tbl") || isName(child, "w:sectPr")) return true;
    if (isName(child, "w:sdt") && holdsBlockContent(child.child("w:sdtContent"))) return true;
    if (isName(child, "w:customXml") && holdsBlockContent(child)) return true;
  }
  return false;
}

class RunLevelWriter {
 public:
  void children(const pugi::xml_node& parent) {
    for (const auto& child : parent.children()) node(child);
  }

  std::string take() { return std::move(out_); }

 private:
  void node(const pugi::xml_node& n) {
    if (isName(n, "w:p")) {
      paragraph(n);
    } else if (isName(n, "w:tbl")) {
      table(n);
    } else if (isName(n, "w:sectPr")) {
      // Section properties mean nothing inside a paragraph.
    } else if (isName(n, "w:sdt")) {
      out_ += startTag(n);
      for (const auto& child : n.children()) {
        if (isName(child, "w:sdtContent")) {
          out_ += startTag(child);
          children(child);
          out_ += "</w:sdtContent>";
        } else {
          out_ += print(child);
        }
      }
      out_ += "</w:sdt>";
    } else if (isName(n, "w:customXml")) {
      out_ += startTag(n);
      children(n);
      out_ += "</w:customXml>";
    } else {
      out_ += print(n);
    }
  }

  void paragraph(const pugi::xml_node& p) {
    if (paragraphWritten_) out_ += kLineBreakRun;
    paragraphWritten_ = true;
    for (const auto& child : p.children()) {
      if (!isName(child, "w:pPr")) node(child);
    }
  }

  void table(const pugi::xml_node& tbl) {
    for (const auto& row : tbl.children("w:tr")) {
      for (const auto& cell : row.children("w:tc")) {
        for (const auto& child : cell.children()) {
          if (isName(child, "w:p")) paragraph(child);
          if (isName(child, "w:tbl")) table(child);
        }
      }
    }
  }

  std::string out_;
  bool paragraphWritten_ = false;
};

constexpr std::string_view kModelled[] = {"w:id", "w:tag", "w:alias", "w:lock", "w:temporary", "w:showingPlcHdr"};

bool isModelled(pugi::xml_node child, pugi::xml_node sdtPr) {
  for (std::string_view name : kModelled) {
    // Only the first child of a modelled name is read.
    if (child.name() == name && sdtPr.child(child.name()) == child) return true;
  }
  return false;
}

}  // namespace

StructuredDocumentTag parseSdtPr(const XMLPart& part, pugi::xml_node sdt) {
  StructuredDocumentTag tag;
  pugi::xml_node sdtPr = sdt.child("w:sdtPr");
  if (!sdtPr) return tag;
  tag.id = intAttribute(sdtPr.child("w:id"), "w:val");
  tag.tag = textAttribute(sdtPr.child("w:tag"), "w:val");
  tag.alias = textAttribute(sdtPr.child("w:alias"), "w:val");
  if (pugi::xml_attribute lock = sdtPr.child("w:lock").attribute("w:val")) {
    tag.lockType = fromRawValue<SDTLockType>(lock.value()).value_or(SDTLockType::unlocked);
  }
  tag.type = detectType(sdtPr);
  tag.placeholder = textAttribute(sdtPr.child("w:placeholder").child("w:docPart"), "w:val");
  tag.isTemporary = onOffProperty(sdtPr, "w:temporary").value_or(false);
  tag.showingPlaceholder = onOffProperty(sdtPr, "w:showingPlcHdr").value_or(false);
  const pugi::xml_node placeholder = sdtPr.child("w:placeholder");
  for (pugi::xml_node child : sdtPr.children()) {
    if (child.type() != pugi::node_element || isModelled(child, sdtPr)) continue;
    // A placeholder without a building block stays as read.
    if (child == placeholder && tag.placeholder) continue;
    tag.rawChildren.push_back({std::string(localName(child)), part.sourceOf(child)});
  }
  return tag;
}

ContentControl parseSDT(const XMLPart& part, pugi::xml_node sdt, std::optional<std::int64_t> parentSdtId) {
  ContentControl control;
  control.sdt = parseSdtPr(part, sdt);
  if (pugi::xml_node end = sdt.child("w:sdtEndPr")) control.endProperties = part.sourceOf(end);
  if (pugi::xml_node content = sdt.child("w:sdtContent")) {
    for (pugi::xml_node child : content.children()) {
      if (child.type() != pugi::node_element) continue;
      if (hasLocalName(child, {"sdt"})) {
        // The outer control keeps the source; nested ones are written from
        // the model once it changes.
        ContentControl nested = parseSDT(part, child, control.sdt.id);
        nested.source = {};
        control.children.push_back(std::move(nested));
      } else {
        control.content += part.sourceOf(child);
      }
    }
  }
  control.parentSdtId = parentSdtId;
  control.source = part.sourceText(sdt);
  if (control.sdt.showsContentAsRead()) control.contentAsRead.runs = control.content;
  return control;
}

std::optional<std::string> runLevelContentXML(std::string_view xml) {
  const std::string wrapped = "<c>" + std::string(xml) + "</c>";
  pugi::xml_document doc;
  const auto parsed = doc.load_buffer(wrapped.data(), wrapped.size(),
                                      pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  if (!parsed) return std::nullopt;
  const pugi::xml_node root = doc.child("c");
  if (!holdsBlockContent(root)) return std::string(xml);
  RunLevelWriter writer;
  writer.children(root);
  return writer.take();
}

bool holdsParagraphLevelXML(std::string_view xml) {
  // Most raw run XML is a run or a field; only parse what could be a block.
  if (xml.find("<w:p") == std::string_view::npos && xml.find("<w:tbl") == std::string_view::npos &&
      xml.find("<w:sectPr") == std::string_view::npos) {
    return false;
  }
  const std::string wrapped = "<c>" + std::string(xml) + "</c>";
  pugi::xml_document doc;
  const auto parsed = doc.load_buffer(wrapped.data(), wrapped.size(),
                                      pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  return parsed && holdsBlockContent(doc.child("c"));
}

std::string inlineContentFor(std::string_view xml) {
  if (auto runs = runLevelContentXML(xml)) return std::move(*runs);
  return "<w:r>" + textElementXML(xml) + "</w:r>";
}

}  // namespace tessaro::reader
