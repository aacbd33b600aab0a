#pragma once

#include "tessaro/models/WordDocument.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"

namespace tessaro::operationstest {

// A document read from a package built in the test; the package's folder
// lives as long as this value.
struct ReadPackage {
  packagetest::TemporaryRoot root;
  WordDocument document;

  explicit ReadPackage(const packagetest::Package& package)
      : document(DocxReader::read(package.writeTo(root.input("read.docx")))) {}
  explicit ReadPackage(const std::string& bodyContent) : ReadPackage(packagetest::Package::minimal(bodyContent)) {}
};

}  // namespace tessaro::operationstest
