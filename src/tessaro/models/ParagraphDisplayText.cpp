/*
 * Turns a paragraph into one flat string by giving a reader to walkParagraphChildren, whose
 * callbacks append text and equations to the reader's single buffer in the order they are called.
 * Ordinary markup goes through flatTextOfContentXML, while equations are parsed by OMMLParser and
 * reduced by visibleText.
 */
#include "tessaro/models/ParagraphDisplayText.h"

#include "tessaro/math/OMMLParser.h"
#include "tessaro/models/ParagraphChildWalk.h"
#include "tessaro/xml/ContentXMLText.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

// A plain substring test, so it matches oMathPara as well; it spares the parser XML that cannot
// hold an equation.
bool holdsMath(std::string_view xml) { return xml.find("oMath") != std::string_view::npos; }

// An equation standing directly in the mc:Fallback branch.
void appendFallbackMath(std::string_view xml, std::string& out) {
  if (!holdsMath(xml)) return;
  const std::size_t fallback = xml.find("<mc:Fallback");
  if (fallback == std::string_view::npos) return;
  const std::size_t open = startTagClose(xml, fallback);
  if (open == std::string_view::npos) return;
  const std::size_t close = xml.find("</mc:Fallback>", open);
  if (close == std::string_view::npos) return;
  out += mathText(xml.substr(open + 1, close - open - 1));
}

void appendControl(const ContentControl& control, std::string& out) {
  // Content that starts with a w: tag is read as markup; other content is appended unchanged.
  if (control.content.starts_with("<w:")) {
    out += flatTextOfContentXML(control.content);
  } else {
    out += control.content;  // text content, written as one run
  }
  // Depth first: a control's own content comes before that of its nested controls.
  for (const ContentControl& child : control.children) appendControl(child, out);
}

void appendKept(const RawElement& element, std::string& out) {
  if (element.name == "oMath" || element.name == "oMathPara") {
    out += mathText(element.xml);
  } else {
    out += flatTextOfContentXML(element.xml);
  }
}

// Run texts and equations, with nothing between them.
struct DisplayTextReader {
  std::string out;

  void run(const Run& run) {
    out += run.text;
    if (run.rawXML && holdsMath(*run.rawXML)) out += mathText(*run.rawXML);
  }
  void linkXML(std::string_view xml) {
    if (holdsMath(xml)) out += mathText(xml);
  }
  void alternate(const AlternateContent& block) {
    for (const Run& fallback : block.fallbackRuns()) run(fallback);
    appendFallbackMath(block.rawXML, out);
  }
  void control(const ContentControl& control) { appendControl(control, out); }
  void kept(const RawElement& element) { appendKept(element, out); }
};

}  // namespace

std::string mathText(std::string_view omml) { return visibleText(OMMLParser::parse(omml)); }

std::string flattenedDisplayText(const Paragraph& paragraph) {
  DisplayTextReader reader;
  walkParagraphChildren(paragraph, reader);
  // Returning a member of a local does not move it implicitly, so without std::move the string
  // would be copied.
  return std::move(reader.out);
}

}  // namespace tessaro
