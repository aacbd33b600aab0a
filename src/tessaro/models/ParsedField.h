#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tessaro/models/ReferenceFields.h"
#include "tessaro/models/SequenceField.h"

namespace tessaro {

// What a field instruction was read as: a SEQ, STYLEREF or reference field
// (REF, PAGEREF, NOTEREF), or, for anything else, the instruction as captured.
struct ParsedFieldValue {
  struct Unknown {
    std::string instrText;
    friend bool operator==(const Unknown&, const Unknown&) = default;
  };
  std::variant<SequenceField, StyleRefField, ReferenceField, Unknown> value;

  const SequenceField* sequence() const noexcept { return std::get_if<SequenceField>(&value); }
  const StyleRefField* styleRef() const noexcept { return std::get_if<StyleRefField>(&value); }
  const ReferenceField* reference() const noexcept { return std::get_if<ReferenceField>(&value); }
  const Unknown* unknown() const noexcept { return std::get_if<Unknown>(&value); }

  // Same kind and same parsed fields; a cached result plays no part.
  friend bool operator==(const ParsedFieldValue& a, const ParsedFieldValue& b);
};

// One complex field found in a paragraph, by indexes into the paragraph's
// own runs (Paragraph::runs()). A field held whole in one run's raw XML has
// that run's index in all three.
struct ParsedField {
  std::int64_t startRunIdx = 0;
  std::int64_t endRunIdx = 0;
  // The run showing the result; absent when none came before the end.
  std::optional<std::int64_t> cachedResultRunIdx{};
  // Exactly as written between the instruction tags: not trimmed, entities
  // not decoded.
  std::string instrText;
  ParsedFieldValue field;

  friend bool operator==(const ParsedField&, const ParsedField&) = default;
};

inline bool operator==(const ParsedFieldValue& a, const ParsedFieldValue& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* x = a.sequence()) {
    const auto* y = b.sequence();
    return x->identifier == y->identifier && x->format == y->format && x->resetLevel == y->resetLevel &&
           x->hideResult == y->hideResult;
  }
  if (const auto* x = a.styleRef()) {
    const auto* y = b.styleRef();
    return x->headingLevel == y->headingLevel && x->suppressNonDelimiter == y->suppressNonDelimiter &&
           x->insertPositionBeforeRef == y->insertPositionBeforeRef;
  }
  if (const auto* x = a.reference()) {
    const auto* y = b.reference();
    return x->type == y->type && x->bookmarkName == y->bookmarkName && x->includeAboveBelow == y->includeAboveBelow &&
           x->createHyperlink == y->createHyperlink;
  }
  return a.unknown()->instrText == b.unknown()->instrText;
}

}  // namespace tessaro
