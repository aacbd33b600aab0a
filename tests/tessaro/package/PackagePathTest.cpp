/*
 * Checks two functions on package paths: one resolves a target against a folder and gives nullopt
 * if no path inside the package results, the other takes the folder from a part's path.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/package/PackagePath.h"

namespace tessaro {
namespace package_path_test {

TEST(PackagePathTest, TargetsResolveInsideThePackageOnly) {
  struct Case {
    std::string folder;
    std::string target;
    std::optional<std::string> expected;
  };
  // A leading slash starts from the root and ignores the folder. From "word", one ".." leaves the
  // root, so ../media/image1.png becomes media/image1.png, while a second ".." would climb out and
  // gives nullopt. Encoded dots, backslashes and control characters are refused, not taken as
  // parts of a name.
  const std::vector<Case> cases = {
      {"word", "header1.xml", "word/header1.xml"},
      {"word", "media/image1.png", "word/media/image1.png"},
      {"word", "./media//image1.png", "word/media/image1.png"},
      {"word", "../media/image1.png", "media/image1.png"},
      {"word", "/word/document2.xml", "word/document2.xml"},
      {"", "word/document.xml", "word/document.xml"},
      {"", "/word/document.xml", "word/document.xml"},
      {"word", "../../header1.xml", std::nullopt},
      {"word", "/../word/x.xml", std::nullopt},
      {"", "../x.xml", std::nullopt},
      {"word", "media/%2e%2e/%2e%2e/x.png", std::nullopt},
      {"word", "media\\..\\..\\x.png", std::nullopt},
      {"word", "media/a\x01.png", std::nullopt},
      {"word", "..", std::nullopt},
      {"", "", std::nullopt},
      {"", "/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + " + " + c.target);
    EXPECT_EQ(resolvePackageTarget(c.folder, c.target), c.expected);
  }
}

TEST(PackagePathTest, FolderOfAPart) {
  EXPECT_EQ(packageFolderOf("word/document.xml"), "word");
  EXPECT_EQ(packageFolderOf("word/sub/a.xml"), "word/sub");
  // A part at the root has the empty folder, the same form resolvePackageTarget takes.
  EXPECT_EQ(packageFolderOf("a.xml"), "");
}

}  // namespace package_path_test
}  // namespace tessaro
