#include "tessaro/zip/DeflatePieces.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/ZlibInflate.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {

const auto inflated = velnor::testing::inflatedByZlib;

std::uint32_t crcOf(const std::string& data) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string paragraphs(std::mt19937& random, std::size_t bytes) {
  std::string xml;
  while (xml.size() < bytes) {
    xml += "<w:p><w:r><w:t>paragraph " + std::to_string(random() % 100000) + " \u00e9\u4e2d</w:t></w:r></w:p>";
  }
  return xml;
}

std::size_t commonStart(const std::string& a, const std::string& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
                                  a.begin());
}

std::size_t commonEnd(const std::string& a, const std::string& b) {
  return static_cast<std::size_t>(
      std::mismatch(a.rbegin(), a.rbegin() + std::min(a.size(), b.size()), b.rbegin()).first - a.rbegin());
}

// Each version of an edited text deflates to one stream of exactly that text
// with its CRC-32, whatever the edit: at the start, at the end, in the
// middle, in many places, across a cut, the whole text replaced, shrunk to
// below the size kept in pieces and grown again.
TEST(IncrementalDeflateTest, EveryVersionIsOneStreamOfItsText) {
  std::mt19937 random(7);
  std::string text = paragraphs(random, 2 * 1024 * 1024);
  const auto at = [&](double where) { return static_cast<std::size_t>(where * static_cast<double>(text.size())); };
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"first byte", [&] { text[0] = 'X'; }},
      {"last byte", [&] { text.back() = 'Y'; }},
      {"insert in the middle", [&] { text.insert(at(0.5), "<w:p><w:r><w:t>new</w:t></w:r></w:p>"); }},
      {"delete in the middle", [&] { text.erase(at(0.3), 5000); }},
      {"across a cut", [&] { text.replace(IncrementalDeflate::kPieceBytes * 3 - 10, 20, "acrossthecut"); }},
      {"many places",
       [&] {
         for (int i = 0; i < 40; ++i) text.insert(random() % text.size(), std::to_string(random()));
       }},
      {"append at the end", [&] { text += "<w:sectPr/>"; }},
      {"cut the end", [&] { text.resize(text.size() - 100); }},
      {"the whole text replaced", [&] { text = paragraphs(random, text.size()); }},
      {"nothing changed", [] {}},
      {"shrunk below pieces", [&] { text.resize(1000); }},
      {"grown again", [&] { text += paragraphs(random, 3 * 1024 * 1024); }},
      {"the start removed", [&] { text.erase(0, 700000); }},
  };
  for (const std::size_t stretches : {kMaxStretches, std::size_t{1}}) {
    const StretchLimit limit(stretches);
    IncrementalDeflate deflater;
    for (const auto& [name, edit] : edits) {
      SCOPED_TRACE(name);
      edit();
      const IncrementalDeflate::Deflated out = deflater.deflate(text);
      EXPECT_EQ(inflated(out.bytes, text.size()), text);
      EXPECT_EQ(out.crc, crcOf(text));
      EXPECT_LT(out.bytes.size() * 3, text.size());
    }
  }
}

// A writer writes each version into the buffer the deflater holds for it and
// packs it through the deflater, whose pieces go into the entry one after the
// other: every package reads back as its version, whether the text fits the
// held buffer or outgrows it.
TEST(IncrementalDeflateTest, EveryVersionPackedThroughTheHeldBufferReadsBack) {
  std::mt19937 random(11);
  std::string text = paragraphs(random, 1024 * 1024);
  IncrementalDeflate deflater;
  const std::atomic<bool> stop{false};
  ASSERT_TRUE(deflater.prepare(text, stop));
  deflater.holdBuffer();
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"a word in the middle", [&] { text.replace(text.size() / 2, 4, "WORD"); }},
      {"grown past the room", [&] { text.insert(1000, paragraphs(random, text.size() / 4)); }},
      {"shrunk", [&] { text.erase(5000, text.size() / 3); }},
      {"nothing changed", [] {}},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    edit();
    std::string buffer = deflater.takeBuffer();
    EXPECT_GE(buffer.capacity(), text.size() / 2);
    buffer.assign(text);
    std::vector<ZipHelper::Change> changes = {{"word/document.xml", std::move(buffer), &deflater}};
    const std::string packed = ZipHelper::pack(nullptr, changes);
    deflater.keepBuffer(std::move(*changes[0].bytes));
    const auto opened = ZipHelper::open(packed, "packed");
    EXPECT_EQ(opened->read(opened->entries().at(0)), text);
  }
}

