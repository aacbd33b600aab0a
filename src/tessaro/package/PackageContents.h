#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/Hyperlink.h"

namespace tessaro {

// A header or footer as the package sees it: its relationship id and the
// name of its part under word/.
struct StoryPartRef {
  std::string id;
  HeaderFooterType type = HeaderFooterType::default_;
  std::optional<std::string> originalFileName{};

  friend bool operator==(const StoryPartRef&, const StoryPartRef&) = default;
};

// An image part under word/media/.
struct ImagePartRef {
  std::string id;
  std::string fileName;
  std::string contentType;

  friend bool operator==(const ImagePartRef&, const ImagePartRef&) = default;
};

// What the content-types part, the main document's relationships and the id
// and file-name rules need to know of a document. The document fills it in
// one place; nothing here reads the document itself.
struct PackageContents {
  // Where the main document part is ("word/document.xml" unless a package as
  // read put it elsewhere); its Override names it.
  std::string mainDocumentPart = "word/document.xml";
  // The parts every package built here has; a package as read may lack
  // one, and then gets no relationship or Override pointing to nothing.
  bool hasStyles = true;
  bool hasSettings = true;
  bool hasFontTable = true;
  bool hasNumbering = false;  // at least one abstract numbering definition
  std::vector<StoryPartRef> headers{};
  std::vector<StoryPartRef> footers{};
  std::vector<ImagePartRef> images{};
  std::vector<HyperlinkReference> hyperlinks{};
  bool hasComments = false;
  bool hasExtendedComments = false;  // some comment has a parent or is done
  bool hasFootnotes = false;
  bool hasEndnotes = false;
  // The theme part (word/theme/theme1.xml), which the model does not hold:
  // the package has it, or an edit wrote it.
  bool hasTheme = false;
  // Relationship ids the main document part as written still refers to
  // (r:id, r:embed, r:link in kept XML). A managed relationship the lists
  // above no longer hold is kept while one of these names it, so removing
  // one object never cuts a reference another still has.
  std::set<std::string> referencedRelationshipIds{};
};

// The part's file name under word/: originalFileName when set, else by type
// "header1.xml", "headerFirst.xml", "headerEven.xml".
std::string headerFileName(const StoryPartRef& header);
// The same with "footer1.xml", "footerFirst.xml", "footerEven.xml".
std::string footerFileName(const StoryPartRef& footer);

}  // namespace tessaro
