/*
 * Hands out "rId" ids above the numbers seen so far. Construction scans the relationships text and
 * the reserved ids and passes each number it can read to observe(), which keeps the used numbers
 * and the next candidate in step; allocate() then moves that candidate on. nextRelationshipId()
 * builds a new allocator for each call, so the contents must gain the new id before the next call,
 * or the same id comes back.
 */
#include "tessaro/package/RelationshipIdAllocator.h"

#include <algorithm>

#include "tessaro/errors/WordError.h"
#include "tessaro/package/DocumentRelationships.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Every digit run of an attribute value "rId" + digits that follows "Id",
// optional white space, "=", optional white space and a quote.
std::vector<std::string_view> idNumbersIn(std::string_view text) {
  std::vector<std::string_view> out;
  // The "Id" inside a value such as "rId5" is found too, but what follows it is not "=", so it is
  // passed over.
  for (std::size_t at = text.find("Id"); at != std::string_view::npos; at = text.find("Id", at + 2)) {
    std::size_t i = at + 2;
    while (i < text.size() && isXMLSpace(text[i])) ++i;
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    while (i < text.size() && isXMLSpace(text[i])) ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
    const char quote = text[i++];
    // i is at most text.size() here, a position compare() accepts; too short a rest compares
    // unequal.
    if (text.compare(i, 3, "rId") != 0) continue;
    i += 3;
    const std::size_t digits = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // The closing quote must follow the digits at once, so "rId7a" gives no number.
    if (i == digits || i >= text.size() || text[i] != quote) continue;
    out.push_back(text.substr(digits, i - digits));
  }
  return out;
}

}  // namespace

std::optional<std::int64_t> RelationshipIdAllocator::numberOf(std::string_view id) noexcept {
  if (id.size() <= 3 || id.substr(0, 3) != "rId") return std::nullopt;
  return parseInt64(id.substr(3));
}

RelationshipIdAllocator::RelationshipIdAllocator(std::string_view originalRelsXML,
                                                 const std::vector<std::string>& additionalReservedIds) {
  for (std::string_view digits : idNumbersIn(originalRelsXML)) {
    if (auto n = parseInt64(digits)) observe(*n);
  }
  for (const auto& id : additionalReservedIds) reserve(id);
}

RelationshipIdAllocator RelationshipIdAllocator::forMainDocument(const PackageContents& contents,
                                                                 std::string_view relsTextAsRead) {
  return RelationshipIdAllocator(relsTextAsRead, reservedRelationshipIds(contents));
}

void RelationshipIdAllocator::reserve(std::string_view id) {
  if (auto n = numberOf(id)) observe(*n);
}

void RelationshipIdAllocator::observe(std::int64_t number) {
  observed_.insert(number);
  // Past the limit there is no next number; nothing observed later brings one back.
  if (!next_) return;
  // From the initial 1, observing 7 moves next_ to 8, and observing 3 afterwards leaves it there.
  if (number >= *next_) next_ = checkedAdd(number, 1);
}

std::string RelationshipIdAllocator::allocate() {
  for (;;) {
    if (!next_) {
      throw WordError::invalidFormat("no relationship id is left: the part already uses rId" +
                                     std::to_string(*observed_.rbegin()));
    }
    const std::int64_t candidate = *next_;
    // Moved on before the return, so the last 64-bit number can still be handed out and the call
    // after it throws.
    next_ = checkedAdd(candidate, 1);
    if (observed_.insert(candidate).second) return "rId" + std::to_string(candidate);
  }
}

std::string nextRelationshipId(const PackageContents& contents, const std::optional<std::string>& relsTextAsRead) {
  return RelationshipIdAllocator::forMainDocument(contents, relsTextAsRead.value_or("")).allocate();
}

}  // namespace tessaro
