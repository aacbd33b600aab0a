#include "tessaro/operations/BlockInsertion.h"

#include <algorithm>
#include <utility>

#include "tessaro/errors/InsertLocationError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/math/MathComponent.h"
#include "tessaro/operations/NestingLimit.h"

namespace tessaro {
namespace {

constexpr std::string_view kMathNamespace =
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

Paragraph paragraphWithRawRun(std::string xml, bool paragraphLevel) {
  Run run;
  run.rawXML = std::move(xml);
  run.paragraphLevel = paragraphLevel;
  Paragraph paragraph;
  paragraph.children.emplace_back(std::move(run));
  return paragraph;
}

Run equationRun(std::string xml) {
  Run run;
  run.rawXML = std::move(xml);
  return run;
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

// Where the equation with the index stands: its body position and the
// position of its run among the paragraph's children.
struct EquationPlace {
  std::size_t bodyPosition = 0;
  std::size_t childPosition = 0;
};

EquationPlace placeOfEquation(const WordDocument& document, std::int64_t index) {
  std::int64_t remaining = index;
  if (index >= 0) {
    const auto& children = document.body.children.get();
    for (std::size_t b = 0; b < children.size(); ++b) {
      const Paragraph* paragraph = children[b].asParagraph();
      if (!paragraph) continue;
      for (std::size_t c = 0; c < paragraph->children.size(); ++c) {
        const Run* run = paragraph->children[c].asRun();
        if (run && isEquationRun(*run) && remaining-- == 0) return {b, c};
      }
    }
  }
  throw WordError::invalidIndex(index);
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
  document.insertParagraph(blockContentParagraph(toc.toXML()), index);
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
    paragraph.children.emplace_back(equationRun(std::move(xml)));
    document.insertParagraph(std::move(paragraph), at);  // marks the body part
    return;
  }
  const auto* index = at.as<InsertLocation::ParagraphIndex>();
  if (!index) throw InsertLocationError::inlineModeRequiresParagraphIndex();
  std::int64_t remaining = index->index;
  const auto& children = document.body.children.get();
  const auto target = std::find_if(children.begin(), children.end(), [&](const BodyChild& child) {
    return child.asParagraph() && remaining-- == 0;
  });
  if (index->index < 0 || target == children.end()) throw InsertLocationError::invalidParagraphIndex(index->index);
  const auto position = static_cast<std::size_t>(target - children.begin());
  std::string xml = inlineEquationXML(toOMML(math));
  requireReadableNesting(kEquation, kAboveBodyParagraphContent, xml);
  document.body.children.edit()[position].editParagraph()->children.emplace_back(equationRun(std::move(xml)));
  document.markPartDirty(kDocumentPart);
}

std::vector<EquationEntry> listEquations(const WordDocument& document) {
  std::vector<EquationEntry> equations;
  const auto& children = document.body.children.get();
  for (std::size_t b = 0; b < children.size(); ++b) {
    const Paragraph* paragraph = children[b].asParagraph();
    if (!paragraph) continue;
    std::int64_t runIndex = 0;
    for (const ParagraphChild& child : paragraph->children) {
      const Run* run = child.asRun();
      if (!run) continue;
      if (isEquationRun(*run)) {
        equations.push_back({static_cast<std::int64_t>(b), runIndex, holdsMathParaStartTag(*run->rawXML),
                             &*run->rawXML});
      }
      ++runIndex;
    }
  }
  return equations;
}

void updateEquation(WordDocument& document, std::int64_t index, std::string xml) {
  const EquationPlace place = placeOfEquation(document, index);
  requireReadableNesting(kEquation, kAboveBodyParagraphContent, xml);
  Paragraph& paragraph = *document.body.children.edit()[place.bodyPosition].editParagraph();
  paragraph.children[place.childPosition].editRun()->rawXML = std::move(xml);
  document.markPartDirty(kDocumentPart);
}

void deleteEquation(WordDocument& document, std::int64_t index) {
  const EquationPlace place = placeOfEquation(document, index);
  auto& children = document.body.children.edit();
  Paragraph& paragraph = *children[place.bodyPosition].editParagraph();
  paragraph.children.erase(paragraph.children.begin() + static_cast<std::ptrdiff_t>(place.childPosition));
  if (!holdsContent(paragraph)) children.erase(children.begin() + static_cast<std::ptrdiff_t>(place.bodyPosition));
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