// An edit changes the stream only around it: the pieces before and after it
// are copied, even where the text after it moved.
TEST(IncrementalDeflateTest, AnEditChangesTheStreamOnlyAroundIt) {
  std::mt19937 random(3);
  std::string text = paragraphs(random, 4 * 1024 * 1024);
  IncrementalDeflate deflater;
  const std::string before = deflater.deflate(text).bytes;
  text.insert(text.size() / 2, "<w:p><w:r><w:t>one more paragraph</w:t></w:r></w:p>");
  const std::string after = deflater.deflate(text).bytes;
  ASSERT_EQ(inflated(after, text.size()), text);
  const std::size_t changed = after.size() - commonStart(before, after) - commonEnd(before, after);
  EXPECT_LT(changed, 4 * IncrementalDeflate::kPieceBytes / 3) << "of " << after.size();
}

// A prepared version is the one the first deflate compares with: that deflate
// gives the stream a deflater that had deflated the prepared text gives. A
// preparation stopped keeps nothing, and none replaces a version kept.
TEST(IncrementalDeflateTest, APreparedVersionIsReusedByTheFirstDeflate) {
  std::mt19937 random(5);
  std::string text = paragraphs(random, 3 * 1024 * 1024);
  std::string edited = text;
  edited.insert(edited.size() / 3, "<w:p><w:r><w:t>edited</w:t></w:r></w:p>");

  IncrementalDeflate written;
  written.deflate(text);
  const auto expected = written.deflate(edited);

  IncrementalDeflate prepared;
  const std::atomic<bool> go{false};
  EXPECT_TRUE(prepared.prepare(text, go));
  EXPECT_FALSE(prepared.prepare(edited, go)) << "a version is kept already";
  EXPECT_LT(prepared.takeBuffer().capacity(), text.size()) << "a preparation alone holds no buffer";
  prepared.holdBuffer();
  std::string held = prepared.takeBuffer();
  EXPECT_GE(held.capacity(), edited.size()) << "room for the edited text";
  prepared.keepBuffer(std::move(held));
  const auto first = prepared.deflate(edited);
  EXPECT_EQ(first.bytes, expected.bytes);
  EXPECT_EQ(first.crc, crcOf(edited));
  EXPECT_EQ(inflated(first.bytes, edited.size()), edited);

  IncrementalDeflate stopped;
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(stopped.prepare(text, stop));
  EXPECT_FALSE(stopped.hasVersion());
  EXPECT_FALSE(stopped.prepare(std::string(1000, 'a'), go)) << "short texts are deflated whole";
  EXPECT_FALSE(stopped.hasVersion());
  stopped.holdBuffer();
  EXPECT_LT(stopped.takeBuffer().capacity(), 1000u) << "no version, no buffer";
}

