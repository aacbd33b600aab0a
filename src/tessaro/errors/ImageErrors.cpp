/*
 * Builds two error families on one template: the first words whole sentences, the second uses the
 * bare case name as its message.
 */
#include "tessaro/errors/ImageErrors.h"

namespace tessaro {

ImageError ImageErrorCases::fileNotFound(const std::string& path) {
  return {Case::fileNotFound, "Image file not found: " + path, {path}};
}
ImageError ImageErrorCases::unsupportedFormat(const std::string& format) {
  return {Case::unsupportedFormat, "Unsupported image format: " + format, {format}};
}
ImageError ImageErrorCases::invalidBase64() { return {Case::invalidBase64, "Invalid Base64 encoded image data"}; }
ImageError ImageErrorCases::dimensionRequired() {
  return {Case::dimensionRequired, "Image dimensions (width/height) are required"};
}
ImageError ImageErrorCases::unsafeFileName(const std::string& name) {
  return {Case::unsafeFileName, "Unsafe image file name: " + name, {name}};
}

// Shares a case name with ImageErrorCases but is a distinct type, so a handler for ImageError does
// not catch it.
ImageDimensionsError ImageDimensionsErrorCases::unsupportedFormat(const std::string& ext) {
  return {Case::unsupportedFormat, "unsupportedFormat", {ext}};
}
ImageDimensionsError ImageDimensionsErrorCases::fileNotFound(const std::string& path) {
  return {Case::fileNotFound, "fileNotFound", {path}};
}
// Neither this nor invalidJPEG records the file, so a caller that wants to report the path must
// keep it.
ImageDimensionsError ImageDimensionsErrorCases::invalidPNG() { return {Case::invalidPNG, "invalidPNG"}; }
ImageDimensionsError ImageDimensionsErrorCases::invalidJPEG() { return {Case::invalidJPEG, "invalidJPEG"}; }

}  // namespace tessaro
