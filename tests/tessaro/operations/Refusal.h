#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro::operationstest {

// Runs `operation` on a copy of `document` and checks that it is refused
// with exactly `message`, and that the copy is left equal to the original,
// still sharing its body and styles, with nothing marked modified.
template <typename Operation>
void expectRefused(const WordDocument& document, Operation&& operation, const std::string& message) {
  WordDocument copy = document;
  try {
    operation(copy);
    ADD_FAILURE() << "not refused; expected: " << message;
  } catch (const WordError& error) {
    EXPECT_EQ(std::string(error.what()), message);
  }
  EXPECT_TRUE(copy == document);
  EXPECT_TRUE(copy.body.children.sameList(document.body.children));
  EXPECT_TRUE(copy.styles.sameList(document.styles));
  EXPECT_EQ(copy.numbering.nums.size(), document.numbering.nums.size());
  EXPECT_EQ(copy.modifiedParts, document.modifiedParts);
}

}  // namespace tessaro::operationstest
