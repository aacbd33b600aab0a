#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace bridlow {

// Where converted text goes, piece by piece. Line breaks are always a single
// line feed. Every operation may throw; callers pass the error on.
class StreamingOutput {
 public:
  virtual ~StreamingOutput() = default;
  virtual void write(std::string_view text) = 0;
  virtual void writeLine(std::string_view text);
  virtual void writeBlankLine();
  virtual void flush() = 0;
};

// Collects the text in memory; never fails.
class StringOutput final : public StreamingOutput {
 public:
  std::string content;

  void write(std::string_view text) override { content.append(text); }
  void writeLine(std::string_view text) override {
    content.append(text);
    content.push_back('\n');
  }
  void writeBlankLine() override { content.push_back('\n'); }
  void flush() override {}
};

// Writes UTF-8 bytes to an open file. Text that is not valid UTF-8 is
// refused with ConversionError::encodingError before anything of it is
// written; a failed write or sync throws std::filesystem::filesystem_error.
class FileHandleOutput final : public StreamingOutput {
 public:
  // Wraps a handle it does not close (standard output, a caller's file).
  explicit FileHandleOutput(std::FILE* handle) noexcept : handle_(handle) {}
  // Creates or empties the file and opens it for writing;
  // ConversionError::cannotCreateOutput when it cannot.
  explicit FileHandleOutput(const std::string& outputPath);
  FileHandleOutput(const FileHandleOutput&) = delete;
  FileHandleOutput& operator=(const FileHandleOutput&) = delete;
  ~FileHandleOutput() override;

  void write(std::string_view text) override;
  void flush() override;

 private:
  std::FILE* handle_ = nullptr;
  bool owned_ = false;
  std::string path_;
};

}  // namespace bridlow
