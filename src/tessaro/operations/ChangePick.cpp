/*
 * Describes a tracked change, from a live node or from XML kept as text, and puts it to the pick's
 * decision. The walk must set the pick's part and paragraph before take(), which stamps them on
 * the change.
 */
#include "tessaro/operations/ChangePick.h"

#include "tessaro/operations/KeptRevisionMarkup.h"

namespace tessaro {

bool ChangePick::take(MetChange change) {
  change.part = part;
  change.paragraph = paragraph;
  // Counted before the decision and whatever its answer, so a refusal never shifts later ordinals:
  // three "ins" without an id in one part get 0, 1 and 2.
  change.ordinal = seen_[{part, change.name, change.id.value_or("")}]++;
  const bool take = decide_(change);
  taken_ += take ? 1 : 0;
  return take;
}

namespace {

std::string_view localOf(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string whatByParent(pugi::xml_node change) {
  const std::string_view parent = change.parent().name();
  // A w:rPr also formats runs, so the grandparent has to be checked.
  if (parent == "w:rPr" && std::string_view(change.parent().parent().name()) == "w:pPr") return "paragraph mark";
  if (parent == "w:trPr") return "table row";
  if (parent == "w:tcPr") return "table cell";
  if (parent == "w:numPr") return "numbering";
  return "";
}

}  // namespace

bool isMarker(std::string_view localName) {
  // A tracked custom XML change is known by its start, which carries the author.
  return isChangeRangeMarker(localName) && (localName.starts_with("move") || localName.ends_with("RangeEnd"));
}

std::string rangeEndOf(std::string_view localName) {
  if (!localName.ends_with("RangeStart")) return {};
  // Cuts the 5 letters of "Start": "moveFromRangeStart" keeps 13 of 18, then gains "End".
  return std::string(localName.substr(0, localName.size() - 5)) + "End";
}

MetChange metChangeOf(pugi::xml_node change) {
  MetChange met;
  met.name = std::string(localOf(change.name()));
  if (pugi::xml_attribute id = change.attribute("w:id")) met.id = id.value();
  met.author = change.attribute("w:author").value();
  met.what = whatByParent(change);
  met.marker = isMarker(met.name);
  if (!met.marker && isChangeRangeMarker(met.name)) met.what = "custom XML";
  return met;
}

MetChange metChangeOf(std::string_view changeXML, std::string what) {
  pugi::xml_document doc;
  MetChange met;
  if (doc.load_buffer(changeXML.data(), changeXML.size()) && doc.first_child()) met = metChangeOf(doc.first_child());
  // Parsed alone, the element has no parent to tell what it marks, so the caller's word replaces
  // it.
  met.what = std::move(what);
  return met;
}

MetChange metChangeOf(const RawElement& change, std::string what) {
  MetChange met = metChangeOf(change.xml, std::move(what));
  // The name is still empty when the text did not parse.
  if (met.name.empty()) met.name = change.name;
  met.marker = isMarker(met.name);
  if (!met.marker && isChangeRangeMarker(met.name)) met.what = "custom XML";
  return met;
}

}  // namespace tessaro
