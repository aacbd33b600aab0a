#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>

#include "ReadPackage.h"
#include "tessaro/support/RangePicture.h"

namespace tessaro::operationstest {

// An edit of a body read from a package and the range picture
// (rangetest::rangePicture) of the document it leaves.
struct EditPicture {
  const char* name;
  std::function<void(WordDocument&)> edit;
  std::string picture;
  const std::string& body;
};

// Each case's body read from a package of its own, edited and pictured.
inline void expectEditPictures(std::span<const EditPicture> cases) {
  for (const EditPicture& c : cases) {
    SCOPED_TRACE(c.name);
    ReadPackage read(c.body);
    c.edit(read.document);
    EXPECT_EQ(rangetest::rangePicture(read.document), c.picture);
  }
}

}  // namespace tessaro::operationstest
