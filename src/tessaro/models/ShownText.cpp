#include "tessaro/models/ShownText.h"

#include <algorithm>
#include <pugixml.hpp>

#include "tessaro/models/ParagraphChildWalk.h"
#include "tessaro/models/ParagraphDisplayText.h"
#include "tessaro/models/RunContent.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/text/SymbolFont.h"
#include "tessaro/text/Text.h"
#include "tessaro/unicode/Utf8.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

std::string_view localNameOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool holdsMath(std::string_view xml) { return xml.find("oMath") != std::string_view::npos; }

bool isPageBreak(std::string_view brXML) { return rawAttributeValue(brXML, "w:type") == "page"; }

// A non-breaking hyphen, which Word shows as a hyphen.
constexpr std::string_view kNonBreakingHyphen = "\u2011";

// The names of the fields that show text their code gives, in any case.
bool isButtonField(std::string_view name) {
  const auto same = [name](std::string_view keyword) {
    return name.size() == keyword.size() &&
           std::equal(name.begin(), name.end(), keyword.begin(), [](char a, char b) {
             return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
  };
  return same("MACROBUTTON") || same("GOTOBUTTON");
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of a kept w:instrText, its references decoded.
std::string instructionText(std::string_view xml) {
  const std::size_t open = startTagClose(xml);
  const std::size_t close = xml.rfind('<');
  if (open == std::string_view::npos || open == 0 || close == std::string_view::npos || close <= open ||
      xml[open - 1] == '/') {
    return {};
  }
  const std::string_view inner = xml.substr(open + 1, close - open - 1);
  if (inner.find('&') == std::string_view::npos && inner.find('<') == std::string_view::npos) {
    return std::string(inner);
  }
  pugi::xml_document document;
  if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                            pugi::encoding_utf8)) {
    return {};
  }
  return document.first_child().text().get();
}

// What a kept run child shows: tabs and breaks are white space a reader sees,
// a non-breaking hyphen is a hyphen. Alternate content in a run (Word writes
// an emoji as a symbol for newer readers with its character as the
// fallback's text) shows its fallback. Field characters and codes go to
// `fields`, which shows a button field's text at its end.
void appendElementText(const RawElement& element, std::string& out, ButtonFieldText& fields) {
  const std::string_view name = element.name;
  if (name == "fldChar") {
    fields.fieldChar(rawAttributeValue(element.xml, "w:fldCharType").value_or(""), out);
  } else if (name == "instrText") {
    if (fields.wantsCode()) fields.code(instructionText(element.xml));
  } else if (name == "tab" || name == "ptab") {
    out += '\t';
  } else if (name == "br") {
    out += isPageBreak(element.xml) ? kPageBreakMark : '\n';
  } else if (name == "cr") {
    out += '\n';
  } else if (name == "noBreakHyphen") {
    out += kNonBreakingHyphen;
  } else if (name == "sym") {
    appendSymbolCharacter(rawAttributeValue(element.xml, "w:font").value_or(""),
                          rawAttributeValue(element.xml, "w:char").value_or(""), out);
  } else if (name == "ruby" || name == "AlternateContent") {
    // The base text; the guide above it is skipped. The fallback's text.
    appendShownTextOfXML(element.xml, out);
  }
}

// Parts of kept XML that show no text where they stand: tracked deletions
// and moves away, field codes, properties, and text boxes (which stand apart
// from the line that anchors them). Of alternate content the fallback is
// read, as for the runs the reader takes from it.
bool showsNoText(std::string_view local) {
  return local == "delText" || local == "instrText" || local == "delInstrText" || local == "del" ||
         local == "moveFrom" || local == "rPr" || local == "pPr" || local == "sdtPr" || local == "sdtEndPr" ||
         local == "txbxContent" || local == "Choice" || local == "fldData" || local == "rt";
}

void walk(pugi::xml_node node, std::string& out, bool& paragraphSeen, ButtonFieldText& fields) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localNameOf(child.name());
    if (local == "fldChar") {
      fields.fieldChar(child.attribute("w:fldCharType").value(), out);
    } else if (local == "instrText") {
      if (fields.wantsCode()) fields.code(child.text().get());
    } else if (local == "t") {
      for (pugi::xml_node text = child.first_child(); text; text = text.next_sibling()) {
        if (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata) out += text.value();
      }
    } else if (local == "tab" || local == "ptab") {
      // w:tab inside w:tabs (paragraph properties) is never reached: pPr is skipped.
      out += '\t';
    } else if (local == "br") {
      const std::string_view type = child.attribute("w:type").value();
      out += type == "page" ? kPageBreakMark : '\n';
    } else if (local == "cr") {
      out += '\n';
    } else if (local == "noBreakHyphen") {
      out += kNonBreakingHyphen;
    } else if (local == "sym") {
      appendSymbolCharacter(child.attribute("w:font").value(), child.attribute("w:char").value(), out);
    } else if (!showsNoText(local)) {
      if (local == "p") {
        if (paragraphSeen) out += '\n';
        paragraphSeen = true;
      }
      walk(child, out, paragraphSeen, fields);
    }
  }
}

