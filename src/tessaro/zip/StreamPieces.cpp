#include "tessaro/zip/StreamPieces.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include "tessaro/threads/SideBySide.h"

namespace tessaro {

namespace {

constexpr std::size_t kStreamWindowBytes = std::size_t{1} << MAX_WBITS;
// What one scan call inflates into at most: large enough that zlib stays
// in its fast loop.
constexpr std::size_t kScanChunkBytes = 256 * 1024;
// Calls in a row an inflater may make no progress in before it is taken
// to be stuck (each may still have read a header or an end of block).
constexpr int kIdleCalls = 3;
// One copied piece in so many at most is deflated as well, to weigh the
// stream's compression against ours.
constexpr std::size_t kSampledEvery = 32;
// Copies may be larger than our deflate by this part at most (1 / N): a cut
// inside a block repeats its header.
constexpr std::size_t kLargerBy = 100;
// The pieces one thread of the check takes, at the fewest.
constexpr std::size_t kCheckedPiecesPerStretch = 8;

// A raw inflater of its own, ended with it.
struct RawInflater {
  z_stream stream{};
  RawInflater() {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;
  ~RawInflater() { inflateEnd(&stream); }
};

// Reads a deflate stream's bits from a position, lowest bit first; reading
// past `limit` makes it fail.
class StreamBitReader {
 public:
  StreamBitReader(std::string_view stream, std::uint64_t bit, std::uint64_t limit)
      : stream_(stream), bit_(bit), limit_(std::min<std::uint64_t>(limit, std::uint64_t{stream.size()} * 8)) {}
  unsigned get(unsigned count) {
    unsigned value = 0;
    for (unsigned k = 0; k < count; ++k) {
      if (bit_ >= limit_) {
        failed_ = true;
        return 0;
      }
      value |= ((static_cast<unsigned char>(stream_[bit_ >> 3]) >> (bit_ & 7)) & 1U) << k;
      ++bit_;
    }
    return value;
  }
  bool failed() const { return failed_; }

