/*
 * Writes a tree of storages and streams as one compound file, and reads streams back out of such a
 * file. The writer flattens the tree into directory rows that link by index, sorts streams by size
 * into the mini stream or sectors of their own, and numbers every sector before it writes any. The
 * sectors are then appended in the order they were numbered: FAT, DIFAT, directory, mini FAT, mini
 * stream, large streams. The reader's open() loads the tables and checks the directory's links
 * first, so that lookups by path can follow them without looping.
 */
#include "tessaro/crypto/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace tessaro::crypto {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
// The same bits as kFree, but used in directory links, where it means that there is no sibling or
// child.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kMiniSectorSize = 64;
// A stream of 4096 bytes or more gets sectors of its own and a shorter one goes to the mini
// stream. Writer and reader must split at the same point, since a stream's row does not say which
// table its start belongs to.
constexpr std::size_t kMiniStreamCutoff = 4096;
constexpr std::size_t kEntrySize = 128;
// These four-byte entries start at offset 76 and fill the header exactly: 76 + 4 * 109 = 512.
constexpr std::size_t kHeaderDifatEntries = 109;

// Overwrites bytes in place; the string must already reach past at + 1.
void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Does no range check of its own, so callers make sure that four bytes are there. The cast to
// unsigned char keeps bytes above 0x7F from spreading their sign into the higher bits.
std::uint32_t get32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t get16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Rounds up: 513 bytes need 2 sectors of 512, 512 need 1 and 0 need none.
std::size_t unitsFor(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; }

// Changes ASCII letters only, whatever the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The order of sibling names: shorter first, then by upper-cased characters.
bool nameLess(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return upper(x) < upper(y); });
}

// Equal when neither sorts before the other, so case is ignored exactly as in the sibling order.
bool sameName(std::string_view a, std::string_view b) { return !nameLess(a, b) && !nameLess(b, a); }

// One directory row in memory, shared by writer and reader. Links are indexes into the vector of
// rows, not pointers, so they stay valid while the vector grows.
struct Entry {
  std::string name;
  std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
  std::uint8_t color = 1;  // 0 red, 1 black
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
  // Points at the caller's bytes while writing, so the CompoundEntry tree must outlive the rows;
  // stays null for storages, the root and rows read from a file.
  const std::string* data = nullptr;
};

void writeEntry(std::string& out, const Entry& e) {
  std::string raw(kEntrySize, '\0');
  // Each byte of the name becomes one 16-bit unit. The 31-byte limit in place() leaves room for
  // the closing zero in the 64-byte field.
  for (std::size_t i = 0; i < e.name.size(); ++i) put16(raw, 2 * i, static_cast<unsigned char>(e.name[i]));
  // Counts bytes and includes the closing zero: "Version" gives 2 * (7 + 1) = 16. An unused row,
  // type 0, has length 0.
  put16(raw, 64, static_cast<std::uint16_t>(e.type == 0 ? 0 : 2 * (e.name.size() + 1)));
  raw[66] = static_cast<char>(e.type);
  raw[67] = static_cast<char>(e.color);
  put32(raw, 68, e.type == 0 ? kNoStream : e.left);
  put32(raw, 72, e.type == 0 ? kNoStream : e.right);
  put32(raw, 76, e.type == 0 ? kNoStream : e.child);
  // A storage has no sectors: its start and size stay zero, as its CLSID does.
  put32(raw, 116, e.type == 0 || e.type == 1 ? 0 : e.start);
  put32(raw, 120, static_cast<std::uint32_t>(e.size));
  out += raw;
}

// The directory: the root first, then each storage's entries in name order,
// each storage's siblings in a balanced tree. Its deepest level red keeps
// every path's count of black nodes equal when the tree is not perfect.
class DirectoryBuilder {
 public:
  std::vector<Entry> entries;

  void addRoot(const std::vector<CompoundEntry>& children) {
    // The root has to be row 0: the writer's loops and the reader both find it there.
    entries.push_back(Entry{.name = "Root Entry", .type = 5});
    entries[0].child = place(children);
  }

