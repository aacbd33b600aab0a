#include "tessaro/writer/CommentIdParts.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "tessaro/xml/XMLPart.h"

namespace tessaro::CommentIdParts {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

// The part without the root's children named `entry` whose `key` attribute
// (by idKey) is in `keys`, with the value of `collected` of each one cut;
// nothing when none is cut or the part cannot be read. The white space that
// led an entry goes with it, so indented parts stay indented.
std::optional<std::string> withoutEntries(const std::string& asRead, const char* partPath, const char* entry,
                                          const char* key, const std::set<std::string>& keys, const char* collected,
                                          std::set<std::string>* collectedValues) {
  if (keys.empty()) return std::nullopt;
  std::optional<XMLPart> part;
  try {
    part.emplace(asRead, partPath);
  } catch (const std::exception&) {
    return std::nullopt;  // kept as read: nothing here can be told apart
  }
  std::vector<Range> cuts;
  for (pugi::xml_node child : part->root().children(entry)) {
    if (!keys.contains(idKey(child.attribute(key).value()))) continue;
    const auto range = part->sourceRange(child);
    if (!range) return std::nullopt;
    std::size_t begin = range->first;
    while (begin > 0 && std::string_view(" \t\r\n").find(asRead[begin - 1]) != std::string_view::npos) --begin;
    cuts.emplace_back(begin, range->second);
    if (collectedValues != nullptr) collectedValues->insert(idKey(child.attribute(collected).value()));
  }
  if (cuts.empty()) return std::nullopt;
  std::string out;
  out.reserve(asRead.size());
  std::size_t at = 0;
  for (const auto& [begin, end] : cuts) {
    out.append(asRead, at, begin - at);
    at = end;
  }
  out.append(asRead, at);
  return out;
}

}  // namespace

std::string idKey(std::string_view id) {
  std::string key(id);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return key;
}

std::optional<Edited> withoutParagraphIds(const std::string& asRead, const std::set<std::string>& paraIds) {
  Edited edited;
  auto xml = withoutEntries(asRead, "word/commentsIds.xml", "w16cid:commentId", "w16cid:paraId", paraIds,
                            "w16cid:durableId", &edited.durableIds);
  if (!xml) return std::nullopt;
  edited.xml = std::move(*xml);
  return edited;
}

std::optional<std::string> withoutDurableIds(const std::string& asRead, const std::set<std::string>& durableIds) {
  return withoutEntries(asRead, "word/commentsExtensible.xml", "w16cex:commentExtensible", "w16cex:durableId",
                        durableIds, nullptr, nullptr);
}

}  // namespace tessaro::CommentIdParts
