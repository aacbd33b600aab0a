#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/zip/ZipHelper.h"

namespace tessaro::packagetest {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private folder for one test, with TMPDIR pointing into it while the test
// runs, so the test sees exactly which package folders the library leaves.
class TemporaryRoot {
 public:
  TemporaryRoot() {
    if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
    std::string pattern = (fs::temp_directory_path() / "velnor-reader-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    base_ = pattern;
    fs::create_directories(base_ / "tmp");
    fs::create_directories(base_ / "in");
    ::setenv("TMPDIR", (base_ / "tmp").c_str(), 1);
  }
  ~TemporaryRoot() {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  TemporaryRoot(const TemporaryRoot&) = delete;
  TemporaryRoot& operator=(const TemporaryRoot&) = delete;

  // The test's private folder: "tmp" (TMPDIR) and "in" below it.
  const fs::path& base() const { return base_; }
  // The per-user folder of the library's package folders.
  fs::path libraryRoot() const { return base_ / "tmp" / ("velnor-word-mcp-" + std::to_string(::geteuid())); }
  // A path for an input file beside the temporary root.
  fs::path input(const std::string& name) const { return base_ / "in" / name; }

  // The package folders currently under the library's root.
  std::vector<std::string> packageFolders() const {
    std::vector<std::string> found;
    std::error_code error;
    if (!fs::is_directory(libraryRoot(), error)) return found;
    for (const auto& entry : fs::directory_iterator(libraryRoot())) found.push_back(entry.path().filename().string());
    return found;
  }

 private:
  std::optional<std::string> previous_;
  fs::path base_;
};

inline constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

inline constexpr const char* kWordNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";

inline std::string packageRelationships(const std::string& mainTarget = "word/document.xml") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"" +
         mainTarget + "\"/></Relationships>";
}

// One relationship element of a .rels part; `type` is the last segment of
// the standard type ("header", "image", "hyperlink", ...).
inline std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                                bool external = false) {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

inline std::string relationshipsPart(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         entries + "</Relationships>";
}

// A main document part with the usual namespaces around `bodyContent`.
inline std::string documentPart(const std::string& bodyContent) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document") + kWordNamespaces +
         "><w:body>" + bodyContent + "</w:body></w:document>";
}

// A package built part by part, packed with the library's own ZIP writer.
class Package {
 public:
  // The content types, the package relationships and a main part holding
  // `bodyContent`.
  static Package minimal(const std::string& bodyContent = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>") {
    Package package;
    package.set("[Content_Types].xml", kContentTypes);
    package.set("_rels/.rels", packageRelationships());
    package.set("word/document.xml", documentPart(bodyContent));
    return package;
  }

  Package& set(const std::string& partPath, std::string bytes) {
    parts_[partPath] = std::move(bytes);
    return *this;
  }
  Package& remove(const std::string& partPath) {
    parts_.erase(partPath);
    return *this;
  }

  // The package's ZIP bytes: "[Content_Types].xml" first, then by name.
  std::string zipData() const {
    std::vector<ZipHelper::Change> entries;
    for (const auto& [path, bytes] : parts_) {
      auto at = path == "[Content_Types].xml" ? entries.begin() : entries.end();
      entries.insert(at, ZipHelper::Change{path, bytes});
    }
    return ZipHelper::pack(nullptr, entries);
  }

  // Writes the ZIP to `path` and returns the path as text.
  std::string writeTo(const fs::path& path) const {
    writeFile(path, zipData());
    return path.string();
  }

 private:
  std::map<std::string, std::string> parts_;
};

}  // namespace tessaro::packagetest
