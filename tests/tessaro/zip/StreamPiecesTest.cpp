#include "tessaro/zip/StreamPieces.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/ZlibInflate.h"
#include "tessaro/zip/DeflatePieces.h"

namespace tessaro {
namespace stream_pieces_test {

const auto inflated = velnor::testing::inflatedByZlib;

// Small pieces keep the texts of these tests small.
constexpr std::size_t kCopied = 8 * 1024;
constexpr std::size_t kDeflated = 4 * 1024;

std::uint32_t crcOf(std::string_view data) {
  return static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size()));
}

std::string paragraphs(std::mt19937& random, std::size_t bytes) {
  std::string xml;
  while (xml.size() < bytes) {
    xml += "<w:p><w:r><w:t>paragraph " + std::to_string(random() % 100000) + " \u00e9\u4e2d</w:t></w:r></w:p>";
  }
  return xml;
}

// zlib's raw deflate of `text`, written in writes of `chunk` bytes with
// `flush` after each (Z_NO_FLUSH: one write), at `level` and `strategy`;
// `levelAt` (when not 0) switches to level 0 for the writes in the middle
// third, so stored blocks stand between blocks of codes.
std::string zlibStream(std::string_view text, int level, int strategy, std::size_t chunk, int flush,
                       bool storedMiddle = false, bool emptyFinal = false) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + text.size() / 4 + 1024, '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    if (storedMiddle) {
      const bool middle = at >= text.size() / 3 && at < 2 * text.size() / 3;
      deflateParams(&z, middle ? 0 : level, strategy);
    }
    const std::size_t length = std::min(chunk, text.size() - at);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
    z.avail_in = static_cast<uInt>(length);
    const bool last = at + length == text.size();
    deflate(&z, last && !emptyFinal ? Z_FINISH : flush);
  }
  if (emptyFinal) deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

