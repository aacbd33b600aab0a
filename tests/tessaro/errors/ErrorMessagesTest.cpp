#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"

namespace tessaro {
namespace error_messages_test {

struct MessageCase {
  std::string expected;
  WordError error;
};

TEST(WordErrorTest, EveryCaseHasItsExactMessage) {
  const std::vector<MessageCase> cases = {
      {"Document not open: d1", WordError::documentNotOpen("d1")},
      {"Document already open: d1", WordError::documentAlreadyOpen("d1")},
      {"Document not found: d1", WordError::documentNotFound("d1")},
      {"File not found: /tmp/x.docx", WordError::fileNotFound("/tmp/x.docx")},
      {"Invalid .docx file: no main part", WordError::invalidDocx("no main part")},
      {"Invalid index: -1", WordError::invalidIndex(-1)},
      {"Invalid index: 7", WordError::invalidIndex(7)},
      {"Invalid index: -9223372036854775808", WordError::invalidIndex(INT64_MIN)},
      {"Invalid format: bad.", WordError::invalidFormat("bad.")},
      {"Parse error: x", WordError::parseError("x")},
      {"Write error: x", WordError::writeError("x")},
      {"ZIP error: x", WordError::zipError("x")},
      {"Unknown tool:  Insert_Table ", WordError::unknownTool(" Insert_Table ")},
      {"Missing required parameter: doc_id", WordError::missingParameter("doc_id")},
      {"Invalid parameter 'mode': must be one of a, b", WordError::invalidParameter("mode", "must be one of a, b")},
      {"Content control not found: 12", WordError::contentControlNotFound(12)},
      {"SDT type does not support this operation: text", WordError::unsupportedSDTType("text")},
      {"SDT type does not support this operation: repeatingSectionItem",
       WordError::unsupportedSDTType("repeatingSectionItem")},
      {"Disallowed element in content XML: w:p", WordError::disallowedElement("w:p")},
      {"Repeating section item index 3 out of bounds (count=2)", WordError::repeatingSectionItemOutOfBounds(3, 2)},
      {"Style not found: ", WordError::styleNotFound("")},
      {"Type mismatch: expected table, got paragraph", WordError::typeMismatch("table", "paragraph")},
      {"Numbering numId not found: 4", WordError::numIdNotFound(4)},
      {"Numbering abstractNumId not found: 0", WordError::abstractNumIdNotFound(0)},
      {"Nested table depth 6 exceeds maximum 5", WordError::nestedTooDeep(6, 5)},
      {"Hyperlink not found: rId9", WordError::hyperlinkNotFound("rId9")},
      {"Unknown error: 未知", WordError::unknownError("未知")},
      {"track_changes_not_enabled \u2014 call enable_track_changes first", WordError::trackChangesNotEnabled()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.what(), c.expected);
    EXPECT_EQ(c.error.errorDescription(), c.expected);
  }
}

TEST(WordErrorTest, CaseIsKeptForCallersThatBranchOnIt) {
  EXPECT_EQ(WordError::invalidIndex(3).errorCase(), WordError::Case::invalidIndex);
  EXPECT_EQ(WordError::trackChangesNotEnabled().errorCase(), WordError::Case::trackChangesNotEnabled);
}

TEST(XMLHardeningErrorTest, MessagesAndEquality) {
  EXPECT_STREQ(XMLHardeningError::dtdNotAllowed("word/document.xml").what(),
               "DTD declarations are not permitted in OOXML input (part: word/document.xml).");
  EXPECT_STREQ(XMLHardeningError::invalidAttributeName("1bad", "document root").what(),
               "Invalid XML attribute name '1bad' in document root; names must match XML 1.0 NameChar production.");
  EXPECT_STREQ(XMLHardeningError::attributeValueTooLarge("w:rsid", 65537, 65536).what(),
               "XML attribute 'w:rsid' value exceeds size cap: 65537 bytes > 65536 bytes.");

  EXPECT_EQ(XMLHardeningError::dtdNotAllowed("a"), XMLHardeningError::dtdNotAllowed("a"));
  EXPECT_FALSE(XMLHardeningError::dtdNotAllowed("a") == XMLHardeningError::dtdNotAllowed("b"));
  EXPECT_FALSE(XMLHardeningError::invalidAttributeName("a", "split-attributes") ==
               XMLHardeningError::invalidAttributeName("a", "document root"));
  EXPECT_FALSE(XMLHardeningError::attributeValueTooLarge("a", 2, 1) ==
               XMLHardeningError::attributeValueTooLarge("a", 3, 1));
}

TEST(RoundtripErrorTest, NamesThePosition) {
  EXPECT_STREQ(RoundtripError::unserializedFallbackEdit(4).what(),
               "AlternateContent at position 4 has typed fallbackRuns edits that have not been re-serialised into "
               "rawXML; refusing to write stale data.");
  EXPECT_EQ(RoundtripError::unserializedFallbackEdit(0).position(), 0);
}

TEST(WordErrorTest, DebugFormNamesTheCaseAndItsValues) {
  const struct {
    WordError error;
    std::string expected;
  } cases[] = {
      {WordError::documentNotFound("nope"), R"(documentNotFound("nope"))"},
      {WordError::invalidIndex(-3), "invalidIndex(-3)"},
      {WordError::invalidParameter("toParagraph", "same"), R"(invalidParameter("toParagraph", "same"))"},
      {WordError::typeMismatch("paragraph", "table"), R"(typeMismatch(expected: "paragraph", actual: "table"))"},
      {WordError::nestedTooDeep(6, 5), "nestedTooDeep(depth: 6, max: 5)"},
      {WordError::repeatingSectionItemOutOfBounds(3, 2), "repeatingSectionItemOutOfBounds(index: 3, count: 2)"},
      {WordError::unsupportedSDTType("checkbox"), "unsupportedSDTType(SDTType.checkbox)"},
      {WordError::trackChangesNotEnabled(), "trackChangesNotEnabled"},
      // Quotes, backslashes and controls inside a value cannot end the literal.
      {WordError::invalidFormat("a\"b\\c\nd\x01"), R"(invalidFormat("a\"b\\c\nd\u{1}"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.debugDescription(), c.expected);
}

}  // namespace error_messages_test
}  // namespace tessaro
