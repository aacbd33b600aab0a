#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// The leader of the tab before a page number.
enum class TabLeader { none, dot, hyphen, underscore };
template <>
struct EnumNames<TabLeader> {
  static constexpr std::array<std::string_view, 4> names{"none", "dot", "hyphen", "underscore"};
};

// The outline levels a table of contents lists, both ends included.
struct HeadingLevels {
  std::int64_t lower = 1;
  std::int64_t upper = 3;

  // WordError::invalidParameter when lower is above upper.
  static HeadingLevels between(std::int64_t lower, std::int64_t upper);

  friend bool operator==(const HeadingLevels&, const HeadingLevels&) = default;
};

// A table of contents: an optional title paragraph (style TOCHeading,
// referred to, not created), then a block content control of the Table of
// Contents gallery holding a TOC field whose result asks to be updated.
// rightAlignPageNumbers and tabLeader are kept for callers; the XML does not
// carry them.
struct TableOfContents {
  std::optional<std::string> title{};
  HeadingLevels headingLevels{};
  bool includePageNumbers = true;
  bool rightAlignPageNumbers = true;
  bool useHyperlinks = true;
  TabLeader tabLeader = TabLeader::dot;

  // Block-level XML, laid out on indented lines: it stands between
  // paragraphs, never inside one. The instruction is " TOC \o "lower-upper"",
  // then " \h" with hyperlinks and " \n" without page numbers, each in a run
  // of its own.
  std::string toXML() const;

  friend bool operator==(const TableOfContents&, const TableOfContents&) = default;
};

}  // namespace tessaro
