/*
 * Checks the line sinks, the conversion defaults and how a refused conversion leaves its output
 * file. The string sink is judged by its content, the file sink by reading the file back from a
 * temporary folder. A converter that throws at once takes convertToFile down its failing path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridlow/ConversionError.h"
#include "bridlow/ConversionOptions.h"
#include "bridlow/DocumentConverter.h"
#include "bridlow/StreamingOutput.h"
#include "server/support/FakePackageIO.h"

namespace bridlow {
namespace streaming_output_test {

using velnor::server::testing::slurp;
using velnor::server::testing::TempDir;

TEST(StreamingOutputTest, StringSinkSeparatesLinesWithSingleLineFeeds) {
  StringOutput output;
  output.writeLine("a");
  output.writeBlankLine();
  output.writeLine("b");
  // An empty string still gives its line feed, just as writeBlankLine does.
  output.writeLine("");
  output.flush();
  EXPECT_EQ(output.content, "a\n\nb\n\n");
}

TEST(StreamingOutputTest, DefaultsAndTiers) {
  const ConversionOptions& options = ConversionOptions::defaults();
  EXPECT_TRUE(options.headingHeuristic);
  EXPECT_FALSE(options.includeFrontmatter || options.hardLineBreaks || options.useHTMLExtensions ||
               options.preserveOriginalFormat);
  EXPECT_EQ(options.fidelity, FidelityTier::markdown);
  EXPECT_FALSE(options.figuresDirectory || options.metadataOutput);
  // 0 and 4 lie just outside the tiers and give nullopt; they are not moved to the nearest tier.
  EXPECT_EQ(fidelityTierFromRawValue(0), std::nullopt);
  EXPECT_EQ(fidelityTierFromRawValue(4), std::nullopt);
  EXPECT_EQ(fidelityTierFromRawValue(3), FidelityTier::marker);
  EXPECT_EQ(rawValue(FidelityTier::markdownWithFigures), 2);
}

TEST(StreamingOutputTest, FileSinkEmptiesTheFileAndRefusesWhatItCannotWrite) {
  TempDir dir;
  const std::string path = (dir.path / "out.md").string();
  std::ofstream(path) << "old contents";
  {
    // The inner block destroys the sink before the file is read back.
    FileHandleOutput output(path);
    output.writeLine("new");
    // Neither byte can occur in UTF-8. The refused write must leave nothing behind: the file ends
    // up holding only the first line.
    EXPECT_THROW(output.write("\xff\xfe"), ConversionError);
    output.flush();
  }
  EXPECT_EQ(slurp(path), "new\n");

  // The folder "no" is never created, so opening must fail.
  const std::string missing = (dir.path / "no" / "out.md").string();
  try {
    FileHandleOutput output(missing);
    FAIL() << "opened " << missing;
  } catch (const ConversionError& error) {
    EXPECT_EQ(error.errorCase(), ConversionError::Case::cannotCreateOutput);
    EXPECT_EQ(std::string(error.what()), "無法建立輸出檔案: " + missing);
  }
}

// A converter that refuses every input after nothing was written.
struct RefusingConverter : DocumentConverter {
  std::string_view sourceFormat() const noexcept override { return "none"; }
  void convert(const std::string& input, StreamingOutput&, const ConversionOptions&) const override {
    throw ConversionError::unsupportedFormat(input);
  }
};

TEST(StreamingOutputTest, FailedFileConversionLeavesAnEmptyFile) {
  TempDir dir;
  const std::string path = (dir.path / "out.md").string();
  std::ofstream(path) << "old";
  // The file held "old", so finding it empty shows that it was emptied although convert threw.
  EXPECT_THROW(RefusingConverter().convertToFile("in.x", path, ConversionOptions{}), ConversionError);
  EXPECT_EQ(slurp(path), "");
  EXPECT_EQ(std::string(ConversionError::encodingError().what()), "編碼錯誤");
}

}  // namespace streaming_output_test
}  // namespace bridlow
