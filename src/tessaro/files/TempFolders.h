#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// Private working folders of the library: one folder per user,
// "velnor-word-mcp-<uid>", under the system temporary directory, and inside it
// one fresh folder per unpacked package or package build, named by an
// upper-case UUID. Both levels are mode 0700 so other users can neither read
// documents nor plant files or links; the uid in the name keeps one user's
// private folder from locking the next user out.
namespace TempFolders {

// The start of the per-user folder's name; the effective uid follows it.
inline constexpr std::string_view kRootPrefix = "velnor-word-mcp-";

// "velnor-word-mcp-" followed by the effective uid in decimal.
std::string rootName();

// $TMPDIR when set and not empty, else "/tmp"; without a trailing "/".
std::string systemTemporaryDirectory();

// The path of the per-user folder, created with mode 0700 when missing. An
// existing one is refused (std::filesystem::filesystem_error) when it is a
// symbolic link, not a folder, or owned by another user; when it is ours but
// open to group or others, it is narrowed to 0700.
std::string ensureRoot();

// Creates a fresh folder (mode 0700) named by a new UUID inside the per-user
// folder and returns its path. File-system failures are thrown as
// std::filesystem::filesystem_error.
std::string createWorkFolder();

// A random (version 4) UUID in its standard form: 36 characters, upper-case
// hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
std::string makeUUIDString();

// Removes the file or folder at the path, recursively and without following
// symbolic links; every failure is ignored.
void removeQuietly(const std::string& path) noexcept;

}  // namespace TempFolders

// Removes a folder (recursively, ignoring failures) when it goes out of scope,
// unless dismissed: a half-built folder never outlives the operation that
// failed while filling it.
class FolderRemovalGuard {
 public:
  explicit FolderRemovalGuard(std::string path) : path_(std::move(path)) {}
  ~FolderRemovalGuard();
  FolderRemovalGuard(const FolderRemovalGuard&) = delete;
  FolderRemovalGuard& operator=(const FolderRemovalGuard&) = delete;

  const std::string& path() const noexcept { return path_; }
  // Keeps the folder and hands back its path.
  std::string dismiss() noexcept;

 private:
  std::string path_;
  bool armed_ = true;
};

}  // namespace tessaro
