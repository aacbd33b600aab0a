#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "bridlow/ConversionOptions.h"
#include "mardale/FigureExtractor.h"
#include "mardale/HeadingHeuristic.h"
#include "mardale/MetadataCollector.h"
#include "tessaro/models/WordDocument.h"

namespace mardale {

class HeldMarkdown;

// What a paragraph style makes of a paragraph, worked out once per style id.
struct StyleClass {
  bool code = false;
  bool quote = false;
  std::optional<std::int64_t> headingLevel{};
};

// The state of one conversion, handed to every step.
struct ConversionContext {
  const tessaro::WordDocument& document;
  bridlow::ConversionOptions options;
  std::set<std::int64_t> referencedFootnoteIds{};
  std::set<std::int64_t> referencedEndnoteIds{};
  std::map<std::int64_t, std::string> endnoteIdMapping{};
  std::optional<FigureExtractor> figureExtractor{};
  // The heuristic's levels, when asked for; with `held`, still being
  // counted: the body is written to `held`, which keeps the paragraphs whose
  // size decides both ways.
  const HeadingHeuristic* headingHeuristic = nullptr;
  HeldMarkdown* held = nullptr;
  std::optional<MetadataCollector> metadataCollector{};
  // Set while a table cell's content is built: "|" and line breaks of the
  // document's text would end the cell or the row there.
  bool inTableCell = false;
  // How the text written so far ends: a list item must be followed by an
  // empty line before any other block, or that block joins the item.
  enum class Ending { nothing, emptyLine, listItem };
  Ending ending = Ending::nothing;
  std::unordered_map<std::string, StyleClass> styleClasses{};
  // Set while a stretch of the body is converted apart from the text before
  // it: what depends on that text (a picture's file name is unique in order
  // of first use) throws InOrderOnly, and the stretch is converted in order.
  bool aside = false;
  struct InOrderOnly {};
};

}  // namespace mardale
