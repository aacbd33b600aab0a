#include "tessaro/text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "tessaro/text/Utf8.h"

namespace tessaro::text {
namespace {

// One root-locale character break iterator per thread, reused: creating one
// costs far more than a pass over a paragraph, and an iterator holds the text
// it walks, so the checkpoint writer's thread needs its own.
icu::BreakIterator& characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) throw std::runtime_error("ICU character break iterator unavailable");
    return it;
  }();
  return *iterator;
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::vector<std::size_t> characterBoundaries(std::string_view input) {
  std::vector<std::size_t> bounds;
  // ASCII without CR: every byte is its own cluster.
  if (isAscii(input) && input.find('\r') == std::string_view::npos) {
    bounds.resize(input.size() + 1);
    for (std::size_t i = 0; i <= input.size(); ++i) bounds[i] = i;
    return bounds;
  }
  const std::string valid = toValidUtf8(input);
  if (valid.size() != input.size()) {
    // Offsets must refer to the caller's bytes; a repaired text has others.
    // Map cluster by cluster over the repaired text, then back through the
    // per-code-point byte widths of the original.
    std::vector<std::size_t> originalStarts;  // byte start of each code point in input
    std::vector<std::size_t> validStarts;
    const auto* s = reinterpret_cast<const std::uint8_t*>(input.data());
    const auto n = static_cast<std::int64_t>(input.size());
    std::int64_t i = 0;
    std::size_t v = 0;
    while (i < n) {
      originalStarts.push_back(static_cast<std::size_t>(i));
      validStarts.push_back(v);
      const std::int64_t start = i;
      UChar32 c;
      U8_NEXT(s, i, n, c);
      v += c < 0 ? 3 : static_cast<std::size_t>(i - start);
    }
    originalStarts.push_back(input.size());
    validStarts.push_back(valid.size());
    for (std::size_t b : characterBoundaries(valid)) {
      auto it = std::lower_bound(validStarts.begin(), validStarts.end(), b);
      bounds.push_back(originalStarts[static_cast<std::size_t>(it - validStarts.begin())]);
    }
    return bounds;
  }
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, input.data(), static_cast<int64_t>(input.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("cannot segment text");
  icu::BreakIterator& it = characterIterator();
  it.setText(ut, status);
  for (int32_t p = it.first(); p != icu::BreakIterator::DONE; p = it.next()) {
    bounds.push_back(static_cast<std::size_t>(p));
  }
  utext_close(ut);
  if (bounds.empty()) bounds.push_back(0);
  return bounds;
}

std::int64_t characterCount(std::string_view utf8) {
  return static_cast<std::int64_t>(characterBoundaries(utf8).size()) - 1;
}

std::string characterSlice(std::string_view utf8, std::int64_t start, std::int64_t length) {
  const auto bounds = characterBoundaries(utf8);
  const auto count = static_cast<std::int64_t>(bounds.size()) - 1;
  const std::int64_t from = std::clamp<std::int64_t>(start, 0, count);
  const std::int64_t to = length < 0 ? from : std::clamp<std::int64_t>(from + std::min(length, count), from, count);
  return std::string(utf8.substr(bounds[static_cast<std::size_t>(from)],
                                 bounds[static_cast<std::size_t>(to)] - bounds[static_cast<std::size_t>(from)]));
}

std::string toUpper(std::string_view utf8) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return toUtf8(u.toUpper(icu::Locale::getRoot()));
}

std::string toLower(std::string_view utf8) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return toUtf8(u.toLower(icu::Locale::getRoot()));
}

std::string normalizeNFC(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString out = nfc->normalize(u, status);
  if (U_FAILURE(status)) return toUtf8(u);
  return toUtf8(out);
}

std::string foldForMatching(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // Normalise before and after folding: folding can decompose, and a
  // decomposed input must fold like its precomposed form.
  icu::UnicodeString folded = nfc->normalize(u, status).foldCase(U_FOLD_CASE_DEFAULT);
  icu::UnicodeString out = nfc->normalize(folded, status);
  if (U_FAILURE(status)) return toUtf8(folded);
  return toUtf8(out);
}

bool isWhiteSpace(char32_t c) noexcept { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool isSpaceSeparator(char32_t c) noexcept { return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

std::u32string codePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto n = static_cast<std::int64_t>(utf8.size());
  std::int64_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string fromCodePoints(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) {
    uint8_t buf[4];
    int32_t len = 0;
    const bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    U8_APPEND_UNSAFE(buf, len, static_cast<UChar32>(scalar ? c : 0xFFFD));
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
  }
  return out;
}

std::string_view trimWhiteSpace(std::string_view utf8) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto n = static_cast<std::int64_t>(utf8.size());
  std::int64_t begin = -1;  // start of the first non-space code point
  std::int64_t end = 0;     // end of the last non-space code point
  std::int64_t i = 0;
  while (i < n) {
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0 || !isWhiteSpace(static_cast<char32_t>(c))) {
      if (begin < 0) begin = start;
      end = i;
    }
  }
  if (begin < 0) return utf8.substr(0, 0);
  return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace tessaro::text
