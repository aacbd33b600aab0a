#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/errors/ImageErrors.h"

namespace tessaro {

// The folder of image parts.
inline constexpr std::string_view kMediaFolder = "word/media/";

// An image part stored under word/media/.
struct ImageReference {
  std::string id;           // relationship id, the same as Drawing::imageId
  std::string fileName;     // name under word/media/
  std::string contentType;  // MIME type
  std::vector<std::uint8_t> data;

  // The bytes under the file name, typed by its extension; a name that is
  // not a safe plain file name is refused (ImageError::unsafeFileName).
  static ImageReference fromBytes(std::vector<std::uint8_t> bytes, std::string fileName, std::string id);
  // Strict Base64 (ImageError::invalidBase64 otherwise); the file name must be
  // a safe plain name (ImageError::unsafeFileName otherwise).
  static ImageReference fromBase64(std::string_view base64, std::string fileName, std::string id);
  // The MIME type of an extension given lower-cased; "image/png" for any
  // other text.
  static std::string_view mimeType(std::string_view extension) noexcept;
  // The MIME type of an image file extension the library knows; empty otherwise.
  static std::optional<std::string_view> knownMimeType(std::string_view extension) noexcept;

  friend bool operator==(const ImageReference&, const ImageReference&) = default;
};

// True when the name can stand as one file name inside word/media/.
bool isSafeMediaFileName(std::string_view name);

// The last component of a path written with "/", trailing slashes ignored.
std::string_view lastPathComponent(std::string_view path);

// The extension of the last path component, lower-cased (ASCII), without the
// dot; empty when there is none.
std::string lowerCasedExtension(std::string_view path);

}  // namespace tessaro
