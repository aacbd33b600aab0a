#include "tessaro/operations/KeptRevisionMarkup.h"

#include <pugixml.hpp>

#include <sstream>
#include <string_view>
#include <vector>

namespace tessaro {
namespace {

bool isRangeMarker(std::string_view name) {
  return name == "w:bookmarkStart" || name == "w:bookmarkEnd" || name == "w:commentRangeStart" ||
         name == "w:commentRangeEnd" || name == "w:permStart" || name == "w:permEnd";
}

enum class Wrapper { none, adds, removes };

Wrapper wrapperOf(std::string_view name) {
  if (name == "w:ins" || name == "w:moveTo") return Wrapper::adds;
  if (name == "w:del" || name == "w:moveFrom") return Wrapper::removes;
  return Wrapper::none;
}

bool takesAway(Wrapper wrapper, bool accept) { return wrapper == (accept ? Wrapper::removes : Wrapper::adds); }

void printRangeMarkers(pugi::xml_node node, std::ostringstream& out) {
  for (pugi::xml_node child : node.children()) {
    if (isRangeMarker(child.name())) {
      child.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    } else if (wrapperOf(child.name()) != Wrapper::none) {
      printRangeMarkers(child, out);
    }
  }
}

// Run formatting changes below the node made final: accepted, the change
// goes; rejected, the run takes back its formatting from before the change.
void settleFormatChanges(pugi::xml_node node, bool accept) {
  for (const pugi::xpath_node& hit : node.select_nodes(".//w:rPr[w:rPrChange]")) {
    pugi::xml_node rPr = hit.node();
    pugi::xml_node change = rPr.child("w:rPrChange");
    if (accept) {
      rPr.remove_child(change);
      continue;
    }
    std::vector<pugi::xml_node> current;
    for (pugi::xml_node child : rPr.children()) current.push_back(child);
    for (pugi::xml_node child : change.child("w:rPr").children()) rPr.append_copy(child);
    for (pugi::xml_node child : current) rPr.remove_child(child);
  }
}

// Deleted text below the node made text again, for a deletion rejected.
void undeleteText(pugi::xml_node node) {
  for (const pugi::xpath_node& hit : node.select_nodes(".//w:delText | .//w:delInstrText")) {
    pugi::xml_node element = hit.node();
    element.set_name(std::string_view(element.name()) == "w:delText" ? "w:t" : "w:instrText");
  }
}

// Every wrapper below the node resolved in place, innermost first: one that
// stays is replaced by its children, one that goes by its range markers.
void settleWrappers(pugi::xml_node node, bool accept) {
  for (pugi::xml_node child = node.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    settleWrappers(child, accept);
    if (const Wrapper wrapper = wrapperOf(child.name()); wrapper != Wrapper::none) {
      const bool goes = takesAway(wrapper, accept);
      if (!goes && wrapper == Wrapper::removes) undeleteText(child);
      for (pugi::xml_node inner : child.children()) {
        if (!goes || isRangeMarker(inner.name())) node.insert_copy_before(inner, child);
      }
      node.remove_child(child);
    }
    child = next;
  }
}

}  // namespace

bool holdsKeptChanges(std::string_view xml) {
  for (std::string_view mark : {"<w:ins ", "<w:ins>", "<w:del ", "<w:del>", "<w:moveFrom ", "<w:moveTo ", "<w:rPrChange"}) {
    if (xml.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

namespace {

bool parse(pugi::xml_document& doc, const std::string& xml) {
  return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8) && doc.first_child();
}

}  // namespace

std::string resolvedKeptWrapper(const std::string& wrapperXML, std::size_t tagEnd, std::size_t closeAt,
                                bool keepContent, std::optional<bool> nestedAccept) {
  const bool deletedText = wrapperXML.find("<w:delText") != std::string::npos ||
                           wrapperXML.find("<w:delInstrText") != std::string::npos;
  const bool removal = wrapperXML.starts_with("<w:del") || wrapperXML.starts_with("<w:moveFrom");
  if (keepContent && !nestedAccept && !(removal && deletedText)) {
    return closeAt != std::string::npos && closeAt > tagEnd ? wrapperXML.substr(tagEnd + 1, closeAt - tagEnd - 1)
                                                            : std::string();
  }
  pugi::xml_document doc;
  if (!parse(doc, wrapperXML)) return {};
  std::ostringstream out;
  if (!keepContent) {
    printRangeMarkers(doc.first_child(), out);
    return out.str();
  }
  if (removal) undeleteText(doc.first_child());
  if (nestedAccept) {
    settleFormatChanges(doc.first_child(), *nestedAccept);
    settleWrappers(doc.first_child(), *nestedAccept);
  }
  for (pugi::xml_node child : doc.first_child().children()) {
    child.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  }
  return out.str();
}

std::optional<std::string> settledKeptElement(const std::string& xml, bool accept) {
  if (!holdsKeptChanges(xml)) return std::nullopt;
  pugi::xml_document doc;
  if (!parse(doc, xml)) return std::nullopt;
  settleFormatChanges(doc, accept);
  settleWrappers(doc, accept);
  std::ostringstream out;
  doc.first_child().print(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

}  // namespace tessaro
