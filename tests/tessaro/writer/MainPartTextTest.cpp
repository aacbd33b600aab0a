#include "tessaro/writer/MainPartText.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/Corpus.h"
#include "support/ZlibInflate.h"
#include "tessaro/errors/ImageErrors.h"
#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/zip/DeflatePieces.h"
#include "tessaro/zip/PackageArchive.h"
#include "tessaro/zip/StreamPieces.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace main_part_text_test {

namespace fs = std::filesystem;
using packagetest::Package;
using packagetest::readFile;
using packagetest::TemporaryRoot;
using packagetest::writeFile;

constexpr const char* kMain = "word/document.xml";

// The main part's entry of ZIP bytes as another reader sees it: its raw
// deflate inflated by zlib, checked against the CRC-32 the entry records.
struct RawEntry {
  std::string text;
  bool crcMatches = false;
};

RawEntry inflatedEntry(const std::string& zipBytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  RawEntry out;
  zip_stat_t stat;
  if (archive != nullptr && zip_stat(archive, name.c_str(), 0, &stat) == 0 && stat.comp_method == ZIP_CM_DEFLATE) {
    std::string compressed(stat.comp_size, '\0');
    if (zip_file_t* file = zip_fopen(archive, name.c_str(), ZIP_FL_COMPRESSED)) {
      zip_fread(file, compressed.data(), compressed.size());
      zip_fclose(file);
    }
    out.text = velnor::testing::inflatedByZlib(compressed, stat.size);
    out.crcMatches = crc32(0, reinterpret_cast<const Bytef*>(out.text.data()), static_cast<uInt>(out.text.size())) ==
                     stat.crc;
  }
  if (archive != nullptr) zip_discard(archive);
  zip_error_fini(&error);
  return out;
}

// A long main part with what a frame keeps between blocks (indentation, a
// comment), tables, block bookmarks, hyperlinks (relationship ids) and a
// final section.
std::string generatedMainPart(std::size_t blocks) {
  std::string body;
  // The first block alone refers to rId9, a picture the model does not
  // hold: its relationship stays only while the text refers to it.
  body += "\n  <w:p><w:r><w:object><v:imagedata xmlns:v=\"urn:schemas-microsoft-com:vml\" r:id=\"rId9\"/>"
          "</w:object></w:r></w:p>";
  for (std::size_t k = 1; k < blocks; ++k) {
    body += k % 97 == 5 ? "\n  <!-- note -->\n  " : "\n  ";
    if (k % 50 == 7) {
      body += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
              "</w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>cell " + std::to_string(k) + "</w:t></w:r></w:p></w:tc>"
              "</w:tr></w:tbl>";
    } else if (k % 61 == 3) {
      body += "<w:bookmarkStart w:id=\"" + std::to_string(k) + "\" w:name=\"b" + std::to_string(k) + "\"/>";
    } else if (k % 37 == 11) {
      body += "<w:p><w:hyperlink r:id=\"rId7\"><w:r><w:t>link " + std::to_string(k) + "</w:t></w:r></w:hyperlink></w:p>";
    } else {
      body += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Block " +
              std::to_string(k) + " holds some words to make it long enough </w:t></w:r></w:p>";
    }
  }
  body += "\n  <w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>\n";
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document") +
         packagetest::kWordNamespaces + ">\n<w:body>" + body + "</w:body>\n</w:document>";
}

fs::path generatedPackage(const TemporaryRoot& root) {
  Package package = Package::minimal();
  package.set(kMain, generatedMainPart(7000));
  package.set("word/_rels/document.xml.rels",
              packagetest::relationshipsPart(packagetest::relationship("rId7", "hyperlink", "https://example.com/", true) +
                                             packagetest::relationship("rId9", "image", "media/image9.png")));
  std::string types = packagetest::kContentTypes;
  types.insert(types.find("<Default"), "<Default Extension=\"png\" ContentType=\"image/png\"/>");
  package.set("[Content_Types].xml", types);
  package.set("word/media/image9.png", "\x89PNG\r\n\x1a\n");
  const fs::path path = root.input("generated.docx");
  package.writeTo(path);
  return path;
}