// Pieces kept without their text are compared with nothing until they get
// it back, and they take only the text they were made from: then the first
// deflate gives the stream of a deflater that had kept the text all along.
TEST(IncrementalDeflateTest, PiecesKeptWithoutTheirTextTakeOnlyThatText) {
  std::mt19937 random(17);
  const std::string text = paragraphs(random, 2 * 1024 * 1024);
  std::string edited = text;
  edited.replace(edited.size() / 2, 9, "<w:p/>");
  const std::atomic<bool> go{false};
  IncrementalDeflate whole;
  ASSERT_TRUE(whole.prepare(text, go));
  const auto expected = whole.deflate(edited);

  std::string changedByte = text;
  changedByte[text.size() / 3] ^= 1;
  struct Offer {
    const char* name;
    std::string text;
    bool taken;
  };
  const std::vector<Offer> offers = {
      {"one byte changed", changedByte, false},
      {"one byte shorter", text.substr(0, text.size() - 1), false},
      {"one byte longer", text + " ", false},
      {"the text itself", text, true},
      {"again, once taken", text, false},
  };
  IncrementalDeflate pieces;
  ASSERT_TRUE(pieces.preparePieces(text, go));
  EXPECT_TRUE(pieces.awaitsText());
  EXPECT_FALSE(pieces.hasVersion());
  bool taken = false;
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.name);
    EXPECT_EQ(pieces.adoptText(offer.text), offer.taken);
    taken = taken || offer.taken;
    EXPECT_EQ(pieces.hasVersion(), taken);
  }
  EXPECT_FALSE(pieces.awaitsText());
  const auto first = pieces.deflate(edited);
  EXPECT_EQ(first.bytes, expected.bytes);
  EXPECT_EQ(first.crc, crcOf(edited));

  // Never given their text, the pieces are passed over: the deflate is whole.
  IncrementalDeflate untold;
  ASSERT_TRUE(untold.preparePieces(text, go));
  const auto out = untold.deflate(edited);
  EXPECT_EQ(inflated(out.bytes, edited.size()), edited);
  EXPECT_EQ(out.crc, crcOf(edited));
  EXPECT_TRUE(untold.hasVersion());

  // Told that a write is coming (an edit was made while they were made), the
  // pieces keep their text and its layout: nothing waits to be composed again.
  const IncrementalDeflate::Layout layout = std::make_shared<int>(7);
  IncrementalDeflate told;
  told.expectWrite();
  ASSERT_TRUE(told.preparePieces(text, go, {}, nullptr, layout));
  EXPECT_FALSE(told.awaitsText());
  ASSERT_TRUE(told.hasVersion());
  auto loan = told.lendText();
  ASSERT_TRUE(loan);
  EXPECT_EQ(loan->layout, layout);
  EXPECT_EQ(loan->text, text);
  told.giveBack(std::move(*loan));
  EXPECT_EQ(told.deflate(edited).bytes, expected.bytes);
}

// A text handed back once packed is kept as its version's text, with its
// layout; lent, edited in place and packed with the edit, it is the next
// version without any compare; lent and given back, it is as it was. A
// deflate from another thread while the text is out is right too, and an
// edit that does not fit the lent text is refused.
TEST(IncrementalDeflateTest, ALentTextEditedInPlaceIsTheNextVersion) {
  std::mt19937 random(23);
  std::string text = paragraphs(random, 2 * 1024 * 1024);
  IncrementalDeflate deflater;
  EXPECT_FALSE(deflater.lendText()) << "nothing kept yet";
  deflater.deflateStream(text, {});
  const IncrementalDeflate::Layout layout = std::make_shared<int>(1);
  ASSERT_TRUE(deflater.keepText(text, layout));
  EXPECT_TRUE(text.empty()) << "kept, not copied";

  auto loan = deflater.lendText();
  ASSERT_TRUE(loan);
  EXPECT_EQ(loan->layout, layout);
  std::string expected = loan->text;
  deflater.giveBack(std::move(*loan));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    loan = deflater.lendText();
    ASSERT_TRUE(loan);
    ASSERT_EQ(loan->text, expected) << "lent as it was kept";
    const std::size_t at = random() % (expected.size() - 100);
    const std::string inserted = "<w:p><w:r><w:t>" + std::to_string(round) + "</w:t></w:r></w:p>";
    const TextEdit edit{at, at + 40, at + inserted.size()};
    expected.replace(at, 40, inserted);
    loan->text.replace(at, 40, inserted);
    const IncrementalDeflate::Handback handback{loan->version, edit};
    EXPECT_THROW(deflater.deflateStream(loan->text, {loan->version, TextEdit{at, at + 41, at + inserted.size()}}),
                 WordError)
        << "an edit that does not fit";
    const IncrementalDeflate::Stream stream = deflater.deflateStream(loan->text, handback);
    std::string joined;
    for (const auto& piece : stream.pieces) joined += *piece;
    EXPECT_EQ(inflated(joined, expected.size()), expected);
    EXPECT_EQ(stream.crc, crcOf(expected));
    if (round == 2) {
      // Lent again and packed with nothing changed: the same pieces, none
      // deflated again.
      ASSERT_TRUE(deflater.keepText(loan->text, std::make_shared<int>(round)));
      loan = deflater.lendText();
      ASSERT_TRUE(loan);
      const IncrementalDeflate::Stream unchanged =
          deflater.deflateStream(loan->text, {loan->version, TextEdit{at, at, at}});
      EXPECT_EQ(unchanged.pieces, stream.pieces);
      EXPECT_EQ(unchanged.crc, stream.crc);
    }
    std::thread other;
    std::string otherText = expected + "<w:p/>";
    IncrementalDeflate::Deflated otherOut;
    if (round == 1) other = std::thread([&] { otherOut = deflater.deflate(otherText); });
    std::this_thread::sleep_for(std::chrono::milliseconds(round == 1 ? 50 : 0));
    ASSERT_TRUE(deflater.keepText(loan->text, std::make_shared<int>(round)));
    if (other.joinable()) {
      other.join();
      EXPECT_EQ(inflated(otherOut.bytes, otherText.size()), otherText);
      expected = otherText;  // the version that deflate kept, with no layout
      EXPECT_FALSE(deflater.lendText()) << "a copied version has no layout";
      deflater.deflateStream(otherText, {});
      std::string back = otherText;
      EXPECT_FALSE(deflater.keepText(back, layout)) << "not the text packed";
      ASSERT_TRUE(deflater.keepText(otherText, layout));
    }
  }
}