 private:
  std::string_view stream_;
  std::uint64_t bit_;
  std::uint64_t limit_;
  bool failed_ = false;
};

// A canonical Huffman code's decoding (as deflate defines the codes): the
// count of codes of each length and the symbols in code order.
struct CanonicalCode {
  std::array<unsigned short, 16> counts{};
  std::vector<unsigned short> symbols;
  void build(const unsigned char* lengths, std::size_t count) {
    counts.fill(0);
    for (std::size_t k = 0; k < count; ++k) ++counts[lengths[k]];
    counts[0] = 0;
    std::array<unsigned short, 16> offsets{};
    for (std::size_t len = 1; len < 16; ++len) {
      offsets[len] = static_cast<unsigned short>(offsets[len - 1] + counts[len - 1]);
    }
    symbols.assign(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
      if (lengths[k] != 0) symbols[offsets[lengths[k]]++] = static_cast<unsigned short>(k);
    }
  }
  int decode(StreamBitReader& in) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (std::size_t len = 1; len < 16; ++len) {
      code |= static_cast<int>(in.get(1));
      const int count = counts[len];
      if (code - count < first) return symbols[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
      if (in.failed()) return -1;
    }
    return -1;
  }
};

// The end-of-block code of the block of codes `block` as written (its bits
// in stream order) into `block`: read from its header for dynamic codes.
// Left at 0 bits when the header cannot be read.
void findEndCode(std::string_view stream, StreamBlock& block) {
  block.endCodeBits = 0;
  if (block.type == 1) {
    block.endCode = 0;  // seven zero bits in the fixed code
    block.endCodeBits = 7;
    return;
  }
  if (block.type != 2) return;
  StreamBitReader in(stream, block.start + 3, block.codes);
  const unsigned literals = in.get(5) + 257;
  const unsigned distances = in.get(5) + 1;
  const unsigned lengthCodes = in.get(4) + 4;
  static constexpr std::array<unsigned char, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<unsigned char, 19> codeLengths{};
  for (unsigned k = 0; k < lengthCodes; ++k) codeLengths[kOrder[k]] = static_cast<unsigned char>(in.get(3));
  CanonicalCode lengthCode;
  lengthCode.build(codeLengths.data(), codeLengths.size());
  std::array<unsigned char, 320> lengths{};
  const unsigned total = literals + distances;
  if (literals > 286 || distances > 30) return;
  for (unsigned k = 0; k < total;) {
    const int symbol = lengthCode.decode(in);
    if (symbol < 0 || in.failed()) return;
    if (symbol < 16) {
      lengths[k++] = static_cast<unsigned char>(symbol);
      continue;
    }
    unsigned char repeated = 0;
    unsigned times = 0;
    if (symbol == 16) {
      if (k == 0) return;
      repeated = lengths[k - 1];
      times = 3 + in.get(2);
    } else if (symbol == 17) {
      times = 3 + in.get(3);
    } else {
      times = 11 + in.get(7);
    }
    if (k + times > total || in.failed()) return;
    while (times-- > 0) lengths[k++] = repeated;
  }
  const unsigned length = lengths[256];
  if (length == 0) return;
  // The canonical code of symbol 256: the first code of its length, then
  // one more for each shorter symbol of that length.
  std::array<unsigned, 16> counts{};
  for (unsigned k = 0; k < literals; ++k) ++counts[lengths[k]];
  counts[0] = 0;
  unsigned value = 0;
  for (unsigned len = 1; len <= length; ++len) value = (value + counts[len - 1]) << 1;
  for (unsigned k = 0; k < 256; ++k) {
    if (lengths[k] == length) ++value;
  }
  // Huffman codes are written from their highest bit on.
  std::uint32_t written = 0;
  for (unsigned k = 0; k < length; ++k) written |= ((value >> (length - 1 - k)) & 1U) << k;
  block.endCode = written;
  block.endCodeBits = static_cast<int>(length);
}

// Bits appended one stretch after another into bytes, lowest bit first.
class StreamBitSink {
 public:
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  void put(unsigned value, unsigned count) {
    for (unsigned k = 0; k < count; ++k) putBit((value >> k) & 1U);
  }
  // The `count` bits of `stream` from bit `start`.
  void copy(std::string_view stream, std::uint64_t start, std::uint64_t count) {
    const auto* in = reinterpret_cast<const unsigned char*>(stream.data());
    while (count > 0 && (bits_ & 7) != 0) {
      putBit((in[start >> 3] >> (start & 7)) & 1U);
      ++start;
      --count;
    }
    const std::size_t whole = static_cast<std::size_t>(count / 8);
    const unsigned shift = static_cast<unsigned>(start & 7);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + whole);
    auto* to = reinterpret_cast<unsigned char*>(bytes_.data()) + at;
    const unsigned char* from = in + (start >> 3);
    if (shift == 0) {
      std::memcpy(to, from, whole);
    } else {
      // Each byte out takes the high bits of one byte in and the low bits of
      // the next, which lies inside the stream whenever a bit of it is read.
      for (std::size_t i = 0; i < whole; ++i) {
        to[i] = static_cast<unsigned char>((from[i] >> shift) | (from[i + 1] << (8 - shift)));
      }
    }
    bits_ += std::uint64_t{whole} * 8;
    start += std::uint64_t{whole} * 8;
    count -= std::uint64_t{whole} * 8;
    while (count > 0) {
      putBit((in[start >> 3] >> (start & 7)) & 1U);
      ++start;
      --count;
    }
  }
  void setBit(std::uint64_t bit, bool value) {
    auto& byte = reinterpret_cast<unsigned char&>(bytes_[static_cast<std::size_t>(bit >> 3)]);
    const auto mask = static_cast<unsigned char>(1U << (bit & 7));
    byte = static_cast<unsigned char>(value ? (byte | mask) : (byte & ~mask));
  }
  std::uint64_t bits() const { return bits_; }
  // An empty stored block: three header bits, the byte padded, the empty
  // length and its complement.
  void syncFlush() {
    put(0, 3);
    bytes_.append("\x00\x00\xff\xff", 4);
    bits_ = std::uint64_t{bytes_.size()} * 8;
  }
  std::string take() { return std::move(bytes_); }