void appendControlShown(const ContentControl& control, std::string& out) {
  if (control.content.starts_with("<")) {
    appendShownTextOfXML(control.content, out);
  } else {
    out += control.content;  // text content, written as one run
  }
  // Nested controls the content does not hold itself are written after it.
  if (control.content.find("<w:sdt") != std::string::npos) return;
  for (const ContentControl& child : control.children) appendControlShown(child, out);
}

// The text shown, tabs and breaks in place; runs deleted or moved away
// show nothing.
struct ShownTextReader {
  const RemovedRuns& removed;
  std::string& out;
  ButtonFieldText fields{};

  void run(const Run& run) {
    if (!removed.holds(run)) appendShownRunText(run, out, fields);
  }
  void linkXML(std::string_view xml) { appendShownTextOfXML(xml, out); }
  // A field holding a change kept as read (in its source) shows what its source shows.
  bool keptField(const FieldSimple& field) {
    if (!field.source || !keptMarkupAddsText(field.source.text())) return false;
    appendShownTextOfXML(field.source.text(), out);
    return true;
  }
  void alternate(const AlternateContent& block) {
    if (block.fallbackRunsModified()) {
      for (const Run& fallback : block.fallbackRuns()) run(fallback);
    } else {
      appendShownTextOfXML(block.rawXML, out);
    }
  }
  void control(const ContentControl& control) { appendControlShown(control, out); }
  void kept(const RawElement& element) {
    if (element.name == "oMath" || element.name == "oMathPara") {
      out += mathText(element.xml);
    } else {
      appendShownTextOfXML(element.xml, out);  // a del or moveFrom wrapper shows nothing
    }
  }
};

// Whether the paragraph's mark was deleted (or moved away) under tracking:
// in the text as it stands the paragraph runs on into the next.
bool markDeleted(const Paragraph& paragraph) {
  const auto& mark = paragraph.properties.extras->markRunProperties;
  if (!mark || !mark->extras->rawChildren) return false;
  return std::any_of(mark->extras->rawChildren->begin(), mark->extras->rawChildren->end(),
                     [](const RawElement& kept) { return kept.name == "del" || kept.name == "moveFrom"; });
}

// Whether the block after `at` that shows anything is a paragraph of the same list.
bool paragraphFollows(const std::vector<BodyChild>& children, std::size_t at) {
  for (std::size_t next = at + 1; next < children.size(); ++next) {
    const BodyChild& child = children[next];
    if (child.asParagraph()) return true;
    if (!letsParagraphRunOn(child)) return false;
  }
  return false;
}

void appendCellShown(const TableCell& cell, std::string& out) {
  bool first = true;
  bool joined = false;  // the paragraph before runs on into this block
  for (std::size_t i = 0; i < cell.children.size(); ++i) {
    const BodyChild& child = cell.children[i];
    if (const RawElement* kept = child.asRawBlockElement()) {
      for (const std::string& paragraph : keptBlockParagraphs(*kept)) {
        if (!first) out += '\n';
        first = false;
        out += paragraph;
      }
      continue;
    }
    if (!child.asParagraph() && !child.asTable() && !child.asContentControl()) continue;
    if (!first && !joined) out += '\n';
    first = false;
    std::string block;
    appendShownText(std::vector<BodyChild>{child}, block);
    if (!block.empty() && block.back() == '\n') block.pop_back();
    out += block;
    const Paragraph* p = child.asParagraph();
    joined = p && runsOnIntoNext(*p) && paragraphFollows(cell.children, i);
  }
}

