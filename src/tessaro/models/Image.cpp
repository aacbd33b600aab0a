/*
 * Wraps image bytes, given raw or as Base64, in an ImageReference whose content type comes from
 * the extension of the file name and not from the bytes. fromBase64() decodes first and then hands
 * over to fromBytes(), which checks the name, so bad Base64 is reported ahead of a bad file name.
 */
#include "tessaro/models/Image.h"

#include <utility>

#include "tessaro/opc/PathValidator.h"
#include "tessaro/text/Base64.h"

namespace tessaro {
// The result is a view into the caller's path and must not outlive it. "word/media/a.png/" gives
// "a.png", and a path of slashes alone gives an empty view.
std::string_view lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isSafeMediaFileName(std::string_view name) {
  if (!isSafeRelativeOOXMLPath(name)) return false;
  // On top of the path check, this limits the name to a single component, whichever slash is used.
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  return name != "." && name != "..";
}

std::string lowerCasedExtension(std::string_view path) {
  const std::string_view name = lastPathComponent(path);
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0) return "";
  // Only the part after the last dot counts: "a.tar.PNG" gives "png", and "a." gives an empty
  // text.
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::optional<std::string_view> ImageReference::knownMimeType(std::string_view extension) noexcept {
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "gif") return "image/gif";
  if (extension == "bmp") return "image/bmp";
  if (extension == "tiff" || extension == "tif") return "image/tiff";
  if (extension == "webp") return "image/webp";
  if (extension == "emf") return "image/x-emf";
  if (extension == "wmf") return "image/x-wmf";
  return std::nullopt;
}

std::string_view ImageReference::mimeType(std::string_view extension) noexcept {
  return knownMimeType(extension).value_or("image/png");
}

ImageReference ImageReference::fromBytes(std::vector<std::uint8_t> bytes, std::string fileName, std::string id) {
  if (!isSafeMediaFileName(fileName)) throw ImageError::unsafeFileName(fileName);
  ImageReference ref;
  ref.id = std::move(id);
  // Must come before the move below, which leaves fileName in an unspecified state.
  ref.contentType = std::string(mimeType(lowerCasedExtension(fileName)));
  ref.fileName = std::move(fileName);
  ref.data = std::move(bytes);
  return ref;
}

ImageReference ImageReference::fromBase64(std::string_view base64, std::string fileName, std::string id) {
  auto bytes = decodeBase64(base64);
  if (!bytes) throw ImageError::invalidBase64();
  return fromBytes(std::move(*bytes), std::move(fileName), std::move(id));
}

}  // namespace tessaro
