#include "tessaro/models/StoryPart.h"

#include "tessaro/package/PathValidator.h"
#include "tessaro/errors/Warning.h"
#include "tessaro/models/StoryRootTag.h"

namespace tessaro {
namespace {

// A w:p start tag anywhere in kept XML.
bool containsParagraphTag(std::string_view xml) {
  for (std::size_t at = xml.find("<w:p"); at != std::string_view::npos; at = xml.find("<w:p", at + 1)) {
    if (at + 4 >= xml.size()) return false;
    const char next = xml[at + 4];
    if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r') return true;
  }
  return false;
}

}  // namespace

std::vector<Paragraph> paragraphsOf(const std::vector<BodyChild>& body) {
  std::vector<Paragraph> paragraphs;
  for (const auto& child : body) {
    if (const auto* paragraph = child.asParagraph()) paragraphs.push_back(*paragraph);
  }
  return paragraphs;
}

void replaceParagraphs(std::vector<BodyChild>& body, std::vector<Paragraph> paragraphs) {
  std::vector<BodyChild> rebuilt;
  rebuilt.reserve(body.size() + paragraphs.size());
  std::size_t next = 0;
  for (auto& child : body) {
    if (child.asParagraph() == nullptr) {
      rebuilt.push_back(std::move(child));
    } else if (next < paragraphs.size()) {
      rebuilt.push_back(BodyChild::paragraph(std::move(paragraphs[next++])));
    }
  }
  for (; next < paragraphs.size(); ++next) rebuilt.push_back(BodyChild::paragraph(std::move(paragraphs[next])));
  body = std::move(rebuilt);
}

bool holdsParagraph(const std::vector<BodyChild>& body) {
  for (const auto& child : body) {
    switch (child.kind()) {
      case BodyChild::Kind::paragraph:
        return true;
      case BodyChild::Kind::contentControl:
        if (holdsParagraph(child.asContentControl()->children)) return true;
        break;
      case BodyChild::Kind::rawBlockElement: {
        const auto& raw = *child.asRawBlockElement();
        if (raw.name == "p") return true;
        if ((raw.name == "sdt" || raw.name == "customXml") && containsParagraphTag(raw.xml)) return true;
        break;
      }
      case BodyChild::Kind::table:
      case BodyChild::Kind::bookmarkMarker:
        break;
    }
  }
  return false;
}

std::string blockContentXML(const std::vector<BodyChild>& body) {
  std::string out;
  for (const auto& child : body) out += xmlForBodyChild(child);
  if (!holdsParagraph(body)) out += "<w:p/>";
  return out;
}

std::string storyRootTag(std::string_view elementName, const KeptAttributes& attributes,
                             const SourceXML& tagAsRead) {
  std::string rendered = StoryRootTag::render(elementName, attributes);
  if (tagAsRead && fingerprintOf(rendered) == tagAsRead.fingerprint) return tagAsRead.xml;
  return rendered;
}

SourceXML keepRootTag(std::string_view elementName, const KeptAttributes& attributes, std::string tagAsRead) {
  return SourceXML{std::move(tagAsRead), fingerprintOf(StoryRootTag::render(elementName, attributes)), true};
}

std::optional<std::string> sanitizeOriginalFileName(std::optional<std::string> name, std::string_view owner) {
  if (!name || isSafeRelativeOOXMLPath(*name)) return name;
  writeWarning(std::string(owner) + ".originalFileName rejected unsafe path '" + *name +
               "' (#55 security baseline); falling back to type-based default");
  return std::nullopt;
}

}  // namespace tessaro
