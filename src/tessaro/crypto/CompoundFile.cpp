#include "tessaro/crypto/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace tessaro::crypto {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kMiniSectorSize = 64;
constexpr std::size_t kMiniStreamCutoff = 4096;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kHeaderDifatEntries = 109;

void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t get32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t get16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

std::size_t unitsFor(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The order of sibling names: shorter first, then by upper-cased characters.
bool nameLess(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return upper(x) < upper(y); });
}

struct Entry {
  std::string name;
  std::uint8_t type = 0;  // 2 stream, 5 root
  std::uint8_t color = 1;  // 0 red, 1 black
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

void writeEntry(std::string& out, const Entry& e) {
  std::string raw(kEntrySize, '\0');
  const std::size_t chars = std::min<std::size_t>(e.name.size(), 31);
  for (std::size_t i = 0; i < chars; ++i) put16(raw, 2 * i, static_cast<unsigned char>(e.name[i]));
  put16(raw, 64, static_cast<std::uint16_t>(e.type == 0 ? 0 : 2 * (chars + 1)));
  raw[66] = static_cast<char>(e.type);
  raw[67] = static_cast<char>(e.color);
  put32(raw, 68, e.type == 0 ? kNoStream : e.left);
  put32(raw, 72, e.type == 0 ? kNoStream : e.right);
  put32(raw, 76, e.type == 0 ? kNoStream : e.child);
  put32(raw, 116, e.type == 0 ? 0 : e.start);
  put32(raw, 120, static_cast<std::uint32_t>(e.size));
  out += raw;
}

}  // namespace

bool isCompoundFile(std::string_view bytes) { return bytes.starts_with(kCompoundFileMagic); }

