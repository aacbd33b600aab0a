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

// The order of a run's pieces, recorded only when it is not the order a
// built run writes (its text or picture first, kept elements after it), so
// most runs are read without building a list.
class ContentOrder {
 public:
  explicit ContentOrder(Run& run) : run_(run) {}

  // Called before a text piece joins the run's text.
  void add(RunContentPiece::Kind kind, std::string_view text) {
    const bool element = kind == RunContentPiece::Kind::element;
    if (count_ == 0) first_ = kind;
    if (!recorded_ && (count_ == 0 ? element : !element)) record();
    ++count_;
    if (recorded_) pieces_.push_back({kind, std::string(text)});
  }

  void finish() {
    if (recorded_) run_.extras.edit().contentOrder = std::move(pieces_);
  }

 private:
  // The pieces so far were in the built order: the first (a text piece then
  // holds the run's whole text so far), then elements.
  void record() {
    recorded_ = true;
    if (count_ == 0) return;
    pieces_.push_back({first_, first_ == RunContentPiece::Kind::text ? run_.text.str() : std::string()});
    for (std::size_t i = 1; i < count_; ++i) pieces_.push_back({RunContentPiece::Kind::element, {}});
  }

  Run& run_;
  std::size_t count_ = 0;
  RunContentPiece::Kind first_ = RunContentPiece::Kind::element;
  bool recorded_ = false;
  std::vector<RunContentPiece> pieces_;
};

// The text of one w:t: a view into the part when its bytes are the text
// itself (nothing escaped or dropped), else `piece` as its own string.
RunText readRunText(const XMLPart& part, pugi::xml_node t, const SourceText& runSource, std::string piece) {
  const auto element = part.bytesOf(t);
  if (!runSource || piece.empty() || !element) return RunText(std::move(piece));
  const std::string_view bytes = part.bytes();
  const std::size_t start = element->startTagEnd;
  const std::size_t end = start + piece.size();
  if (end + 1 >= bytes.size() || bytes.compare(start, piece.size(), piece) != 0 || bytes[end] != '<' ||
      bytes[end + 1] != '/') {
    return RunText(std::move(piece));
  }
  SourceText view = runSource.slice(bytes.substr(start, piece.size()));
  if (!view) return RunText(std::move(piece));  // beyond what a source can hold
  return RunText::viewing(std::move(view));
}

}  // namespace

Run withoutSource(Run run) {
  run.source = {};
  return run;
}

std::string elementText(pugi::xml_node element) {
  pugi::xml_node child = element.first_child();
  // Nearly always one text node: kept straight from the parsed value.
  if (child && !child.next_sibling() && (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)) {
    return keepXMLCharacters(child.value());
  }
  std::string text;
  for (; child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return keepXMLCharacters(text);
}

Run parseRun(const XMLPart& part, pugi::xml_node r, const RelationshipsCollection& relationships) {
  Run run;
  run.source = part.sourceText(r);
  if (pugi::xml_node rPr = r.child("w:rPr")) {
    run.properties = parseRunProperties(part, rPr);
    // Kept until a revision reader takes it over: nothing read is dropped.
    if (pugi::xml_node change = rPr.child("w:rPrChange")) {
      auto& kept = run.properties.extras.edit().rawChildren;
      if (!kept) kept = std::vector<RawElement>{};
      kept->push_back({"rPrChange", part.sourceOf(change)});
    }
  }

  std::vector<RawElement> held;
  ContentOrder order(run);
  pugi::xml_node math;
  bool drawingSeen = false;
  for (pugi::xml_node child : r.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:t") {
      std::string piece = elementText(child);
      order.add(RunContentPiece::Kind::text, piece);
      if (run.text.empty()) {
        run.text = readRunText(part, child, run.source, std::move(piece));
      } else {
        run.text += piece;
      }
      continue;
    }
    if (name == "w:rPr") continue;
    if (isMath(child)) {
      if (!math) math = child;
      continue;
    }
    if (name == "w:drawing" && !drawingSeen) {
      drawingSeen = true;
      run.extras.edit().semantic = SemanticAnnotation::unknownImage();
      run.drawing = parseDrawing(part, child, relationships);
      if (run.drawing) {
        order.add(RunContentPiece::Kind::drawing, {});
        continue;
      }
    }
    held.push_back({std::string(localName(child)), part.sourceOf(child)});
    order.add(RunContentPiece::Kind::element, {});
  }
  if (!held.empty()) run.rawElements = std::move(held);
  order.finish();

  if (math) {
    run.rawXML = elementChildCount(r) == 1 ? part.sourceOf(math) : part.sourceOf(r);
    run.extras.edit().semantic = SemanticAnnotation::ommlFormula();
  }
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
