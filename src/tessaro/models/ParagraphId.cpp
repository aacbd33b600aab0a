/*
 * Parses, formats and hands out paragraph ids, and packs an id text into one word.
 * parseParagraphId is the gate for claim, isInUse and collectParagraphIds, so text that is not a
 * valid id is not recorded through them. next() records an id before returning it, which keeps
 * later calls from repeating it.
 */
#include "tessaro/models/ParagraphId.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "tessaro/errors/WordError.h"

namespace tessaro {
namespace {

constexpr std::uint32_t kLargest = 0x7FFFFFFF;

std::uint32_t systemDraw() {
  // One engine per thread, seeded on first use there, so concurrent draws need no lock.
  thread_local std::mt19937 engine{std::random_device{}()};
  return static_cast<std::uint32_t>(engine());
}

}  // namespace

std::optional<std::uint32_t> parseParagraphId(std::string_view text) noexcept {
  // The fixed length also bounds the value: eight digits of four bits fill 32 bits exactly, so the
  // sum below cannot overflow.
  if (text.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  if (value == 0 || value > kLargest) return std::nullopt;
  return value;
}

std::string formatParagraphId(std::uint32_t value) {
  // Eight digits and the terminating null; a 32-bit value never needs more.
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(value));
  return buf;
}

ParagraphIdAllocator::ParagraphIdAllocator(std::set<std::uint32_t> inUse)
    : ParagraphIdAllocator(std::move(inUse), systemRandom()) {}

ParagraphIdAllocator::ParagraphIdAllocator(std::set<std::uint32_t> inUse, Random random)
    : inUse_(std::move(inUse)), random_(std::move(random)) {}

ParagraphIdAllocator::Random ParagraphIdAllocator::systemRandom() { return systemDraw; }

ParagraphIdAllocator::Random ParagraphIdAllocator::seededBy(std::string_view bytes) {
  // FNV-1a: the same on every build and machine.
  std::uint64_t hash = 14695981039346656037ULL;
  // Reading the bytes as unsigned keeps those above 0x7F from being sign-extended, which would
  // change the hash between platforms.
  for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
  // Both halves of the hash are folded into the 32-bit seed. The engine is shared because
  // std::function copies its target: copies of this source continue one sequence instead of each
  // repeating it.
  auto engine = std::make_shared<std::mt19937>(static_cast<std::uint32_t>(hash ^ (hash >> 32)));
  return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

std::string ParagraphIdAllocator::next() {
  // Random draws keep ids spread out; with a nearly full set, the first free
  // value after a draw ends the search in bounded time.
  std::uint32_t value = 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    // The mask clears the top bit, so 0x80000001 becomes 1; zero can still come up and is refused
    // below.
    value = random_() & kLargest;
    if (value != 0 && !inUse_.contains(value)) {
      inUse_.insert(value);
      return formatParagraphId(value);
    }
  }
  for (std::uint32_t step = 0; step < kLargest; ++step) {
    // Steps to the next valid id and wraps from 0x7FFFFFFF to 1. Since kLargest steps visit each
    // valid id once, the throw is reached only when all are taken.
    value = value % kLargest + 1;
    if (!inUse_.contains(value)) {
      inUse_.insert(value);
      return formatParagraphId(value);
    }
  }
  throw WordError::invalidFormat("No paragraph id is left to give a new paragraph.");
}

bool ParagraphIdAllocator::claim(std::string_view paraId) {
  const auto value = parseParagraphId(paraId);
  if (!value) return false;
  // The insertion reports false for an id already present, so check and record are one step.
  return inUse_.insert(*value).second;
}

bool ParagraphIdAllocator::isInUse(std::string_view paraId) const {
  const auto value = parseParagraphId(paraId);
  return value && inUse_.contains(*value);
}

void collectParagraphIds(std::string_view xml, std::set<std::uint32_t>& into) {
  constexpr std::string_view kName = ":paraId=";
  // ":" stands before every prefixed name, so a search led by it stops all
  // the time; glibc's memmem looks for the whole name at once.
  const auto next = [&](std::size_t from) {
    const void* found = ::memmem(xml.data() + from, xml.size() - from, kName.data(), kName.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - xml.data());
  };
  for (std::size_t at = next(0); at != std::string_view::npos; at = next(at + 1)) {
    const std::size_t open = at + kName.size();
    // Either quote may open the value, and the same one must close it.
    if (open >= xml.size() || (xml[open] != '"' && xml[open] != '\'')) continue;
    const std::size_t close = xml.find(xml[open], open + 1);
    if (close == std::string_view::npos) break;
    if (auto value = parseParagraphId(xml.substr(open + 1, close - open - 1))) into.insert(*value);
  }
}

std::string randomParagraphId() {
  std::uint32_t value = 0;
  while (value == 0) value = systemDraw() & kLargest;
  return formatParagraphId(value);
}

ParagraphIdText::ParagraphIdText(std::string_view text) {
  // Lower-case digits do not qualify: formatParagraphId would give "0000abcd" back as "0000ABCD",
  // not as it was given.
  const bool upperHex = text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
  if (upperHex) {
    std::uint32_t digits = 0;
    for (const char c : text) digits = digits * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    // "0000000A" becomes 0xA00000001. The low bit marks the packed form and keeps "00000000"
    // distinct from an absent id, whose word is 0.
    word_ = (static_cast<std::uint64_t>(digits) << 32) | 1;
  } else {
    // The word now owns this string, and the destructor deletes it.
    word_ = wordOf(new std::string(text));
  }
}

std::string ParagraphIdText::operator*() const {
  return isText() ? text() : formatParagraphId(static_cast<std::uint32_t>(word_ >> 32));
}

}  // namespace tessaro