std::string libdeflateStream(std::string_view text, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  std::string out(libdeflate_deflate_compress_bound(compressor, text.size()), '\0');
  out.resize(libdeflate_deflate_compress(compressor, text.data(), text.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

StreamPiecesMade piecesOf(std::string_view stream, std::string_view text) {
  const StreamBlocks blocks = scanBlocks(stream, text, kCopied);
  return piecesFromStream(stream, blocks, text, 6, kCopied, kDeflated);
}

// Whatever wrote the stream, the pieces made from it are one stream of the
// text with its CRC-32, copying the stream's codes wherever they are not
// stored text; cuts fall at every bit offset of a byte. A stream that
// compresses clearly less than our deflate is found out.
TEST(StreamPiecesTest, PiecesFromEveryKindOfStreamAreOneStreamOfTheText) {
  std::mt19937 random(11);
  const std::string text = paragraphs(random, 300 * 1024);
  struct Case {
    const char* name;
    std::function<std::string()> stream;
    bool copies;  // some of it is copied
    bool stores;  // some of it is stored (deflated anew)
    // Compresses about as well as our own deflate (unset: either way).
    std::optional<bool> asWell = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"zlib level 1", [&] { return zlibStream(text, 1, Z_DEFAULT_STRATEGY, text.size(), Z_NO_FLUSH); }, true, false,
       false},
      {"zlib level 6", [&] { return zlibStream(text, 6, Z_DEFAULT_STRATEGY, text.size(), Z_NO_FLUSH); }, true, false},
      {"zlib level 9", [&] { return zlibStream(text, 9, Z_DEFAULT_STRATEGY, text.size(), Z_NO_FLUSH); }, true, false,
       true},
      {"partial flushes", [&] { return zlibStream(text, 6, Z_DEFAULT_STRATEGY, 3001, Z_PARTIAL_FLUSH); }, true, false},
      {"block flushes", [&] { return zlibStream(text, 6, Z_DEFAULT_STRATEGY, 2999, Z_BLOCK); }, true, false},
      {"full flushes", [&] { return zlibStream(text, 6, Z_DEFAULT_STRATEGY, 7000, Z_FULL_FLUSH); }, true, false},
      {"sync flushes", [&] { return zlibStream(text, 6, Z_DEFAULT_STRATEGY, 40000, Z_SYNC_FLUSH); }, true, false},
      {"fixed codes", [&] { return zlibStream(text, 6, Z_FIXED, text.size(), Z_NO_FLUSH); }, true, false, false},
      {"fixed codes, block flushes", [&] { return zlibStream(text, 6, Z_FIXED, 1777, Z_BLOCK); }, true, false},
      {"stored only", [&] { return zlibStream(text, 0, Z_DEFAULT_STRATEGY, text.size(), Z_NO_FLUSH); }, false, true},
      {"stored in the middle",
       [&] { return zlibStream(text, 6, Z_DEFAULT_STRATEGY, 10000, Z_BLOCK, true); }, true, true},
      {"empty final block",
       [&] { return zlibStream(text, 6, Z_DEFAULT_STRATEGY, text.size(), Z_SYNC_FLUSH, false, true); }, true, false},
      {"libdeflate level 6", [&] { return libdeflateStream(text, 6); }, true, false},
      {"libdeflate level 12", [&] { return libdeflateStream(text, 12); }, true, false, true},
  };
  std::set<std::uint64_t> bitOffsets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream = c.stream();
    ASSERT_EQ(inflated(stream, text.size()), text);
    const StreamBlocks blocks = scanBlocks(stream, text, kCopied);
    EXPECT_TRUE(blocks.whole);
    EXPECT_EQ(blocks.agreed, text.size());
    for (const StreamCut& cut : blocks.cuts) bitOffsets.insert(cut.bit % 8);
    const StreamPiecesMade made = piecesFromStream(stream, blocks, text, 6, kCopied, kDeflated);
    EXPECT_FALSE(made.checkFailed);
    if (!c.copies) {
      EXPECT_TRUE(made.pieces.empty());
      continue;
    }
    ASSERT_FALSE(made.pieces.empty());
    EXPECT_EQ(made.reusedBytes + made.deflatedBytes, text.size());
    EXPECT_EQ(made.deflatedBytes > 0, c.stores);
    EXPECT_EQ(inflated(joinPieces(made.pieces), text.size()), text);
    EXPECT_EQ(combinedCrc(made.pieces), crcOf(text));
    // Pieces tile the text, none much longer than asked (a block of codes
    // is cut inside).
    std::size_t at = 0;
    for (const DeflatePiece& piece : made.pieces) {
      EXPECT_EQ(piece.from, at);
      EXPECT_LE(piece.to - piece.from, kCopied + 258);
      at = piece.to;
    }
    EXPECT_EQ(at, text.size());
    if (c.asWell) {
      EXPECT_EQ(copiesCompressAsWell(made, text, 6, kDeflated), *c.asWell);
      // Weighed beside the check: the same pieces, the same answer, from the
      // sizes found there.
      StreamPiecesMade weighed = piecesFromStream(stream, blocks, text, 6, kCopied, kDeflated, nullptr, true);
      EXPECT_EQ(joinPieces(weighed.pieces), joinPieces(made.pieces));
      ASSERT_FALSE(weighed.weighed.empty());
      EXPECT_EQ(copiesCompressAsWell(weighed, text, 6, kDeflated), *c.asWell);
      for (auto& sample : weighed.weighed) sample.deflatedBytes = 1;
      EXPECT_FALSE(copiesCompressAsWell(weighed, text, 6, kDeflated)) << "the sizes found beside the check count";
    }
    if (c.copies && !c.stores) {
      // The file's own codes, with a header for each cut: not much larger.
      EXPECT_LT(joinPieces(made.pieces).size(), stream.size() + stream.size() / 8 + 64 * made.pieces.size());
    }
  }
  EXPECT_EQ(bitOffsets.size(), 8U);
}

// A text that is not the stream's shares with it only a start: the pieces
// copy no more than that start and are one stream of the text given, whether
// the scan compared the text or left that to the check of the pieces.
TEST(StreamPiecesTest, OnlyWhatTheStreamGivesOfTheTextIsCopied) {
  std::mt19937 random(5);
  const std::string original = paragraphs(random, 200 * 1024);
  const std::string stream = zlibStream(original, 6, Z_DEFAULT_STRATEGY, original.size(), Z_NO_FLUSH);
  struct Case {
    const char* name;
    std::function<std::string()> text;
    std::size_t differsAt;
  };
  const std::size_t middle = original.size() / 2;
  const std::vector<Case> cases = {
      {"first byte", [&] { return "X" + original.substr(1); }, 0},
      {"middle", [&] { return original.substr(0, middle) + "<w:p/>" + original.substr(middle); }, middle},
      {"last byte", [&] { return original.substr(0, original.size() - 1) + "Y"; }, original.size() - 1},
      {"longer", [&] { return original + "<w:p/>"; }, original.size()},
      {"shorter", [&] { return original.substr(0, middle + 17); }, middle + 17},
  };
  for (const bool compared : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (compared ? ", compared" : ", checked"));
      const std::string text = c.text();
      const StreamBlocks blocks = scanBlocks(stream, text, kCopied, nullptr, compared);
      EXPECT_EQ(blocks.agreed, compared ? c.differsAt : original.size());
      const StreamPiecesMade made = piecesFromStream(stream, blocks, text, 6, kCopied, kDeflated);
      // Unless compared, the first piece over the difference fails its check.
      EXPECT_EQ(made.checkFailed, !compared && c.differsAt < std::min(text.size(), original.size()));
      if (c.differsAt < kCopied) {
        EXPECT_TRUE(made.pieces.empty());
        continue;
      }
      ASSERT_FALSE(made.pieces.empty());
      EXPECT_LE(made.reusedBytes, c.differsAt);
      EXPECT_GT(made.reusedBytes + kCopied + 258, c.differsAt);
      EXPECT_EQ(inflated(joinPieces(made.pieces), text.size()), text);
      EXPECT_EQ(combinedCrc(made.pieces), crcOf(text));
    }
  }
}

