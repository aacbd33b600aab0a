#include "tessaro/reader/ContentControlReader.h"

#include <string_view>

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
    tag.lockType = sdtLockTypeFromRawValue(lock.value()).value_or(SDTLockType::unlocked);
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

ContentControl parseSDT(const XMLPart& part, pugi::xml_node sdt, std::optional<std::int64_t> parentSdtId,
                        std::int64_t position) {
  ContentControl control;
  control.sdt = parseSdtPr(part, sdt);
  if (pugi::xml_node end = sdt.child("w:sdtEndPr")) control.endProperties = part.sourceOf(end);
  if (pugi::xml_node content = sdt.child("w:sdtContent")) {
    std::int64_t nested = 1;
    for (pugi::xml_node child : content.children()) {
      if (child.type() != pugi::node_element) continue;
      if (hasLocalName(child, {"sdt"})) {
        control.children.push_back(parseSDT(part, child, control.sdt.id, nested++));
      } else {
        control.content += part.sourceOf(child);
      }
    }
  }
  control.parentSdtId = parentSdtId;
  control.position = position;
  keepSource(control, part.sourceOf(sdt), [](const ContentControl& c) { return c.generateXML(); });
  return control;
}

}  // namespace tessaro::reader