BodyChild newParagraph(const std::string& text) { return BodyChild::paragraph(Paragraph(text)); }

// Every package written through one deflater, edit after edit, holds what a
// write of the same state without it holds (every entry, in order), its main
// part is exactly a full documentXML of that state, and its deflate stream
// inflates (zlib) to that text with the CRC-32 recorded.
class EditsAndWrites {
 public:
  // With `piecesAsRead`, the document is read as a session reads it and its
  // deflater holds the pieces that read made, as the open's preparation
  // leaves them.
  EditsAndWrites(const fs::path& path, unsigned seed, bool piecesAsRead = false) : path_(path), random_(seed) {
    document_ = DocxReader::read(path_.string(), {.mainPartPieces = piecesAsRead});
    asRead_ = document_;
    if (piecesAsRead) {
      const std::atomic<bool> go{false};
      EXPECT_TRUE(DocxWriter::prepareMainPartDeflate(document_, deflater_, go));
      // (A stream whose cuts would make the part larger is deflated anew.)
      if (document_.mainPartPieces && !document_.mainPartPieces->pieces.empty()) {
        EXPECT_TRUE(deflater_.awaitsText() && deflater_.textlessLayout()) << "the pieces as read, laid out";
      }
    }
  }

  void checkWrite(const std::string& step) {
    SCOPED_TRACE(step);
    const std::string written = DocxWriter::packageData(document_, &deflater_);
    const std::string expected = DocxWriter::packageData(document_);
    const ziptest::Entries entries = ziptest::entriesOfData(written);
    const ziptest::Entries expectedEntries = ziptest::entriesOfData(expected);
    ASSERT_EQ(ziptest::namesOf(entries), ziptest::namesOf(expectedEntries));
    for (std::size_t k = 0; k < entries.size(); ++k) {
      EXPECT_TRUE(entries[k].second == expectedEntries[k].second) << entries[k].first << " differs";
    }
    const std::string full = DocxWriter::documentXML(document_);
    EXPECT_TRUE(ziptest::entry(entries, document_.documentPart.partPath) == full) << "the main part is not the full text";
    // What the next write composes (the kept text, patched where it can be)
    // is the full text, with the ids it refers to when it knows them; given
    // back unpacked, the kept text is as it was.
    writer::MainPartText part = writer::composeMainPart(document_, &deflater_);
    if (part.stream) {
      // Deflated around the last write's edits without the text.
      IncrementalDeflate::Stream& stream = *part.stream;
      std::string joined;
      for (const auto& piece : stream.pieces) joined += *piece;
      EXPECT_TRUE(velnor::testing::inflatedByZlib(joined, stream.size) == full) << "the stream is not the full text";
      EXPECT_EQ(stream.crc, crc32(0, reinterpret_cast<const Bytef*>(full.data()), static_cast<uInt>(full.size())));
    } else {
      EXPECT_TRUE(part.text == full) << "the composed text is not the full text";
    }
    if (part.referencedIds) {
      EXPECT_EQ(*part.referencedIds, relationshipIdsReferencedBy(full));
    }
    writer::handBackMainPart(part, deflater_);
    if (document_.modifiedParts.contains(kMain)) {
      const RawEntry raw = inflatedEntry(written, document_.documentPart.partPath);
      EXPECT_TRUE(raw.text == full) << "the deflate stream of the main part is not the text";
      EXPECT_TRUE(raw.crcMatches);
    }
  }

  std::size_t at(std::size_t size) { return size == 0 ? 0 : random_() % size; }