 private:
  void putBit(unsigned bit) {
    if ((bits_ & 7) == 0) bytes_.push_back('\0');
    if (bit != 0) bytes_.back() = static_cast<char>(static_cast<unsigned char>(bytes_.back()) | (1U << (bits_ & 7)));
    ++bits_;
  }
  std::string bytes_;
  std::uint64_t bits_ = 0;
};

// What a stretch of the plan makes: codes copied between two cuts, or text
// deflated.
struct PlannedStretch {
  bool copied = false;
  std::size_t firstCut = 0;  // copied: from cuts[firstCut] to cuts[lastCut]
  std::size_t lastCut = 0;
  std::size_t from = 0;  // the text's range
  std::size_t to = 0;
};

// The piece copying the stream from cut `first` to cut `last`, the last of
// all the pieces when `endsStream`.
DeflatePiece copiedPiece(std::string_view stream, const StreamBlocks& blocks, std::size_t first, std::size_t last,
                         bool endsStream, std::string_view text) {
  const StreamCut& a = blocks.cuts[first];
  const StreamCut& b = blocks.cuts[last];
  StreamBitSink out;
  out.reserve(static_cast<std::size_t>((b.bit - a.bit) / 8 + 400));
  // Where a final bit was written, to be set as the piece needs it.
  std::uint64_t finalAt = UINT64_MAX;
  if (a.inside) {
    const StreamBlock& block = blocks.blocks[a.block];
    if (block.final) finalAt = out.bits();
    out.copy(stream, block.start, block.codes - block.start);
  }
  // The blocks starting in the piece: codes are copied as they are, while a
  // stored block is written again, padded to this piece's bytes.
  std::uint64_t at = a.bit;
  const std::size_t lastStarting = b.inside ? b.block : b.block - 1;
  for (std::size_t k = a.inside ? a.block + 1 : a.block; k <= lastStarting && k < blocks.blocks.size(); ++k) {
    const StreamBlock& block = blocks.blocks[k];
    if (block.type != 0) {
      if (block.final) finalAt = out.bits() + (block.start - at);
      continue;
    }
    out.copy(stream, at, block.start - at);
    if (block.final) finalAt = out.bits();
    out.put(block.final ? 1U : 0U, 3);
    out.put(0, static_cast<unsigned>((8 - out.bits() % 8) % 8));
    at = k + 1 < blocks.blocks.size() ? blocks.blocks[k + 1].start : b.bit;
    out.copy(stream, block.codes - 32, at - (block.codes - 32));
  }
  out.copy(stream, at, b.bit - at);
  if (b.inside) {
    const StreamBlock& block = blocks.blocks[b.block];
    out.put(block.endCode, static_cast<unsigned>(block.endCodeBits));
  }
  if (finalAt != UINT64_MAX) out.setBit(finalAt, endsStream);
  if (!endsStream) {
    // A piece ending with an empty stored block that is not final ends with
    // a sync flush already.
    const bool flushed = !b.inside && b.block > 0 && blocks.blocks[b.block - 1].type == 0 &&
                         !blocks.blocks[b.block - 1].final && blocks.blocks[b.block - 1].from == b.offset;
    if (!flushed) out.syncFlush();
  }
  return {a.offset, b.offset, static_cast<std::uint32_t>(libdeflate_crc32(0, text.data() + a.offset, b.offset - a.offset)),
          std::make_shared<const std::string>(out.take())};
}

// Whether `piece` inflates on its own, primed with the window of `text`
// before it, to exactly its range, ending between blocks on a byte (or at
// the stream's end, exactly when `last`).
bool pieceInflatesTo(RawInflater& inflater, const DeflatePiece& piece, bool last, std::string_view text,
                     std::string& scratch) {
  z_stream& z = inflater.stream;
  if (inflateReset(&z) != Z_OK) return false;
  const auto* data = reinterpret_cast<const Bytef*>(text.data());
  if (piece.from > 0) {
    const std::size_t window = std::min(piece.from, kStreamWindowBytes);
    if (inflateSetDictionary(&z, data + piece.from - window, static_cast<uInt>(window)) != Z_OK) return false;
  }
  const std::size_t length = piece.to - piece.from;
  if (scratch.size() < length + 1) scratch.resize(length + 1);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.bytes->data()));
  z.avail_in = static_cast<uInt>(piece.bytes->size());
  z.next_out = reinterpret_cast<Bytef*>(scratch.data());
  z.avail_out = static_cast<uInt>(length + 1);
  // No progress is Z_BUF_ERROR even when a block's header or end came out
  // of bits already read: only an inflater that stays put fails.
  int idle = 0;
  for (;;) {
    const int result = inflate(&z, Z_BLOCK);
    if (result == Z_STREAM_END) {
      if (!last || z.avail_in != 0) return false;
      break;
    }
    if (result == Z_BUF_ERROR) {
      if (++idle > kIdleCalls) return false;
    } else if (result != Z_OK) {
      return false;
    } else {
      idle = 0;
    }
    if (z.avail_out == 0) return false;
    if (!last && z.avail_in == 0) {
      // The next piece starts here: between blocks, on a byte.
      if ((z.data_type & 128) == 0 || (z.data_type & 64) != 0 || (z.data_type & 7) != 0) return false;
      break;
    }
  }
  const std::size_t produced = length + 1 - z.avail_out;
  return produced == length && std::memcmp(scratch.data(), text.data() + piece.from, length) == 0;
}

