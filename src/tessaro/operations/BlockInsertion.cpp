#include "tessaro/operations/BlockInsertion.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "tessaro/errors/InsertLocationError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/math/MathComponent.h"
#include "tessaro/math/OMMLEquation.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/FieldNesting.h"
#include "tessaro/operations/NestingLimit.h"
#include "tessaro/operations/RunRemoval.h"
#include "tessaro/writer/StrictSpelling.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

constexpr std::string_view kMathNamespace =
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

Paragraph paragraphWithRawRun(std::string xml, bool paragraphLevel) {
  Run run;
  run.rawXML = std::move(xml);
  if (paragraphLevel) run.extras.edit().paragraphLevel = true;
  Paragraph paragraph;
  paragraph.children.emplace_back(std::move(run));
  return paragraph;
}

bool holdsMathParaStartTag(std::string_view xml) {
  static constexpr std::string_view kOpen = "<m:oMathPara";
  for (std::size_t at = xml.find(kOpen); at != std::string_view::npos; at = xml.find(kOpen, at + 1)) {
    const std::size_t next = at + kOpen.size();
    if (next < xml.size() && (xml[next] == '>' || xml[next] == ' ' || xml[next] == '\t' || xml[next] == '\n' ||
                              xml[next] == '\r')) {
      return true;
    }
  }
  return false;
}

bool isEquationRun(const Run& run) { return run.rawXML && run.rawXML->find("<m:oMath") != std::string::npos; }

// An Office Math element standing directly in a paragraph read from a file:
// the reader keeps it as read, and so it is written back byte for byte
// until an equation tool changes it.
const RawElement* keptEquation(const ParagraphChild& child) {
  const RawElement* kept = child.as<RawElement>();
  return kept && (kept->name == "oMath" || kept->name == "oMathPara") ? kept : nullptr;
}

// The XML of the equation a paragraph child is, null when it is none.
const std::string* equationXMLOf(const ParagraphChild& child) {
  if (const Run* run = child.asRun()) return isEquationRun(*run) ? &*run->rawXML : nullptr;
  if (const RawElement* kept = keptEquation(child)) return &kept->xml;
  return nullptr;
}

// Where the equation with the index stands: its body position and the
// position of its run among the paragraph's children.
struct EquationPlace {
  std::size_t bodyPosition = 0;
  std::size_t childPosition = 0;
  const std::string* xml = nullptr;
};

EquationPlace placeOfEquation(const WordDocument& document, std::int64_t index) {
  std::int64_t remaining = index;
  if (index >= 0) {
    const auto& children = document.body.children.get();
    for (std::size_t b = 0; b < children.size(); ++b) {
      const Paragraph* paragraph = children[b].asParagraph();
      if (!paragraph) continue;
      for (std::size_t c = 0; c < paragraph->children.size(); ++c) {
        const std::string* xml = equationXMLOf(paragraph->children[c]);
        if (xml && remaining-- == 0) return {b, c, xml};
      }
    }
  }
  throw WordError::invalidIndex(index);
}

// Refuses to change an equation that holds more than math (see
// OMMLEquation::keptContent); `sharedRunOnly` refuses only one whose
// removal would take other content of its run along.
void requireEquationAlone(std::int64_t index, const std::string& xml, std::string_view change, bool sharedRunOnly) {
  const std::optional<OMMLEquation::KeptContent> kept = OMMLEquation::keptContent(xml);
  if (!kept || (sharedRunOnly && !kept->sharedRun)) return;
  throw WordError::invalidParameter("index", "equation [" + std::to_string(index) + "] cannot be " +
                                                 std::string(change) + ": it " + kept->reason +
                                                 "; it is kept as read.");
}

// Whether what is left of a paragraph still says something: a run with
// text, XML, a picture or kept elements, or any child that is not a run.
bool holdsContent(const Paragraph& paragraph) {
  return std::any_of(paragraph.children.begin(), paragraph.children.end(), [](const ParagraphChild& child) {
    const Run* run = child.asRun();
    if (!run) return true;
    return !run->text.empty() || (run->rawXML && !run->rawXML->empty()) || run->drawing ||
           (run->rawElements && !run->rawElements->empty());
  });
}

// The elements above an equation's XML in the main part: w:document,
// w:body and its paragraph; in a cell of a body table, w:tbl, w:tr and w:tc
// as well.
constexpr std::int64_t kAboveBodyParagraphContent = 3;
constexpr std::int64_t kAboveCellParagraphContent = 6;
constexpr std::string_view kEquation = "The equation";

}  // namespace

Paragraph blockContentParagraph(std::string xml) { return paragraphWithRawRun(std::move(xml), true); }

void insertTableOfContents(WordDocument& document, std::int64_t index, std::optional<std::string> title,
                           HeadingLevels headingLevels, bool includePageNumbers, bool useHyperlinks) {
  const TableOfContents toc{std::move(title), headingLevels, includePageNumbers, true, useHyperlinks, TabLeader::dot};
  // Its blocks as a reopening reads them: the title, the placeholder and
  // the field paragraphs count as the paragraphs they are.
  std::vector<BodyChild> blocks = readBuiltBlocks(document, toc.toXML());
  const auto at = static_cast<std::size_t>(
      std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(document.body.children.size())));
  refuseInsideSpanningField(document, at, "index");
  auto& children = document.body.children.edit();
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(blocks.begin()),
                  std::make_move_iterator(blocks.end()));
  document.markPartDirty(kDocumentPart);
}