// Reads a piece of kept XML. pugixml reads prefixes as part of the names, so
// a fragment needs no namespace declarations: only one root around it.
bool loadFragment(std::string_view xml, pugi::xml_document& document) {
  if (xml.empty()) return false;
  std::string wrapped = "<fragment>";
  wrapped += xml;
  wrapped += "</fragment>";
  return static_cast<bool>(document.load_buffer(wrapped.data(), wrapped.size(),
                                                pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                pugi::encoding_utf8));
}

// The shown text of one element's content, page breaks as line feeds (a
// paragraph of a text box, a cell kept as read).
std::string elementShown(pugi::xml_node node) {
  std::string text;
  bool paragraphSeen = false;
  ButtonFieldText fields;
  walk(node, text, paragraphSeen, fields);
  std::replace(text.begin(), text.end(), kPageBreakMark, '\n');
  return text;
}

void collectTextBoxes(pugi::xml_node node, std::vector<std::string>& out);

// The paragraphs of a text box, each followed by the boxes it anchors itself.
void collectBoxParagraphs(pugi::xml_node node, std::vector<std::string>& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localNameOf(child.name());
    if (local == "p") {
      out.push_back(elementShown(child));
      collectTextBoxes(child, out);
    } else if (!showsNoText(local)) {
      collectBoxParagraphs(child, out);  // tables, content controls, custom XML in the box
    }
  }
}

// Text boxes anywhere below the node but in the branch of alternate content
// that is not read and in text deleted or moved away.
void collectTextBoxes(pugi::xml_node node, std::vector<std::string>& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localNameOf(child.name());
    if (local == "txbxContent") {
      collectBoxParagraphs(child, out);
    } else if (local != "Choice" && local != "del" && local != "moveFrom") {
      collectTextBoxes(child, out);
    }
  }
}

void collectTextBoxesOfXML(std::string_view xml, std::vector<std::string>& out) {
  // Nearly every piece holds none: a text search spares the parse.
  if (xml.find("txbxContent") == std::string_view::npos) return;
  pugi::xml_document document;
  if (loadFragment(xml, document)) collectTextBoxes(document.first_child(), out);
}

void collectRunTextBoxes(const Run& run, const RemovedRuns& removed, std::vector<std::string>& out) {
  if (removed.holds(run)) return;
  if (run.drawing) collectTextBoxesOfXML(run.drawing->source.text(), out);
  if (!run.rawElements) return;
  for (const RawElement& element : *run.rawElements) collectTextBoxesOfXML(element.xml, out);
}

// The cells of a w:tr, also those inside content controls or custom XML
// around cells.
void collectCells(pugi::xml_node node, std::vector<std::string>& cells) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localNameOf(child.name());
    if (local == "tc") {
      cells.push_back(elementShown(child));
    } else if (!showsNoText(local) && local != "trPr" && local != "tblPrEx") {
      collectCells(child, cells);
    }
  }
}

void collectRows(pugi::xml_node node, std::vector<std::vector<std::string>>& rows) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localNameOf(child.name());
    if (local == "tr") {
      collectCells(child, rows.emplace_back());
    } else if (!showsNoText(local)) {
      collectRows(child, rows);
    }
  }
}

}  // namespace

std::vector<std::string> keptBlockParagraphs(const RawElement& element) {
  std::vector<std::string> paragraphs;
  // Most kept blocks hold no text at all: a text search spares the parse.
  if (element.xml.find(":t") == std::string::npos) return paragraphs;
  pugi::xml_document document;
  if (loadFragment(element.xml, document)) collectBoxParagraphs(document.first_child(), paragraphs);
  return paragraphs;
}

void ButtonFieldText::fieldChar(std::string_view type, std::string& out) {
  if (type == "begin") {
    if (++depth_ == 1) {
      separated_ = false;
      notButton_ = false;
      code_.clear();
    }
  } else if (type == "separate") {
    if (depth_ == 1) separated_ = true;
  } else if (type == "end" && depth_ > 0) {
    if (--depth_ == 0 && !separated_ && !notButton_) {
      // The field's name, then the macro's name or the destination, then
      // the text shown.
      const std::string_view code = text::trimWhiteSpace(code_);
      const auto word = [](std::string_view text, std::size_t from) {
        std::size_t at = from;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
        return at;
      };
      const auto blank = [](std::string_view text, std::size_t from) {
        while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
        return from;
      };
      const std::size_t name = word(code, 0);
      const std::size_t shown = blank(code, word(code, blank(code, name)));
      if (isButtonField(code.substr(0, name))) out += code.substr(shown);
    }
  }
}

