#pragma once

#include <memory>
#include <string>

namespace tessaro {

// The folder holding a package as it was unpacked when read. Every copy of a
// document shares it: saves of any copy write into it, and remove() on one copy
// removes it for all. When no copy refers to it any more it is removed too, so
// a document dropped without being closed leaves no folder behind.
class PreservedArchive {
 public:
  // Takes charge of the folder at tempDir.
  explicit PreservedArchive(std::string tempDir);

  const std::string& tempDir() const noexcept;

  // Removes the folder now (failures ignored); copies keep its path, which
  // then names nothing.
  void remove() const noexcept;

  friend bool operator==(const PreservedArchive& a, const PreservedArchive& b) {
    return a.tempDir() == b.tempDir();
  }

 private:
  struct Folder {
    std::string path;
    explicit Folder(std::string p) : path(std::move(p)) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();
  };
  std::shared_ptr<const Folder> folder_;
};

}  // namespace tessaro