// A quiet session's deflater lets go of its text (and of the buffer held
// for the next one) and keeps the pieces, with the layout the text can be
// composed again from: given that text back, the next write edits it in
// place and re-deflates only the pieces around its edit, and the stream
// reads back as the edited text. A text out (lent) is never let go of, nor
// one without a layout (it could not be made again).
TEST(IncrementalDeflateTest, AVersionLetGoOfItsTextTakesItBackForTheNextWrite) {
  std::mt19937 random(29);
  const std::string original = paragraphs(random, 3 * 1024 * 1024);
  const IncrementalDeflate::Layout layout = std::make_shared<int>(3);
  const auto pieceCount = [](const IncrementalDeflate::Stream& stream) { return stream.pieces.size(); };
  // The pieces of `after` that `before` does not share: those deflated again.
  const auto deflatedAgain = [](const IncrementalDeflate::Stream& before, const IncrementalDeflate::Stream& after) {
    return static_cast<std::size_t>(std::count_if(after.pieces.begin(), after.pieces.end(), [&](const auto& piece) {
      return std::find(before.pieces.begin(), before.pieces.end(), piece) == before.pieces.end();
    }));
  };

  IncrementalDeflate deflater;
  std::string text = original;
  const IncrementalDeflate::Stream first = deflater.deflateStream(text, {});
  ASSERT_TRUE(deflater.keepText(text, layout));
  deflater.holdBuffer();
  {
    auto loan = deflater.lendText();
    ASSERT_TRUE(loan);
    EXPECT_FALSE(deflater.letTextGo()) << "the text is out";
    deflater.giveBack(std::move(*loan));
    EXPECT_TRUE(deflater.hasVersion());
  }
  ASSERT_TRUE(deflater.letTextGo());
  EXPECT_FALSE(deflater.hasVersion());
  EXPECT_TRUE(deflater.awaitsText());
  EXPECT_EQ(deflater.textlessLayout(), layout);
  EXPECT_FALSE(deflater.lendText()) << "no text to lend";
  EXPECT_LT(deflater.takeBuffer().capacity(), original.size()) << "the held buffer went too";
  EXPECT_TRUE(deflater.letTextGo()) << "nothing left to let go of";

  std::string otherText = original;
  otherText[original.size() / 2] ^= 1;
  EXPECT_FALSE(deflater.adoptText(otherText, layout)) << "not the text the pieces were made from";
  ASSERT_TRUE(deflater.adoptText(original, layout));
  EXPECT_FALSE(deflater.textlessLayout());
  auto loan = deflater.lendText();
  ASSERT_TRUE(loan);
  EXPECT_EQ(loan->layout, layout);
  const std::size_t at = original.size() / 3;
  const std::string inserted = "<w:p><w:r><w:t>after the quiet spell</w:t></w:r></w:p>";
  std::string expected = original;
  expected.insert(at, inserted);
  loan->text.insert(at, inserted);
  const IncrementalDeflate::Stream next =
      deflater.deflateStream(loan->text, {loan->version, TextEdit{at, at, at + inserted.size()}});
  std::string joined;
  for (const auto& piece : next.pieces) joined += *piece;
  EXPECT_EQ(inflated(joined, expected.size()), expected);
  EXPECT_EQ(next.crc, crcOf(expected));
  EXPECT_GT(pieceCount(first), 50u);
  EXPECT_LE(deflatedAgain(first, next), 3u) << "of " << pieceCount(next);
  ASSERT_TRUE(deflater.keepText(loan->text, layout));
  EXPECT_TRUE(deflater.hasVersion());

  // Kept without a layout (a compared version): the text stays.
  IncrementalDeflate compared;
  compared.deflate(original);
  EXPECT_TRUE(compared.letTextGo());
  EXPECT_TRUE(compared.hasVersion());
  EXPECT_FALSE(compared.textlessLayout());
}

