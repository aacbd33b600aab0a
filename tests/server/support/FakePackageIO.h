#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "server/PackageIO.h"
#include "tessaro/errors/WordError.h"

namespace velnor::server::testing {

// A stand-in package format for the store's tests: a header line, then one
// body paragraph per line. Writes are atomic (temporary file and rename) and
// can be made to fail; `writes` counts saves too.
struct FakePackage {
  bool failWrites = false;
  std::atomic<int> writes{0};  // written by the checkpoint thread too
  // How long each write takes, so that a background write is still running
  // when the test goes on.
  std::chrono::milliseconds writeDelay{0};

  PackageIO io() {
    PackageIO io;
    io.read = [](const std::string& path) {
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) throw tessaro::WordError::fileNotFound(path);
      std::ifstream in(path);
      std::string line;
      if (!std::getline(in, line) || line.rfind("FAKEDOCX", 0) != 0) {
        throw tessaro::WordError::invalidDocx("not a package: " + path);
      }
      tessaro::WordDocument document;
      document.revisions.settings.enabled = line == "FAKEDOCX track";
      while (std::getline(in, line)) document.appendParagraph(tessaro::Paragraph(line));
      document.modifiedParts.clear();
      return document;
    };
    io.write = [this](const tessaro::WordDocument& document, const std::string& path, tessaro::IncrementalDeflate*) {
      if (writeDelay.count() > 0) std::this_thread::sleep_for(writeDelay);
      if (failWrites) throw tessaro::WordError::writeError("disk full");
      ++writes;
      const std::string temp = path + ".tmp-write";
      {
        std::ofstream out(temp);
        if (!out) throw tessaro::WordError::writeError("cannot create " + temp);
        out << (document.revisions.settings.enabled ? "FAKEDOCX track" : "FAKEDOCX") << '\n';
        for (const auto* p : document.getParagraphs()) out << p->getText() << '\n';
      }
      std::filesystem::rename(temp, path);
    };
    // A save leaves the document with nothing modified, as the library's does.
    io.save = [write = io.write](tessaro::WordDocument& document, const std::string& path,
                                 tessaro::IncrementalDeflate* mainPartDeflate) {
      write(document, path, mainPartDeflate);
      document.modifiedParts.clear();
    };
    return io;
  }
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A fresh folder removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velnor-sessions-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

}  // namespace velnor::server::testing
