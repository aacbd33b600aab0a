#include "tessaro/text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucpmap.h>
#include <unicode/unistr.h>
#include <unicode/uset.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "tessaro/unicode/Utf8.h"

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

// Whether a code point can join a neighbour into one cluster: every
// Grapheme_Cluster_Break value but Other, Control, CR, LF, LV and LVT. Between
// two code points that join nothing there is always a boundary (CR LF is
// taken as one unit), and no rule looks further back than the code point just
// before a run of joining ones, so text without them is counted code point by
// code point and only the stretches around them need the break iterator.
class ClusterJoiners {
 public:
  ClusterJoiners() {
    UErrorCode status = U_ZERO_ERROR;
    map_ = u_getIntPropertyMap(UCHAR_GRAPHEME_CLUSTER_BREAK, &status);
    if (U_FAILURE(status) || map_ == nullptr) throw std::runtime_error("ICU grapheme cluster data unavailable");
    UChar32 start = 0;
    while (start <= 0xFFFF) {
      uint32_t value = 0;
      UChar32 end = ucpmap_getRange(map_, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value);
      if (end < 0) break;
      end = std::min<UChar32>(end, 0xFFFF);
      if (joins(value)) {
        for (UChar32 c = start; c <= end; ++c) bmp_[static_cast<std::size_t>(c) >> 6] |= std::uint64_t{1} << (c & 63);
      }
      start = end + 1;
    }
  }

  bool operator()(UChar32 c) const noexcept {
    if (c <= 0xFFFF) return (bmp_[static_cast<std::size_t>(c) >> 6] >> (c & 63)) & 1;
    return joins(ucpmap_get(map_, c));
  }

 private:
  static bool joins(uint32_t value) noexcept {
    switch (static_cast<UGraphemeClusterBreak>(value)) {
      case U_GCB_OTHER:
      case U_GCB_CONTROL:
      case U_GCB_CR:
      case U_GCB_LF:
      case U_GCB_LV:
      case U_GCB_LVT:
        return false;
      default:
        return true;
    }
  }

  const UCPMap* map_ = nullptr;
  std::array<std::uint64_t, 1024> bmp_{};
};

const ClusterJoiners& clusterJoiners() {
  static const ClusterJoiners joiners;
  return joiners;
}

// The White_Space code points, read once: asking ICU for each code point of
// a long text costs more than the rest of a count. Those of the BMP (all of
// them, as it happens) are looked up as bits, the others in ranges.
class WhiteSpaceRanges {
 public:
  WhiteSpaceRanges() {
    UErrorCode status = U_ZERO_ERROR;
    const USet* set = u_getBinaryPropertySet(UCHAR_WHITE_SPACE, &status);
    if (U_FAILURE(status) || set == nullptr) throw std::runtime_error("ICU White_Space data unavailable");
    for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
      UChar32 start = 0;
      UChar32 end = 0;
      if (uset_getItem(set, i, &start, &end, nullptr, 0, &status) != 0) continue;
      for (UChar32 c = start; c <= std::min<UChar32>(end, kBmpEnd - 1); ++c) {
        bmp_[static_cast<std::size_t>(c) / 64] |= std::uint64_t{1} << (c % 64);
      }
      if (end >= kBmpEnd) ranges_.emplace_back(std::max(start, kBmpEnd), end);
    }
  }

  bool contains(UChar32 c) const noexcept {
    if (c >= 0 && c < kBmpEnd) return ((bmp_[static_cast<std::size_t>(c) / 64] >> (c % 64)) & 1) != 0;
    for (const auto& [start, end] : ranges_) {
      if (c < start) return false;
      if (c <= end) return true;
    }
    return false;
  }

 private:
  static constexpr UChar32 kBmpEnd = 0x10000;
  std::array<std::uint64_t, kBmpEnd / 64> bmp_{};
  std::vector<std::pair<UChar32, UChar32>> ranges_;  // past the BMP, ascending
};

// One step of the scan: a code point (an ill-formed sequence counts as the
// U+FFFD it stands for, which joins nothing), or CR LF together.
struct Unit {
  std::size_t end;
  bool joins;
};

Unit unitAt(std::string_view text, std::size_t at, const ClusterJoiners& joiners) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  if (s[at] < 0x80) {
    if (s[at] == '\r' && at + 1 < n && s[at + 1] == '\n') return {at + 2, false};
    return {at + 1, false};
  }
  auto i = static_cast<std::int64_t>(at);
  UChar32 c;
  U8_NEXT(s, i, static_cast<std::int64_t>(n), c);
  return {static_cast<std::size_t>(i), c >= 0 && joiners(c)};
}