// A version let go of its text makes the next one from the edit alone: the
// writer is asked only for the text around the edit (the pieces deflated
// again and the window before them), the other pieces are copied, and the
// stream is one stream of the whole new text with its CRC-32 combined from
// the pieces'. The version made is without its text too, so edit follows
// edit that way; an edit that does not fit the text is refused and leaves
// the version as it was.
TEST(IncrementalDeflateTest, AVersionWithoutItsTextIsEditedFromTheTextAroundTheEdit) {
  std::mt19937 random(31);
  const std::string original = paragraphs(random, 3 * 1024 * 1024);
  const IncrementalDeflate::Layout layout = std::make_shared<int>(4);
  struct Case {
    const char* name;
    std::size_t from;  // of the text before
    std::size_t removed;
    std::string inserted;
  };
  const std::size_t size = original.size();
  const std::vector<Case> cases = {
      {"the first bytes", 0, 7, "<w:p/>"},
      {"the middle", size / 2, 40, "<w:p><w:r><w:t>edited</w:t></w:r></w:p>"},
      {"across a cut", 5 * IncrementalDeflate::kPieceBytes - 10, 20, std::string(30, 'x')},
      {"the last bytes", size - 9, 9, "</w:body>"},
      {"a long stretch removed", size / 4, size / 3, ""},
      {"a long stretch inserted", size / 5, 0, paragraphs(random, 400 * 1024)},
      {"nothing", size / 3, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncrementalDeflate deflater;
    std::string text = original;
    const IncrementalDeflate::Stream first = deflater.deflateStream(text, {});
    ASSERT_TRUE(deflater.keepText(text, layout));
    ASSERT_TRUE(deflater.letTextGo());
    std::string expected = original;
    expected.replace(c.from, c.removed, c.inserted);
    auto loan = deflater.lendLayout();
    ASSERT_TRUE(loan);
    EXPECT_EQ(loan->layout, layout);
    EXPECT_EQ(loan->size, original.size());
    EXPECT_FALSE(deflater.letTextGo()) << "claimed";
    std::size_t asked = 0;
    const IncrementalDeflate::TextRange ranges = [&](std::size_t from, std::size_t to, std::string& out) {
      asked += to - from;
      out.append(expected, from, to - from);
    };
    const IncrementalDeflate::Layout nextLayout = std::make_shared<int>(5);
    const TextEdit edit{c.from, c.from + c.removed, c.from + c.inserted.size()};
    const IncrementalDeflate::Stream next = deflater.deflateAround(*loan, edit, expected.size(), ranges, nextLayout);
    std::string joined;
    for (const auto& piece : next.pieces) joined += *piece;
    EXPECT_EQ(joined.size(), next.bytes);
    EXPECT_TRUE(inflated(joined, expected.size()) == expected) << "not one stream of the new text";
    EXPECT_EQ(next.crc, crcOf(expected));
    EXPECT_EQ(next.size, expected.size());
    EXPECT_LE(asked, c.removed > 0 || !c.inserted.empty() ? c.inserted.size() + 4 * IncrementalDeflate::kCopiedPieceBytes
                                                           : 0)
        << "asked for more than the text around the edit";
    EXPECT_TRUE(deflater.awaitsText());
    EXPECT_EQ(deflater.textlessLayout(), nextLayout);

    // The next edit, and one that does not fit, from the version made.
    auto again = deflater.lendLayout();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size, expected.size());
    EXPECT_THROW(deflater.deflateAround(*again, {0, expected.size() + 1, 0}, 10, ranges, layout), WordError);
    again = deflater.lendLayout();
    ASSERT_TRUE(again) << "a refused edit leaves the version";
    std::string before = expected;
    expected.insert(expected.size() / 3, "<w:p/>");
    const IncrementalDeflate::Stream last = deflater.deflateAround(
        *again, {before.size() / 3, before.size() / 3, before.size() / 3 + 6}, expected.size(), ranges, layout);
    joined.clear();
    for (const auto& piece : last.pieces) joined += *piece;
    EXPECT_TRUE(inflated(joined, expected.size()) == expected);
    EXPECT_EQ(last.crc, crcOf(expected));
    EXPECT_TRUE(deflater.adoptText(expected, layout)) << "each piece holds the range it names";
  }
}

