#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/errors/RevisionError.h"
#include "tessaro/models/RunProperties.h"
#include "tessaro/models/Shared.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// Kind of a tracked change. formatChange and formatting are two names for a
// run-format change; both write w:rPrChange.
enum class RevisionType { insertion, deletion, moveFrom, moveTo, formatChange, formatting, paragraphChange };
template <>
struct EnumNames<RevisionType> {
  static constexpr std::array<std::string_view, 7> names{"ins",       "del",        "moveFrom", "moveTo",
                                                         "rPrChange", "rPrChange2", "pPrChange"};
};

// The wrapper's closing tag, e.g. "</w:ins>".
std::string_view closingXML(RevisionType type) noexcept;

// The part that holds a revision.
struct RevisionSource {
  enum class Kind { header, footer, footnote, endnote, body };

  Kind kind = Kind::body;
  std::string partId;       // header and footer: the model's id
  std::int64_t noteId = 0;  // footnote and endnote

  static RevisionSource header(std::string id);
  static RevisionSource footer(std::string id);
  static RevisionSource footnote(std::int64_t id);
  static RevisionSource endnote(std::int64_t id);
  static RevisionSource body();

  // By kind and that kind's payload.
  friend bool operator==(const RevisionSource& a, const RevisionSource& b);
};

// One tracked change. A text change may make tens of thousands at once, each
// held twice (by its paragraph and by the document's list), so what a text
// change never has (the formatting a format change replaced) is boxed: one
// pointer, read as an optional, its value shared by copies until one of them
// changes it.
struct Revision {
  using Date = std::chrono::system_clock::time_point;

  std::int64_t id = 0;
  RevisionType type = RevisionType::insertion;
  // The wrapper held more than plain runs and is kept as raw XML.
  bool isMixedContentWrapper = false;
  std::string author;
  Date date{};
  std::optional<std::string> content{};
  Boxed<RunProperties> previousFormat{};
  Boxed<std::string> previousFormatDescription{};  // never written
  RevisionSource source{};
  std::optional<std::int64_t> tableRow{};
  std::optional<std::int64_t> tableColumn{};
  std::optional<std::int64_t> cellParagraphIndex{};
  std::int64_t paragraphIndex = 0;
  std::optional<std::string> originalText{};
  std::optional<std::string> newText{};

  // A text change: content is newText, else originalText.
  static Revision make(std::int64_t id, RevisionType type, std::string author, std::int64_t paragraphIndex,
                       std::optional<std::string> originalText, std::optional<std::string> newText, Date date);
  // A change with explicit content and previous run formatting; paragraph 0.
  static Revision withContent(std::int64_t id, RevisionType type, std::string author, Date date,
                              std::optional<std::string> content, std::optional<RunProperties> previousFormat);

  // The wrapper's opening tag: w:id, w:author (escaped), w:date (UTC, whole
  // seconds, "Z").
  std::string toOpeningXML() const;
  std::string_view toClosingXML() const noexcept { return closingXML(type); }

  friend bool operator==(const Revision&, const Revision&) = default;
};

struct TrackChangesSettings {
  bool enabled = false;
  // The settings part's switch as read while a session left tracking off
  // without switching it itself: an edit of other settings writes the file's
  // switch back as it was. Enabling or disabling tracking clears it.
  std::optional<bool> switchAsRead{};
  std::string author = "Unknown";
  std::optional<Revision::Date> dateTime{};

  friend bool operator==(const TrackChangesSettings&, const TrackChangesSettings&) = default;
};

}  // namespace tessaro