// The break iterator over well-formed text: each boundary after 0, offset by
// `base`, until `visit` returns false. False when stopped.
template <typename Visit>
bool visitIcuBoundaries(std::string_view valid, std::size_t base, Visit& visit) {
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUTF8(&text, valid.data(), static_cast<int64_t>(valid.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("cannot segment text");
  icu::BreakIterator& it = characterIterator();
  it.setText(&text, status);
  utext_close(&text);  // the iterator holds its own shallow clone
  if (U_FAILURE(status)) throw std::runtime_error("cannot segment text");
  it.first();
  for (int32_t p = it.next(); p != icu::BreakIterator::DONE; p = it.next()) {
    if (!visit(base + static_cast<std::size_t>(p))) return false;
  }
  return true;
}

// The boundaries of a stretch that may hold ill-formed sequences: segmented
// as its repaired text (each bad sequence read as U+FFFD), then mapped back
// through the byte widths of the original's code points.
template <typename Visit>
bool visitRegionBoundaries(std::string_view region, std::size_t base, Visit& visit) {
  if (isValidUtf8(region)) return visitIcuBoundaries(region, base, visit);
  const std::string valid = toValidUtf8(region);
  std::vector<std::size_t> originalStarts;  // byte start of each code point in region
  std::vector<std::size_t> validStarts;
  const auto* s = reinterpret_cast<const std::uint8_t*>(region.data());
  const auto n = static_cast<std::int64_t>(region.size());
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
  originalStarts.push_back(region.size());
  validStarts.push_back(valid.size());
  auto mapped = [&](std::size_t b) {
    const auto it = std::lower_bound(validStarts.begin(), validStarts.end(), b);
    return visit(base + originalStarts[static_cast<std::size_t>(it - validStarts.begin())]);
  };
  return visitIcuBoundaries(valid, 0, mapped);
}

// Calls visit(end) with the end of each cluster in order until it returns
// false. A code point that joins nothing, between two others that join
// nothing, is a cluster of its own; each stretch around joining code points
// (from the boundary before the one that precedes them to the next boundary
// between two that join nothing) goes to the break iterator.
//
// Runs of one-byte clusters go to visitBytes(from, to) (clusters ending at
// from + 1 ... to) so that counting need not visit them one by one.
template <typename Visit, typename VisitBytes>
void forEachClusterEnd(std::string_view text, Visit&& visit, VisitBytes&& visitBytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  const ClusterJoiners& joiners = clusterJoiners();
  std::size_t at = 0;
  while (at < n) {
    // ASCII but CR, followed by ASCII: one byte, one cluster. Eight bytes at
    // a time while they are all that.
    std::size_t run = at;
    while (run + 8 < n) {
      const std::uint64_t word = eightBytesAt(s + run);
      if ((word & kHighBits) != 0 || bytesEqualTo(word, '\r') != 0 || s[run + 8] >= 0x80) {
        break;
      }
      run += 8;
    }
    while (run + 1 < n && s[run] < 0x80 && s[run + 1] < 0x80 && s[run] != '\r') ++run;
    if (run > at) {
      if (!visitBytes(at, run)) return;
      at = run;
    }
    // Code points that join nothing, each followed by one that joins nothing
    // either: one cluster each. The one looked at next is read once.
    Unit unit = unitAt(text, at, joiners);
    bool stretch = unit.joins;
    while (!stretch) {
      if (unit.end == n) {
        visit(n);
        return;
      }
      const Unit next = unitAt(text, unit.end, joiners);
      if (next.joins) {
        stretch = true;
        break;
      }
      if (!visit(unit.end)) return;
      at = unit.end;
      if (s[at] < 0x80) break;  // the ASCII loop goes on from here
      unit = next;
    }
    if (!stretch) continue;
    std::size_t end = at;
    bool previousJoinsNothing = false;
    while (end < n) {
      const Unit next = unitAt(text, end, joiners);
      if (!next.joins && previousJoinsNothing) break;
      previousJoinsNothing = !next.joins;
      end = next.end;
    }
    if (!visitRegionBoundaries(text.substr(at, end - at), at, visit)) return;
    at = end;
  }
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Each cluster end of the text, one by one.
template <typename Visit>
void forEachClusterEnd(std::string_view text, Visit&& visit) {
  forEachClusterEnd(text, visit, [&visit](std::size_t from, std::size_t to) {
    for (std::size_t end = from + 1; end <= to; ++end) {
      if (!visit(end)) return false;
    }
    return true;
  });
}

}  // namespace

std::vector<std::size_t> characterBoundaries(std::string_view utf8) {
  std::vector<std::size_t> bounds{0};
  forEachClusterEnd(utf8, [&bounds](std::size_t end) {
    bounds.push_back(end);
    return true;
  });
  return bounds;
}

std::int64_t characterCount(std::string_view utf8) {
  std::int64_t count = 0;
  forEachClusterEnd(
      utf8,
      [&count](std::size_t) {
        ++count;
        return true;
      },
      [&count](std::size_t from, std::size_t to) {
        count += static_cast<std::int64_t>(to - from);
        return true;
      });
  return count;
}

std::int64_t countNonWhiteSpaceCharacters(std::string_view utf8) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  std::int64_t count = 0;
  std::size_t start = 0;  // of the next cluster
  forEachClusterEnd(
      utf8,
      [&](std::size_t end) {
        // The cluster's first code point, read within the cluster.
        auto i = static_cast<std::int64_t>(start);
        const auto last = static_cast<std::int64_t>(end);
        UChar32 c;
        U8_NEXT(s, i, last, c);
        count += c < 0 || !isWhiteSpace(static_cast<char32_t>(c)) ? 1 : 0;
        start = end;
        return true;
      },
      [&](std::size_t from, std::size_t to) {
        // One-byte clusters: ASCII, no carriage return among them.
        for (std::size_t i = from; i < to; ++i) count += s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r') ? 0 : 1;
        start = to;
        return true;
      });
  return count;
}

std::string characterSlice(std::string_view utf8, std::int64_t start, std::int64_t length) {
  if (length <= 0) return {};
  // Clusters [first, last); the walk stops once it has the last one, and a
  // text that ends sooner clamps both.
  const std::int64_t first = std::max<std::int64_t>(start, 0);
  const std::int64_t last =
      first > std::numeric_limits<std::int64_t>::max() - length ? std::numeric_limits<std::int64_t>::max() : first + length;
  std::int64_t seen = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  forEachClusterEnd(utf8, [&](std::size_t end) {
    ++seen;
    if (seen <= first) from = end;
    to = end;
    return seen < last;
  });
  return std::string(utf8.substr(from, to - from));
}

std::size_t characterByteOffset(std::string_view utf8, std::int64_t index) {
  if (index <= 0) return 0;
  std::int64_t seen = 0;
  std::size_t offset = utf8.size();
  forEachClusterEnd(
      utf8,
      [&](std::size_t end) {
        if (++seen < index) return true;
        offset = end;
        return false;
      },
      [&](std::size_t from, std::size_t to) {
        // Clusters of one byte each end at from + 1 ... to.
        const auto left = static_cast<std::size_t>(index - seen);
        if (left <= to - from) {
          offset = from + left;
          return false;
        }
        seen += static_cast<std::int64_t>(to - from);
        return true;
      });
  return offset;
}

std::string toUpper(std::string_view utf8) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return toUtf8(u.toUpper(icu::Locale::getRoot()));
}

