#include "tessaro/models/ContentControl.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <sstream>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/FieldSimple.h"
#include "tessaro/models/Run.h"
#include "tessaro/models/RawValues.h"
#include "tessaro/models/SchemaPlace.h"

namespace tessaro {
namespace {

constexpr std::array<std::string_view, 4> kLocks{"", "sdtLocked", "contentLocked", "sdtContentLocked"};

constexpr std::string_view kLineBreakRun = "<w:r><w:br/></w:r>";

std::string valElement(std::string_view name, std::string_view escapedValue) {
  return "<" + std::string(name) + " w:val=\"" + std::string(escapedValue) + "\"/>";
}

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

std::string textRun(std::string_view text) { return "<w:r>" + textElementXML(text) + "</w:r>"; }

}  // namespace

std::string_view rawValue(SDTLockType type) noexcept { return kLocks[static_cast<std::size_t>(type)]; }

std::optional<SDTLockType> sdtLockTypeFromRawValue(std::string_view raw) noexcept {
  return enumFromRawValue<SDTLockType>(kLocks, raw);
}

namespace {

// The kind elements of w:sdtPr's choice; at most one may stand.
constexpr std::string_view kKindNames[] = {
    "equation", "comboBox", "date", "docPartObj", "docPartList", "dropDownList", "picture", "richText",
    "text", "citation", "group", "bibliography", "checkbox", "repeatingSection", "repeatingSectionItem",
};

bool isKindName(std::string_view name) {
  return std::find(std::begin(kKindNames), std::end(kKindNames), name) != std::end(kKindNames);
}

}  // namespace

std::string StructuredDocumentTag::toSdtPrXML() const {
  static constexpr std::string_view kSchemaOrder[] = {
      "rPr", "alias", "tag", "id", "lock", "placeholder", "temporary", "showingPlcHdr", "dataBinding", "label",
      "tabIndex", "equation", "comboBox", "date", "docPartObj", "docPartList", "dropDownList", "picture",
      "richText", "text", "citation", "group", "bibliography", "checkbox", "repeatingSection",
      "repeatingSectionItem",
  };
  const std::string_view kind = rawValue(type);
  // A kept kind element (with its list items, date format, check symbols)
  // stands for the bare one while the type is unchanged; kind elements of
  // another kind go. A control read as rich text keeps its gallery or
  // equation element, which detection does not name.
  std::vector<RawElement> kept;
  std::string kindXML(kindElementXML(type));
  for (const auto& child : rawChildren) {
    if (!isKindName(child.name)) {
      kept.push_back(child);
    } else if (child.name == kind && type != SDTType::richText) {
      kindXML = child.xml;
    } else if (type == SDTType::richText && !sdtTypeFromRawValue(child.name)) {
      kept.push_back(child);
    } else if (type == SDTType::richText && child.name == "richText") {
      kept.push_back(child);
    }
  }
  const bool showing = showingPlaceholder.value_or(placeholder.has_value());
  std::vector<ModelledChild> children;
  if (id) children.push_back({"id", valElement("w:id", std::to_string(*id))});
  if (tag) children.push_back({"tag", valElement("w:tag", escapeXMLForField(*tag))});
  if (alias) children.push_back({"alias", valElement("w:alias", escapeXMLForField(*alias))});
  if (lockType != SDTLockType::unlocked) children.push_back({"lock", valElement("w:lock", rawValue(lockType))});
  if (placeholder) {
    children.push_back({"placeholder", "<w:placeholder>\n    " + valElement("w:docPart", escapeXMLForField(*placeholder)) +
                                           "\n</w:placeholder>" + (showing ? "\n" : "")});
  }
  if (showing) children.push_back({"showingPlcHdr", "<w:showingPlcHdr/>"});
  if (isTemporary) children.push_back({"temporary", "<w:temporary/>"});
  children.push_back({kind, kindXML});
  return "<w:sdtPr>" + writeInSchemaOrder(children, kept, kSchemaOrder) + "</w:sdtPr>";
}

namespace {

ContentControl makeControl(SDTType type, std::optional<std::string> tag, std::optional<std::string> alias,
                           std::string content, std::optional<std::string> placeholder) {
  ContentControl c;
  c.sdt.type = type;
  c.sdt.tag = std::move(tag);
  c.sdt.alias = std::move(alias);
  c.sdt.placeholder = std::move(placeholder);
  c.content = std::move(content);
  return c;
}

}  // namespace

ContentControl ContentControl::richText(std::optional<std::string> tag, std::optional<std::string> alias,
                                        std::string content, std::optional<std::string> placeholder) {
  return makeControl(SDTType::richText, std::move(tag), std::move(alias), std::move(content), std::move(placeholder));
}

ContentControl ContentControl::plainText(std::optional<std::string> tag, std::optional<std::string> alias,
                                         std::string content, std::optional<std::string> placeholder) {
  return makeControl(SDTType::plainText, std::move(tag), std::move(alias), std::move(content), std::move(placeholder));
}

ContentControl ContentControl::date(std::optional<std::string> tag, std::optional<std::string> alias,
                                    std::optional<std::string> /*dateFormat*/, std::optional<std::string> placeholder) {
  return makeControl(SDTType::date, std::move(tag), std::move(alias), "", std::move(placeholder));
}

ContentControl ContentControl::picture(std::optional<std::string> tag, std::optional<std::string> alias) {
  return makeControl(SDTType::picture, std::move(tag), std::move(alias), "", std::nullopt);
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

std::string ContentControl::toXML() const { return sourceOr(*this, generateXML()); }

std::string ContentControl::generateXML() const {
  std::string out = "<w:sdt>" + sdt.toSdtPrXML() + endProperties.value_or("") + "<w:sdtContent>";
  if (content.starts_with("<w:")) {
    if (auto runs = runLevelContentXML(content)) {
      out += *runs;
    } else {
      out += textRun(content);
    }
  } else if (!content.empty()) {
    out += textRun(content);
  } else if (children.empty()) {
    out += "<w:r><w:t></w:t></w:r>";
  }
  for (const auto& child : children) out += child.toXML();
  out += "</w:sdtContent></w:sdt>";
  return out;
}

SDTError SDTError::invalidType(const std::string& text) { return {Case::invalidType, "Invalid SDT type: " + text}; }
SDTError SDTError::contentNotAllowed(SDTType type) {
  return {Case::contentNotAllowed, "Content not allowed for SDT type: " + std::string(caseName(type))};
}
SDTError SDTError::dataBindingFailed(const std::string& text) {
  return {Case::dataBindingFailed, "Data binding failed: " + text};
}
SDTError SDTError::repeatingSectionEmpty() {
  return {Case::repeatingSectionEmpty, "Repeating section must have at least one item"};
}
SDTError SDTError::lockViolation() { return {Case::lockViolation, "Cannot modify locked content control"}; }

}  // namespace tessaro