// Which of `copies` copies, in order, the weighing deflates: four at least,
// one in kSampledEvery at most, from the middle of each run of copies (the
// last piece may be short, and its header weighs more there than anywhere).
std::vector<std::size_t> sampledCopies(std::size_t copies) {
  std::vector<std::size_t> sampled;
  const std::size_t every = std::clamp<std::size_t>(copies / 4, 1, kSampledEvery);
  for (std::size_t c = every / 2; c < copies; c += every) sampled.push_back(c);
  return sampled;
}

// What our deflate makes of text[from, to), in pieces of `pieceBytes`.
std::size_t deflatedSizeOf(std::string_view text, std::size_t from, std::size_t to, bool last, int level,
                           std::size_t pieceBytes, const std::atomic<bool>* stop) {
  std::size_t size = 0;
  for (const DeflatePiece& fresh : deflatePieces(text, from, to, last, level, pieceBytes, stop)) {
    size += fresh.bytes->size();
  }
  return size;
}

}  // namespace

StreamBlocks scanBlocks(std::string_view stream, std::string_view text, std::size_t pieceBytes,
                        const std::atomic<bool>* stop, bool compare) {
  StreamBlocks out;
  if (stream.empty() || stream.size() > UINT_MAX) return out;
  pieceBytes = std::max<std::size_t>(pieceBytes, 1);
  RawInflater inflater;
  z_stream& z = inflater.stream;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string scratch(kScanChunkBytes, '\0');
  std::size_t produced = 0;
  std::uint64_t blockStart = 0;  // of the block whose header comes next
  bool inCodes = false;          // inside a block of codes that can be cut
  std::size_t nextCut = 0;
  int idle = 0;
  for (;;) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
    std::size_t room = scratch.size();
    if (inCodes) room = std::min(room, nextCut - produced);
    z.next_out = reinterpret_cast<Bytef*>(scratch.data());
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_TREES);
    const std::size_t got = room - z.avail_out;
    if (compare && got > 0) {
      const std::size_t comparable = produced < text.size() ? std::min(got, text.size() - produced) : 0;
      const std::size_t same = static_cast<std::size_t>(
          std::mismatch(scratch.data(), scratch.data() + comparable, text.data() + produced).first - scratch.data());
      if (same < got) {
        out.inflated = produced + got;
        out.agreed = produced + same;
        return out;
      }
    }
    produced += got;
    const std::uint64_t bit = std::uint64_t{z.total_in} * 8 - static_cast<std::uint64_t>(z.data_type & 7);
    if (result == Z_STREAM_END) {
      out.whole = !out.blocks.empty() && out.cuts.back().block == out.blocks.size();
      break;
    }
    // No progress is Z_BUF_ERROR even when a block's header or end came out
    // of bits already read: only an inflater that stays put is at an end.
    if (result == Z_BUF_ERROR) {
      if (++idle > kIdleCalls) break;  // cut short
    } else if (result != Z_OK) {
      break;  // damaged
    } else {
      idle = 0;
    }
    if ((z.data_type & 256) != 0) {
      // A header read: the block's codes start here.
      StreamBlock block;
      block.start = blockStart;
      block.codes = bit;
      block.from = produced;
      const auto header = static_cast<unsigned char>(stream[blockStart >> 3]) |
                          (blockStart / 8 + 1 < stream.size()
                               ? static_cast<unsigned>(static_cast<unsigned char>(stream[blockStart / 8 + 1])) << 8
                               : 0U);
      const unsigned bitsOfHeader = (header >> (blockStart & 7)) & 7U;
      block.final = (bitsOfHeader & 1U) != 0;
      block.type = static_cast<int>(bitsOfHeader >> 1);
      findEndCode(stream, block);
      out.cuts.push_back({blockStart, produced, out.blocks.size(), false});
      out.blocks.push_back(block);
      inCodes = block.endCodeBits > 0;
      nextCut = produced + pieceBytes;
    } else if ((z.data_type & 128) != 0) {
      // A block ended: the next one (or the stream's end) starts here.
      blockStart = bit;
      inCodes = false;
      if ((z.data_type & 64) != 0) out.cuts.push_back({bit, produced, out.blocks.size(), false});
    } else if (inCodes && z.avail_out == 0 && produced == nextCut) {
      // Stopped inside the block: the code being given starts a cut.
      const long mark = inflateMark(&z);
      const long back = mark >> 16;
      const auto given = static_cast<std::size_t>(mark & 0xffff);
      if (back >= 0 && static_cast<std::uint64_t>(back) <= bit - out.blocks.back().codes && given <= got) {
        out.cuts.push_back({bit - static_cast<std::uint64_t>(back), produced - given, out.blocks.size() - 1, true});
        nextCut = std::max(produced - given + pieceBytes, produced + 1);
      } else {
        nextCut = produced + pieceBytes;
      }
    }
  }
  out.inflated = produced;
  out.agreed = compare ? std::min(produced, text.size()) : produced;
  return out;
}