 private:
  // Appends one storage's children as a block of rows, links them into a search tree and then does
  // the same for each child storage. Returns the row at the top of the tree, for the parent's
  // child link.
  std::uint32_t place(const std::vector<CompoundEntry>& children) {
    if (children.empty()) return kNoStream;
    std::vector<const CompoundEntry*> sorted;
    for (const CompoundEntry& c : children) {
      if (c.name.empty() || c.name.size() > 31) throw std::invalid_argument("compound file name of a wrong length");
      sorted.push_back(&c);
    }
    std::sort(sorted.begin(), sorted.end(), [](const CompoundEntry* a, const CompoundEntry* b) { return nameLess(a->name, b->name); });
    // After the sort, equal names are neighbours, so one pass finds them. Names that differ only
    // in case count as equal.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      if (!nameLess(sorted[i - 1]->name, sorted[i]->name)) throw std::invalid_argument("compound file names repeat");
    }
    // Row first + i belongs to sorted[i]; the links and colours below rely on it.
    const std::size_t first = entries.size();
    for (const CompoundEntry* c : sorted) {
      Entry e{.name = c->name, .type = static_cast<std::uint8_t>(c->storage ? 1 : 2)};
      if (!c->storage) {
        e.size = c->data.size();
        e.data = &c->data;
      }
      entries.push_back(std::move(e));
    }
    std::vector<int> depths(sorted.size(), 0);
    int deepest = 0;
    // The middle of each range becomes the parent of its two halves. Four siblings give row 2 at
    // the top, rows 1 and 3 below it, and row 0 below row 1.
    const std::function<std::uint32_t(std::size_t, std::size_t, int)> build = [&](std::size_t lo, std::size_t hi, int depth) {
      if (lo >= hi) return kNoStream;
      const std::size_t mid = lo + (hi - lo) / 2;
      deepest = std::max(deepest, depth);
      depths[mid] = depth;
      const std::uint32_t left = build(lo, mid, depth + 1);
      const std::uint32_t right = build(mid + 1, hi, depth + 1);
      entries[first + mid].left = left;
      entries[first + mid].right = right;
      return static_cast<std::uint32_t>(first + mid);
    };
    const std::uint32_t top = build(0, sorted.size(), 0);
    // True when the count is one less than a power of two: 3 & 4 is 0, so three siblings fill
    // their tree and all stay black, while 4 & 5 is 4, and of four siblings the single deepest one
    // turns red.
    const bool perfect = ((sorted.size() + 1) & sorted.size()) == 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      entries[first + i].color = (!perfect && depths[i] == deepest && depths[i] > 0) ? 0 : 1;
    }
    // Recursion waits until all siblings have their rows, because a nested call appends rows and
    // would break up the block.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (sorted[i]->storage) {
        // The call can grow entries and move its rows, so the result is held in a variable before
        // the row is looked up by index.
        const std::uint32_t child = place(sorted[i]->children);
        entries[first + i].child = child;
      }
    }
    return top;
  }
};

}  // namespace

bool isCompoundFile(std::string_view bytes) { return bytes.starts_with(kCompoundFileMagic); }

