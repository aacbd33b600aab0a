#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/errors/SDTError.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/SDTType.h"
#include "tessaro/text/SourceText.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// w:val of w:lock; unlocked is the empty text and is never written.
enum class SDTLockType { unlocked, sdtLocked, contentLocked, sdtContentLocked };
template <>
struct EnumNames<SDTLockType> {
  static constexpr std::array<std::string_view, 4> names{"", "sdtLocked", "contentLocked", "sdtContentLocked"};
};

// One entry of a drop-down list or combo box (w:listItem): the text shown
// and the value stored when it is chosen.
struct SDTListItem {
  std::string displayText;
  std::string value;

  friend bool operator==(const SDTListItem&, const SDTListItem&) = default;
};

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
  // The entries of a drop-down list or combo box, written inside its kind
  // element; a kept kind element (a control as read) holds its own.
  std::vector<SDTListItem> listItems{};

  std::string toSdtPrXML() const;

  // Whether a kept w:dataBinding ties the content to a data store.
  bool isBound() const noexcept;
  // Whether Word shows something else than the content while it is as read:
  // a bound control's stored value, or the placeholder it is flagged as.
  bool showsContentAsRead() const noexcept;
  // The properties for content of the control's own, unlike what it was
  // read with: Word shows a bound control's stored value instead of its
  // content, and placeholder content as the placeholder, so neither the
  // binding nor the placeholder flag may stay.
  StructuredDocumentTag withContentOfItsOwn() const;

  friend bool operator==(const StructuredDocumentTag&, const StructuredDocumentTag&) = default;
};

// What a control that shows its content as read (bound, or showing its
// placeholder) held when read, to tell at writing whether its content is
// still that: the run-level content of an inline control, the text of each
// block of a block control (formatting its blocks leaves what it shows).
// Provenance, not content: a read control and its rebuilt twin are equal.
struct ContentAsRead {
  std::optional<std::string> runs{};
  std::optional<std::vector<std::string>> blocks{};
  // The run style of the placeholder text ("Placeholder Text", by its id)
  // of a control showing it: text of its own does not keep it, or Word
  // shows it grey as the placeholder still.
  std::optional<std::string> placeholderStyle{};

  friend bool operator==(const ContentAsRead&, const ContentAsRead&) noexcept { return true; }
};

// The opening of a control (from <w:sdt> through <w:sdtContent>) as read,
// with its w:dataBinding and w:showingPlcHdr left out: the properties of a
// control kept as its halves whose content changed.
std::string openingWithContentOfItsOwn(std::string_view opening);

// Run-level XML with the runs' style `style` taken off their properties
// (the runs' other properties kept; properties left empty go).
std::string withoutRunStyle(std::string_view runs, std::string_view style);

// A content control held by a paragraph: an inline w:sdt whose content is
// run-level. (A block control keeps its properties here too, but the package
// writer writes its body children instead of content and children.)
struct ContentControl {
  // What a control with no content of its own is written holding (its
  // content is never empty).
  static constexpr std::string_view kEmptyContent = "<w:r><w:t></w:t></w:r>";

  StructuredDocumentTag sdt;
  // Run-level XML of w:sdtContent when it starts with "<w:", else plain text.
  // Whoever sets XML makes it run-level first (reader::runLevelContentXML):
  // the control is written inside a paragraph.
  std::string content;
  std::vector<ContentControl> children{};
  std::optional<std::int64_t> parentSdtId{};
  // w:sdtEndPr as read, written after the properties.
  std::optional<std::string> endProperties{};
  // The element as read; written back while unchanged.
  SourceText source{};
  // Held for a control that shows its content as read only.
  ContentAsRead contentAsRead{};

  static ContentControl richText(std::optional<std::string> tag, std::optional<std::string> alias,
                                 std::string content, std::optional<std::string> placeholder = std::nullopt);
  static ContentControl plainText(std::optional<std::string> tag, std::optional<std::string> alias,
                                  std::string content, std::optional<std::string> placeholder = std::nullopt);
  // The date format has no field in the records and is not kept.
  static ContentControl date(std::optional<std::string> tag, std::optional<std::string> alias,
                             std::optional<std::string> dateFormat = std::nullopt,
                             std::optional<std::string> placeholder = std::nullopt);
  static ContentControl picture(std::optional<std::string> tag, std::optional<std::string> alias);

  // The inline w:sdt with its nested controls after the content: XML content
  // as it stands, text as one run. The element as read while unchanged.
  std::string toXML() const;
  std::string generateXML() const;
  // The content as generateXML writes it: XML content that became the
  // control's own drops the placeholder's run style.
  std::string contentAsWritten() const;

  friend bool operator==(const ContentControl&, const ContentControl&) = default;
};

// Gives `read`, this control read again from its own XML once a change in it
// was made or settled, what `before` showed as read (the content a binding
// or a placeholder put there, the placeholder's style taken from the
// document's styles), and to its nested controls theirs (matched by id): a
// reading of that XML alone would take the changed content for what it
// showed, and knows no styles.
void keepContentAsRead(const ContentControl& before, ContentControl& read);


}  // namespace tessaro
