#include "tessaro/models/ParagraphDisplayText.h"

#include "tessaro/math/OMMLParser.h"
#include "tessaro/xml/ContentXMLText.h"

namespace tessaro {
namespace {

bool holdsMath(std::string_view xml) { return xml.find("oMath") != std::string_view::npos; }

void appendRun(const Run& run, std::string& out) {
  out += run.text;
  if (run.rawXML && holdsMath(*run.rawXML)) out += mathText(*run.rawXML);
}

void appendRuns(const std::vector<Run>& runs, std::string& out) {
  for (const Run& run : runs) appendRun(run, out);
}

void appendMathIn(std::string_view xml, std::string& out) {
  if (holdsMath(xml)) out += mathText(xml);
}

void appendHyperlink(const Hyperlink& link, std::string& out) {
  // What the link writes: its children as read while its runs are those it
  // was read with, else its runs (edited, or built without children).
  if (link.childrenHoldRuns()) {
    for (const HyperlinkChild& child : link.children) {
      if (const Run* run = std::get_if<Run>(&child)) {
        appendRun(*run, out);
      } else {
        appendMathIn(std::get<std::string>(child), out);
      }
    }
    return;
  }
  appendRuns(link.runs, out);
  for (const std::string& raw : link.rawChildren) appendMathIn(raw, out);
}

// An equation standing directly in the mc:Fallback branch.
void appendFallbackMath(std::string_view xml, std::string& out) {
  if (!holdsMath(xml)) return;
  const std::size_t fallback = xml.find("<mc:Fallback");
  if (fallback == std::string_view::npos) return;
  const std::size_t open = xml.find('>', fallback + std::string_view("<mc:Fallback").size());
  if (open == std::string_view::npos) return;
  const std::size_t close = xml.find("</mc:Fallback>", open);
  if (close == std::string_view::npos) return;
  out += mathText(xml.substr(open + 1, close - open - 1));
}

void appendControl(const ContentControl& control, std::string& out) {
  if (control.content.starts_with("<w:")) {
    out += flatTextOfContentXML(control.content);
  } else {
    out += control.content;  // text content, written as one run
  }
  for (const ContentControl& child : control.children) appendControl(child, out);
}

void appendKept(const RawElement& element, std::string& out) {
  if (element.name == "oMath" || element.name == "oMathPara") {
    out += mathText(element.xml);
  } else {
    out += flatTextOfContentXML(element.xml);
  }
}

}  // namespace

std::string mathText(std::string_view omml) { return visibleText(OMMLParser::parse(omml)); }

std::string flattenedDisplayText(const Paragraph& paragraph) {
  std::string out;
  for (const ParagraphChild& child : paragraph.children) {
    switch (child.kind()) {
      case ParagraphChild::Kind::run:
        appendRun(*child.as<Run>(), out);
        break;
      case ParagraphChild::Kind::hyperlink:
        appendHyperlink(*child.as<Hyperlink>(), out);
        break;
      case ParagraphChild::Kind::field:
        appendRuns(child.as<FieldSimple>()->runs, out);
        break;
      case ParagraphChild::Kind::alternateContent: {
        const AlternateContent& block = *child.as<AlternateContent>();
        appendRuns(block.fallbackRuns(), out);
        appendFallbackMath(block.rawXML, out);
        break;
      }
      case ParagraphChild::Kind::contentControl:
        appendControl(*child.as<ContentControl>(), out);
        break;
      case ParagraphChild::Kind::kept:
        appendKept(*child.as<RawElement>(), out);
        break;
      case ParagraphChild::Kind::bookmarkMarker:
      case ParagraphChild::Kind::commentMarker:
      case ParagraphChild::Kind::permissionMarker:
      case ParagraphChild::Kind::proofError:
        break;
    }
  }
  return out;
}

}  // namespace tessaro
