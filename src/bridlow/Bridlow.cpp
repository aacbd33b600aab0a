// Conversion options, errors, output sinks and the converter conveniences.
#include <cerrno>
#include <unistd.h>

#include "bridlow/ConversionError.h"
#include "bridlow/ConversionOptions.h"
#include "bridlow/DocumentConverter.h"
#include "bridlow/StreamingOutput.h"
#include "tessaro/files/FileSystemError.h"
#include "tessaro/unicode/Utf8.h"

namespace bridlow {

std::optional<FidelityTier> fidelityTierFromRawValue(std::int64_t raw) noexcept {
  if (raw < 1 || raw > 3) return std::nullopt;
  return static_cast<FidelityTier>(raw);
}

const ConversionOptions& ConversionOptions::defaults() {
  static const ConversionOptions options{};
  return options;
}

ConversionError ConversionError::fileNotFound(const std::string& path) {
  return {Case::fileNotFound, "找不到檔案: " + path};
}
ConversionError ConversionError::cannotCreateOutput(const std::string& path) {
  return {Case::cannotCreateOutput, "無法建立輸出檔案: " + path};
}
ConversionError ConversionError::unsupportedFormat(const std::string& what) {
  return {Case::unsupportedFormat, "不支援的格式: " + what};
}
ConversionError ConversionError::parsingError(const std::string& what) {
  return {Case::parsingError, "解析錯誤: " + what};
}
ConversionError ConversionError::invalidDocument(const std::string& what) {
  return {Case::invalidDocument, "無效的文件: " + what};
}
ConversionError ConversionError::encodingError() { return {Case::encodingError, "編碼錯誤"}; }

void StreamingOutput::writeLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  write(line);
}

void StreamingOutput::writeBlankLine() { write("\n"); }

FileHandleOutput::FileHandleOutput(const std::string& outputPath) : owned_(true), path_(outputPath) {
  handle_ = std::fopen(outputPath.c_str(), "wb");
  if (!handle_) throw ConversionError::cannotCreateOutput(outputPath);
}

FileHandleOutput::~FileHandleOutput() {
  if (owned_ && handle_) std::fclose(handle_);
}

void FileHandleOutput::write(std::string_view text) {
  if (!tessaro::isValidUtf8(text)) throw ConversionError::encodingError();
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), handle_) != text.size()) {
    tessaro::throwFileSystemError("write", path_, errno ? errno : EIO);
  }
}

void FileHandleOutput::flush() {
  if (std::fflush(handle_) != 0) tessaro::throwFileSystemError("flush", path_, errno ? errno : EIO);
  const int fd = fileno(handle_);
  // A terminal or pipe cannot be synchronised; that is no failure.
  if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    tessaro::throwFileSystemError("fsync", path_, errno);
  }
}

std::string DocumentConverter::convertToString(const std::string& input, const ConversionOptions& options) const {
  StringOutput output;
  convert(input, output, options);
  return std::move(output.content);
}

void DocumentConverter::convertToFile(const std::string& input, const std::string& output,
                                      const ConversionOptions& options) const {
  FileHandleOutput file(output);
  convert(input, file, options);
  file.flush();
}

void DocumentConverter::convertToStdout(const std::string& input, const ConversionOptions& options) const {
  FileHandleOutput out(stdout);
  convert(input, out, options);
  out.flush();
}

}  // namespace bridlow
