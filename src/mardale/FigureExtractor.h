#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Image.h"

namespace mardale {

// A picture that could not be re-encoded; what() is
// "Image conversion failed: " + the reason.
class FigureExtractorError : public std::runtime_error {
 public:
  static FigureExtractorError conversionFailed(const std::string& reason) {
    return FigureExtractorError("Image conversion failed: " + reason);
  }

 private:
  explicit FigureExtractorError(const std::string& message) : std::runtime_error(message) {}
};

// Writes a document's pictures into one figures directory, each image once,
// re-encoding formats web viewers cannot show as PNG, and answers the link
// for each: the written file's path relative to the directory the Markdown
// is read from.
class FigureExtractor {
 public:
  // When the files are written: as each picture is met, or all together once
  // the caller knows the conversion will stand (a body read as it is
  // converted may still fail at its last block, and then nothing is written).
  enum class Writing { atOnce, whenAsked };

  // linkBase: the Markdown file's directory; absent, the figures directory's
  // parent (so a directory named figures links as "figures/<name>").
  explicit FigureExtractor(std::string directory, std::optional<std::string> linkBase = std::nullopt,
                           Writing writing = Writing::atOnce);

  const std::string& directory() const noexcept { return directory_; }
  const std::set<std::string>& extractedIds() const noexcept { return extractedIds_; }

  // Creates the directory and its missing parents; an existing one is fine.
  // std::filesystem::filesystem_error when it cannot.
  void createDirectory() const;

  // Writes the image (once per id) and returns its link. Names that two
  // images of one conversion would share get a numbered suffix, in order of
  // first use, so no picture replaces another and a second export of the
  // same document writes the same names. FigureExtractorError when
  // re-encoding fails, the file system's error when writing does; the id is
  // then not recorded. Writing::whenAsked keeps the file's bytes for
  // writeKept instead of writing them.
  std::string extract(const tessaro::ImageReference& image, bool preserveOriginalFormat);

  // Writing::whenAsked: creates the directory (its error passes on, as
  // createDirectory's; it is made with no file to write as well) and writes
  // the files kept, several side by side. False when one cannot be written:
  // the files started by then are written or not as each write went, the
  // rest are not.
  bool writeKept();

  // PNG bytes of a picture in an accepted raster format (PNG, JPEG, GIF,
  // BMP, TIFF, WebP, recognised by its magic bytes), decoded by that format's
  // coder alone under size and memory caps; anything else is refused with
  // FigureExtractorError.
  static std::vector<std::uint8_t> convertToPNG(const std::vector<std::uint8_t>& bytes);

  // A file name that stays inside the figures directory: separators and
  // control characters become "_", and an empty name, "." or ".." becomes
  // "image".
  static std::string safeFileName(std::string_view name);
  // png, jpg, jpeg, gif, svg and webp, in any letter case.
  static bool isWebFriendly(std::string_view fileName);

 private:
  std::string outputName(const tessaro::ImageReference& image, bool preserveOriginalFormat) const;
  std::string uniqueName(const std::string& name, const std::string& id) const;

  // A file extract met but has not written yet.
  struct KeptFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

  std::string directory_;
  std::string linkPrefix_;
  Writing writing_;
  std::vector<KeptFile> kept_{};
  std::set<std::string> extractedIds_{};
  std::map<std::string, std::string> namesById_{};
  std::map<std::string, std::string> idsByFoldedName_{};
};

}  // namespace mardale
