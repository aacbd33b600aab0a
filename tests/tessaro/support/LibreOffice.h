#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/support/PackageFixture.h"

namespace tessaro::officetest {

// The LibreOffice program on the PATH, when there is one.
inline std::optional<std::string> office() {
  for (const char* name : {"soffice", "libreoffice"}) {
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return std::string(name);
  }
  return std::nullopt;
}

// Converts the files to PDF with a private profile under `work` and expects
// each to come out as a PDF.
inline void expectConvertToPDF(const std::string& soffice, const std::vector<std::filesystem::path>& files,
                               const std::filesystem::path& work) {
  const std::filesystem::path out = work / "converted";
  std::filesystem::create_directories(out);
  std::string command = "timeout 180 " + soffice + " -env:UserInstallation=file://" + (work / "profile").string() +
                        " --headless --convert-to pdf --outdir " + out.string();
  for (const auto& file : files) command += " " + file.string();
  command += " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const auto& file : files) {
    const std::filesystem::path pdf = out / (file.stem().string() + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
    EXPECT_EQ(packagetest::readFile(pdf).substr(0, 5), "%PDF-") << pdf;
  }
}

}  // namespace tessaro::officetest