std::string writeCompoundFile(const std::vector<CompoundEntry>& rootEntries) {
  DirectoryBuilder directory;
  directory.addRoot(rootEntries);
  std::vector<Entry>& entries = directory.entries;

  // Small streams go in the mini stream, 64 bytes a sector.
  std::string mini;
  std::vector<std::uint32_t> miniFat;
  std::vector<std::size_t> big;
  // Row 0 is the root, whose start and size describe the mini stream itself and are filled in
  // later.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    Entry& e = entries[i];
    // An empty stream takes no sector and keeps kEndOfChain as its start.
    if (e.type != 2 || e.data->empty()) continue;
    const std::string& data = *e.data;
    if (data.size() >= kMiniStreamCutoff) {
      big.push_back(i);
      continue;
    }
    const auto first = static_cast<std::uint32_t>(miniFat.size());
    const std::size_t count = unitsFor(data.size(), kMiniSectorSize);
    for (std::size_t s = 0; s < count; ++s) {
      // Each mini sector points to the next and the last ends the chain. A stream of 100 bytes
      // that starts at mini sector 5 takes two: entry 5 holds 6 and entry 6 holds the end mark.
      miniFat.push_back(s + 1 == count ? kEndOfChain : first + static_cast<std::uint32_t>(s) + 1);
    }
    e.start = first;
    mini += data;
    // Fills up the last mini sector, so the next stream begins at the offset its number stands
    // for.
    mini.resize(miniFat.size() * kMiniSectorSize, '\0');
  }
  entries[0].size = mini.size();

  const std::size_t dirSectors = unitsFor(entries.size() * kEntrySize, kSectorSize);
  const std::size_t miniFatSectors = unitsFor(miniFat.size() * 4, kSectorSize);
  const std::size_t miniSectors = unitsFor(mini.size(), kSectorSize);
  std::size_t bigSectors = 0;
  for (std::size_t i : big) bigSectors += unitsFor(entries[i].size, kSectorSize);
  const std::size_t content = dirSectors + miniFatSectors + miniSectors + bigSectors;
  std::size_t fatSectors = 0, difatSectors = 0;
  // The FAT has entries for its own sectors and the DIFAT's, so its size depends on itself and is
  // repeated until it settles. With 128 content sectors the first pass asks for 1 FAT sector, the
  // second sees 129 sectors and asks for 2, and the third sees 130 and still needs 2.
  for (;;) {
    const std::size_t total = content + fatSectors + difatSectors;
    const std::size_t needFat = unitsFor(total, kSectorSize / 4);
    const std::size_t needDifat =
        needFat > kHeaderDifatEntries ? unitsFor(needFat - kHeaderDifatEntries, kSectorSize / 4 - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }

  // Rounded up to whole FAT sectors; entries past the file's last sector stay free.
  std::vector<std::uint32_t> fat(fatSectors * (kSectorSize / 4), kFree);
  std::uint32_t next = 0;
  // The FAT takes sectors 0 upwards, so its i-th sector is sector i. The header and DIFAT lists
  // below count on this.
  for (std::size_t i = 0; i < fatSectors; ++i) fat[next++] = kFatSector;
  const std::uint32_t firstDifat = difatSectors ? next : kEndOfChain;
  for (std::size_t i = 0; i < difatSectors; ++i) fat[next++] = kDifatSector;
  // Links the next count sectors in a row and returns the first of them. A count of 0 uses no
  // sector and returns the end mark.
  auto chain = [&](std::size_t count) {
    if (count == 0) return kEndOfChain;
    const std::uint32_t first = next;
    for (std::size_t s = 0; s < count; ++s, ++next) fat[next] = s + 1 == count ? kEndOfChain : next + 1;
    return first;
  };
  // The order of these calls fixes the sector numbers and must match the order in which the parts
  // are appended to out.
  const std::uint32_t firstDir = chain(dirSectors);
  const std::uint32_t firstMiniFat = chain(miniFatSectors);
  entries[0].start = chain(miniSectors);
  for (std::size_t i : big) entries[i].start = chain(unitsFor(entries[i].size, kSectorSize));

  // The header takes the first 512 bytes and has no sector number, so sector n starts at (n + 1) *
  // 512.
  std::string out(kSectorSize, '\0');
  out.replace(0, 8, kCompoundFileMagic);
  put16(out, 24, 0x003E);
  put16(out, 26, 0x0003);
  put16(out, 28, 0xFFFE);
  // Sector sizes are stored as shifts: 1 << 9 is 512 and, in the next field, 1 << 6 is 64.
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
  // listed runs on from 109 across all DIFAT sectors, and slots past the last FAT sector are
  // marked free.
  for (std::size_t d = 0; d < difatSectors; ++d) {
    std::string sector(kSectorSize, '\0');
    for (std::size_t k = 0; k < kSectorSize / 4 - 1; ++k, ++listed) {
      put32(sector, 4 * k, listed < fatSectors ? static_cast<std::uint32_t>(listed) : kFree);
    }
    put32(sector, kSectorSize - 4, d + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(d) + 1 : kEndOfChain);
    out += sector;
  }
  // Rows are written only now, after the chains have set their start sectors.
  for (const Entry& e : entries) writeEntry(out, e);
  while (out.size() % kSectorSize != 0) writeEntry(out, Entry{});
  std::string miniFatBytes(miniFat.size() * 4, '\0');
  for (std::size_t i = 0; i < miniFat.size(); ++i) put32(miniFatBytes, 4 * i, miniFat[i]);
  out += miniFatBytes;
  // The rest of a mini FAT sector is free.
  while (out.size() % kSectorSize != 0) out += '\xFF';
  out += mini;
  padSector();
  // Same order as the loop that gave these streams their sectors, each padded so that the next
  // starts on a sector boundary.
  for (std::size_t i : big) {
    out += *entries[i].data;
    padSector();
  }
  return out;
}