std::string toLower(std::string_view utf8) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return toUtf8(u.toLower(icu::Locale::getRoot()));
}

bool isNormalizedNFC(std::string_view utf8) {
  // Most text holds only code points that compose as they stand: one pass
  // decides, without ICU.
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto n = static_cast<std::int64_t>(utf8.size());
  std::int64_t i = 0;
  bool plain = true;
  while (i < n && plain) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
    plain = composesAsItStands(static_cast<char32_t>(c));
  }
  if (plain) return true;
  if (!isValidUtf8(utf8.substr(static_cast<std::size_t>(i)))) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const bool normalized = nfc->isNormalizedUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), status);
  return normalized && U_SUCCESS(status);
}

std::string normalizeNFC(std::string_view utf8) {
  // Most text is composed already: checked in place, it needs no round
  // trip through UTF-16.
  if (isNormalizedNFC(utf8)) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
  auto u = icu::UnicodeString::fromUTF8(piece);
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

bool isWhiteSpace(char32_t c) noexcept {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);  // the ASCII White_Space
  static const WhiteSpaceRanges ranges;
  return ranges.contains(static_cast<UChar32>(c));
}

bool isSpaceSeparator(char32_t c) noexcept { return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isNumericCharacter(char32_t c) noexcept {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isPunctuation(char32_t c) noexcept {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

std::string elideLongText(std::string_view utf8) {
  constexpr std::int64_t kLimit = 5000;
  constexpr std::int64_t kKept = 30;
  // No character is shorter than a byte: short texts skip the count.
  if (utf8.size() <= static_cast<std::size_t>(kLimit)) return std::string(utf8);
  const std::int64_t count = characterCount(utf8);
  if (count <= kLimit) return std::string(utf8);
  return characterSlice(utf8, 0, kKept) + " [...] " + characterSlice(utf8, count - kKept, kKept);
}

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

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, pos)) {
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  if (pos == 0) return;
  out.append(text, pos);
  text = std::move(out);
}

std::string_view trimWhiteSpace(std::string_view utf8) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto n = static_cast<std::int64_t>(utf8.size());
  // An ill-formed sequence stands for U+FFFD, which is not white space.
  auto whiteSpaceAt = [&](std::int64_t at, std::int64_t& next) {
    next = at;
    UChar32 c;
    U8_NEXT(s, next, n, c);
    return c >= 0 && isWhiteSpace(static_cast<char32_t>(c));
  };
  std::int64_t begin = 0;
  std::int64_t next = 0;
  while (begin < n && whiteSpaceAt(begin, next)) begin = next;
  if (begin == n) return utf8.substr(0, 0);
  // From the back: a byte that is not a continuation byte always starts a
  // code point of the forward reading, so the last one is found by going
  // back to its lead byte and reading forward from there.
  std::int64_t end = n;
  while (end > begin) {
    std::int64_t lead = end - 1;
    while (lead > begin && end - lead < 4 && (s[lead] & 0xC0) == 0x80) --lead;
    if ((s[lead] & 0xC0) == 0x80 || !whiteSpaceAt(lead, next) || next != end) break;
    end = lead;
  }
  return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace tessaro::text
