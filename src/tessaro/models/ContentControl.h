#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/errors/SDTError.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/SDTType.h"
#include "tessaro/models/SourceXML.h"

namespace tessaro {

// w:val of w:lock; unlocked is the empty text and is never written.
enum class SDTLockType { unlocked, sdtLocked, contentLocked, sdtContentLocked };

std::string_view rawValue(SDTLockType type) noexcept;
std::optional<SDTLockType> sdtLockTypeFromRawValue(std::string_view raw) noexcept;

// The properties of one content control (w:sdtPr).
struct StructuredDocumentTag {
  std::optional<std::int64_t> id{};
  std::optional<std::string> tag{};
  std::optional<std::string> alias{};
  SDTType type = SDTType::richText;
  SDTLockType lockType = SDTLockType::unlocked;
  // Building block holding the placeholder text.
  std::optional<std::string> placeholder{};
  bool isTemporary = false;
  bool showAsHidden = false;  // carried for callers, never written
  // Whether the content is the placeholder text (w:showingPlcHdr) as read;
  // empty for a control built in memory, which shows its placeholder when
  // it has one.
  std::optional<bool> showingPlaceholder{};
  // w:sdtPr children the model does not cover, as read (run properties,
  // data binding, the kind element with its list items or date format, ...),
  // written back in their schema place. A kept kind element is written only
  // while the type is still its kind, in place of the bare one.
  std::vector<RawElement> rawChildren{};

  std::string toSdtPrXML() const;

  friend bool operator==(const StructuredDocumentTag&, const StructuredDocumentTag&) = default;
};

// A content control held by a paragraph: an inline w:sdt whose content is
// run-level. (A block control keeps its properties here too, but the package
// writer writes its body children instead of content and children.)
struct ContentControl {
  StructuredDocumentTag sdt;
  // Raw inner XML of w:sdtContent when it starts with "<w:", else plain text.
  std::string content;
  std::vector<ContentControl> children{};
  std::optional<std::int64_t> parentSdtId{};
  std::optional<std::int64_t> position{};
  // w:sdtEndPr as read, written after the properties.
  std::optional<std::string> endProperties{};
  // The element as read; written back while unchanged.
  SourceXML source{};

  static ContentControl richText(std::optional<std::string> tag, std::optional<std::string> alias,
                                 std::string content, std::optional<std::string> placeholder = std::nullopt);
  static ContentControl plainText(std::optional<std::string> tag, std::optional<std::string> alias,
                                  std::string content, std::optional<std::string> placeholder = std::nullopt);
  // The date format has no field in the records and is not kept.
  static ContentControl date(std::optional<std::string> tag, std::optional<std::string> alias,
                             std::optional<std::string> dateFormat = std::nullopt,
                             std::optional<std::string> placeholder = std::nullopt);
  static ContentControl picture(std::optional<std::string> tag, std::optional<std::string> alias);

  // The inline w:sdt with its nested controls after the content. Everything
  // inside w:sdtContent is run-level: text becomes a run, paragraph-level raw
  // content (from a block control or an edit) is unwrapped into the runs of
  // its paragraphs, and raw content that is not well-formed XML is written
  // as text, so the enclosing w:p always stays valid. The element as read
  // while unchanged.
  std::string toXML() const;
  std::string generateXML() const;

  friend bool operator==(const ContentControl&, const ContentControl&) = default;
};

// Run-level XML for raw w:sdtContent XML: the given text unchanged when it
// holds no paragraph-level element; otherwise the children of each w:p (its
// w:pPr dropped) with a line break run between paragraphs, table paragraphs
// likewise, w:sectPr dropped. Empty optional when the text is not well-formed.
std::optional<std::string> runLevelContentXML(std::string_view xml);

// True when well-formed XML holds paragraph-level content at its top level
// (w:p, w:tbl, w:sectPr, or a w:sdt or w:customXml holding such content):
// XML that cannot stand inside a paragraph. Content nested in a picture or
// text box does not count.
bool holdsParagraphLevelXML(std::string_view xml);

}  // namespace tessaro