std::optional<CompoundFileReader> CompoundFileReader::open(std::string_view file) {
  // The header fields are read without range checks and end at byte 512, hence the minimum size.
  if (!isCompoundFile(file) || file.size() < 512) return std::nullopt;
  const std::uint16_t major = get16(file, 26), shift = get16(file, 30);
  // Version 3 has 512-byte sectors, version 4 4096-byte ones; the mini
  // sectors and the cutoff are fixed for both.
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || get16(file, 28) != 0xFFFE ||
      get16(file, 32) != 6 || get32(file, 56) != kMiniStreamCutoff) {
    return std::nullopt;
  }
  CompoundFileReader reader(file);
  reader.sectorSize_ = std::size_t{1} << shift;
  // The header fills the first sector; a partial last sector is not read.
  if (file.size() < reader.sectorSize_) return std::nullopt;
  // Leaves the header out, so valid sector numbers run from 0 to sectorCount_ - 1.
  reader.sectorCount_ = file.size() / reader.sectorSize_ - 1;
  const std::size_t perSector = reader.sectorSize_ / 4;

  // The FAT, through the header's DIFAT entries and the DIFAT chain. Each FAT
  // sector is a sector of its own, so there are no more than the file has.
  const std::size_t fatCount = get32(file, 44);
  if (fatCount > reader.sectorCount_) return std::nullopt;
  std::vector<std::uint32_t> fatSectors;
  for (std::size_t i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatCount; ++i) {
    fatSectors.push_back(get32(file, 76 + 4 * i));
  }
  std::uint32_t difat = get32(file, 68);
  // Follows DIFAT sectors until every FAT sector is listed. A chain that ends early hits the range
  // test, because the end mark is larger than any sector number, and the hop limit stops one that
  // circles.
  for (std::size_t hops = 0; fatSectors.size() < fatCount; ++hops) {
    if (difat >= reader.sectorCount_ || hops >= reader.sectorCount_) return std::nullopt;
    const std::string_view bytes = reader.sector(difat);
    // Stops before the last word of the sector, which links to the next DIFAT sector.
    for (std::size_t k = 0; k + 1 < perSector && fatSectors.size() < fatCount; ++k) {
      fatSectors.push_back(get32(bytes, 4 * k));
    }
    difat = get32(bytes, reader.sectorSize_ - 4);
  }
  reader.fat_.reserve(fatCount * perSector);
  for (std::uint32_t s : fatSectors) {
    if (s >= reader.sectorCount_) return std::nullopt;
    const std::string_view bytes = reader.sector(s);
    for (std::size_t k = 0; k < perSector; ++k) reader.fat_.push_back(get32(bytes, 4 * k));
  }

  // The directory, then its entries; links must stay in it.
  const auto directory = reader.chain(get32(file, 48), std::nullopt, false);
  // The directory's length is not given, so its chain was followed to the end mark; it must hold
  // at least the root's row.
  if (!directory || directory->size() < kEntrySize) return std::nullopt;
  const std::size_t count = directory->size() / kEntrySize;
  const bool version4 = major == 4;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view raw = std::string_view(*directory).substr(i * kEntrySize, kEntrySize);
    Entry e;
    e.type = static_cast<std::uint8_t>(raw[66]);
    // Capped at the 64 bytes of the name field, so a wrong length cannot run into the fields after
    // it.
    const std::size_t length = std::min<std::size_t>(get16(raw, 64), 64);
    for (std::size_t k = 0; k + 1 < length; k += 2) {
      const std::uint16_t unit = get16(raw, k);
      if (unit == 0) break;
      // Units outside ASCII turn into question marks; the entry keeps its place in the tree.
      e.name += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    e.left = get32(raw, 68);
    e.right = get32(raw, 72);
    e.child = get32(raw, 76);
    e.start = get32(raw, 116);
    // Version 3 writers may leave garbage in the size's high half.
    e.size = get32(raw, 120) | (version4 ? static_cast<std::uint64_t>(get32(raw, 124)) << 32 : 0);
    reader.entries_.push_back(std::move(e));
  }
  if (reader.entries_[0].type != 5) return std::nullopt;

  // Every entry reachable from the root is reached once: a link back, or two
  // links to one entry, would make a lookup loop or the tree ambiguous.
  std::vector<bool> seen(count, false);
  // A list of rows still to visit replaces recursion, so a very deep tree in the file does not use
  // up the call stack.
  std::vector<std::uint32_t> pending{0};
  seen[0] = true;
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    const Entry& e = reader.entries_[id];
    // Type 5 is accepted for row 0 only. Rows that no link reaches are not checked here.
    if (e.type != 1 && e.type != 2 && (e.type != 5 || id != 0)) return std::nullopt;
    const std::uint32_t links[] = {e.left, e.right, e.child};
    for (std::uint32_t link : links) {
      if (link == kNoStream) continue;
      // The range test comes first because it protects the index into seen.
      if (link >= count || seen[link] || link == 0) return std::nullopt;
      seen[link] = true;
      pending.push_back(link);
    }
  }

  // The mini stream (the root's sectors) and its FAT, when there is one.
  const Entry& root = reader.entries_[0];
  if (root.size > 0) {
    // Refuses a claimed size larger than the whole file before any of it is gathered.
    if (root.size > file.size()) return std::nullopt;
    // Both parts lie in ordinary sectors and go through the FAT; the mini tables are only being
    // filled here.
    auto mini = reader.chain(root.start, root.size, false);
    auto miniFat = reader.chain(get32(file, 60), std::nullopt, false);
    if (!mini || !miniFat) return std::nullopt;
    reader.miniStream_ = std::move(*mini);
    reader.miniFat_.reserve(miniFat->size() / 4);
    for (std::size_t k = 0; k + 4 <= miniFat->size(); k += 4) reader.miniFat_.push_back(get32(*miniFat, k));
  }
  return reader;
}

