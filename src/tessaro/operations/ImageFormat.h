#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaro {

// What the bytes of an image file are, told from its header rather than its
// name, so that a picture is typed by what it holds.
struct ImageFormat {
  std::string_view contentType;  // "image/png", ...
  std::string_view extension;    // the usual lower-cased extension: "png", "jpeg", ...

  friend bool operator==(const ImageFormat&, const ImageFormat&) = default;
};

// The format of PNG, JPEG, GIF, BMP, TIFF, WebP, EMF and WMF bytes; nothing for
// anything else, and for an image cut short (a header or an end marker
// missing, a size field reaching past the end).
std::optional<ImageFormat> sniffImageFormat(const std::vector<std::uint8_t>& bytes);

// Whether a file name's extension (any case) is one the format is known by
// ("jpg" and "jpeg", "tif" and "tiff"). A name without an extension, or with
// one no image format uses, agrees with any format.
bool extensionAgreesWith(std::string_view fileName, const ImageFormat& format);

// The format of bytes that must be a whole picture the file name agrees
// with; WordError::invalidFormat naming the file otherwise.
ImageFormat requirePicture(const std::vector<std::uint8_t>& bytes, std::string_view fileName);

}  // namespace tessaro