std::string writeCompoundFile(const std::vector<std::pair<std::string, std::string>>& streams) {
  std::vector<std::size_t> order(streams.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return nameLess(streams[a].first, streams[b].first); });

  // Directory: the root, then the streams in name order.
  std::vector<Entry> entries(1 + streams.size());
  entries[0].name = "Root Entry";
  entries[0].type = 5;
  // A balanced tree of the siblings; the deepest level red keeps every
  // path's count of black nodes equal.
  int deepest = 0;
  std::function<std::uint32_t(std::size_t, std::size_t, int)> build = [&](std::size_t lo, std::size_t hi, int depth) {
    if (lo >= hi) return kNoStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    deepest = std::max(deepest, depth);
    Entry& e = entries[mid + 1];
    e.left = build(lo, mid, depth + 1);
    e.right = build(mid + 1, hi, depth + 1);
    e.color = static_cast<std::uint8_t>(depth);  // fixed below
    return static_cast<std::uint32_t>(mid + 1);
  };
  entries[0].child = build(0, order.size(), 0);
  const bool perfect = ((order.size() + 1) & order.size()) == 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const int depth = entries[i].color;
    entries[i].color = (!perfect && depth == deepest && depth > 0) ? 0 : 1;
  }

  // Small streams go in the mini stream, 64 bytes a sector.
  std::string mini;
  std::vector<std::uint32_t> miniFat;
  std::vector<std::size_t> big;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& data = streams[order[i]].second;
    Entry& e = entries[i + 1];
    e.name = streams[order[i]].first;
    e.type = 2;
    e.size = data.size();
    if (data.empty()) continue;
    if (data.size() >= kMiniStreamCutoff) {
      big.push_back(i);
      continue;
    }
    const auto first = static_cast<std::uint32_t>(miniFat.size());
    const std::size_t count = unitsFor(data.size(), kMiniSectorSize);
    for (std::size_t s = 0; s < count; ++s) {
      miniFat.push_back(s + 1 == count ? kEndOfChain : first + static_cast<std::uint32_t>(s) + 1);
    }
    e.start = first;
    mini += data;
    mini.resize(miniFat.size() * kMiniSectorSize, '\0');
  }
  entries[0].size = mini.size();

  const std::size_t dirSectors = unitsFor(entries.size() * kEntrySize, kSectorSize);
  const std::size_t miniFatSectors = unitsFor(miniFat.size() * 4, kSectorSize);
  const std::size_t miniSectors = unitsFor(mini.size(), kSectorSize);
  std::size_t bigSectors = 0;
  for (std::size_t i : big) bigSectors += unitsFor(entries[i + 1].size, kSectorSize);
  const std::size_t content = dirSectors + miniFatSectors + miniSectors + bigSectors;
  std::size_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    const std::size_t total = content + fatSectors + difatSectors;
    const std::size_t needFat = unitsFor(total, kSectorSize / 4);
    const std::size_t needDifat =
        needFat > kHeaderDifatEntries ? unitsFor(needFat - kHeaderDifatEntries, kSectorSize / 4 - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }

  std::vector<std::uint32_t> fat(fatSectors * (kSectorSize / 4), kFree);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < fatSectors; ++i) fat[next++] = kFatSector;
  const std::uint32_t firstDifat = difatSectors ? next : kEndOfChain;
  for (std::size_t i = 0; i < difatSectors; ++i) fat[next++] = kDifatSector;
  auto chain = [&](std::size_t count) {
    if (count == 0) return kEndOfChain;
    const std::uint32_t first = next;
    for (std::size_t s = 0; s < count; ++s, ++next) fat[next] = s + 1 == count ? kEndOfChain : next + 1;
    return first;
  };
  const std::uint32_t firstDir = chain(dirSectors);
  const std::uint32_t firstMiniFat = chain(miniFatSectors);
  entries[0].start = chain(miniSectors);
  for (std::size_t i : big) entries[i + 1].start = chain(unitsFor(entries[i + 1].size, kSectorSize));

  std::string out(kSectorSize, '\0');
  out.replace(0, 8, kCompoundFileMagic);
  put16(out, 24, 0x003E);
  put16(out, 26, 0x0003);
  put16(out, 28, 0xFFFE);
  put16(out, 30, 9);
  put16(out, 32, 6);
  put32(out, 44, static_cast<std::uint32_t>(fatSectors));
  put32(out, 48, firstDir);
  put32(out, 56, kMiniStreamCutoff);
  put32(out, 60, miniFatSectors ? firstMiniFat : kEndOfChain);
  put32(out, 64, static_cast<std::uint32_t>(miniFatSectors));
  put32(out, 68, firstDifat);
  put32(out, 72, static_cast<std::uint32_t>(difatSectors));
  for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) {
    put32(out, 76 + 4 * i, i < fatSectors ? static_cast<std::uint32_t>(i) : kFree);
  }
  auto padSector = [&] { out.resize(unitsFor(out.size(), kSectorSize) * kSectorSize, '\0'); };
  // FAT sectors.
  std::string words(fat.size() * 4, '\0');
  for (std::size_t i = 0; i < fat.size(); ++i) put32(words, 4 * i, fat[i]);
  out += words;
  // DIFAT sectors: 127 FAT sector numbers and the next DIFAT sector each.
  std::size_t listed = kHeaderDifatEntries;
  for (std::size_t d = 0; d < difatSectors; ++d) {
    std::string sector(kSectorSize, '\0');
    for (std::size_t k = 0; k < kSectorSize / 4 - 1; ++k, ++listed) {
      put32(sector, 4 * k, listed < fatSectors ? static_cast<std::uint32_t>(listed) : kFree);
    }
    put32(sector, kSectorSize - 4, d + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(d) + 1 : kEndOfChain);
    out += sector;
  }
  for (const Entry& e : entries) writeEntry(out, e);
  while (out.size() % kSectorSize != 0) writeEntry(out, Entry{});
  std::string miniFatBytes(miniFat.size() * 4, '\0');
  for (std::size_t i = 0; i < miniFat.size(); ++i) put32(miniFatBytes, 4 * i, miniFat[i]);
  out += miniFatBytes;
  // The rest of a mini FAT sector is free.
  while (out.size() % kSectorSize != 0) out += '\xFF';
  out += mini;
  padSector();
  for (std::size_t i : big) {
    out += streams[order[i]].second;
    padSector();
  }
  return out;
}