void ButtonFieldText::code(std::string_view text) {
  code_ += text;
  // Known by its first word: once that is whole and names another field,
  // the rest of the code is not wanted.
  const std::string_view code = text::trimWhiteSpace(code_);
  const std::size_t end = code.find_first_of(" \t");
  if (end != std::string_view::npos && !isButtonField(code.substr(0, end))) notButton_ = true;
  if (end == std::string_view::npos && code.size() > 16) notButton_ = true;
}

void appendShownRunText(const Run& run, std::string& out) {
  ButtonFieldText fields;
  appendShownRunText(run, out, fields);
}

void appendShownRunText(const Run& run, std::string& out, ButtonFieldText& fields) {
  if (run.rawXML) {
    if (holdsMath(*run.rawXML)) {
      out += mathText(*run.rawXML);
    } else {
      appendShownTextOfXML(*run.rawXML, out);
    }
    return;
  }
  // Kept elements stand where the run, written, puts them among its text.
  const std::string_view text = run.text.view();
  std::size_t at = 0;
  std::size_t next = 0;
  for (const StandingPiece& place : standingContent(run)) {
    if (place.kind != RunContentPiece::Kind::element) continue;
    const std::size_t to = std::clamp(place.at, at, text.size());
    out += text.substr(at, to - at);
    at = to;
    appendElementText((*run.rawElements)[next++], out, fields);
  }
  out += text.substr(at);
}

void appendSymbolCharacter(std::string_view font, std::string_view charValue, std::string& out) {
  if (charValue.size() != 4) return;
  char32_t code = 0;
  for (const char c : charValue) {
    const int digit = hexDigitValue(c);
    if (digit < 0) return;
    code = code * 16 + static_cast<char32_t>(digit);
  }
  // Controls and what XML cannot hold (surrogates, U+FFFE, U+FFFF) show nothing.
  if (code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code <= 0xDFFF) || code >= 0xFFFE) return;
  // The Symbol font's codes are an encoding of their own, with a Unicode
  // character for nearly each: a reader gets the minus, not a private code.
  if (text::isSymbolFont(font)) {
    if (const char32_t shown = text::symbolFontCharacter(code)) code = shown;
  }
  out += text::fromCodePoints(std::u32string(1, code));
}

void appendShownTextOfXML(std::string_view xml, std::string& out) {
  ButtonFieldText fields;
  appendShownTextOfXML(xml, out, fields);
}

void appendShownTextOfXML(std::string_view xml, std::string& out, ButtonFieldText& fields) {
  pugi::xml_document document;
  if (!loadFragment(xml, document)) return;
  bool paragraphSeen = false;
  walk(document.first_child(), out, paragraphSeen, fields);
}

void appendShownText(const ParagraphChild& child, const RemovedRuns& removed, std::string& out) {
  ShownTextReader reader{removed, out};
  walkParagraphChild(child, reader);
}

void appendShownText(const Paragraph& paragraph, std::string& out) {
  const RemovedRuns removed(paragraph.extras->revisions);
  ShownTextReader reader{removed, out};
  walkParagraphChildren(paragraph, reader);
}

