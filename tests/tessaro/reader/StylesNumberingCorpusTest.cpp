/*
 * Runs the styles and numbering parts of real .docx packages through reader and writer and
 * compares the result with the source. checkPackage makes two passes over one pair of models:
 * first they are written untouched and the source texts of the children must match, then
 * forgetSources marks the nodes as changed and the regenerated parts must keep ids, levels and
 * instances and read back to equal models. The passes cannot swap places, since the second
 * discards what the first compares. Worker threads share the package list, an atomic index and
 * atomic counters.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <tuple>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/reader/NumberingReader.h"
#include "tessaro/reader/StylesReader.h"
#include "tessaro/writer/NumberingPart.h"
#include "tessaro/writer/StylesPart.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace styles_numbering_corpus_test {

// The named entries of a package that it has.
std::map<std::string, std::string> packageEntries(const std::filesystem::path& package,
                                                  const std::vector<std::string>& names) {
  std::map<std::string, std::string> out;
  int error = 0;
  zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
  // A package that cannot be opened gives an empty map, so checkPackage then finds neither part
  // and compares nothing.
  if (!archive) return out;
  for (const auto& name : names) {
    zip_stat_t stat;
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0) continue;
    if (zip_file_t* file = zip_fopen(archive, name.c_str(), 0)) {
      std::string data(stat.size, '\0');
      // An entry is stored only when its full size was read; a short read or an error (-1) leaves
      // it out, as if the package did not have it. The cast keeps the comparison signed.
      if (zip_fread(file, data.data(), stat.size) == static_cast<zip_int64_t>(stat.size)) out[name] = std::move(data);
      zip_fclose(file);
    }
  }
  zip_close(archive);
  return out;
}

// The root's element children named `name`, as source texts.
std::vector<std::string> childSources(const XMLPart& part, const char* name) {
  std::vector<std::string> out;
  for (pugi::xml_node c : part.root().children(name)) out.push_back(part.sourceOf(c));
  return out;
}

// In document order and with duplicates; a style without w:styleId adds an empty string, so the
// list has one item per w:style child.
std::vector<std::string> styleIds(const XMLPart& part) {
  std::vector<std::string> ids;
  for (pugi::xml_node s : part.root().children("w:style")) ids.push_back(s.attribute("w:styleId").value());
  return ids;
}

// (definition id, level, w:numFmt value) of every level, and every instance id.
struct NumberingShape {
  std::vector<std::string> definitions;
  std::vector<std::string> levels;
  std::vector<std::string> instances;
  // Vectors compare item by item, so a changed order counts as a difference just as a lost entry
  // does.
  friend bool operator==(const NumberingShape&, const NumberingShape&) = default;
};

NumberingShape shapeOf(const XMLPart& part) {
  NumberingShape shape;
  for (pugi::xml_node a : part.root().children("w:abstractNum")) {
    const std::string id = a.attribute("w:abstractNumId").value();
    shape.definitions.push_back(id);
    for (pugi::xml_node l : a.children("w:lvl")) {
      pugi::xml_node fmt = l.child("w:numFmt");
      // Word wraps a format older readers do not know in mc:AlternateContent.
      if (!fmt) fmt = l.child("mc:AlternateContent").child("mc:Choice").child("w:numFmt");
      // The definition id leads the key because level numbers repeat between definitions: level 1
      // of definition 0 with a decimal format gives "0/1/decimal". A level without a format in
      // either form gives "(none)", so losing a format shows up too.
      shape.levels.push_back(id + "/" + l.attribute("w:ilvl").value() + "/" +
                             (fmt ? fmt.attribute("w:val").value() : "(none)"));
    }
  }
  for (pugi::xml_node n : part.root().children("w:num")) shape.instances.push_back(n.attribute("w:numId").value());
  return shape;
}

// Children kept out of schema order in the source are written in it, so
// read again they come in another order.
Style inSchemaOrder(Style style) {
  // Name comes first and the source text breaks ties, so several children of one name still get a
  // fixed order. It must be applied to both sides of a comparison.
  std::sort(style.rawChildren.begin(), style.rawChildren.end(),
            [](const RawElement& a, const RawElement& b) { return std::tie(a.name, a.xml) < std::tie(b.name, b.xml); });
  return style;
}

// Every style, definition, level and instance written from the model, as if
// each had been changed (a style in its name or links: its formatting keeps
// its own source).
void forgetSources(StylesRead& read, Numbering& numbering) {
  // The call to edit() is enough, even with its result unused: it marks the node as changed, and
  // the writer then generates it from the model.
  for (auto& s : read.styles.edit()) s.edit();
  for (auto& l : read.latentStyles.edit()) l.edit();
  for (auto& a : numbering.abstractNums) {
    // Levels are nodes with a source of their own, so editing the definition alone would not
    // regenerate them.
    for (auto& l : a.edit().levels) l.edit();
  }
  for (auto& n : numbering.nums) n.edit();
}

struct Counts {
  std::atomic<int> stylesParts{0}, numberingParts{0}, unknownFormats{0};
};

void checkPackage(const std::filesystem::path& package, Counts& counts) {
  SCOPED_TRACE(package.filename().string());
  const auto entries = packageEntries(package, {"word/styles.xml", "word/numbering.xml"});
  Numbering numbering;
  StylesRead styles;
  std::optional<XMLPart> stylesIn, numberingIn;
  // Both parts are built in one try block, so one refused part skips the whole package, the other
  // part included.
  try {
    if (entries.count("word/styles.xml")) stylesIn.emplace(entries.at("word/styles.xml"), "word/styles.xml");
    if (entries.count("word/numbering.xml")) numberingIn.emplace(entries.at("word/numbering.xml"), "word/numbering.xml");
  } catch (const std::exception&) {
    return;  // refused parts are the package reader's concern
  }

  if (stylesIn) {
    ++counts.stylesParts;
    styles = parseStylesPart(*stylesIn);
    // Unchanged, every style and the latent styles come back as read.
    if (!styleIds(*stylesIn).empty()) {
      const XMLPart out(writer::stylesPartXML(styles.styles, styles.latentStyles, styles.kept), "word/styles.xml");
      EXPECT_EQ(childSources(out, "w:style"), childSources(*stylesIn, "w:style"));
      EXPECT_EQ(childSources(out, "w:latentStyles"), childSources(*stylesIn, "w:latentStyles"));
      EXPECT_EQ(childSources(out, "w:docDefaults"), childSources(*stylesIn, "w:docDefaults"));
    }
  }
  if (numberingIn) {
    ++counts.numberingParts;
    numbering = parseNumbering(*numberingIn);
    for (const auto& a : numbering.abstractNums) {
      for (const auto& l : a->levels) counts.unknownFormats += l->customNumFmt ? 1 : 0;
    }
    if (const auto text = writer::numberingPartXML(numbering)) {
      const XMLPart out(*text, "word/numbering.xml");
      for (const char* name : {"w:abstractNum", "w:num", "w:numPicBullet"}) {
        EXPECT_EQ(childSources(out, name), childSources(*numberingIn, name)) << name;
      }
    }
  }

  // Regenerated from the model, nothing is lost: every style id, every
  // definition, level format and instance, and the model reads back alike.
  forgetSources(styles, numbering);
  if (stylesIn && !styleIds(*stylesIn).empty()) {
    const XMLPart out(writer::stylesPartXML(styles.styles, styles.latentStyles, styles.kept), "word/styles.xml");
    EXPECT_EQ(styleIds(out), styleIds(*stylesIn));
    const StylesRead again = parseStylesPart(out);
    // ASSERT leaves checkPackage at once, which keeps the loop below from indexing past the
    // shorter list; the numbering checks of this package are then skipped, but other packages
    // still run.
    ASSERT_EQ(again.styles.size(), styles.styles.size());
    for (std::size_t i = 0; i < again.styles.size(); ++i) {
      EXPECT_EQ(inSchemaOrder(*again.styles[i]), inSchemaOrder(*styles.styles[i])) << styles.styles[i]->generateXML();
    }
    EXPECT_EQ(again.latentStyles, styles.latentStyles);
  }
  if (numberingIn && !numbering.abstractNums.empty()) {
    const XMLPart out(*writer::numberingPartXML(numbering), "word/numbering.xml");
    EXPECT_EQ(shapeOf(out), shapeOf(*numberingIn));
    const Numbering again = parseNumbering(out);
    ASSERT_EQ(again.abstractNums.size(), numbering.abstractNums.size());
    for (std::size_t i = 0; i < again.abstractNums.size(); ++i) {
      EXPECT_EQ(again.abstractNums[i], numbering.abstractNums[i]) << numbering.abstractNums[i]->generateXML();
    }
    ASSERT_EQ(again.nums.size(), numbering.nums.size());
    for (std::size_t i = 0; i < again.nums.size(); ++i) {
      EXPECT_EQ(again.nums[i], numbering.nums[i]) << numbering.nums[i]->generateXML();
    }
  }
}

TEST(StylesNumberingCorpusTest, RealPartsSurviveARewrite) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::filesystem::path corpus = velnor::testing::corpusFolder("public");
  std::vector<std::filesystem::path> packages;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() == ".docx") packages.push_back(entry.path());
  }
  // The packages are independent: share them out over the cores.
  Counts counts;
  std::atomic<std::size_t> next{0};
  // hardware_concurrency() may return 0 when the count is unknown; without the minimum of 1 no
  // package would be checked.
  std::vector<std::thread> workers(std::max(1u, std::thread::hardware_concurrency()));
  for (auto& worker : workers) {
    worker = std::thread([&] {
      // Each next++ hands out an index once. With 3 packages and 2 workers, 0, 1 and 2 go to
      // whichever worker is free, and the values 3 and 4 end the two loops.
      for (std::size_t i = next++; i < packages.size(); i = next++) checkPackage(packages[i], counts);
    });
  }
  // The workers hold references to packages, next and counts, so they must be joined before these
  // are read below or go out of scope.
  for (auto& worker : workers) worker.join();
  // A corpus that lacks one of these kinds would pass without testing it, so each must occur at
  // least once.
  EXPECT_GT(counts.stylesParts, 0);
  EXPECT_GT(counts.numberingParts, 0);
  EXPECT_GT(counts.unknownFormats, 0);
  std::cout << "[ corpus   ] " << counts.stylesParts << " styles parts, " << counts.numberingParts
            << " numbering parts, " << counts.unknownFormats << " levels with a format the model has no case for\n";
}

}  // namespace styles_numbering_corpus_test
}  // namespace tessaro::reader