// A splice that does not read back is caught: the pieces from the first bad
// one on are deflated, so the stream is still the text's.
TEST(StreamPiecesTest, ACopiedPieceThatDoesNotReadBackIsDeflatedInstead) {
  std::mt19937 random(3);
  const std::string text = paragraphs(random, 200 * 1024);
  // Blocks of their own at the start, so a block spoilt later leaves them.
  const std::string stream = zlibStream(text, 6, Z_DEFAULT_STRATEGY, 50 * 1024, Z_FULL_FLUSH);
  const StreamBlocks sound = scanBlocks(stream, text, kCopied);
  const std::size_t inside = [&] {
    for (std::size_t c = sound.cuts.size() - 1; c > 0; --c) {
      if (sound.cuts[c].inside && sound.blocks[sound.cuts[c].block].from > 0) return c;
    }
    return std::size_t{0};
  }();
  ASSERT_GT(inside, 0U);
  struct Case {
    const char* name;
    std::function<void(StreamBlocks&)> spoil;
  };
  const std::vector<Case> cases = {
      {"cut a bit late", [&](StreamBlocks& b) { b.cuts[inside].bit += 1; }},
      {"cut a bit early", [&](StreamBlocks& b) { b.cuts[inside].bit -= 1; }},
      {"wrong end code", [&](StreamBlocks& b) { b.blocks[b.cuts[inside].block].endCode ^= 1U; }},
      {"wrong text offset", [&](StreamBlocks& b) { b.cuts[inside].offset += 1; }},
      {"header cut short", [&](StreamBlocks& b) { b.blocks[b.cuts[inside].block].codes -= 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamBlocks blocks = sound;
    c.spoil(blocks);
    const StreamPiecesMade made = piecesFromStream(stream, blocks, text, 6, kCopied, kDeflated);
    EXPECT_TRUE(made.checkFailed);
    ASSERT_FALSE(made.pieces.empty());
    EXPECT_LT(made.reusedBytes, text.size());
    EXPECT_EQ(inflated(joinPieces(made.pieces), text.size()), text);
    EXPECT_EQ(combinedCrc(made.pieces), crcOf(text));
  }
}

// A damaged or foreign stream gives no pieces, and a deflater prepared with
// it deflates the text itself.
TEST(StreamPiecesTest, ADamagedStreamGivesNothing) {
  std::mt19937 random(9);
  const std::string text = paragraphs(random, 64 * 1024);
  std::string stream = zlibStream(text, 6, Z_DEFAULT_STRATEGY, text.size(), Z_NO_FLUSH);
  const std::vector<std::string> streams = {"", "\xff\xff\xff", stream.substr(0, 3), std::string(100, '\x07')};
  for (const std::string& bad : streams) {
    EXPECT_TRUE(piecesOf(bad, text).pieces.empty());
  }
}

// A deflater prepared from a file's stream makes every later version one
// stream of its text, whatever the edit.
TEST(StreamPiecesTest, VersionsAfterPiecesFromAStreamAreStreamsOfTheirText) {
  std::mt19937 random(21);
  const std::string original = paragraphs(random, IncrementalDeflate::kMinimumBytes + 100 * 1024);
  const std::string stream = zlibStream(original, 9, Z_DEFAULT_STRATEGY, original.size(), Z_NO_FLUSH);
  const auto at = [&](double where) { return static_cast<std::size_t>(where * static_cast<double>(original.size())); };
  struct Case {
    const char* name;
    std::function<void(std::string&)> edit;
  };
  const std::vector<Case> cases = {
      {"first byte", [](std::string& t) { t[0] = 'X'; }},
      {"last byte", [](std::string& t) { t.back() = 'Y'; }},
      {"middle", [&](std::string& t) { t.insert(at(0.5), "<w:p><w:r><w:t>new</w:t></w:r></w:p>"); }},
      {"many places",
       [&](std::string& t) {
         for (double where = 0.05; where < 1; where += 0.1) t.replace(at(where), 3, "<x/>");
       }},
      {"whole text", [&](std::string& t) { t = paragraphs(random, original.size() + 1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncrementalDeflate deflater;
    const std::atomic<bool> stop{false};
    ASSERT_TRUE(deflater.preparePieces(original, stop, stream));
    ASSERT_TRUE(deflater.adoptText(original));
    std::string text = original;
    c.edit(text);
    const IncrementalDeflate::Deflated out = deflater.deflate(text);
    EXPECT_EQ(out.crc, crcOf(text));
    EXPECT_EQ(inflated(out.bytes, text.size()), text);
    // And the version after that.
    text.insert(at(0.25), "<w:p/>");
    const IncrementalDeflate::Deflated next = deflater.deflate(text);
    EXPECT_EQ(inflated(next.bytes, text.size()), text);
  }
  // A stream of another text: the text is deflated whole, and is right.
  IncrementalDeflate deflater;
  const std::atomic<bool> stop{false};
  const std::string other = paragraphs(random, original.size());
  ASSERT_TRUE(deflater.prepare(other, stop, stream));
  const IncrementalDeflate::Deflated out = deflater.deflate(other);
  EXPECT_EQ(inflated(out.bytes, other.size()), other);
}

}  // namespace stream_pieces_test
}  // namespace tessaro
