#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/SourceXML.h"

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

// The root start tag as read while `attributes` still render as they did
// when it was read (so the attributes keep their order and spelling), else
// StoryRootTag::render.
std::string storyRootTag(std::string_view elementName, const KeptAttributes& attributes,
                             const SourceXML& tagAsRead);

// Records `tagAsRead` as the root start tag of a part whose root attributes
// are `attributes`.
SourceXML keepRootTag(std::string_view elementName, const KeptAttributes& attributes, std::string tagAsRead);

// A part file name as stored in a header or footer: absent stays absent, a
// safe relative path is kept, anything else gives absent after one warning
// line naming `owner` ("Header" or "Footer").
std::optional<std::string> sanitizeOriginalFileName(std::optional<std::string> name, std::string_view owner);

}  // namespace tessaro
