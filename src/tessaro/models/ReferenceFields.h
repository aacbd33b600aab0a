#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/ComplexField.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

enum class ReferenceFieldType { ref, pageRef, noteRef };
template <>
struct EnumNames<ReferenceFieldType> {
  static constexpr std::array<std::string_view, 3> names{"REF", "PAGEREF", "NOTEREF"};
};

// A REF, PAGEREF or NOTEREF field pointing at a bookmark.
struct ReferenceField {
  ReferenceFieldType type = ReferenceFieldType::ref;
  std::string bookmarkName;
  bool includeAboveBelow = false;  // \p
  bool createHyperlink = false;    // \h
  std::optional<std::string> cachedResult{};
  bool paragraphNumber = false;  // \r: the number of the bookmarked paragraph (REF)
  bool formatAsNoteMark = false;  // \f: formatted as the note's reference mark (NOTEREF)

  static ReferenceField bookmark(std::string name, bool hyperlink = false);
  static ReferenceField pageOf(std::string name, bool hyperlink = false);
  static ReferenceField noteOf(std::string name, bool hyperlink = false);

  // Type, " " + bookmark name, " \r", " \f", " \p", " \h".
  std::string fieldInstruction() const;

  friend bool operator==(const ReferenceField&, const ReferenceField&) = default;
};

// A STYLEREF field: the text of the nearest paragraph of a heading level.
struct StyleRefField {
  std::int64_t headingLevel = 1;
  bool suppressNonDelimiter = false;     // \s
  bool insertPositionBeforeRef = false;  // \l
  std::optional<std::string> cachedResult{};

  // "STYLEREF " + level, " \s", " \l".
  std::string fieldInstruction() const;

  friend bool operator==(const StyleRefField&, const StyleRefField&) = default;
};

}  // namespace tessaro
