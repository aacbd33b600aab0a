#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessaro {

// The folder holding a package as it was unpacked when read. Every copy of a
// document shares it: saves of any copy write into it, and remove() on one copy
// removes it for all. When no copy refers to it any more it is removed too, so
// a document dropped without being closed leaves no folder behind.
class PreservedArchive {
 public:
  // Takes charge of the folder at tempDir. `entryOrder` names the package's
  // file entries in the order the archive held them (empty when unknown).
  explicit PreservedArchive(std::string tempDir, std::vector<std::string> entryOrder = {});

  // Unpacks the package file (ZipHelper::unzip, whose errors pass on) and
  // takes charge of the folder, recording the entry order.
  static PreservedArchive unpack(const std::string& packagePath);

  const std::string& tempDir() const noexcept;
  // The package's file entries as read, in archive order: a package written
  // back keeps this order, new entries after it.
  const std::vector<std::string>& entryOrder() const noexcept;

  // Removes the folder now (failures ignored); copies keep its path, which
  // then names nothing.
  void remove() const noexcept;

  friend bool operator==(const PreservedArchive& a, const PreservedArchive& b) {
    return a.tempDir() == b.tempDir();
  }

 private:
  struct Folder {
    std::string path;
    std::vector<std::string> entryOrder;
    Folder(std::string p, std::vector<std::string> order) : path(std::move(p)), entryOrder(std::move(order)) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();
  };
  std::shared_ptr<const Folder> folder_;
};

}  // namespace tessaro
