#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// Failures of image parts.
class ImageError : public std::exception {
 public:
  enum class Case { fileNotFound, unsupportedFormat, invalidBase64, dimensionRequired, unsafeFileName };

  static ImageError fileNotFound(const std::string& path);
  static ImageError unsupportedFormat(const std::string& format);
  static ImageError invalidBase64();
  static ImageError dimensionRequired();
  // A media file name that could escape word/media/ or is not a plain name.
  static ImageError unsafeFileName(const std::string& name);

  Case errorCase() const noexcept { return case_; }
  const std::string& payload() const noexcept { return payload_; }
  const std::string& errorDescription() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ImageError(Case c, std::string payload, std::string message)
      : case_(c), payload_(std::move(payload)), message_(std::move(message)) {}

  Case case_;
  std::string payload_;
  std::string message_;
};

// An image part stored under word/media/.
struct ImageReference {
  std::string id;           // relationship id, the same as Drawing::imageId
  std::string fileName;     // name under word/media/
  std::string contentType;  // MIME type
  std::vector<std::uint8_t> data;

  // Reads the whole file; a read failure throws std::filesystem::filesystem_error.
  // The stored name is the last path component, refused when it is not a
  // safe plain file name (ImageError::unsafeFileName).
  static ImageReference fromPath(const std::string& path, std::string id);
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

// The extension of the last path component, lower-cased (ASCII), without the
// dot; empty when there is none.
std::string lowerCasedExtension(std::string_view path);

}  // namespace tessaro
