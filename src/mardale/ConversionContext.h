#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bridlow/ConversionOptions.h"
#include "mardale/FigureExtractor.h"
#include "mardale/HeadingHeuristic.h"
#include "mardale/MetadataCollector.h"
#include "tessaro/models/WordDocument.h"

namespace mardale {

class HeldMarkdown;

// The start of a list item's line: its level (0 outermost) and its marker
// ("- " or "1. ").
struct ListItemStart {
  std::int64_t level = 0;
  std::string marker;
};

// The list items open where the Markdown written so far ends, each level's
// indent and the column its text starts at. An item nests under its parent
// by standing at the parent's text; an item after any other block starts a
// new list at the margin, since four spaces there would make it code.
class OpenListItems {
 public:
  // The start of the line of an item that follows these.
  std::string lineStart(const ListItemStart& start) {
    while (!items_.empty() && items_.back().level > start.level) items_.pop_back();
    std::size_t indent = 0;
    if (!items_.empty() && items_.back().level == start.level) {
      indent = items_.back().indent;
      items_.pop_back();
    } else if (!items_.empty()) {
      indent = items_.back().textColumn;
    }
    items_.push_back({start.level, indent, indent + start.marker.size()});
    return std::string(indent, ' ') + start.marker;
  }
  // Another block ends the list.
  void close() noexcept { items_.clear(); }

 private:
  struct Item {
    std::int64_t level;
    std::size_t indent;
    std::size_t textColumn;
  };
  std::vector<Item> items_;
};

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
  // The list items open while the text ends in one.
  OpenListItems listItems{};
  std::unordered_map<std::string, StyleClass> styleClasses{};
  // Set while a stretch of the body is converted apart from the text before
  // it: what depends on that text (a picture's file name is unique in order
  // of first use) throws InOrderOnly, and the stretch is converted in order.
  bool aside = false;
  struct InOrderOnly {};
};

}  // namespace mardale
