#include "tessaro/reader/RunReader.h"

#include <algorithm>

#include "tessaro/reader/DrawingReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RunPropertiesReader.h"

namespace tessaro::reader {
namespace {

bool isMath(pugi::xml_node node) { return hasLocalName(node, {"oMath", "oMathPara"}); }

std::size_t elementChildCount(pugi::xml_node node) {
  std::size_t n = 0;
  for (pugi::xml_node child : node.children()) n += child.type() == pugi::node_element ? 1 : 0;
  return n;
}

}  // namespace

Run withoutSource(Run run) {
  run.source = {};
  return run;
}

std::string elementText(pugi::xml_node element) {
  std::string text;
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return keepXMLCharacters(text);
}

Run parseRun(const XMLPart& part, pugi::xml_node r, const RelationshipsCollection& relationships) {
  Run run;
  if (pugi::xml_node rPr = r.child("w:rPr")) {
    run.properties = parseRunProperties(part, rPr);
    // Kept until a revision reader takes it over: nothing read is dropped.
    if (pugi::xml_node change = rPr.child("w:rPrChange")) {
      auto& kept = run.properties.extras.edit().rawChildren;
      if (!kept) kept.emplace();
      kept->push_back({"rPrChange", part.sourceOf(change)});
    }
  }

  std::vector<RawElement> held;
  std::vector<RunContentPiece> order;
  pugi::xml_node math;
  bool drawingSeen = false;
  for (pugi::xml_node child : r.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:t") {
      std::string piece = elementText(child);
      run.text += piece;
      order.push_back({RunContentPiece::Kind::text, std::move(piece)});
      continue;
    }
    if (name == "w:rPr") continue;
    if (isMath(child)) {
      if (!math) math = child;
      continue;
    }
    if (name == "w:drawing" && !drawingSeen) {
      drawingSeen = true;
      run.semantic = SemanticAnnotation::unknownImage();
      run.drawing = parseDrawing(part, child, relationships);
      if (run.drawing) {
        order.push_back({RunContentPiece::Kind::drawing, {}});
        continue;
      }
    }
    held.push_back({std::string(localName(child)), part.sourceOf(child)});
    order.push_back({RunContentPiece::Kind::element, {}});
  }
  if (!held.empty()) run.rawElements = std::move(held);
  // Most runs hold their text (or picture) first and kept elements after it,
  // as a built run writes them: they need no recorded order.
  const bool builtOrder =
      order.empty() || (order.front().kind != RunContentPiece::Kind::element &&
                        std::all_of(order.begin() + 1, order.end(), [](const RunContentPiece& piece) {
                          return piece.kind == RunContentPiece::Kind::element;
                        }));
  if (!builtOrder) run.contentOrder = std::move(order);

  if (math) {
    run.rawXML = elementChildCount(r) == 1 ? part.sourceOf(math) : part.sourceOf(r);
    run.semantic = SemanticAnnotation::ommlFormula();
  }
  run.source = part.sourceText(r);
  return run;
}

FieldSimple parseFieldSimple(const XMLPart& part, pugi::xml_node fldSimple,
                             const RelationshipsCollection& relationships) {
  FieldSimple field;
  field.instr = textAttribute(fldSimple, "w:instr").value_or("");
  for (pugi::xml_attribute a : fldSimple.attributes()) {
    const std::string_view name = a.name();
    // A rewritten field is neither locked nor marked for update.
    if (name == "w:instr" || name == "w:fldLock" || name == "w:dirty") continue;
    field.rawAttributes[std::string(name)] = keepXMLCharacters(a.value());
  }
  for (pugi::xml_node child : fldSimple.children()) {
    // The field as a whole keeps its source; once it changes its runs are
    // written from the model.
    if (hasLocalName(child, {"r"})) field.runs.push_back(withoutSource(parseRun(part, child, relationships)));
  }
  field.source = part.sourceText(fldSimple);
  return field;
}

std::vector<Run> readFallbackRuns(const XMLPart& part, pugi::xml_node alternateContent,
                                  const RelationshipsCollection& relationships) {
  std::vector<Run> runs;
  for (pugi::xml_node branch : alternateContent.children()) {
    if (!hasLocalName(branch, {"Fallback"})) continue;
    for (pugi::xml_node child : branch.children()) {
      if (hasLocalName(child, {"r"})) runs.push_back(withoutSource(parseRun(part, child, relationships)));
    }
  }
  return runs;
}

}  // namespace tessaro::reader
