#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Paragraph.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// A caption is a top-level body paragraph of style "Caption" holding a SEQ
// field; its label is that field's identifier.

// The labels a new caption may take, in the order they are offered.
inline constexpr std::array<std::string_view, 6> kCaptionLabels{"Figure", "Table",    "Equation",
                                                                "\xE5\x9C\x96", "\xE8\xA1\xA8", "\xE5\x85\xAC\xE5\xBC\x8F"};

bool isCaptionLabel(std::string_view label) noexcept;

// The caption paragraph: the label and a space, with a chapter number a
// STYLEREF 1 field and "-", a SEQ field of the label (restarting at heading 1
// with a chapter number), then a space and the text when there is one. Both
// fields show "1" until the document's fields are updated.
Paragraph captionParagraph(std::string_view label, std::string_view captionText, bool includeChapterNumber);
// The same as the document reads it once saved: its fields as read runs, so
// the session shows the SEQ result as a reopening does.
Paragraph captionParagraph(const WordDocument& document, std::string_view label, std::string_view captionText,
                           bool includeChapterNumber);

struct CaptionEntry {
  std::int64_t paragraphIndex = 0;  // top-level body-child index
  std::string label;                // the first SEQ field's identifier
  std::optional<std::int64_t> sequenceNumber{};
  std::string captionText;  // the runs after the last field, trimmed of horizontal white space
  std::optional<std::string> chapterNumber{};
  std::string seqInstrText;  // as written, surrounding spaces included

  friend bool operator==(const CaptionEntry&, const CaptionEntry&) = default;
};

// The captions among the top-level body children, in body order (those in
// tables and content controls are not captions). Numbers are read only from
// a result element without attributes held in the same run's kept XML as
// the instruction.
std::vector<CaptionEntry> enumerateCaptions(const WordDocument& document);

// The caption at `index` of enumerateCaptions(); WordError::invalidIndex
// when there is none.
CaptionEntry captionAt(const WordDocument& document, std::int64_t index);

// New text: every run after the paragraph's last field goes and one run of
// " " + text follows it. New label: the first run's text becomes label + " "
// and every " SEQ <old label>" in kept run XML names the new one (escaped
// for XML). Cached numbers and the style stay. Marks the body part.
// WordError::invalidIndex when there is no caption at `index`. Here and in
// deleteCaption a comment or note whose last reference mark the old content
// held goes too (UnreferencedContent.h).
void updateCaption(WordDocument& document, std::int64_t index, const std::optional<std::string>& newCaptionText,
                   const std::optional<std::string>& newLabel);

// Removes the caption's paragraph and answers its body-child index. Marks
// the body part. WordError::invalidIndex when there is no caption at `index`.
std::int64_t deleteCaption(WordDocument& document, std::int64_t index);

}  // namespace tessaro