// Skips the header, which takes up one full sector: sector 0 starts at 512 in version 3 and at
// 4096 in version 4. Callers check s against sectorCount_ first.
std::string_view CompoundFileReader::sector(std::uint32_t s) const {
  return file_.substr((static_cast<std::size_t>(s) + 1) * sectorSize_, sectorSize_);
}

// The sectors of a chain, `size` bytes of them when known. A chain that
// leaves its table or the file, comes back to a sector or ends short is
// refused.
std::optional<std::string> CompoundFileReader::chain(std::uint32_t start, std::optional<std::uint64_t> size,
                                                     bool mini) const {
  const std::vector<std::uint32_t>& table = mini ? miniFat_ : fat_;
  const std::size_t unit = mini ? kMiniSectorSize : sectorSize_;
  const std::size_t units = mini ? miniStream_.size() / kMiniSectorSize : sectorCount_;
  // For 100 bytes in the mini stream this is 2 units. It stays 0 when the size is unknown, and the
  // loop then runs to the end mark.
  const std::size_t wanted = size ? unitsFor(static_cast<std::size_t>(*size), unit) : 0;
  std::string out;
  std::vector<bool> visited(units, false);
  std::size_t hops = 0;
  for (std::uint32_t s = start; s != kEndOfChain && (!size || hops < wanted); s = table[s], ++hops) {
    // Free and other special marks exceed both limits, so they are refused here like any number
    // out of range. The tests must precede the use of visited and table.
    if (s >= table.size() || s >= units || visited[s]) return std::nullopt;
    visited[s] = true;
    out += mini ? std::string_view(miniStream_).substr(static_cast<std::size_t>(s) * unit, unit) : sector(s);
  }
  if (size) {
    if (out.size() < *size) return std::nullopt;
    // Cuts off the padding that fills the last sector.
    out.resize(static_cast<std::size_t>(*size));
  }
  return out;
}

// Returns the row index of the direct child with this name, ignoring ASCII case; deeper levels are
// not searched.
std::optional<std::uint32_t> CompoundFileReader::childNamed(const Entry& storage, std::string_view name) const {
  // Every sibling is looked at, not only the search path: writers that
  // order names differently are still read. Each entry is reached once
  // (checked when the file was opened), so this ends.
  std::vector<std::uint32_t> pending;
  if (storage.child != kNoStream) pending.push_back(storage.child);
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    const Entry& e = entries_[id];
    if (sameName(e.name, name)) return id;
    if (e.left != kNoStream) pending.push_back(e.left);
    if (e.right != kNoStream) pending.push_back(e.right);
  }
  return std::nullopt;
}

// Walks down from the root one name at a time. Every name but the last must be a storage and the
// last a stream; otherwise there is no result.
std::optional<std::string> CompoundFileReader::stream(const std::vector<std::string_view>& path) const {
  if (path.empty()) return std::nullopt;
  const Entry* at = &entries_[0];
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto id = childNamed(*at, path[i]);
    if (!id) return std::nullopt;
    at = &entries_[*id];
    const bool last = i + 1 == path.size();
    if (at->type != (last ? 2 : 1)) return std::nullopt;
  }
  // An empty stream exists and gives an empty string, unlike a missing one. Its start is the end
  // mark, so no chain is followed.
  if (at->size == 0) return std::string();
  if (at->size > file_.size()) return std::nullopt;
  // The size alone decides whether the start is a mini sector or an ordinary one, by the cutoff
  // the writer uses.
  return chain(at->start, at->size, at->size < kMiniStreamCutoff);
}

// Opens and checks the whole file on each call; to read several streams, open one reader and call
// stream() on it, as PackageKey::decrypt does.
std::optional<std::string> readCompoundFileStream(std::string_view file, std::string_view name) {
  const auto reader = CompoundFileReader::open(file);
  return reader ? reader->stream({name}) : std::nullopt;
}

}  // namespace tessaro::crypto
