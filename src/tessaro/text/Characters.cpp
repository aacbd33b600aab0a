/*
 * Answers questions about Unicode characters through ICU: how many a reader would see in a text,
 * and whether one is white space.
 */
#include "tessaro/text/Characters.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "tessaro/text/Utf8.h"

namespace tessaro {

std::int64_t characterCount(std::string_view text) {
  if (text.empty()) return 0;
  const std::string valid = toValidUtf8(text);
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator code points are counted instead, so "e" plus a combining accent gives
  // 2, not 1.
  if (U_FAILURE(status) || !it) return u.countChar32();
  it->setText(u);
  std::int64_t count = 0;
  // first() stands on the boundary at 0; each later boundary closes one cluster.
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

bool isWhiteSpace(char32_t c) noexcept {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

}  // namespace tessaro