StreamPiecesMade piecesFromStream(std::string_view stream, const StreamBlocks& blocks, std::string_view text,
                                  int level, std::size_t copiedBytes, std::size_t pieceBytes,
                                  const std::atomic<bool>* stop, bool weigh) {
  StreamPiecesMade made;
  pieceBytes = std::max<std::size_t>(pieceBytes, 1);
  const std::vector<StreamCut>& cuts = blocks.cuts;
  // The cuts up to which the stream gives the text.
  std::size_t usable = 0;
  while (usable + 1 < cuts.size() && cuts[usable + 1].offset <= std::min(blocks.agreed, text.size())) ++usable;
  if (usable == 0) return made;
  const bool finalGiven = blocks.whole && usable + 1 == cuts.size() && cuts[usable].offset == text.size();
  // Stored text would stay uncompressed: it is deflated anew.
  const auto deflatedAnew = [&](std::size_t c) {
    const StreamBlock& block = blocks.blocks[cuts[c].block];
    return block.type == 0 && cuts[c + 1].offset > cuts[c].offset;
  };
  std::vector<PlannedStretch> plan;
  for (std::size_t c = 0; c < usable;) {
    std::size_t j = c + 1;
    if (deflatedAnew(c)) {
      while (j < usable && deflatedAnew(j)) ++j;
      plan.push_back({false, c, j, cuts[c].offset, cuts[j].offset});
    } else {
      while (j < usable && !deflatedAnew(j) && cuts[j + 1].offset - cuts[c].offset <= copiedBytes) ++j;
      plan.push_back({true, c, j, cuts[c].offset, cuts[j].offset});
    }
    c = j;
  }
  if (!finalGiven) plan.push_back({false, usable, usable, cuts[usable].offset, text.size()});

  std::vector<DeflatePiece> pieces(plan.size());
  std::vector<std::size_t> copied;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    if (plan[k].copied) copied.push_back(k);
  }
  // The copies the weighing samples, should every copy be kept, are
  // deflated beside the check rather than after it.
  const std::vector<std::size_t> samples = weigh ? sampledCopies(copied.size()) : std::vector<std::size_t>{};
  std::vector<std::size_t> sampleSizes(samples.size());
  // Made and checked side by side, each thread taking the next piece (a
  // sample first) once it is free, so that one the machine starts late holds
  // up the end by a piece. The first copied piece that does not read back
  // ends what is kept of them.
  std::atomic<std::size_t> firstFailed{plan.size()};
  std::atomic<std::size_t> nextItem{0};
  const std::size_t items = samples.size() + copied.size();
  const std::size_t hands = stretchCount(copied.size(), kCheckedPiecesPerStretch);
  runSideBySide(hands, [&](std::size_t) {
    std::optional<RawInflater> inflater;
    std::string scratch;
    for (std::size_t item = nextItem.fetch_add(1); item < items; item = nextItem.fetch_add(1)) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
      if (item < samples.size()) {
        const std::size_t k = copied[samples[item]];
        sampleSizes[item] = deflatedSizeOf(text, plan[k].from, plan[k].to, k + 1 == plan.size(), level, pieceBytes, stop);
        continue;
      }
      const std::size_t k = copied[item - samples.size()];
      if (k > firstFailed.load(std::memory_order_relaxed)) return;
      const bool last = k + 1 == plan.size();
      pieces[k] = copiedPiece(stream, blocks, plan[k].firstCut, plan[k].lastCut, last, text);
      if (!inflater) inflater.emplace();
      if (!pieceInflatesTo(*inflater, pieces[k], last, text, scratch)) {
        std::size_t seen = firstFailed.load();
        while (k < seen && !firstFailed.compare_exchange_weak(seen, k)) {
        }
        return;
      }
    }
  });
  if (stop != nullptr && stop->load()) return made;
  const std::size_t failed = firstFailed.load();
  if (failed < plan.size()) {
    // From there on, the text is deflated.
    made.checkFailed = true;
    if (failed == 0) return made;
    plan.resize(failed + 1);
    plan[failed] = {false, 0, 0, plan[failed].from, text.size()};
  }
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const std::size_t k = copied[samples[s]];
    if (k < plan.size() && plan[k].copied) {
      made.weighed.push_back({plan[k].from, plan[k].to, k + 1 == plan.size(), sampleSizes[s]});
    }
  }
  std::vector<DeflatePiece> out;
  out.reserve(plan.size() + text.size() / pieceBytes);
  for (std::size_t k = 0; k < plan.size(); ++k) {
    if (plan[k].copied) {
      made.reusedBytes += plan[k].to - plan[k].from;
      made.copiedPieces.push_back(out.size());
      out.push_back(std::move(pieces[k]));
      continue;
    }
    made.deflatedBytes += plan[k].to - plan[k].from;
    std::vector<DeflatePiece> fresh =
        deflatePieces(text, plan[k].from, plan[k].to, k + 1 == plan.size(), level, pieceBytes, stop);
    if (fresh.empty()) return {};
    std::move(fresh.begin(), fresh.end(), std::back_inserter(out));
  }
  if (made.reusedBytes > 0) made.pieces = std::move(out);
  return made;
}

