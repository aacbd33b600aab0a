#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bridlow {

// How much besides the Markdown text a conversion produces.
enum class FidelityTier : std::int64_t {
  markdown = 1,             // the text only; pictures stay in the package
  markdownWithFigures = 2,  // and the pictures written to the figures directory
  marker = 3,               // and a sidecar of the layout the text cannot carry
};

// The tier for a raw value; none for anything but 1, 2 and 3.
std::optional<FidelityTier> fidelityTierFromRawValue(std::int64_t raw) noexcept;
constexpr std::int64_t rawValue(FidelityTier tier) noexcept { return static_cast<std::int64_t>(tier); }

// What a caller asks of one conversion. Every field is plain data; the
// default-constructed record is the default options.
struct ConversionOptions {
  enum class TableStyle { pipe, simple };
  enum class HeadingStyle { atx, setext };

  bool includeFrontmatter = false;
  bool hardLineBreaks = false;  // carried for converters; the Word converter ignores it
  TableStyle tableStyle = TableStyle::pipe;
  HeadingStyle headingStyle = HeadingStyle::atx;
  FidelityTier fidelity = FidelityTier::markdown;
  bool useHTMLExtensions = false;
  std::optional<std::string> figuresDirectory{};
  std::optional<std::string> metadataOutput{};
  bool preserveOriginalFormat = false;
  bool headingHeuristic = true;
  // The directory the Markdown will be read from: figure links are written
  // relative to it. Absent, they are relative to the figures directory's
  // parent (so a directory named figures gives "figures/<name>").
  std::optional<std::string> markdownDirectory{};

  static const ConversionOptions& defaults();

  friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};

}  // namespace bridlow