std::optional<std::string> readCompoundFileStream(std::string_view file, std::string_view name) {
  if (!isCompoundFile(file) || file.size() < 512) return std::nullopt;
  const std::uint16_t shift = get16(file, 30);
  if ((shift != 9 && shift != 12) || get16(file, 32) != 6) return std::nullopt;
  const std::size_t sectorSize = std::size_t{1} << shift;
  const std::size_t sectorCount = file.size() / sectorSize - 1;
  auto sector = [&](std::uint32_t s) -> std::optional<std::string_view> {
    if (s >= sectorCount) return std::nullopt;
    return file.substr((static_cast<std::size_t>(s) + 1) * sectorSize, sectorSize);
  };

  // The FAT, through the header's DIFAT entries and the DIFAT chain.
  std::vector<std::uint32_t> fatSectors;
  const std::size_t fatCount = get32(file, 44);
  for (std::size_t i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatCount; ++i) {
    fatSectors.push_back(get32(file, 76 + 4 * i));
  }
  std::uint32_t difat = get32(file, 68);
  for (std::size_t hops = 0; fatSectors.size() < fatCount && difat != kEndOfChain && hops <= sectorCount; ++hops) {
    const auto bytes = sector(difat);
    if (!bytes) return std::nullopt;
    for (std::size_t k = 0; k + 1 < sectorSize / 4 && fatSectors.size() < fatCount; ++k) {
      fatSectors.push_back(get32(*bytes, 4 * k));
    }
    difat = get32(*bytes, sectorSize - 4);
  }
  if (fatSectors.size() < fatCount) return std::nullopt;
  std::vector<std::uint32_t> fat;
  for (std::uint32_t s : fatSectors) {
    const auto bytes = sector(s);
    if (!bytes) return std::nullopt;
    for (std::size_t k = 0; k < sectorSize / 4; ++k) fat.push_back(get32(*bytes, 4 * k));
  }
  // A chain that loops or leaves the file is refused.
  auto readChain = [&](std::uint32_t start, const std::vector<std::uint32_t>& table,
                       const std::function<std::optional<std::string_view>(std::uint32_t)>& unit,
                       std::size_t limit) -> std::optional<std::string> {
    std::string out;
    for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
      const auto bytes = unit(s);
      if (!bytes || s >= table.size() || out.size() > limit) return std::nullopt;
      out += *bytes;
    }
    return out;
  };
  const auto directory = readChain(get32(file, 48), fat, sector, file.size());
  if (!directory) return std::nullopt;
  if (directory->size() < kEntrySize) return std::nullopt;
  auto entryName = [&](std::size_t at) {
    const std::size_t length = std::min<std::size_t>(get16(*directory, at + 64), 64);
    std::string text;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
      const std::uint16_t unitValue = get16(*directory, at + i);
      if (unitValue == 0) break;
      text += unitValue < 0x80 ? static_cast<char>(unitValue) : '?';
    }
    return text;
  };
  const std::uint32_t rootStart = get32(*directory, 116);
  const std::uint64_t rootSize = get32(*directory, 120);
  for (std::size_t at = 0; at + kEntrySize <= directory->size(); at += kEntrySize) {
    if ((*directory)[at + 66] != 2 || entryName(at) != name) continue;
    const std::uint32_t start = get32(*directory, at + 116);
    const std::size_t size = get32(*directory, at + 120);
    if (size > file.size()) return std::nullopt;
    std::optional<std::string> data;
    if (size < get32(file, 56)) {
      const auto miniStream = readChain(rootStart, fat, sector, file.size());
      std::vector<std::uint32_t> miniFat;
      if (const auto bytes = readChain(get32(file, 60), fat, sector, file.size())) {
        for (std::size_t k = 0; k + 4 <= bytes->size(); k += 4) miniFat.push_back(get32(*bytes, k));
      }
      if (!miniStream || miniStream->size() < rootSize) return std::nullopt;
      const std::string_view ministream(*miniStream);
      data = readChain(start, miniFat,
                       [&](std::uint32_t s) -> std::optional<std::string_view> {
                         const std::size_t offset = static_cast<std::size_t>(s) * kMiniSectorSize;
                         if (offset + kMiniSectorSize > ministream.size()) return std::nullopt;
                         return ministream.substr(offset, kMiniSectorSize);
                       },
                       size);
    } else {
      data = readChain(start, fat, sector, size);
    }
    if (!data || data->size() < size) return std::nullopt;
    data->resize(size);
    return data;
  }
  return std::nullopt;
}

}  // namespace tessaro::crypto