bool copiesCompressAsWell(const StreamPiecesMade& made, std::string_view text, int level, std::size_t pieceBytes) {
  const std::vector<std::size_t>& copies = made.copiedPieces;
  if (copies.empty()) return true;
  std::vector<std::size_t> sampled;
  for (const std::size_t c : sampledCopies(copies.size())) sampled.push_back(copies[c]);
  std::vector<std::size_t> ours(sampled.size());
  std::vector<std::size_t> unweighed;
  for (std::size_t s = 0; s < sampled.size(); ++s) {
    const DeflatePiece& piece = made.pieces[sampled[s]];
    const bool last = sampled[s] + 1 == made.pieces.size();
    const auto found = std::find_if(made.weighed.begin(), made.weighed.end(), [&](const StreamPiecesMade::Weighed& w) {
      return w.from == piece.from && w.to == piece.to && w.last == last;
    });
    if (found != made.weighed.end()) {
      ours[s] = found->deflatedBytes;
    } else {
      unweighed.push_back(s);
    }
  }
  if (!unweighed.empty()) {
    runSideBySide(unweighed.size(), [&](std::size_t u) {
      const std::size_t s = unweighed[u];
      const DeflatePiece& piece = made.pieces[sampled[s]];
      ours[s] = deflatedSizeOf(text, piece.from, piece.to, sampled[s] + 1 == made.pieces.size(), level, pieceBytes,
                               nullptr);
    });
  }
  std::size_t copied = 0;
  std::size_t deflated = 0;
  for (std::size_t s = 0; s < sampled.size(); ++s) {
    copied += made.pieces[sampled[s]].bytes->size();
    deflated += ours[s];
  }
  return copied <= deflated + deflated / kLargerBy;
}

std::vector<DeflatePiece> copiedStreamPieces(std::string_view stream, std::string_view text, int level,
                                             std::size_t copiedBytes, std::size_t pieceBytes,
                                             const std::atomic<bool>* stop, const StreamBlocks* scanned) {
  StreamBlocks blocks;
  if (scanned == nullptr) blocks = scanBlocks(stream, text, copiedBytes, stop);
  StreamPiecesMade made =
      piecesFromStream(stream, scanned != nullptr ? *scanned : blocks, text, level, copiedBytes, pieceBytes, stop, true);
  if (made.pieces.empty() || (stop != nullptr && stop->load())) return {};
  if (!copiesCompressAsWell(made, text, level, pieceBytes)) return {};
  return std::move(made.pieces);
}

}  // namespace tessaro