  void run(int steps) {
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"first block", [&] { edit(0); }},
        {"last block", [&] { edit(blocks().size() - 1); }},
        {"a middle block", [&] { edit(at(blocks().size())); }},
        {"many blocks",
         [&] {
           for (int i = 0; i < 20; ++i) edit(at(blocks().size()));
         }},
        {"a block inserted", [&] { list().insert(at(blocks().size() + 1), newParagraph(word())); }},
        {"blocks inserted at the start", [&] { list().insert(0, newParagraph(word())); }},
        {"a block deleted", [&] {
           if (blocks().size() > 1) list().erase(at(blocks().size()));
         }},
        {"the first block deleted", [&] {
           if (blocks().size() > 1) list().erase(0);
         }},
        {"a block moved", [&] {
           const std::size_t from = at(blocks().size());
           const BodyChild moved = blocks()[from];
           list().erase(from);
           list().insert(at(blocks().size() + 1), moved);
         }},
        {"nothing changed", [] {}},
        {"root attributes changed",
         [&] {
           document_.documentRootAttributes.push_back({"xmlns:v" + std::to_string(random_() % 3), "urn:test"});
         }},
        {"root attributes as read", [&] { document_.documentRootAttributes = asRead_.documentRootAttributes; }},
        {"final section changed", [&] { document_.sectionProperties.edit().columns = 1 + random_() % 3; }},
        {"reloaded", [&] { document_ = DocxReader::read(path_.string()); }},
        {"reverted to the read", [&] { document_ = asRead_; }},
    };
    for (int step = 0; step < steps; ++step) {
      const auto& [name, apply] = edits[random_() % edits.size()];
      apply();
      document_.modifiedParts.insert(kMain);
      checkWrite(std::to_string(step) + ": " + name);
      if (::testing::Test::HasFailure()) return;
    }
    // The whole body replaced: short (deflated whole), then long again.
    std::vector<BodyChild> few(40, newParagraph("few"));
    body() = few;
    checkWrite("the whole body replaced by a short one");
    std::vector<BodyChild> many;
    for (int i = 0; i < 12000; ++i) many.push_back(newParagraph(word() + " and more words to make it long"));
    body() = many;
    checkWrite("the whole body replaced by a long one");
    edit(at(blocks().size()));
    checkWrite("an edit after that");
  }

  // A write that fails leaves the deflater's version as it was: the next
  // write is right, and the target of the failed one is untouched.
  void failAWrite(const fs::path& target) {
    edit(at(blocks().size()));
    WordDocument bad = document_;
    bad.images.push_back({"rId99", "../escape.png", "image/png", {1, 2, 3}});
    bad.modifiedParts.insert("word/media/../escape.png");
    EXPECT_THROW(DocxWriter::write(bad, target.string(), &deflater_), ImageError);
    checkWrite("after a write that failed before packing");
    edit(at(blocks().size()));
    EXPECT_ANY_THROW(DocxWriter::write(document_, (target.parent_path() / "missing" / "x.docx").string(), &deflater_));
    checkWrite("after a write that failed once packed");
  }

 private:
  const std::vector<BodyChild>& blocks() const { return document_.body.children; }
  std::vector<BodyChild>& body() { return document_.body.children.edit(); }
  BlockList& list() { return document_.body.children; }
  std::string word() { return "Edited " + std::to_string(random_() % 100000); }
  void edit(std::size_t k) { body()[k] = newParagraph(word()); }

  fs::path path_;
  std::mt19937 random_;
  WordDocument document_;
  WordDocument asRead_;
  IncrementalDeflate deflater_;
};

TEST(MainPartTextTest, EveryWriteThroughOneDeflaterIsAFullWriteOfItsState) {
  TemporaryRoot root;
  struct Case {
    const char* name;
    fs::path source;
  };
  const std::vector<Case> cases = {
      {"generated", generatedPackage(root)},
      {"large-100", velnor::testing::corpusFolder("large") / "large-100.docx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!fs::exists(c.source)) {
      ADD_FAILURE() << "missing " << c.source;
      continue;
    }
    const fs::path copy = root.input(std::string(c.name) + "-copy.docx");
    fs::copy_file(c.source, copy, fs::copy_options::overwrite_existing);
    for (const unsigned seed : {1u, 2u}) {
      for (const bool piecesAsRead : {false, true}) {
        SCOPED_TRACE(seed);
        SCOPED_TRACE(piecesAsRead ? "pieces as read" : "read alone");
        EditsAndWrites session(copy, seed, piecesAsRead);
        session.checkWrite("as read");
        session.run(30);
        session.failAWrite(root.input("target.docx"));
      }
    }
  }
}

