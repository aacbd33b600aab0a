#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/xml/XMLCharacters.h"

#include <cstdint>
#include <cstring>


namespace tessaro {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// Sixteen bytes compared at once (the compiler's vector types, so any target).
using RelationshipScanBytes = unsigned char __attribute__((vector_size(16)));

RelationshipScanBytes relationshipScanSplat(char c) {
  RelationshipScanBytes bytes;
  for (std::size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<unsigned char>(c);
  return bytes;
}

RelationshipScanBytes relationshipScanLoad(const char* at) {
  RelationshipScanBytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// Whether a comparison mask (the signed vector a comparison gives) has a hit.
template <typename Mask>
bool relationshipScanAny(Mask hits) {
  static_assert(sizeof(Mask) == 16);
  std::uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The places of ':' after 'r', in order, handed to `visit` until it says to
// stop. Word XML has few: the whole part is looked at sixty-four bytes a
// time (four vectors, one test), then sixteen, then byte by byte.
template <typename Visit>
void forEachPrefixColon(std::string_view xml, Visit visit) {
  const char* data = xml.data();
  std::size_t i = 1;
  if (xml.size() >= 17) {
    const RelationshipScanBytes colons = relationshipScanSplat(':');
    const RelationshipScanBytes letters = relationshipScanSplat('r');
    auto hitsAt = [&](std::size_t at) {
      return (relationshipScanLoad(data + at) == colons) & (relationshipScanLoad(data + at - 1) == letters);
    };
    auto visitRange = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        if (data[k] == ':' && data[k - 1] == 'r' && !visit(k)) return false;
      }
      return true;
    };
    for (; i + 64 <= xml.size(); i += 64) {
      if (!relationshipScanAny(hitsAt(i) | hitsAt(i + 16) | hitsAt(i + 32) | hitsAt(i + 48))) continue;
      if (!visitRange(i, i + 64)) return;
    }
    for (; i + 16 <= xml.size(); i += 16) {
      if (!relationshipScanAny(hitsAt(i))) continue;
      if (!visitRange(i, i + 16)) return;
    }
  }
  for (; i < xml.size(); ++i) {
    if (data[i] == ':' && data[i - 1] == 'r' && !visit(i)) return;
  }
}

// The scan of relationshipIdsReferencedBy, noting in `cut` whether a
// reference it met may run past either end of `xml`.
void scanRelationshipIds(std::string_view xml, std::set<std::string>& ids, bool& cut) {
  // A reference is an XML space, "r:", a name, optional spaces, "=",
  // optional spaces and a quoted value; a value found is skipped whole, and
  // a quote never closed ends the search. The rare "r:" is what is looked
  // for: the part is looked at in wide steps, not byte by byte.
  // A colon at the very start may follow an "r" (and a space) before it.
  cut = !xml.empty() && (xml[0] == ':' || (xml.size() >= 2 && xml[0] == 'r' && xml[1] == ':'));
  std::size_t at = 0;  // values before this are taken
  forEachPrefixColon(xml, [&](std::size_t colon) {
    if (colon < 2 || !isXMLSpace(xml[colon - 2])) return true;
    std::size_t nameEnd = colon + 1;
    while (nameEnd < xml.size() && isNameChar(xml[nameEnd])) ++nameEnd;
    if (nameEnd == xml.size()) {
      cut = true;
      return true;
    }
    if (nameEnd == colon + 1) return true;
    std::size_t equals = nameEnd;
    while (equals < xml.size() && isXMLSpace(xml[equals])) ++equals;
    if (equals >= xml.size()) {
      cut = true;
      return true;
    }
    if (xml[equals] != '=' || equals < at) return true;
    std::size_t i = equals + 1;
    while (i < xml.size() && isXMLSpace(xml[i])) ++i;
    if (i >= xml.size()) {
      cut = true;
      return true;
    }
    if (xml[i] != '"' && xml[i] != '\'') return true;
    const char quote = xml[i];
    const std::size_t close = xml.find(quote, i + 1);
    if (close == std::string_view::npos) {
      cut = true;
      return false;
    }
    ids.emplace(xml.substr(i + 1, close - i - 1));
    at = close + 1;
    return true;
  });
}

}  // namespace

std::set<std::string> relationshipIdsReferencedBy(std::string_view xml) {
  std::set<std::string> ids;
  bool cut = false;
  scanRelationshipIds(xml, ids, cut);
  return ids;
}

bool relationshipIdsOfStretch(std::string_view xml, std::set<std::string>& ids) {
  bool cut = false;
  scanRelationshipIds(xml, ids, cut);
  return !cut;
}

PackageContents packageContentsOf(const WordDocument& document, std::set<std::string> referencedRelationshipIds) {
  PackageContents contents = packageContentsOf(document);
  contents.referencedRelationshipIds = std::move(referencedRelationshipIds);
  return contents;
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
  contents.hasFootnotes = document.footnotes.holdsPart();
  contents.hasEndnotes = document.endnotes.holdsPart();
  if (mainDocumentXML) contents.referencedRelationshipIds = relationshipIdsReferencedBy(*mainDocumentXML);
  return contents;
}

}  // namespace tessaro
