// Headers, page-number footers, notes and pictures added to real documents,
// Transitional and Strict alike, saved and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/ImageOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/zip/PackageArchive.h"

namespace tessaro {
namespace layout_round_trip_test {

namespace fs = std::filesystem;

// Two Strict packages (one with headers, footers and notes of its own) and a
// Transitional one with pictures.
const char* const kDocuments[] = {
    "openxmlsdk__ftr_-_Footer_-_bookmarkStart_-_Bookmark_Start.docx",
    "openxmlsdk__Strict01.docx",
    "python-docx__having-images.docx",
};

constexpr const char* kPng = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// Indexing by name lets a part of one package be looked up in another. Where a package repeats a
// name, emplace keeps the first entry.
std::map<std::string, std::string> entries(const fs::path& file) {
  std::map<std::string, std::string> out;
  for (auto& [name, bytes] : ziptest::entriesOfFile(file.string())) out.emplace(name, std::move(bytes));
  return out;
}

// Adds one of each and returns the parts the edits touched.
std::set<std::string> edit(WordDocument& document) {
  // The footnote below is anchored in paragraph 0, so a document without paragraphs needs one
  // first.
  if (document.getParagraphs().empty()) document.appendParagraph(Paragraph("added"));
  addHeader(document, "Layout header", HeaderFooterType::default_);
  addFooterWithPageNumber(document, PageNumberFormat::pageOfTotal(), HeaderFooterType::default_);
  insertFootnote(document, "Layout note", 0);
  insertImageFromBase64(document, kPng, "layout.png", 4, 3, std::nullopt, "Layout picture", "");
  // The caller uses this set to leave out the parts that were meant to change when it compares
  // bytes.
  return document.modifiedParts;
}

// Reads, edits and saves a copy of the package, reads the save back and
// checks the edits and the untouched parts.
void expectEditsSurvive(const fs::path& source, const fs::path& work) {
  const std::string name = source.filename().string();
  // The copy stays as it was, since the result is saved under another name, and it later serves as
  // the state before the edits.
  const fs::path copy = work / ("copy-" + name);
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  WordDocument document = DocxReader::read(copy.string());
  const auto partNames = [](const WordDocument& d) {
    std::set<std::string> names;
    for (const auto& header : d.headers) names.insert("word/" + header.fileName());
    for (const auto& footer : d.footers) names.insert("word/" + footer.fileName());
    return names;
  };
  // The names must be taken before edit runs, because the new header and footer can push existing
  // ones out of the document.
  const std::set<std::string> partsBefore = partNames(document);
  const std::set<std::string> touched = edit(document);
  // The new header and footer took over the section's default references:
  // the parts they replaced went unless another section names them.
  std::set<std::string> replaced;
  for (const std::string& part : partsBefore) {
    if (!partNames(document).contains(part)) replaced.insert(part);
  }
  const fs::path saved = work / ("saved-" + name);
  DocxWriter::write(document, saved.string());

  // Reading the saved file again means that the checks below see only what reached the disk.
  WordDocument reread = DocxReader::read(saved.string());
  EXPECT_EQ(partNames(reread), partNames(document)) << name;
  // A failed ASSERT returns from this helper alone, so the calling loop still goes on to the next
  // package.
  ASSERT_FALSE(reread.footnotes.notes.empty()) << name;
  // The reference mark is followed by one blank before the text.
  EXPECT_EQ(reread.footnotes.notes.back().text, " Layout note") << name;
  const auto images = getImages(reread);
  ASSERT_FALSE(images.empty()) << name;
  EXPECT_EQ(images.back().fileName, "layout.png") << name;
  // The 4 pixels were stored as 4 * 9525 = 38100 EMU and must come back as 4.
  EXPECT_EQ(images.back().widthPx, 4) << name;
  bool headerText = false;
  // One matching paragraph in any header is enough, since a package may bring headers of its own.
  for (const auto& header : reread.headers) {
    for (const auto& paragraph : header.paragraphs()) headerText |= paragraph.getText() == "Layout header";
  }
  EXPECT_TRUE(headerText) << name;

  const auto before = entries(copy);
  const auto after = entries(saved);
  for (const auto& [part, bytes] : before) {
    // Relationship parts and the content types list other parts, so adding or dropping a part can
    // change them even when the edits did not mark them. This test comes first, so a replaced part
    // that was also marked is not looked at further.
    if (touched.contains(part) || part.ends_with(".rels") || part == "[Content_Types].xml") continue;
    const auto found = after.find(part);
    if (replaced.contains(part)) {
      EXPECT_EQ(found, after.end()) << name << " kept the replaced " << part;
      continue;
    }
    // The lookup must succeed before found is dereferenced on the next line.
    ASSERT_NE(found, after.end()) << name << " lost " << part;
    EXPECT_EQ(found->second, bytes) << name << " changed " << part;
  }
  document.close();
  reread.close();
}

// Strict and Transitional packages use different relationship namespaces, so the main document's
// relationships tell them apart. A package without that entry counts as not Strict, and so does a
// file that cannot be read, which lets a walk over the corpus pass it by and go on.
bool isStrictPackage(const fs::path& file) {
  try {
    const auto rels = PackageArchive::readFile(file.string()).read("word/_rels/document.xml.rels");
    return rels && rels->find("http://purl.oclc.org/ooxml/officeDocument/relationships/") != std::string::npos;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(LayoutRoundTripTest, EditsSurviveAndUntouchedPartsKeepTheirBytes) {
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  for (const char* name : kDocuments) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    // A document that the corpus folder lacks is passed over.
    if (fs::exists(source)) expectEditsSurvive(source, root.base() / "in");
  }
}

// Removes every note read (one of them inside a table in TableFnt) and the
// picture read, leaving the rest.
void deleteWhatWasRead(WordDocument& document) {
  // The ids are collected first, because deleting while looping over the notes would change the
  // list being walked. The image ids below are copied for the same reason.
  std::vector<std::int64_t> ids;
  for (const auto& note : document.footnotes.notes) ids.push_back(note.id);
  for (std::int64_t id : ids) deleteFootnote(document, id);
  std::vector<std::string> images;
  for (const auto& image : document.images) images.push_back(image.id);
  for (const auto& id : images) deleteImage(document, id);
}

TEST(LayoutRoundTripTest, DeletedReadNotesAndPicturesLeaveNoReferenceOrPart) {
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  for (const char* name : {"docx2python__example.docx", "openxmlsdk__TableFnt.docx"}) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    if (!fs::exists(source)) continue;
    WordDocument document = DocxReader::read(source.string());
    // Without a note to delete, the checks on the saved file would prove nothing.
    ASSERT_FALSE(document.footnotes.notes.empty()) << name;
    // The part names have to be noted now, since the document no longer lists the images once they
    // are deleted.
    std::vector<std::string> media;
    for (const auto& image : document.images) media.push_back("word/media/" + image.fileName);
    deleteWhatWasRead(document);
    const fs::path saved = root.input(std::string("saved-") + name);
    DocxWriter::write(document, saved.string());
    document.close();

    const auto after = entries(saved);
    const std::string& body = after.at("word/document.xml");
    // The prefix w: limits the search to the element; a run style named FootnoteReference does not
    // match.
    EXPECT_EQ(body.find("w:footnoteReference"), std::string::npos) << name;
    EXPECT_EQ(body.find("r:embed"), std::string::npos) << name;
    for (const auto& part : media) EXPECT_FALSE(after.contains(part)) << name << " kept " << part;
    const std::string& rels = after.at("word/_rels/document.xml.rels");
    // The closing quote ties the match to the end of the relationship type. Strict and
    // Transitional types both end in this text, so one search covers them.
    EXPECT_EQ(rels.find("relationships/image\""), std::string::npos) << name;
    WordDocument reread = DocxReader::read(saved.string());
    EXPECT_TRUE(reread.footnotes.notes.empty()) << name;
    EXPECT_TRUE(reread.images.empty()) << name;
    reread.close();
  }
}

// Every Strict package of the corpus with VELNOR_FULL_CORPUS=1.
TEST(LayoutRoundTripCorpusTest, EveryStrictPackageTakesTheEdits) {
  VELNOR_REQUIRE_CORPUS("public");
  // Only the presence of the variable is tested, not its value.
  if (std::getenv("VELNOR_FULL_CORPUS") == nullptr) GTEST_SKIP() << "set VELNOR_FULL_CORPUS=1 to run";
  packagetest::TemporaryRoot root;
  int strict = 0;
  for (const auto& entry : fs::directory_iterator(velnor::testing::corpusFolder("public"))) {
    // The extension is tested first, so other files are never opened as archives.
    if (entry.path().extension() != ".docx" || !isStrictPackage(entry.path())) continue;
    ++strict;
    expectEditsSurvive(entry.path(), root.base() / "in");
  }
  // A corpus without a single Strict package would otherwise pass with nothing checked.
  EXPECT_GT(strict, 0);
}

TEST(LayoutRoundTripLibreOfficeTest, EditedPackagesConvertToPDF) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto soffice = officetest::office();
  if (!soffice) GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
  packagetest::TemporaryRoot root;
  // The saved packages are gathered here and handed to LibreOffice together at the end.
  std::vector<fs::path> written;
  for (const char* name : kDocuments) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    if (!fs::exists(source)) continue;
    WordDocument document = DocxReader::read(source.string());
    edit(document);
    written.push_back(root.input(std::string("edited-") + name));
    DocxWriter::write(document, written.back().string());
    document.close();
  }
  // Packages with removed notes and pictures must convert as well, not only those that gained
  // some.
  const fs::path withDeletions = velnor::testing::corpusFolder("public") / "docx2python__example.docx";
  if (fs::exists(withDeletions)) {
    WordDocument document = DocxReader::read(withDeletions.string());
    deleteWhatWasRead(document);
    written.push_back(root.input("deleted-docx2python__example.docx"));
    DocxWriter::write(document, written.back().string());
    document.close();
  }
  officetest::expectConvertToPDF(*soffice, written, root.input("office"));
}

}  // namespace layout_round_trip_test
}  // namespace tessaro
