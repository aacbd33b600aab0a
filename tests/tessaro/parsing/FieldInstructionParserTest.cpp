/*
 * Checks the parser that turns the text of a Word field instruction into a typed value, and the
 * writer that goes the other way. The parsers for a single kind return nullopt for what they do
 * not accept, while parseFieldInstruction falls back to an unknown value that holds the text. The
 * later tests tie these together: written instructions must read back as the same field, and
 * ill-formed bytes must not cause an exception.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/FieldCode.h"
#include "tessaro/parsing/FieldInstructionParser.h"

namespace tessaro {
namespace field_instruction_parser_test {

using Format = SequenceField::SequenceFormat;

TEST(FieldInstructionParserTest, ReadsSequenceInstructions) {
  // An expected nullopt means the whole instruction is refused: with \* MERGEFORMAT there is no
  // field, even though the ROMAN before it is understood. A repeated switch takes the later value,
  // so "\s 0 \s 4" resets to 4. 9223372036854775808 is one more than INT64_MAX and is refused, not
  // clamped. Letter case picks the format: roman gives lowerRoman, while Roman matches nothing.
  const struct {
    const char* instruction;
    std::optional<SequenceField> expected;
  } cases[] = {
      {"SEQ Figure \\* ARABIC", SequenceField{"Figure"}},
      {" \t SEQ Figure \\* ARABIC \u3000", SequenceField{"Figure"}},
      {"SEQ Figure \\h \\* roman", SequenceField{"Figure", Format::lowerRoman, std::nullopt, true}},
      {"SEQ Table  \\*   ALPHABETIC", SequenceField{"Table", Format::alphabetic}},
      {"SEQ T \\s 2", SequenceField{"T", Format::arabic, 2}},
      {"SEQ T \\s +3", SequenceField{"T", Format::arabic, 3}},
      {"SEQ T \\s -1", SequenceField{"T", Format::arabic, -1}},
      {"SEQ T \\s 0 \\s 4", SequenceField{"T", Format::arabic, 4}},
      {"SEQ \\h", SequenceField{"\\h"}},  // the first token is the identifier, whatever it looks like
      {"SEQ T \\s one", std::nullopt},
      {"SEQ T \\s 9223372036854775808", std::nullopt},
      {"SEQ T \\s １", std::nullopt},  // digits are ASCII only
      {"SEQ T \\* Roman", std::nullopt},
      {"SEQ T \\* ROMAN \\* MERGEFORMAT", std::nullopt},
      {"SEQ T \\r 1", std::nullopt},
      {"SEQ T \\*", std::nullopt},
      {"SEQ T \\s", std::nullopt},
      {"seq T", std::nullopt},
      {"SEQ", std::nullopt},
      {"SEQ ", std::nullopt},
      {"SEQ\tT", std::nullopt},            // only a space follows the keyword
      {"SEQ T\t\\h", SequenceField{"T\t\\h"}},  // a tab does not split
      {"\nSEQ T", std::nullopt},           // line breaks are not trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(parseSequenceField(c.instruction), c.expected) << c.instruction;
}

// The aggregates are positional: StyleRefField takes the number, then the \s flag, then \l;
// ReferenceField takes the type, the name, then \p, then \h. The order of switches in the text has
// no effect, so "\l \s" sets both flags.
TEST(FieldInstructionParserTest, ReadsStyleRefAndReferenceInstructions) {
  EXPECT_EQ(parseStyleRefField("STYLEREF 1 \\s"), (StyleRefField{1, true}));
  EXPECT_EQ(parseStyleRefField("STYLEREF -7 \\l \\s"), (StyleRefField{-7, true, true}));
  // STYLEREF takes a whole number here, so a quoted style name is refused, and so is \p, which the
  // reference fields accept.
  for (const char* bad : {"STYLEREF \"Heading 1\"", "STYLEREF 1 \\p", "STYLEREF", "STYLEREF x"}) {
    EXPECT_EQ(parseStyleRefField(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parseReferenceField("PAGEREF _Ref1 \\h"), (ReferenceField{ReferenceFieldType::pageRef, "_Ref1", false, true}));
  EXPECT_EQ(parseReferenceField(" NOTEREF n \\p "), (ReferenceField{ReferenceFieldType::noteRef, "n", true}));
  EXPECT_EQ(parseReferenceField("REF Intro"), (ReferenceField{ReferenceFieldType::ref, "Intro"}));
  for (const char* bad : {"REF Intro \\h \\* MERGEFORMAT", "REF", "REF ", "PAGEREF", "ref x"}) {
    EXPECT_EQ(parseReferenceField(bad), std::nullopt) << bad;
  }
}

TEST(FieldInstructionParserTest, ClassifiesInOrderAndKeepsTheUnknownTextAsGiven) {
  EXPECT_TRUE(parseFieldInstruction(" SEQ Figure ").sequence());
  EXPECT_TRUE(parseFieldInstruction("STYLEREF 2").styleRef());
  EXPECT_TRUE(parseFieldInstruction("REF x \\p").reference());
  // The spaces at both ends must survive: trimming serves the matching, while an unrecognised
  // instruction is kept byte for byte.
  const ParsedFieldValue unknown = parseFieldInstruction(" PAGE \\* MERGEFORMAT ");
  ASSERT_TRUE(unknown.unknown());
  EXPECT_EQ(unknown.unknown()->instrText, " PAGE \\* MERGEFORMAT ");
  // The cached result plays no part in equality.
  SequenceField shown{"A"};
  shown.cachedResult = "3";
  EXPECT_EQ(ParsedFieldValue{shown}, parseFieldInstruction("SEQ A"));
  EXPECT_NE(parseFieldInstruction("SEQ A"), parseFieldInstruction("SEQ B"));
}

// Builds 56 fields: 5 formats by 4 resets by 2 hide flags make 40, then come 4 STYLEREF and 12
// reference fields. Each is written, parsed again and compared with the original.
TEST(FieldInstructionParserTest, EveryReaderInvertsItsWriter) {
  std::vector<AnyFieldCode> fields;
  for (Format format : {Format::arabic, Format::alphabetic, Format::lowerAlphabetic, Format::roman, Format::lowerRoman}) {
    // No reset and a reset to 0 are different fields, so the writer must not treat 0 as absent.
    for (std::optional<std::int64_t> reset : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0},
                                              std::optional<std::int64_t>{-4}, std::optional<std::int64_t>{INT64_MAX}}) {
      for (bool hide : {false, true}) fields.push_back(SequenceField{"Figure", format, reset, hide});
    }
  }
  for (bool s : {false, true}) {
    // INT64_MIN has no positive counterpart in 64 bits, so reading the digits first and negating
    // afterwards would overflow.
    for (bool l : {false, true}) fields.push_back(StyleRefField{INT64_MIN, s, l});
  }
  for (auto type : {ReferenceFieldType::ref, ReferenceFieldType::pageRef, ReferenceFieldType::noteRef}) {
    for (bool p : {false, true}) {
      for (bool h : {false, true}) fields.push_back(ReferenceField{type, "_Toc123", p, h});
    }
  }
  for (const auto& field : fields) {
    const std::string instruction = fieldInstructionOf(field);
    const ParsedFieldValue parsed = parseFieldInstruction(instruction);
    std::visit(
        [&](const auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          // The comparison goes by the kind the original holds. The condition must be if
          // constexpr, as std::get_if does not compile for a kind that the variant in parsed.value
          // lacks.
          if constexpr (std::is_same_v<Kind, SequenceField> || std::is_same_v<Kind, StyleRefField> ||
                        std::is_same_v<Kind, ReferenceField>) {
            const auto* back = std::get_if<Kind>(&parsed.value);
            // Ends just this call of the lambda, so the remaining fields are still checked;
            // without it the next line could dereference null.
            ASSERT_NE(back, nullptr) << instruction;
            EXPECT_EQ(*back, kind) << instruction;
          }
        },
        field);
  }
}

TEST(FieldInstructionParserTest, AnyBytesGiveAResultOrNothingNeverAFailure) {
  // The REF entry passes its length because a plain literal would end at the embedded NUL; 9
  // counts the 8 characters written and the literal's own terminator. The bytes E3 80 are the
  // first two of the three that encode U+3000.
  const std::string inputs[] = {
      std::string("SEQ \xff\xfe \\* ROMAN"),
      std::string("SEQ F \\s \xc3"),
      std::string("\xe3\x80 SEQ F"),  // a cut space separator is text, not trimmed
      std::string("SEQ F \\s 99999999999999999999999"),
      std::string("STYLEREF -9223372036854775808"),
      std::string("REF \0 \\h", 9),
      std::string(10000, ' ') + "SEQ " + std::string(10000, 'x'),
      std::string(),
  };
  for (const auto& input : inputs) {
    EXPECT_NO_THROW({
      const ParsedFieldValue value = parseFieldInstruction(input);
      if (const auto* sequence = value.sequence()) (void)toFieldXML(*sequence);
    });
  }
  // The model keeps the bytes FF FE as they came; replacement by U+FFFD, which is EF BF BD in
  // UTF-8, is left to toFieldXML.
  EXPECT_EQ(parseSequenceField("SEQ \xff\xfe \\* ROMAN"), (SequenceField{"\xff\xfe", Format::roman}));
  EXPECT_EQ(parseStyleRefField("STYLEREF -9223372036854775808"), (StyleRefField{INT64_MIN}));
  EXPECT_EQ(parseSequenceField("\xe3\x80 SEQ F"), std::nullopt);
  // Ill-formed bytes are repaired when written, never copied into the part.
  EXPECT_NE(toFieldXML(SequenceField{"\xff"}).find("SEQ \xEF\xBF\xBD"), std::string::npos);
}

}  // namespace field_instruction_parser_test
}  // namespace tessaro
