/*
 * Checks how a tool's JSON arguments are read: a test wraps a small JSON value in a ToolArguments
 * and compares what the typed readers return or throw. An optional reader answers a missing key,
 * or a value of another kind, with nullopt or a null pointer, and a require reader turns that same
 * absence into an error. A value of the right kind but malformed or out of range is refused with a
 * message of its own. Passing a tool's name as well brings in the alias table, which links the
 * keys a handler asks for to those the catalogue lists.
 */
#include "server/ToolArguments.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "server/ArgumentAliases.h"
#include "server/Catalogue.h"
#include "tessaro/errors/WordError.h"

namespace velnor::server {
namespace tool_arguments_test {

// Gives back the text of whatever the call throws, so that a refusal can be compared as one whole
// string. A call that throws nothing yields "(no error)", which equals no expected message, so a
// refusal that fails to happen breaks the comparison.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// A colour as parts store it: six hexadecimal digits (a "#" dropped) or
// "auto"; anything else refused, naming the key.
TEST(ToolArgumentsTest, HexColoursAreSixDigitsOrAuto) {
  const struct {
    const char* given;
    const char* read;  // null: refused
  } cases[] = {
      {"FF0000", "FF0000"}, {"#c0ffee", "c0ffee"}, {"auto", "auto"}, {"red", nullptr},  {"#FFF", nullptr},
      {"FF00001", nullptr}, {"##FF0000", nullptr}, {"", nullptr},    {"#auto", nullptr}, {"FF 000", nullptr},
  };
  for (const auto& c : cases) {
    const Json json = {{"color", c.given}};
    const ToolArguments args(json);
    if (c.read) {
      EXPECT_EQ(args.hexColor("color"), c.read) << c.given;
    } else {
      // The message repeats the value as given, before any "#" is dropped: "#FFF" is reported as
      // #FFF, and the empty string leaves the message ending after "got ".
      EXPECT_EQ(messageOf([&] { args.hexColor("color"); }),
                std::string("Invalid parameter 'color': expected six hexadecimal digits such as FF0000 (or auto), got ") +
                    c.given);
    }
  }
  // A number is no malformed colour but an absent one: the optional reader gives nullopt, and the
  // require form reports the key as missing, not as invalid.
  const Json other = Json::parse(R"({"color":5})");
  EXPECT_EQ(ToolArguments(other).hexColor("color"), std::nullopt);
  EXPECT_EQ(messageOf([&] { ToolArguments(other).requireHexColor("color"); }), "Missing required parameter: color");
}

// A size the part stores unsigned, in the part's units: scaled, refused
// when negative (the value as given) or when the product does not fit.
TEST(ToolArgumentsTest, MeasuresAreScaledAndRefusedWhenNegativeOrTooLarge) {
  const struct {
    const char* given;
    // The product is what must fit: 12 with factor 20 reads as 240, while 9223372036854775807 is
    // refused with factor 2 although the value alone fits 64 bits.
    std::int64_t factor;
    // Without a refusal, nullopt means absent: the text "12" is not converted to a number.
    std::optional<std::int64_t> read;
    // Range goes before sign: -9223372036854775807 with factor 20 is out of range, while -3 with
    // factor 20 fits as -60 and is then refused as negative, quoting -3 and not the product.
    const char* refusal;  // null: read
  } cases[] = {
      {R"({"size":12})", 1, 12, nullptr},
      {R"({"size":12})", 20, 240, nullptr},
      {R"({"size":0})", 2, 0, nullptr},
      {R"({"size":"12"})", 2, std::nullopt, nullptr},
      {R"({})", 2, std::nullopt, nullptr},
      {R"({"size":-3})", 1, std::nullopt, "Invalid parameter 'size': must not be negative, got -3"},
      {R"({"size":-3})", 20, std::nullopt, "Invalid parameter 'size': must not be negative, got -3"},
      {R"({"size":9223372036854775807})", 2, std::nullopt, "Invalid parameter 'size': value out of range"},
      {R"({"size":-9223372036854775807})", 20, std::nullopt, "Invalid parameter 'size': value out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.given) + " x" + std::to_string(c.factor));
    const Json json = Json::parse(c.given);
    const ToolArguments args(json);
    if (c.refusal) {
      EXPECT_EQ(messageOf([&] { args.measure("size", c.factor); }), c.refusal);
    } else {
      EXPECT_EQ(args.measure("size", c.factor), c.read);
    }
  }
}

TEST(ToolArgumentsTest, ValuesOfTheWrongKindAreAbsent) {
  const Json json = Json::parse(
      R"({"s":"x","n":5,"f":5.5,"whole":5.0,"big":18446744073709551615,"max":9223372036854775807,"neg":-3,
          "b":true,"nul":null,"o":{},"a":[1]})");
  const ToolArguments args(json);
  EXPECT_EQ(args.string("s"), "x");
  EXPECT_EQ(args.string("n"), std::nullopt);
  EXPECT_EQ(args.integer("n"), 5);
  EXPECT_EQ(args.integer("neg"), -3);
  EXPECT_EQ(args.integer("max"), INT64_MAX);
  // JSON's 5.0 is a floating value and so no integer, whole or not. The other direction is open:
  // the integer 5 is also read as the number 5.0.
  EXPECT_EQ(args.integer("whole"), std::nullopt);
  // 18446744073709551615 is 2^64 - 1, more than a signed 64-bit integer holds; it counts as absent
  // instead of wrapping round to -1.
  EXPECT_EQ(args.integer("big"), std::nullopt);
  EXPECT_EQ(args.integer("s"), std::nullopt);
  EXPECT_EQ(args.number("f"), 5.5);
  EXPECT_EQ(args.number("n"), 5.0);
  EXPECT_EQ(args.boolean("b"), true);
  EXPECT_EQ(args.boolean("s"), std::nullopt);
  // A null value has no kind to read, yet its key is there: has() answers true where string()
  // answers nullopt.
  EXPECT_EQ(args.string("nul"), std::nullopt);
  EXPECT_TRUE(args.has("nul"));
  EXPECT_FALSE(args.has("none"));
  EXPECT_NE(args.object("o"), nullptr);
  EXPECT_EQ(args.object("a"), nullptr);
  EXPECT_NE(args.array("a"), nullptr);
  // Arguments that are not an object have no keys, so a read gives nullopt and does not throw.
  EXPECT_EQ(ToolArguments(Json::array()).string("s"), std::nullopt);
  EXPECT_EQ(messageOf([&] { args.requireString("n"); }), "Missing required parameter: n");
  // The require readers do not tell a wrong kind from a missing key: "whole" is present, but as
  // 5.0 it is reported as missing.
  EXPECT_EQ(messageOf([&] { args.requireInt("whole"); }), "Missing required parameter: whole");
}

// Every divergence names keys the tool's catalogue definition really lists,
// and the handler's spelling is one the catalogue does not.
TEST(ToolArgumentsTest, AliasTableMatchesTheCatalogue) {
  // A tool enters this map with its first property, so one that lists no properties has no entry
  // at all.
  std::map<std::string, std::set<std::string>> properties;
  for (const auto& tool : buildToolCatalogue()) {
    for (const auto& [key, schema] : tool["inputSchema"]["properties"].items()) {
      properties[tool["name"].get<std::string>()].insert(key);
    }
  }
  for (const ArgumentAlias& alias : argumentAliases()) {
    const std::string tool(alias.tool);
    // This has to stop the test: operator[] below would otherwise add an empty set for an unknown
    // tool, and the check that handler keys are not listed would then pass for any key.
    ASSERT_TRUE(properties.count(tool)) << tool;
    EXPECT_FALSE(alias.catalogueKeys.empty()) << tool;
    for (std::string_view key : alias.catalogueKeys) EXPECT_TRUE(properties[tool].count(std::string(key))) << tool << "." << key;
    for (std::string_view key : alias.handlerKeys) EXPECT_FALSE(properties[tool].count(std::string(key))) << tool << "." << key;
    // The two go together in both directions: an alias without handler keys has the rule unread,
    // and an alias with that rule has no handler keys.
    EXPECT_EQ(alias.handlerKeys.empty(), alias.rule == AliasRule::unread) << tool;
  }
}

TEST(ToolArgumentsTest, EitherSpellingIsServedAndTheCatalogueWins) {
  const struct {
    const char* tool;
    const char* catalogueKey;
    const char* handlerKey;
  } pairs[] = {
      {"set_paragraph_border", "border_type", "type"},
      {"insert_floating_image", "relative_to_h", "horizontal_relative"},
      {"reply_to_comment", "parent_comment_id", "comment_id"},
      {"reply_to_comment", "text", "reply_text"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(p.tool) + "." + p.catalogueKey);
    const Json handlerOnly = {{p.handlerKey, "h"}};
    const Json both = {{p.handlerKey, "h"}, {p.catalogueKey, "c"}};
    // The catalogue's key wins only with a value of the kind asked for: with 7 under it, string()
    // falls back to the "h" under the handler's key.
    const Json catalogueOfWrongKind = {{p.handlerKey, "h"}, {p.catalogueKey, 7}};
    for (const char* asked : {p.catalogueKey, p.handlerKey}) {
      EXPECT_EQ(ToolArguments(handlerOnly, p.tool).string(asked), "h");
      EXPECT_EQ(ToolArguments(both, p.tool).string(asked), "c");
      EXPECT_EQ(ToolArguments(catalogueOfWrongKind, p.tool).string(asked), "h");
      // The error names the catalogue's key even when the handler's was asked for, since that is
      // the key a caller finds listed for the tool.
      EXPECT_EQ(messageOf([&] { ToolArguments(Json::object(), p.tool).requireString(asked); }),
                std::string("Missing required parameter: ") + p.catalogueKey);
    }
    // Another tool's arguments know nothing of the alias.
    EXPECT_EQ(ToolArguments(handlerOnly, "get_text").string(p.catalogueKey), std::nullopt);
  }
  // Aliases work for the other kinds too. In the sequence case reset_level wins with 1, although
  // reset_on_heading is the key asked for and is present with 2.
  const Json checkbox = {{"is_checked", true}};
  EXPECT_EQ(ToolArguments(checkbox, "insert_checkbox").boolean("checked"), true);
  const Json sequence = {{"reset_on_heading", 2}, {"reset_level", 1}};
  EXPECT_EQ(ToolArguments(sequence, "insert_sequence_field").integer("reset_on_heading"), 1);
}

TEST(ToolArgumentsTest, HeadingLevelsAreTwoWholeNumbersAroundAHyphen) {
  using Range = ToolArguments::HeadingRange;
  const struct {
    Json args;
    Range range;
  } accepted[] = {
      {{{"heading_levels", "1-3"}}, {1, 3}},
      {{{"heading_levels", "2-9"}, {"min_level", 5}}, {2, 9}},  // the catalogue's spelling wins
      {{{"min_level", 2}, {"max_level", 4}}, {2, 4}},
      {{{"max_level", 4}}, {std::nullopt, 4}},
      {{{"heading_levels", 13}, {"min_level", 2}}, {2, std::nullopt}},  // not a text: absent
      {Json::object(), {}},
  };
  // The combined text is used whole or not at all: "2-9" beside min_level 5 gives 2 to 9, while
  // the number 13 counts as absent and leaves min_level 2 with an open upper end.
  for (const auto& c : accepted) EXPECT_EQ(ToolArguments(c.args, "insert_toc").headingRange(), c.range) << c.args;

  // A text that is present but malformed is refused, with no fallback to the separate bounds.
  // Spaces, signs, a second hyphen and an en dash all fail, as does a number too large for 64
  // bits.
  for (const char* text : {"", "1", "1-", "-3", "1-3-5", "1 - 3", " 1-3", "+1-3", "1-+3", "a-3", "1\u20133",
                           "99999999999999999999-1"}) {
    const Json args = {{"heading_levels", text}};
    EXPECT_EQ(messageOf([&] { ToolArguments(args, "insert_toc").headingRange(); }),
              std::string("Invalid parameter 'heading_levels': expected two whole numbers around a hyphen, such as "
                          "\"1-3\"; got \"") + text + "\"");
  }
}

TEST(ToolArgumentsTest, PictureComesAsDataOrAsAFile) {
  using Data = ToolArguments::PictureData;
  using File = ToolArguments::PictureFile;
  // Data goes before a path. Once base64 is given, file_name is required even if a path is there
  // too; a path alone needs no name, and with neither the error asks for base64.
  auto source = [](const Json& args) { return ToolArguments(args, "insert_floating_image").pictureSource(); };
  EXPECT_EQ(source({{"base64", "AAAA"}, {"file_name", "a.png"}}), (std::variant<Data, File>(Data{"AAAA", "a.png"})));
  EXPECT_EQ(source({{"path", "/x/a.png"}}), (std::variant<Data, File>(File{"/x/a.png"})));
  EXPECT_EQ(source({{"path", "/x/a.png"}, {"base64", "AAAA"}, {"file_name", "b.png"}}),
            (std::variant<Data, File>(Data{"AAAA", "b.png"})));
  EXPECT_EQ(messageOf([&] { source({{"base64", "AAAA"}, {"path", "/x/a.png"}}); }),
            "Missing required parameter: file_name");
  EXPECT_EQ(messageOf([&] { source(Json::object()); }), "Missing required parameter: base64");
}

}  // namespace tool_arguments_test
}  // namespace velnor::server
