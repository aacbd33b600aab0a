#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tessaro {

// Why a picture's pixel size could not be read. Equal by case and payload.
class ImageDimensionsError : public std::exception {
 public:
  enum class Case { unsupportedFormat, fileNotFound, invalidPNG, invalidJPEG };

  static ImageDimensionsError unsupportedFormat(const std::string& ext);
  static ImageDimensionsError fileNotFound(const std::string& path);
  static ImageDimensionsError invalidPNG();
  static ImageDimensionsError invalidJPEG();

  Case errorCase() const noexcept { return case_; }
  // The lower-cased extension or the path; empty for the other cases.
  const std::string& payload() const noexcept { return payload_; }
  const char* what() const noexcept override;

  friend bool operator==(const ImageDimensionsError& a, const ImageDimensionsError& b) {
    return a.case_ == b.case_ && a.payload_ == b.payload_;
  }

 private:
  ImageDimensionsError(Case c, std::string payload) : case_(c), payload_(std::move(payload)) {}

  Case case_;
  std::string payload_;
};

// A picture's size in pixels, read from its PNG or JPEG header.
struct ImageDimensions {
  std::int64_t widthPx = 0;
  std::int64_t heightPx = 0;

  // 0 when the height is 0 or less.
  double aspectRatio() const noexcept;

  // The size of the PNG or JPEG file at the path, chosen by its extension.
  // Throws ImageDimensionsError, or std::filesystem::filesystem_error when the
  // file exists but cannot be read. Never a partial size.
  static ImageDimensions detect(const std::string& path);
  // The header rules on bytes already in memory.
  static ImageDimensions fromPNG(const std::uint8_t* bytes, std::size_t size);
  static ImageDimensions fromJPEG(const std::uint8_t* bytes, std::size_t size);

  friend bool operator==(const ImageDimensions&, const ImageDimensions&) = default;
};

}  // namespace tessaro
