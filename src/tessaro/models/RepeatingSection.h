#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/ContentControl.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Table.h"

namespace tessaro {

// One item of a repeating section: a content control of kind
// repeatingSectionItem. The first of paragraphs, tableRows and content that
// is set is what it holds.
struct RepeatingSectionItem {
  StructuredDocumentTag sdt{};
  std::string content;
  std::optional<std::vector<Paragraph>> paragraphs{};
  std::optional<std::vector<TableRow>> tableRows{};

  // No id, the tag given, kind repeatingSectionItem, unlocked.
  static RepeatingSectionItem make(std::optional<std::string> tag, std::string content,
                                   std::optional<std::vector<Paragraph>> paragraphs = std::nullopt,
                                   std::optional<std::vector<TableRow>> tableRows = std::nullopt);

  // The item's w:sdt: its tag and kind only (no id, alias or lock).
  std::string toXML() const;

  friend bool operator==(const RepeatingSectionItem&, const RepeatingSectionItem&) = default;
};

// A content control of kind repeatingSection whose content is its items.
// Its XML is block-level: it stands between paragraphs.
struct RepeatingSection {
  StructuredDocumentTag sdt{};
  std::vector<RepeatingSectionItem> items{};
  bool allowInsertDeleteSections = true;
  std::optional<std::string> sectionTitle{};

  // No id (the caller gives one), the tag and alias given, kind
  // repeatingSection, unlocked.
  static RepeatingSection make(std::optional<std::string> tag, std::optional<std::string> alias,
                               std::vector<RepeatingSectionItem> items, bool allowInsertDeleteSections,
                               std::optional<std::string> sectionTitle = std::nullopt);

  // The section's w:sdt: id, tag and alias, the repeating-section element
  // with the insert/delete switch and title, an empty w:sdtEndPr, the items.
  std::string toXML() const;

  // Replaces the text of the item at the index (its paragraphs and rows
  // stay). WordError::repeatingSectionItemOutOfBounds when there is no such
  // item, and then nothing changes.
  void updateItem(std::int64_t index, std::string newText);

  friend bool operator==(const RepeatingSection&, const RepeatingSection&) = default;
};

// Data-only records grouping content controls; nothing writes or reads them.

// A binding of a control to a custom XML part.
struct DataBinding {
  std::optional<std::string> prefixMappings{};
  std::string xpath;
  std::optional<std::string> storeItemID{};

  static DataBinding make(std::string xpath, std::optional<std::string> storeItemID = std::nullopt,
                          std::optional<std::string> prefixMappings = std::nullopt);

  friend bool operator==(const DataBinding&, const DataBinding&) = default;
};

struct BoundContentControl {
  StructuredDocumentTag sdt{};
  DataBinding dataBinding{};
  std::string content;

  friend bool operator==(const BoundContentControl&, const BoundContentControl&) = default;
};

struct SDTCollection {
  std::vector<ContentControl> contentControls{};
  std::vector<RepeatingSection> repeatingSections{};
  std::vector<BoundContentControl> boundControls{};
  std::int64_t nextId = 1;

  friend bool operator==(const SDTCollection&, const SDTCollection&) = default;
};

}  // namespace tessaro