// After a quiet spell let go of the kept text, a write composes only the
// pieces around its edit from the layout and copies the others as deflated:
// its main part inflates to the full text of its state with the CRC-32 the
// entry records, its package is the one a plain write makes, the deflater
// still holds no text, and the layout it keeps lays out the text its pieces
// hold. What the layout cannot vouch for (the root or the final section
// written anew) is composed whole, and the text is held again.
TEST(MainPartTextTest, AWriteAfterTheTextWasLetGoOfComposesOnlyAroundItsEdit) {
  TemporaryRoot root;
  const WordDocument opened = DocxReader::read(generatedPackage(root).string());
  using Edit = std::function<void(WordDocument&)>;
  const auto blocks = [](WordDocument& document) -> std::vector<BodyChild>& { return document.body.children.edit(); };
  struct Case {
    const char* name;
    Edit edit;
    bool withoutText;
  };
  const std::vector<Case> cases = {
      {"the first block", [&](WordDocument& d) { blocks(d)[0] = newParagraph("first"); }, true},
      {"a middle block", [&](WordDocument& d) { blocks(d)[3500] = newParagraph("middle"); }, true},
      {"the last block", [&](WordDocument& d) { blocks(d).back() = newParagraph("last"); }, true},
      {"many blocks",
       [&](WordDocument& d) {
         for (std::size_t k = 1; k < blocks(d).size(); k += 333) blocks(d)[k] = newParagraph("many " + std::to_string(k));
       },
       true},
      {"a block inserted", [&](WordDocument& d) { d.body.children.insert(1234, newParagraph("inserted")); }, true},
      {"a block deleted", [&](WordDocument& d) { d.body.children.erase(4321); }, true},
      {"nothing", [](WordDocument&) {}, true},
      {"the root attributes", [](WordDocument& d) { d.documentRootAttributes.push_back({"xmlns:v9", "urn:test"}); },
       false},
      {"the final section", [](WordDocument& d) { d.sectionProperties.edit().columns = 2; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncrementalDeflate deflater;
    WordDocument document = opened;
    document.modifiedParts.insert(kMain);
    blocks(document)[10] = newParagraph("Before the quiet spell");
    DocxWriter::packageData(document, &deflater);
    ASSERT_TRUE(deflater.hasVersion());
    ASSERT_TRUE(deflater.letTextGo());
    c.edit(document);
    for (const char* write : {"the write after the spell", "the next write"}) {
      SCOPED_TRACE(write);
      const std::string written = DocxWriter::packageData(document, &deflater);
      const std::string full = DocxWriter::documentXML(document);
      const RawEntry raw = inflatedEntry(written, kMain);
      EXPECT_TRUE(raw.text == full) << "the deflate stream of the main part is not the text";
      EXPECT_TRUE(raw.crcMatches);
      const ziptest::Entries entries = ziptest::entriesOfData(written);
      const ziptest::Entries expected = ziptest::entriesOfData(DocxWriter::packageData(document));
      ASSERT_EQ(ziptest::namesOf(entries), ziptest::namesOf(expected));
      for (std::size_t k = 0; k < entries.size(); ++k) {
        EXPECT_TRUE(entries[k].second == expected[k].second) << entries[k].first << " differs";
      }
      EXPECT_EQ(deflater.awaitsText(), c.withoutText);
      blocks(document)[20] = newParagraph("After the quiet spell");
    }
    if (c.withoutText) {
      EXPECT_TRUE(writer::restoreLetGoText(deflater)) << "the layout does not lay out the pieces' text";
    }
  }
}

// Writes of different states through one deflater whose text was let go of,
// from several threads at once (a checkpoint beside a save), and the text let
// go of again meanwhile: each package holds its own state's main part.
TEST(MainPartTextTest, WritesWithoutTheTextFromSeveralThreadsEachHoldTheirOwnState) {
  TemporaryRoot root;
  const WordDocument opened = DocxReader::read(generatedPackage(root).string());
  IncrementalDeflate deflater;
  WordDocument first = opened;
  first.modifiedParts.insert(kMain);
  DocxWriter::packageData(first, &deflater);
  ASSERT_TRUE(deflater.letTextGo());
  std::atomic<bool> done{false};
  std::thread quiet([&] {
    while (!done) {
      deflater.letTextGo();
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> writers;
  std::vector<int> wrong(4, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    writers.emplace_back([&, t] {
      WordDocument document = opened;
      document.modifiedParts.insert(kMain);
      for (std::size_t i = 0; i < 4; ++i) {
        document.body.children.edit()[t * 1500 + i * 7] = newParagraph("thread " + std::to_string(t));
        const RawEntry raw = inflatedEntry(DocxWriter::packageData(document, &deflater), kMain);
        if (!raw.crcMatches || raw.text != DocxWriter::documentXML(document)) ++wrong[t];
      }
    });
  }
  for (auto& writer : writers) writer.join();
  done = true;
  quiet.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The open's preparation keeps the main part's pieces without their text
// unless an edit has come by the time they are made: then it keeps the text
// and the layout it composed, so the edit's preparation edits that text in
// place rather than compose the document as opened again. An edit that came
// before it began (its job taken over by the edit's) has the pieces made from
// the document as opened. Whenever the edit came, the next write edits the
// kept text in place and is a full write of the edited state.
TEST(MainPartTextTest, TheOpensPreparationHandsItsTextToAnEditThatCame) {
  TemporaryRoot root;
  const fs::path path = generatedPackage(root);
  const WordDocument opened = DocxReader::read(path.string());
  WordDocument edited = opened;
  edited.body.children.edit()[42] = newParagraph("Edited at once");
  edited.modifiedParts.insert(kMain);
  const std::string full = DocxWriter::documentXML(edited);
  const std::atomic<bool> go{false};
  enum class When { never, whileItRan, beforeItBegan, afterItEnded };
  struct Case {
    const char* name;
    When when;
  };
  const std::vector<Case> cases = {
      {"never edited", When::never},
      {"edited while it ran", When::whileItRan},
      {"edited before it began", When::beforeItBegan},
      {"edited after it ended", When::afterItEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncrementalDeflate deflater;
    if (c.when == When::whileItRan || c.when == When::beforeItBegan) deflater.expectWrite();
    if (c.when != When::beforeItBegan) {
      ASSERT_TRUE(DocxWriter::prepareMainPartDeflate(opened, deflater, go));
      EXPECT_EQ(deflater.awaitsText(), c.when != When::whileItRan);
      EXPECT_EQ(deflater.hasVersion(), c.when == When::whileItRan) << "the text is held only for an edit";
    }
    if (c.when == When::never) continue;
    if (c.when == When::afterItEnded) deflater.expectWrite();
    DocxWriter::prepareMainPartDeflate(edited, deflater, go, &opened);
    ASSERT_TRUE(deflater.hasVersion());
    writer::MainPartText part = writer::composeMainPart(edited, &deflater);
    EXPECT_TRUE(part.handback && part.handback->edit) << "the kept text is edited in place";
    EXPECT_TRUE(part.text == full);
    writer::handBackMainPart(part, deflater);
    const std::string written = DocxWriter::packageData(edited, &deflater);
    const RawEntry raw = inflatedEntry(written, kMain);
    EXPECT_TRUE(raw.text == full) << "the deflate stream of the main part is not the text";
    EXPECT_TRUE(raw.crcMatches);
  }
}

// The main part of `zipBytes` replaced by an entry holding `stream`, a raw
// deflate stream of its text.
std::string withMainStream(const std::string& zipBytes, const std::string& text, std::string stream) {
  IncrementalDeflate::Stream entry;
  entry.bytes = stream.size();
  entry.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                               static_cast<uInt>(text.size())));
  entry.size = text.size();
  entry.pieces.push_back(std::make_shared<const std::string>(std::move(stream)));
  return ZipHelper::pack(&zipBytes, {ZipHelper::Change{kMain, std::string(), nullptr, std::nullopt, entry}});
}

std::string zlibStreamAt(const std::string& text, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

std::size_t sharedPrefix(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
                                  a.begin());
}

// A read for a session makes the main part's pieces from the file's own
// stream beside the read, so that no write composes the text as read: the
// open's preparation keeps them laid out without their text, and an edit
// right after (its preparation before or after the open's) is deflated
// around without it, copying the rest of the file's stream. A stream that
// compresses less than our deflate, or holds its text stored, is not
// copied: the part is deflated anew. Every write is one stream of its text.
TEST(MainPartTextTest, PiecesAReadMadeFromTheFilesStreamAreCopiedUnlessTheyCompressLess) {
  VELNOR_REQUIRE_CORPUS("large");
  TemporaryRoot root;
  const std::string packed = readFile(velnor::testing::corpusFolder("large") / "large-100.docx");
  const std::string text = PackageArchive::fromBytes(packed).read(kMain).value();
  struct Case {
    const char* name;
    std::string zipBytes;
    bool copied;
  };
  const std::vector<Case> cases = {
      {"as the file holds it", packed, true},
      {"zlib at its fastest", withMainStream(packed, text, zlibStreamAt(text, 1)), false},
      {"stored blocks", withMainStream(packed, text, zlibStreamAt(text, 0)), false},
  };
  for (const Case& c : cases) {
    for (const bool openPreparedFirst : {true, false}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(openPreparedFirst ? "the open's preparation first" : "the edit's in its place");
      const fs::path path = root.input("streamed.docx");
      writeFile(path, c.zipBytes);
      const WordDocument opened = DocxReader::read(path.string(), {.mainPartPieces = true});
      ASSERT_TRUE(opened.mainPartPieces);
      EXPECT_EQ(opened.mainPartPieces->pieces.empty(), !c.copied);
      EXPECT_FALSE(DocxReader::read(path.string()).mainPartPieces) << "made only for a document to edit";
      const std::string fileStream = opened.packageArchive->deflatedData(kMain).value();
      WordDocument edited = opened;
      edited.body.children.edit()[edited.body.children.size() / 2] = newParagraph("Edited at once");
      edited.modifiedParts.insert(kMain);
      IncrementalDeflate deflater;
      const std::atomic<bool> go{false};
      if (openPreparedFirst) {
        ASSERT_TRUE(DocxWriter::prepareMainPartDeflate(opened, deflater, go));
        EXPECT_EQ(deflater.textlessLayout() != nullptr, c.copied);
      }
      DocxWriter::prepareMainPartDeflate(edited, deflater, go, &opened);
      EXPECT_EQ(deflater.awaitsText(), c.copied) << "the text composed only where the stream is not copied";
      for (const char* write : {"the first write", "the next write"}) {
        SCOPED_TRACE(write);
        const std::string written = DocxWriter::packageData(edited, &deflater);
        const std::string full = DocxWriter::documentXML(edited);
        const RawEntry raw = inflatedEntry(written, kMain);
        EXPECT_TRUE(raw.text == full) << "the deflate stream of the main part is not the text";
        EXPECT_TRUE(raw.crcMatches);
        const std::string stream = PackageArchive::fromBytes(written).deflatedData(kMain).value();
        if (c.copied) {
          // Pieces stand one after the other, each on a byte.
          const std::vector<DeflatePiece>& asRead = opened.mainPartPieces->pieces;
          const auto found = std::count_if(asRead.begin(), asRead.end(), [&](const DeflatePiece& piece) {
            return stream.find(*piece.bytes) != std::string::npos;
          });
          EXPECT_GE(static_cast<std::size_t>(found), asRead.size() / 2) << "the file's codes copied";
          EXPECT_GE(asRead.size(), 4u);
        } else {
          EXPECT_LT(sharedPrefix(stream, fileStream), 64u) << "deflated anew";
          EXPECT_LT(stream.size(), fileStream.size());
        }
        edited.body.children.edit()[10] = newParagraph("And once more");
      }
    }
  }
}

}  // namespace main_part_text_test
}  // namespace tessaro
