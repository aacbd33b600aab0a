#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tessaro/errors/InsertLocationError.h"
#include "tessaro/models/BodyChild.h"

namespace tessaro {

struct WordDocument;

// Where a new paragraph (or picture) goes, named by an anchor rather than a
// raw index. Resolved by WordDocument::insertParagraph(paragraph, location),
// which fails with InsertLocationError and then changes nothing.
struct InsertLocation {
  // Before the body child at this index; the child count means the end. Every
  // kind of body child counts. Not clamped.
  struct ParagraphIndex {
    std::int64_t index;
    friend bool operator==(const ParagraphIndex&, const ParagraphIndex&) = default;
  };
  // Right after the top-level paragraph that shows the picture of this
  // relationship id.
  struct AfterImageId {
    std::string imageId;
    friend bool operator==(const AfterImageId&, const AfterImageId&) = default;
  };
  // Right after the n-th table of the body (from 0).
  struct AfterTableIndex {
    std::int64_t tableIndex;
    friend bool operator==(const AfterTableIndex&, const AfterTableIndex&) = default;
  };
  // At the end of a cell of the n-th table of the body; all from 0.
  struct IntoTableCell {
    std::int64_t tableIndex;
    std::int64_t row;
    std::int64_t col;
    friend bool operator==(const IntoTableCell&, const IntoTableCell&) = default;
  };
  // Right after / right before the body child that is the instance-th (from 1)
  // to contain the text; a child counts once however often it holds it.
  struct AfterText {
    std::string text;
    std::int64_t instance = 1;
    friend bool operator==(const AfterText&, const AfterText&) = default;
  };
  struct BeforeText {
    std::string text;
    std::int64_t instance = 1;
    friend bool operator==(const BeforeText&, const BeforeText&) = default;
  };

  std::variant<ParagraphIndex, AfterImageId, AfterTableIndex, IntoTableCell, AfterText, BeforeText> value;

  static InsertLocation paragraphIndex(std::int64_t index) { return {ParagraphIndex{index}}; }
  static InsertLocation afterImageId(std::string imageId) { return {AfterImageId{std::move(imageId)}}; }
  static InsertLocation afterTableIndex(std::int64_t tableIndex) { return {AfterTableIndex{tableIndex}}; }
  static InsertLocation intoTableCell(std::int64_t tableIndex, std::int64_t row, std::int64_t col) {
    return {IntoTableCell{tableIndex, row, col}};
  }
  static InsertLocation afterText(std::string text, std::int64_t instance) {
    return {AfterText{std::move(text), instance}};
  }
  static InsertLocation beforeText(std::string text, std::int64_t instance) {
    return {BeforeText{std::move(text), instance}};
  }

  template <typename T>
  const T* as() const noexcept {
    return std::get_if<T>(&value);
  }

  friend bool operator==(const InsertLocation&, const InsertLocation&) = default;
};

// The lookups behind the anchors, over the top level of the body only.

// The first body child that is a paragraph with a run showing this picture;
// pictures in tables, controls or links are not looked at.
std::optional<std::size_t> findBodyChildContainingImage(const WordDocument& document, std::string_view imageId);
// The body child that is the n-th table (from 0) among the body children.
std::optional<std::size_t> findBodyChildAt(const WordDocument& document, std::int64_t tableIndex);
// The body child at which the count of children containing the text reaches
// the instance; empty for an empty text or an instance below 1.
std::optional<std::size_t> findBodyChildContainingText(const WordDocument& document, std::string_view text,
                                                       std::int64_t instance);
// A paragraph by its text (exact, case-sensitive), a table by any cell, a
// block control by any of its children; markers and kept blocks never.
bool bodyChildContainsText(const BodyChild& child, std::string_view needle);
// Rows, then cells in order; in a cell its paragraphs, then its nested tables.
bool tableContainsText(const Table& table, std::string_view needle);

}  // namespace tessaro
