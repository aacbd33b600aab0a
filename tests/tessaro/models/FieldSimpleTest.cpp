/*
 * Checks how FieldSimple writes a w:fldSimple element: the instruction first, then the kept
 * attributes sorted by name, then the runs. It also covers which kept attributes are left out, how
 * equality treats them, and that the field escaper agrees with the general attribute escaper.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/FieldSimple.h"

namespace tessaro {
namespace field_simple_test {

TEST(FieldSimpleTest, WritesInstructionSortedAttributesAndRuns) {
  FieldSimple f;
  f.instr = " REF \"Bm & <1>\" \\h 'x' ";
  // Given out of order, so the output proves the sorting: w:alpha, w:zeta, xmlns:w14.
  f.rawAttributes = {{"w:zeta", "z"}, {"w:alpha", "a\"b"}, {"xmlns:w14", "urn:x"}};
  f.runs = {tessaro::Run("3", RunProperties{})};
  EXPECT_EQ(f.toXML(),
            "<w:fldSimple w:instr=\" REF &quot;Bm &amp; &lt;1&gt;&quot; \\h &apos;x&apos; \" w:alpha=\"a&quot;b\" "
            "w:zeta=\"z\" xmlns:w14=\"urn:x\"><w:r><w:t>3</w:t></w:r></w:fldSimple>");

  EXPECT_EQ((FieldSimple{" PAGE ", {}, {}, {}}).toXML(), "<w:fldSimple w:instr=\" PAGE \"></w:fldSimple>");
}

TEST(FieldSimpleTest, NeverRepeatsTheInstructionOrWritesABrokenName) {
  FieldSimple f;
  f.instr = "PAGE";
  // A second w:instr would make the XML ill-formed, and names with a space, an equals sign or a
  // quote would break the tag, so these entries are dropped.
  f.rawAttributes = {{"w:instr", "OTHER"}, {"bad name", "x"}, {"a=\"b", "y"}, {"", "z"}, {"w:dirty", "1"}};
  // A kept w:dirty is an ordinary attribute here; the reader never keeps it.
  EXPECT_EQ(f.toXML(), "<w:fldSimple w:instr=\"PAGE\" w:dirty=\"1\"></w:fldSimple>");
}

TEST(FieldSimpleTest, EqualityIgnoresAttributeOrderButNotInstruction) {
  FieldSimple a{"PAGE", {}, {{"a", "1"}, {"b", "2"}}, {}};
  FieldSimple b{"PAGE", {}, {{"b", "2"}, {"a", "1"}}, {}};
  EXPECT_EQ(a, b);
  b.instr = "NUMPAGES";
  EXPECT_NE(a, b);
}

TEST(FieldSimpleTest, FieldEscaperMatchesTheAttributeEscaper) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  // The explicit length 8 keeps the NUL byte, which would otherwise end the literal after x. Tab
  // and line breaks become character references because XML parsers turn raw ones in attributes
  // into spaces.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
      {"it's &amp;", "it&apos;s &amp;amp;"},
      {"&\xCC\x81", "&amp;\xCC\x81"},                     // ampersand before a combining mark
      {std::string("x\0y\x1Fz\xEF\xBF\xBE", 8), "xyz"},  // forbidden characters dropped
      {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeXMLForField(c.text), c.escaped);
    EXPECT_EQ(escapeXMLForField(c.text), escapeXMLAttribute(c.text));
  }
}

}  // namespace field_simple_test
}  // namespace tessaro