// However many threads deflate a range, and wherever it starts and ends,
// its pieces tile it in order, each with the CRC-32 of its bytes, and
// pieces of neighbouring ranges join into one stream of the whole text.
TEST(DeflatePiecesTest, PiecesTileTheirRangeWhateverTheThreads) {
  std::mt19937 random(13);
  const std::string text = paragraphs(random, 3 * 1024 * 1024 + 12345);
  struct Case {
    const char* name;
    std::size_t from;
    std::size_t to;
  };
  const std::vector<Case> cases = {
      {"the whole text", 0, text.size()},
      {"from inside to the end", 100001, text.size()},
      {"from the start to inside", 0, text.size() - 77777},
      {"inside, off every cut", 123, 2 * 1024 * 1024 + 5},
      {"one piece and a byte", 5000, 5001 + IncrementalDeflate::kPieceBytes},
  };
  for (const std::size_t stretches : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kMaxStretches}) {
    const StretchLimit limit(stretches);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(stretches) + " stretches");
      const auto pieces = deflatePieces(text, c.from, c.to, c.to == text.size(), ZipHelper::kDeflateLevel,
                                        IncrementalDeflate::kPieceBytes);
      ASSERT_FALSE(pieces.empty());
      EXPECT_EQ(pieces.front().from, c.from);
      EXPECT_EQ(pieces.back().to, c.to);
      std::size_t wrong = 0;
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        const DeflatePiece& piece = pieces[k];
        const bool tiles = k == 0 || pieces[k - 1].to == piece.from;
        if (!tiles || piece.to - piece.from > IncrementalDeflate::kPieceBytes || !piece.bytes ||
            piece.crc != crcOf(text.substr(piece.from, piece.to - piece.from))) {
          ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0u);
      EXPECT_EQ(combinedCrc(pieces), crcOf(text.substr(c.from, c.to - c.from)));
      std::vector<DeflatePiece> whole;
      if (c.from > 0) whole = deflatePieces(text, 0, c.from, false, ZipHelper::kDeflateLevel, 256 * 1024);
      whole.insert(whole.end(), pieces.begin(), pieces.end());
      if (c.to < text.size()) {
        const auto rest = deflatePieces(text, c.to, text.size(), true, ZipHelper::kDeflateLevel, 256 * 1024);
        whole.insert(whole.end(), rest.begin(), rest.end());
      }
      EXPECT_EQ(inflated(joinPieces(whole), text.size()), text);
    }
  }
}

// Versions deflated from several threads at once are each right.
TEST(IncrementalDeflateTest, ThreadsShareOneDeflater) {
  std::mt19937 random(9);
  const std::string base = paragraphs(random, 1024 * 1024);
  IncrementalDeflate deflater;
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        std::string text = base;
        text.insert(static_cast<std::size_t>(t) * 200000 + static_cast<std::size_t>(i) * 1000, "edit");
        const auto out = deflater.deflate(text);
        if (inflated(out.bytes, text.size()) != text || out.crc != crcOf(text)) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tessaro