std::string displayEquationXML(std::string_view body) {
  return "<m:oMathPara " + std::string(kMathNamespace) + "><m:oMath>" + std::string(body) +
         "</m:oMath></m:oMathPara>";
}

std::string inlineEquationXML(std::string_view body) {
  return "<m:oMath " + std::string(kMathNamespace) + ">" + std::string(body) + "</m:oMath>";
}

void insertEquation(WordDocument& document, const InsertLocation& at, const MathList& math, bool displayMode) {
  if (displayMode) {
    std::string xml = displayEquationXML(toOMML(math));
    requireReadableNesting(kEquation,
                           at.as<InsertLocation::IntoTableCell>() ? kAboveCellParagraphContent
                                                                  : kAboveBodyParagraphContent,
                           xml);
    Paragraph paragraph;
    paragraph.properties.alignment = Alignment::center;
    paragraph.children = readBuiltRuns(std::move(xml));  // kept as read, as a reopening keeps it
    document.insertParagraph(std::move(paragraph), at);  // marks the body part
    return;
  }
  const auto* index = at.as<InsertLocation::ParagraphIndex>();
  if (!index) throw InsertLocationError::inlineModeRequiresParagraphIndex();
  // The listed paragraph (block content controls entered, each adding its
  // w:sdt and w:sdtContent above the equation).
  std::vector<std::size_t> path;
  try {
    path = document.checkListedParagraphEditable(index->index);
  } catch (const WordError&) {
    throw InsertLocationError::invalidParagraphIndex(index->index);
  }
  std::string xml = inlineEquationXML(toOMML(math));
  requireReadableNesting(kEquation, kAboveBodyParagraphContent + 2 * static_cast<std::int64_t>(path.size() - 1), xml);
  std::vector<ParagraphChild> equation = readBuiltRuns(std::move(xml));
  auto& children = document.editListedParagraph(index->index).children;
  children.insert(children.end(), std::make_move_iterator(equation.begin()), std::make_move_iterator(equation.end()));
  document.markPartDirty(kDocumentPart);
}

std::vector<EquationEntry> listEquations(const WordDocument& document) {
  std::vector<EquationEntry> equations;
  const auto& children = document.body.children.get();
  for (std::size_t b = 0; b < children.size(); ++b) {
    const Paragraph* paragraph = children[b].asParagraph();
    if (!paragraph) continue;
    // An equation read from a file counts among the runs as the run it was
    // inserted as, so its numbers survive a save and a reopening.
    std::int64_t runIndex = 0;
    for (const ParagraphChild& child : paragraph->children) {
      const RawElement* kept = keptEquation(child);
      if (!kept && !child.asRun()) continue;
      if (const std::string* xml = equationXMLOf(child)) {
        const bool display = kept ? kept->name == "oMathPara" : holdsMathParaStartTag(*xml);
        equations.push_back({static_cast<std::int64_t>(b), runIndex, display, xml});
      }
      ++runIndex;
    }
  }
  return equations;
}

std::string equationXMLAsSaved(const WordDocument& document, const EquationEntry& equation) {
  return StrictSpelling::spelledIf(document.strict, *equation.rawXML);
}

void updateEquation(WordDocument& document, std::int64_t index, std::string xml) {
  const EquationPlace place = placeOfEquation(document, index);
  requireEquationAlone(index, *place.xml, "replaced", false);
  // A display equation keeps its justification.
  const std::string_view properties = OMMLEquation::mathParagraphProperties(*place.xml);
  if (!properties.empty() && xml.starts_with("<m:oMathPara ")) xml.insert(startTagClose(xml) + 1, properties);
  requireReadableNesting(kEquation, kAboveBodyParagraphContent, xml);
  Paragraph& paragraph = *document.body.children.edit()[place.bodyPosition].editParagraph();
  // The new equation as a reopening reads it: kept as read.
  std::vector<ParagraphChild> equation = readBuiltRuns(std::move(xml));
  auto& children = paragraph.children;
  const auto at = children.begin() + static_cast<std::ptrdiff_t>(place.childPosition);
  children.insert(children.erase(at), std::make_move_iterator(equation.begin()), std::make_move_iterator(equation.end()));
  document.markPartDirty(kDocumentPart);
}

void deleteEquation(WordDocument& document, std::int64_t index) {
  const EquationPlace place = placeOfEquation(document, index);
  requireEquationAlone(index, *place.xml, "deleted", true);
  auto& children = document.body.children.edit();
  Paragraph& paragraph = *children[place.bodyPosition].editParagraph();
  paragraph.children.erase(paragraph.children.begin() + static_cast<std::ptrdiff_t>(place.childPosition));
  // A paragraph that ends a section stays: the section would go with it.
  if (!holdsContent(paragraph) && paragraph.properties.sectionXML().empty()) {
    // The changes recorded there (a tracked change of its properties) go
    // with it, as the saved file no longer holds them.
    std::set<std::int64_t> recorded;
    for (const Revision& revision : paragraph.extras->revisions) recorded.insert(revision.id);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(place.bodyPosition));
    forgetChangesNoRunCarries(document, std::move(recorded));
  }
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