std::vector<std::string> textBoxParagraphs(const Paragraph& paragraph) {
  std::vector<std::string> out;
  const RemovedRuns removed(paragraph.extras->revisions);
  for (const ParagraphChild& child : paragraph.children) {
    switch (child.kind()) {
      case ParagraphChild::Kind::run:
        collectRunTextBoxes(*child.as<Run>(), removed, out);
        break;
      case ParagraphChild::Kind::hyperlink:
        for (const Run& run : child.as<Hyperlink>()->runs) collectRunTextBoxes(run, removed, out);
        break;
      case ParagraphChild::Kind::field:
        for (const Run& run : child.as<FieldSimple>()->runs) collectRunTextBoxes(run, removed, out);
        break;
      case ParagraphChild::Kind::alternateContent:
        collectTextBoxesOfXML(child.as<AlternateContent>()->rawXML, out);
        break;
      case ParagraphChild::Kind::contentControl:
        collectTextBoxesOfXML(child.as<ContentControl>()->content, out);
        break;
      case ParagraphChild::Kind::kept:
        collectTextBoxesOfXML(child.as<RawElement>()->xml, out);
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<std::vector<std::string>> shownRowsOfXML(std::string_view xml) {
  std::vector<std::vector<std::string>> rows;
  if (xml.find("tr") == std::string_view::npos) return rows;
  pugi::xml_document document;
  if (loadFragment(xml, document)) collectRows(document.first_child(), rows);
  return rows;
}

std::vector<std::string> shownCellsOfXML(std::string_view xml) {
  std::vector<std::string> cells;
  if (xml.find("tc") == std::string_view::npos) return cells;
  pugi::xml_document document;
  if (loadFragment(xml, document)) collectCells(document.first_child(), cells);
  return cells;
}

std::string shownText(const Paragraph& paragraph) {
  std::string out;
  appendShownText(paragraph, out);
  std::replace(out.begin(), out.end(), kPageBreakMark, '\n');
  return out;
}

void appendShownText(const Table& table, std::string& out) {
  // Rows and cells inside content controls (kept as read) stand in place.
  bool firstRow = true;
  const auto startRow = [&] {
    if (!firstRow) out += '\n';
    firstRow = false;
  };
  for (const auto& rowEntry : table.rows.entries()) {
    if (const auto* kept = NodeList<TableRow>::keptOf(rowEntry)) {
      if (isControlHalf(*kept)) continue;  // the rows it wraps are nodes of the list
      for (const auto& cells : shownRowsOfXML(kept->xml)) {
        startRow();
        for (std::size_t c = 0; c < cells.size(); ++c) {
          if (c > 0) out += '\t';
          out += cells[c];
        }
      }
      continue;
    }
    startRow();
    bool firstCell = true;
    const auto startCell = [&] {
      if (!firstCell) out += '\t';
      firstCell = false;
    };
    for (const auto& cellEntry : std::get<Shared<TableRow>>(rowEntry)->cells.entries()) {
      if (const auto* kept = NodeList<TableCell>::keptOf(cellEntry)) {
        if (isControlHalf(*kept)) continue;
        for (const std::string& cell : shownCellsOfXML(kept->xml)) {
          startCell();
          out += cell;
        }
        continue;
      }
      startCell();
      appendCellShown(*std::get<Shared<TableCell>>(cellEntry), out);
    }
  }
}

void appendShownText(const std::vector<BodyChild>& children, std::string& out) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    const BodyChild& child = children[i];
    if (const auto* p = child.asParagraph()) {
      const std::size_t start = out.size();
      appendShownText(*p, out);
      std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), kPageBreakMark, '\n');
      const std::vector<std::string> boxes = textBoxParagraphs(*p);
      // A deleted mark joins the paragraph to the next; one whose text boxes
      // read after it keeps its line.
      if (boxes.empty() && markDeleted(*p) && paragraphFollows(children, i)) continue;
      out += '\n';
      for (const std::string& box : boxes) {
        out += box;
        out += '\n';
      }
    } else if (const auto* table = child.asTable()) {
      appendShownText(*table, out);
      out += '\n';
    } else if (const auto* control = child.asContentControl()) {
      appendShownText(control->children, out);
    } else if (const RawElement* kept = child.asRawBlockElement()) {
      for (const std::string& paragraph : keptBlockParagraphs(*kept)) {
        out += paragraph;
        out += '\n';
      }
    }
  }
}

bool runsOnIntoNext(const Paragraph& paragraph) {
  return markDeleted(paragraph) && textBoxParagraphs(paragraph).empty();
}

bool letsParagraphRunOn(const BodyChild& child) {
  if (child.asBookmarkMarker()) return true;
  const RawElement* kept = child.asRawBlockElement();
  return kept && keptBlockParagraphs(*kept).empty();
}

std::string trimmedDocumentText(std::string text, bool wellFormed) {
  // Line breaks are all Unicode white space, so this trims both. A trimmed
  // text comes back repaired, as its code points re-encoded.
  const std::string_view trimmed = text::trimWhiteSpace(text);
  if (trimmed.size() == text.size()) return text;
  if (!wellFormed && !isValidUtf8(trimmed)) return toValidUtf8(trimmed);
  // Well-formed: cut in place rather than copy a long text into fresh pages.
  const std::size_t from = static_cast<std::size_t>(trimmed.data() - text.data());
  const std::size_t size = trimmed.size();
  text.erase(from + size);
  text.erase(0, from);
  return text;
}

}  // namespace tessaro
