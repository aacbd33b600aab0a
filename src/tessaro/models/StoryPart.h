#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/Shared.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

// What header, footer and note parts share: the declaration line, the block
// content, the paragraph view of it and the root start tag as read.

inline constexpr std::string_view kPartDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The paragraphs of a block body in order; tables, content controls and the
// other children are skipped.
std::vector<Paragraph> paragraphsOf(const std::vector<BodyChild>& body);

// Puts `paragraphs` in place of the paragraphs of `body`: each paragraph
// child is replaced by the next new one (or dropped when they are used up),
// every other child stays where it is, and new ones left over are appended.
void replaceParagraphs(std::vector<BodyChild>& body, std::vector<Paragraph> paragraphs);

// True when a child is a paragraph or holds one at block level (inside a
// block content control, or a kept w:sdt / w:customXml block).
bool holdsParagraph(const std::vector<BodyChild>& body);

// The XML of every child in order (xmlForBodyChild; its error is passed
// on), then "<w:p/>" when none is or holds a paragraph: Word refuses a
// header, footer or note without one.
std::string blockContentXML(const std::vector<BodyChild>& body);

// A part's root start tag as read, with the attributes it was read with.
// Held shared by the part, so copies of the part keep it; whether it still
// applies is told by comparing the attributes, exactly.
struct RootTagAsRead {
  SourceText tag{};
  KeptAttributes attributes{};

  // Provenance is not content.
  friend bool operator==(const RootTagAsRead&, const RootTagAsRead&) { return true; }
};

// The root start tag as read while `attributes` are those it was read with
// (so they keep their order and spelling), else StoryRootTag::render.
std::string storyRootTag(std::string_view elementName, const KeptAttributes& attributes,
                         const Shared<RootTagAsRead>& tagAsRead);

// Records `tagAsRead` as the root start tag of a part whose root attributes
// are `attributes`.
Shared<RootTagAsRead> keepRootTag(const KeptAttributes& attributes, std::string_view tagAsRead);

// A header or footer part as read, with the root attributes and the block
// children it was read with. Held shared, so copies of the part keep it. The
// part is written as read while it holds those very children: a child
// changed since is a node of its own, since Shared::edit copies a node that
// this record shares.
struct PartAsRead {
  SourceText text{};
  KeptAttributes rootAttributes{};
  std::vector<BodyChild> children{};

  // Provenance is not content.
  friend bool operator==(const PartAsRead&, const PartAsRead&) { return true; }
};

// The plumbing every story part (a header, a footer, the footnotes or the
// endnotes part) has, one record for all: how its root was read, its own
// relationships, and the part as read.
struct StoryPartRecord {
  // Attributes of the root element as read, namespace declarations included
  // ("xmlns:w", "mc:Ignorable"); empty for a part made in memory.
  KeptAttributes rootAttributes{};
  RelationshipsCollection relationships{};
  // The root start tag as read, written while rootAttributes are unchanged.
  Shared<RootTagAsRead> rootTag{};

  friend bool operator==(const StoryPartRecord&, const StoryPartRecord&) = default;
};

enum class HeaderFooterKind { header, footer };

// A header or footer part (word/header1.xml, word/footer1.xml and the like):
// the relationship id under which the main document refers to it (not
// written into the part), the pages it serves, its block content and its
// file name.
template <HeaderFooterKind Kind>
struct HeaderFooterPart : StoryPartRecord {
  static constexpr bool isHeader = Kind == HeaderFooterKind::header;
  static constexpr std::string_view rootName = isHeader ? "w:hdr" : "w:ftr";
  static constexpr std::string_view contentType =
      isHeader ? "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"
               : "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
  static constexpr std::string_view relationshipType =
      isHeader ? "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header"
               : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";

  std::string id;
  std::vector<BodyChild> bodyChildren{};
  HeaderFooterType type = HeaderFooterType::default_;

  // The part's file name under word/ as found in the source package; only a
  // safe relative path is ever stored.
  const std::optional<std::string>& originalFileName() const noexcept { return originalFileName_; }
  // Stores a safe name or absence and returns true; an unsafe name leaves
  // the name absent and returns false (the caller reports it).
  bool setOriginalFileName(std::optional<std::string> name);
  // originalFileName, else "header1.xml", "headerFirst.xml" or
  // "headerEven.xml" by type ("footer..." for a footer).
  std::string fileName() const;

  std::vector<Paragraph> paragraphs() const;
  void setParagraphs(std::vector<Paragraph> paragraphs);

  // Declaration line, root start tag, the block content ("<w:p/>" when it
  // holds no paragraph), end tag. Fails only with what a body child's
  // writer raises.
  std::string modelXML() const;
  void keepRootTagAsRead(std::string startTag);
  // Records `partText` as the whole part as read. Call once everything read
  // is in the model.
  void keepPartAsRead(SourceText partText);
  // The part as read while its root attributes and children are those it was
  // read with; else nothing.
  std::optional<std::string_view> partAsReadIfUnchanged() const;

  Shared<PartAsRead> partAsRead{};

  friend bool operator==(const HeaderFooterPart&, const HeaderFooterPart&) = default;

 protected:
  HeaderFooterPart() = default;
  // One paragraph child per paragraph; an unsafe file name is dropped.
  HeaderFooterPart(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
                   std::optional<std::string> originalFileName, KeptAttributes rootAttributes);

 private:
  std::optional<std::string> originalFileName_{};
};

extern template struct HeaderFooterPart<HeaderFooterKind::header>;
extern template struct HeaderFooterPart<HeaderFooterKind::footer>;

}  // namespace tessaro
