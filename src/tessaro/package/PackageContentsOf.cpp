#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/xml/XMLCharacters.h"


namespace tessaro {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

}  // namespace

std::set<std::string> relationshipIdsReferencedBy(std::string_view xml) {
  // Found from each "=" back to its name: an "=" is several times rarer in
  // Word XML than the "r" a search for "r:" stops at.
  std::set<std::string> ids;
  std::size_t at = 0;
  while ((at = xml.find('=', at)) != std::string_view::npos) {
    const std::size_t equals = at++;
    std::size_t nameEnd = equals;
    while (nameEnd > 0 && isXMLSpace(xml[nameEnd - 1])) --nameEnd;
    std::size_t nameStart = nameEnd;
    while (nameStart > 0 && isNameChar(xml[nameStart - 1])) --nameStart;
    if (nameStart == nameEnd || nameStart < 3 || xml.compare(nameStart - 2, 2, "r:") != 0 ||
        !isXMLSpace(xml[nameStart - 3])) {
      continue;
    }
    std::size_t i = equals + 1;
    while (i < xml.size() && isXMLSpace(xml[i])) ++i;
    if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) continue;
    const char quote = xml[i];
    const std::size_t close = xml.find(quote, i + 1);
    if (close == std::string_view::npos) break;
    ids.emplace(xml.substr(i + 1, close - i - 1));
    at = close + 1;
  }
  return ids;
}

PackageContents packageContentsOf(const WordDocument& document, std::optional<std::string_view> mainDocumentXML) {
  PackageContents contents;
  contents.hasNumbering = !document.numbering.abstractNums.empty();
  for (const auto& h : document.headers) contents.headers.push_back({h.id, h.type, h.originalFileName()});
  for (const auto& f : document.footers) contents.footers.push_back({f.id, f.type, f.originalFileName()});
  for (const auto& i : document.images) contents.images.push_back({i.id, i.fileName, i.contentType});
  contents.hyperlinks = document.hyperlinkReferences;
  contents.hasComments = !document.comments->comments.empty();
  contents.hasExtendedComments = document.comments->toExtendedXML().has_value();
  contents.hasFootnotes = !document.footnotes.notes.empty();
  contents.hasEndnotes = !document.endnotes.notes.empty();
  if (mainDocumentXML) contents.referencedRelationshipIds = relationshipIdsReferencedBy(*mainDocumentXML);
  return contents;
}

}  // namespace tessaro
