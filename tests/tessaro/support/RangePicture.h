#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro::rangetest {

// The body as written, drawn as its blocks and the range markers among
// them, in document order: P[..] a paragraph, T[..] a table, R[..] a row,
// C[..] a cell, S[..] a content control's content, a run's text as it stands; "{7" and "7}" bookmark 7's start
// and end, "(9" and "9)" those of permission range 9. Everything else
// (properties, grids) is left out, so an expectation reads as the file.
inline void drawRanges(pugi::xml_node node, std::string& out) {
  const auto id = [&] { return std::string(node.attribute("w:id").value()); };
  const auto token = [&](const std::string& text) {
    if (!out.empty() && out.back() != '[') out += ' ';
    out += text;
  };
  const std::string_view name = node.name();
  const auto group = [&](const char* open) {
    token(open);
    for (pugi::xml_node child : node.children()) drawRanges(child, out);
    out += ']';
  };
  if (name == "w:p") return group("P[");
  if (name == "w:tbl") return group("T[");
  if (name == "w:tr") return group("R[");
  if (name == "w:tc") return group("C[");
  if (name == "w:sdt") {
    token("S[");
    for (pugi::xml_node child : node.child("w:sdtContent").children()) drawRanges(child, out);
    out += ']';
    return;
  }
  if (name == "w:body" || name == "w:r") {
    for (pugi::xml_node child : node.children()) drawRanges(child, out);
    return;
  }
  if (name == "w:t") return token(node.text().get());
  if (name == "w:bookmarkStart") return token("{" + id());
  if (name == "w:bookmarkEnd") return token(id() + "}");
  if (name == "w:permStart") return token("(" + id());
  if (name == "w:permEnd") return token(id() + ")");
}

inline std::string rangePicture(const WordDocument& document) {
  std::string xml = "<w:body>";
  for (const BodyChild& child : document.body.children) xml += xmlForBodyChild(child);
  xml += "</w:body>";
  pugi::xml_document parsed;
  if (!parsed.load_string(xml.c_str())) return "unreadable: " + xml;
  std::string out;
  drawRanges(parsed.first_child(), out);
  return out;
}

}  // namespace tessaro::rangetest
