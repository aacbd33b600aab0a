/*
 * Drives the style tools the way a client would: a JSON request goes in, the exact reply text is
 * compared, and then the session's document is read directly to see what changed. The fixture's
 * tests share one in-memory session, "d", which is rebuilt before each test and again wherever a
 * test needs a clean start. Refusals are grouped in tables and followed by a check that the
 * session kept its state. The last test stands apart from the fixture: it runs a server with
 * library package I/O, saves a document and looks for the results in the written styles part.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace style_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

// A new document's six built-in styles, plus a character style "Strong1".
struct StyleToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { reset(); }
  // Removes any earlier "d" and inserts a fresh one, so a test can call it midway to drop the
  // effects of earlier calls. The modified parts are cleared after Strong1 is added, so whatever a
  // later check finds there came from the tool under test.
  void reset() {
    h.server.sessions().removeSession("d");
    Session s;
    s.trackChangesEnforced = false;
    Style strong("Strong1", "Strong", StyleType::character);
    s.document.styles.push_back(Shared<Style>(strong));
    s.document.modifiedParts.clear();
    h.server.sessions().insert("d", std::move(s));
  }
  // Dereferences the lookup directly, so "d" must exist; SetUp sees to that before each test body.
  // A reference taken from here must not be used after reset(), which replaces the session.
  Session& session() { return *h.server.sessions().find("d"); }
  // Returns a reference to the style held by the session, not a copy. Tests look the style up
  // again after a further tool call, and copy it into a Style when they need a before and after
  // comparison. An unknown id throws, which ends the test there instead of comparing the wrong
  // style.
  const Style& style(const std::string& id) {
    for (const auto& s : session().document.styles) {
      if (s->id == id) return *s;
    }
    throw std::runtime_error("no style " + id);
  }
  std::size_t styleCount() { return session().document.styles.size(); }
  // A refusal leaves the session as it was.
  void expectUntouched(std::size_t styles = 7) {
    // Seven is the six built-in styles plus Strong1. The count and the two change marks don't look
    // inside a style, so a test that cares about a style's content compares that separately.
    EXPECT_EQ(styleCount(), styles);
    EXPECT_FALSE(session().dirty);
    EXPECT_TRUE(session().document.modifiedParts.empty());
  }
};

TEST_F(StyleToolsTest, ListStylesShowsTypeDefaultBaseAndRunFormatting) {
  const std::string reply = h.ok("list_styles", R"({"doc_id":"d"})");
  // Matching the start of the reply also pins the order: Normal comes first and is the one marked
  // as default, and Heading1 follows it.
  EXPECT_TRUE(reply.starts_with(
      "Available Styles:\n- Normal (Normal) - paragraph (default)\n    Text: font: Calibri, size: 11pt\n- Heading1"))
      << reply;
  EXPECT_NE(reply.find("- Heading1 (heading 1) - paragraph [based on: Normal]\n"
                       "    Text: font: Calibri Light, size: 16pt, bold, color: #2F5496\n"),
            std::string::npos);
  EXPECT_NE(reply.find("- Subtitle (Subtitle) - paragraph [based on: Normal]\n"
                       "    Text: font: Calibri, size: 12pt, italic, color: #5A5A5A\n"),
            std::string::npos);
  // No run properties at all, or only unlisted ones: no Text line; odd half-points round down.
  Style underlined("U", "u", StyleType::character);
  // The emplace gives the style run properties that are present but hold just an underline, which
  // the listing doesn't print. That is a different case from Strong1, which has none at all.
  underlined.runProperties.emplace().underline = UnderlineType::single;
  Style odd("Odd", "odd", StyleType::paragraph);
  // Sizes are held in half-points, so 21 stands for 10.5pt and the listing prints 10pt.
  odd.runProperties.emplace().fontSize = 21;
  session().document.styles.push_back(Shared<Style>(underlined));
  session().document.styles.push_back(Shared<Style>(odd));
  const std::string tail = h.ok("list_styles", R"({"doc_id":"d"})");
  // The added styles follow Strong1 in the list, so comparing everything from "- Strong1" to the
  // end also proves that no stray Text line appears under Strong1 or U.
  EXPECT_EQ(tail.substr(tail.find("- Strong1")),
            "- Strong1 (Strong) - character\n- U (u) - character\n- Odd (odd) - paragraph\n    Text: size: 10pt\n");

  // A document with no styles is a successful call with its own message, while a missing or
  // unknown document is an error.
  session().document.styles = std::vector<Shared<Style>>{};
  EXPECT_EQ(h.ok("list_styles", R"({"doc_id":"d"})"), "No styles defined");
  EXPECT_EQ(h.error("list_styles", R"({})"), "Error: Missing required parameter: source_path or doc_id");
  EXPECT_EQ(h.error("list_styles", R"({"doc_id":"x"})"), "Error: Document not found: x");
}

TEST_F(StyleToolsTest, CreateStyleBuildsFromItsKeys) {
  EXPECT_EQ(h.ok("create_style", R"({"doc_id":"d","style_id":"Plain","name":"Plain"})"), "Created style 'Plain' (Plain)");
  const Style& plain = style("Plain");
  EXPECT_EQ(plain.type, StyleType::paragraph);
  EXPECT_TRUE(plain.isQuickStyle.isOn());
  EXPECT_FALSE(plain.hidden.isOn());
  EXPECT_FALSE(plain.semiHidden.isOn());
  EXPECT_FALSE(plain.isDefault);
  // An assertion, not an expectation, because the next lines dereference both. A style created
  // without formatting keys still carries both property objects, each equal to a
  // default-constructed one.
  ASSERT_TRUE(plain.paragraphProperties && plain.runProperties);
  EXPECT_EQ(*plain.paragraphProperties, ParagraphProperties());
  EXPECT_EQ(*plain.runProperties, RunProperties());
  EXPECT_TRUE(session().dirty);
  EXPECT_TRUE(session().document.modifiedParts.count("word/styles.xml"));

  // Gives both next_style_id and next_style, so the result shows which one wins: nextStyle becomes
  // "Body", from next_style_id.
  h.ok("create_style", R"({"doc_id":"d","style_id":"Full","name":"Full","type":"character","alignment":"center",
    "space_before":6,"space_after":3,"font_name":"Arial","font_size":14,"bold":true,"italic":false,"color":"FF0000",
    "q_format":false,"hidden":true,"semi_hidden":true,"linked_style_id":"Plain","next_style_id":"Body",
    "next_style":"Normal","based_on":"Plain"})");
  const Style& full = style("Full");
  EXPECT_EQ(full.type, StyleType::character);
  EXPECT_EQ(full.paragraphProperties->alignment, Alignment::center);
  // Spacing arrives in points and is stored in twentieths of a point: 6 x 20 = 120 before and 3 x
  // 20 = 60 after. The two values that were not requested stay empty. Font size below is doubled
  // instead, 14 to 28 half-points.
  EXPECT_EQ(*full.paragraphProperties->spacing, (Spacing{120, 60, std::nullopt, std::nullopt}));
  EXPECT_EQ(full.runProperties->fontName, "Arial");
  EXPECT_EQ(full.runProperties->fontSize, 28);
  EXPECT_TRUE(full.runProperties->bold.isOn());
  // On creation, italic false leaves the switch unset; it doesn't store an explicit "off".
  EXPECT_FALSE(full.runProperties->italic.isSet());
  EXPECT_EQ(full.runProperties->color, "FF0000");
  EXPECT_FALSE(full.isQuickStyle.isOn());
  EXPECT_TRUE(full.hidden.isOn());
  EXPECT_TRUE(full.semiHidden.isOn());
  EXPECT_EQ(full.linkedStyleId, "Plain");
  EXPECT_EQ(full.nextStyle, "Body");
  EXPECT_EQ(full.basedOn, "Plain");
}

TEST_F(StyleToolsTest, CreateStyleOptionalKeysOfAnotherKindOrValueFallBack) {
  // An optional key with the wrong kind or an unknown value is ignored, and the style is still
  // created. "Character" with a capital falls back to paragraph, 14.5 and "14" give no font size,
  // and "centre" gives no alignment while "both" does. A numeric next_style_id doesn't block
  // next_style, which then supplies "Normal".
  const struct {
    std::string args;
    StyleType type;
    std::optional<std::int64_t> fontSize;
    std::optional<std::string> next;
    bool alignment;
  } cases[] = {
      {R"("type":"Character")", StyleType::paragraph, std::nullopt, std::nullopt, false},
      {R"("type":"character")", StyleType::character, std::nullopt, std::nullopt, false},
      {R"("type":7,"font_size":14.5)", StyleType::paragraph, std::nullopt, std::nullopt, false},
      {R"("font_size":"14","alignment":"centre")", StyleType::paragraph, std::nullopt, std::nullopt, false},
      {R"("next_style":"Normal","alignment":"both")", StyleType::paragraph, std::nullopt, "Normal", true},
      {R"("next_style_id":3,"next_style":"Normal","font_size":4)", StyleType::paragraph, 8, "Normal", false},
  };
  for (const auto& c : cases) {
    // Each case creates the same id "S", and a second create with an existing id is refused, so
    // the session has to be rebuilt in between.
    reset();
    h.ok("create_style", R"({"doc_id":"d","style_id":"S","name":"s",)" + c.args + "}");
    const Style& s = style("S");
    EXPECT_EQ(s.type, c.type) << c.args;
    EXPECT_EQ(s.runProperties->fontSize, c.fontSize) << c.args;
    EXPECT_EQ(s.nextStyle, c.next) << c.args;
    EXPECT_EQ(s.paragraphProperties->alignment.has_value(), c.alignment) << c.args;
    EXPECT_FALSE(s.paragraphProperties->spacing) << c.args;
  }
}

TEST_F(StyleToolsTest, CreateStyleRefusalsChangeNothing) {
  // The second case shows the order of checks: with both an unknown document and no name, the
  // missing name is reported. For the range cases, 461168601842738791 x 20 is 9223372036854775820,
  // which is 13 above the 64-bit maximum. A large negative spacing is also reported as out of
  // range, so that check comes before the one for negative values.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"({"doc_id":"d","style_id":"Normal","name":"Again"})",
       "Error: Invalid format: Style with id 'Normal' already exists"},
      {R"({"doc_id":"x","style_id":"S"})", "Error: Missing required parameter: name"},
      {R"({"doc_id":"d","style_id":1,"name":"n"})", "Error: Missing required parameter: style_id"},
      {R"({"doc_id":"x","style_id":"S","name":"n"})", "Error: Document not found: x"},
      // Sizes whose converted value leaves the 64-bit range are refused, not wrapped.
      {R"({"doc_id":"d","style_id":"S","name":"n","font_size":9223372036854775807})",
       "Error: Invalid parameter 'font_size': value out of range"},
      {R"({"doc_id":"d","style_id":"S","name":"n","space_before":-9223372036854775807})",
       "Error: Invalid parameter 'space_before': value out of range"},
      {R"({"doc_id":"d","style_id":"S","name":"n","space_after":461168601842738791})",
       "Error: Invalid parameter 'space_after': value out of range"},
      // Sizes and spacings the styles part holds unsigned.
      {R"({"doc_id":"d","style_id":"S","name":"n","font_size":-1})",
       "Error: Invalid parameter 'font_size': must not be negative, got -1"},
      {R"({"doc_id":"d","style_id":"S","name":"n","space_before":-1,"space_after":2})",
       "Error: Invalid parameter 'space_before': must not be negative, got -1"},
      {R"({"doc_id":"d","style_id":"S","name":"n","space_after":-2})",
       "Error: Invalid parameter 'space_after': must not be negative, got -2"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.error("create_style", c.args), c.reply) << c.args;
  expectUntouched();
  // The refused create asked for the name "Again" under the id Normal. Overwriting the existing
  // style would leave the count at seven, so the name is compared too.
  EXPECT_EQ(style("Normal").name, "Normal");
}

TEST_F(StyleToolsTest, UpdateStyleMergesSwitchesOnAndAssignsRelations) {
  // Mixes keys that merge with keys that assign. Bold and italic can be switched on but not off
  // here, the unknown alignment "centre" is skipped, and q_format and hidden take the value given,
  // including false.
  EXPECT_EQ(h.ok("update_style", R"({"doc_id":"d","style_id":"Heading1","bold":false,"italic":true,"font_size":12,
    "alignment":"centre","name":"Heading One","based_on":"Title","next_style_id":"Subtitle","next_style":"Normal",
    "linked_style_id":"Strong1","q_format":false,"hidden":true,"semi_hidden":false})"),
            "Updated style 'Heading1'");
  const Style& s = style("Heading1");
  EXPECT_TRUE(s.runProperties->bold.isOn());  // false in the update leaves it on
  EXPECT_TRUE(s.runProperties->italic.isOn());
  EXPECT_EQ(s.runProperties->fontSize, 24);
  // Font name, color and keepNext were not in the request, so their old values must survive the
  // merge.
  EXPECT_EQ(s.runProperties->fontName, "Calibri Light");
  EXPECT_EQ(s.runProperties->color, "2F5496");
  EXPECT_FALSE(s.paragraphProperties->alignment);
  EXPECT_TRUE(s.paragraphProperties->keepNext.isOn());
  EXPECT_EQ(s.name, "Heading One");
  EXPECT_EQ(s.basedOn, "Title");
  EXPECT_EQ(s.nextStyle, "Subtitle");
  EXPECT_EQ(s.linkedStyleId, "Strong1");
  EXPECT_FALSE(s.isQuickStyle.isOn());
  EXPECT_TRUE(s.hidden.isOn());

  // hidden false shows the style again; an alignment raw value replaces the old one.
  h.ok("update_style", R"({"doc_id":"d","style_id":"Heading1","hidden":false,"alignment":"right"})");
  EXPECT_FALSE(style("Heading1").hidden.isOn());
  EXPECT_EQ(style("Heading1").paragraphProperties->alignment, Alignment::right);
}

TEST_F(StyleToolsTest, UpdateStyleWithNothingToChangeStillMarksTheStylesPart) {
  // Takes a copy on purpose: a reference would follow the update and the comparison below would
  // match itself.
  const Style before = style("Title");
  EXPECT_EQ(h.ok("update_style", R"({"doc_id":"d","style_id":"Title"})"), "Updated style 'Title'");
  EXPECT_EQ(style("Title"), before);
  // A successful update marks the session dirty and the styles part modified even when no field
  // differs, so neither mark proves that content changed.
  EXPECT_TRUE(session().dirty);
  EXPECT_TRUE(session().document.modifiedParts.count("word/styles.xml"));
  // A run key of another kind still makes an (empty) run update: nothing changes.
  h.ok("update_style", R"({"doc_id":"d","style_id":"Title","bold":"yes","font_size":2.5})");
  EXPECT_EQ(style("Title"), before);
}

TEST_F(StyleToolsTest, UpdateAndDeleteRefusalsChangeNothing) {
  // Doubling -4611686018427387905 gives -9223372036854775810, two below the 64-bit minimum, so it
  // is a range error and not a negative-size error. Normal gets the default-style message, which
  // means that check precedes any built-in one. The id "normal" is not found because ids match by
  // exact case.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"update_style", R"({"doc_id":"d","style_id":"Nope","name":"n"})", "Error: Invalid format: Style 'Nope' not found"},
      {"update_style", R"({"doc_id":"d","style_id":"Title","font_size":-4611686018427387905})",
       "Error: Invalid parameter 'font_size': value out of range"},
      {"update_style", R"({"doc_id":"d","style_id":"Title","font_size":-4})",
       "Error: Invalid parameter 'font_size': must not be negative, got -4"},
      {"update_style", R"({"doc_id":"d"})", "Error: Missing required parameter: style_id"},
      {"update_style", R"({"doc_id":"x","style_id":"Title"})", "Error: Document not found: x"},
      {"delete_style", R"({"doc_id":"d","style_id":"Normal"})",
       "Error: Invalid format: Cannot delete default style 'Normal'"},
      {"delete_style", R"({"doc_id":"d","style_id":"Title"})",
       "Error: Invalid format: Cannot delete built-in style 'Title'"},
      {"delete_style", R"({"doc_id":"d","style_id":"normal"})", "Error: Invalid format: Style 'normal' not found"},
      {"delete_style", R"({"doc_id":"d","style_id":1})", "Error: Missing required parameter: style_id"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.error(c.tool, c.args), c.reply) << c.tool << c.args;
  expectUntouched();
}

TEST_F(StyleToolsTest, DeleteStyleRemovesOnlyThatStyle) {
  // Heading4 is based on Strong1, yet Strong1 can be deleted first: a style still in use as a base
  // is not protected. Heading4 itself can go because it was created here, despite its heading-like
  // id. The count runs 7 + 1 - 2 = 6.
  h.ok("create_style", R"({"doc_id":"d","style_id":"Heading4","name":"heading 4","based_on":"Strong1"})");
  EXPECT_EQ(h.ok("delete_style", R"({"doc_id":"d","style_id":"Strong1"})"), "Deleted style 'Strong1'");
  EXPECT_EQ(h.ok("delete_style", R"({"doc_id":"d","style_id":"Heading4"})"), "Deleted style 'Heading4'");
  EXPECT_EQ(styleCount(), 6u);
}

TEST_F(StyleToolsTest, InheritanceChainsAsJson) {
  // Pushes styles straight into the document, which allows shapes such as A naming B before B
  // exists, a style based on itself, and a base that is never defined.
  const auto add = [&](const std::string& id, std::optional<std::string> basedOn) {
    session().document.styles.push_back(Shared<Style>(Style(id, id, StyleType::paragraph, std::move(basedOn))));
  };
  add("A", "B");
  add("B", "A");
  add("Self", "Self");
  add("Orphan", "Missing");
  add("Tab\t\"q\"", std::nullopt);
  // The walk lists each style once and stops when a base has already been visited: A, then B, then
  // A again ends the chain with cycle_detected true. A base that doesn't exist also ends it, but
  // without a cycle, and the last entry still shows the missing id in based_on.
  const struct {
    std::string id, reply;
  } cases[] = {
      {"Heading1",
       R"({ "chain": [{ "style_id": "Heading1", "style_name": "heading 1", "style_type": "paragraph", "based_on": "Normal" }, { "style_id": "Normal", "style_name": "Normal", "style_type": "paragraph", "based_on": null }], "cycle_detected": false })"},
      {"A",
       R"({ "chain": [{ "style_id": "A", "style_name": "A", "style_type": "paragraph", "based_on": "B" }, { "style_id": "B", "style_name": "B", "style_type": "paragraph", "based_on": "A" }], "cycle_detected": true })"},
      {"Self",
       R"({ "chain": [{ "style_id": "Self", "style_name": "Self", "style_type": "paragraph", "based_on": "Self" }], "cycle_detected": true })"},
      {"Orphan",
       R"({ "chain": [{ "style_id": "Orphan", "style_name": "Orphan", "style_type": "paragraph", "based_on": "Missing" }], "cycle_detected": false })"},
      {"Strong1",
       R"({ "chain": [{ "style_id": "Strong1", "style_name": "Strong", "style_type": "character", "based_on": null }], "cycle_detected": false })"},
      {"Tab\t\"q\"",
       R"({ "chain": [{ "style_id": "Tab\t\"q\"", "style_name": "Tab\t\"q\"", "style_type": "paragraph", "based_on": null }], "cycle_detected": false })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("get_style_inheritance_chain", R"({"doc_id":"d","style_id":)" + testing::quoted(c.id) + "}"), c.reply);
  }
  // An unknown style is answered with a JSON object whose id is escaped again, whereas a missing
  // parameter gets the plain "Error:" text.
  EXPECT_EQ(h.error("get_style_inheritance_chain", R"({"doc_id":"d","style_id":"a\"b"})"),
            R"({ "error": "not_found", "style_id": "a\"b" })");
  EXPECT_EQ(h.error("get_style_inheritance_chain", R"({"style_id":"A"})"),
            "Error: Missing required parameter: doc_id or source_path");
  EXPECT_EQ(h.error("get_style_inheritance_chain", R"({"doc_id":"d"})"), "Error: Missing required parameter: style_id");
  EXPECT_FALSE(session().dirty);
}

TEST_F(StyleToolsTest, LinkStylesSetsBothLinksOrRefuses) {
  // The paragraph side is checked first. In the first case both styles have the wrong type and
  // just the paragraph one is reported; in the third neither exists and "Nope" is named.
  const struct {
    std::string paragraph, character, reply;
  } refusals[] = {
      {"Strong1", "Heading1", R"({ "error": "type_mismatch", "expected": "paragraph", "actual": "character" })"},
      {"Heading1", "Title", R"({ "error": "type_mismatch", "expected": "character", "actual": "paragraph" })"},
      {"Nope", "Gone", R"({ "error": "not_found", "style_id": "Nope" })"},
      {"Heading1", "Gone\\", R"({ "error": "not_found", "style_id": "Gone\\" })"},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(h.error("link_styles", R"({"doc_id":"d","paragraph_style_id":)" + testing::quoted(c.paragraph) +
                                         R"(,"character_style_id":)" + testing::quoted(c.character) + "}"),
              c.reply);
  }
  expectUntouched();
  // Here the document is looked up before the style ids are required, the reverse of create_style,
  // where a missing name is reported ahead of an unknown document.
  EXPECT_EQ(h.error("link_styles", R"({"doc_id":"x"})"), "Error: Document not found: x");
  EXPECT_EQ(h.error("link_styles", R"({"doc_id":"d","paragraph_style_id":"Heading1"})"),
            "Error: Missing required parameter: character_style_id");

  EXPECT_EQ(h.ok("link_styles", R"({"doc_id":"d","paragraph_style_id":"Heading1","character_style_id":"Strong1"})"),
            "Linked styles Heading1 \u2194 Strong1");
  EXPECT_EQ(style("Heading1").linkedStyleId, "Strong1");
  EXPECT_EQ(style("Strong1").linkedStyleId, "Heading1");
  EXPECT_TRUE(session().document.modifiedParts.count("word/styles.xml"));
}

TEST_F(StyleToolsTest, LatentStylesFromWellFormedEntriesOnly) {
  // Two of the four entries count: one has no name and one is a bare string, so both are skipped.
  // Within a kept entry a value of the wrong kind is dropped, so semi_hidden "yes" reads as false
  // and priority 2.5 as absent. Two entries with the same name are both kept.
  EXPECT_EQ(h.ok("set_latent_styles", R"({"doc_id":"d","latent_styles":[
      {"name":"Quote","ui_priority":29,"q_format":true,"semi_hidden":"yes"},{"ui_priority":1},"Heading 9",
      {"name":"Quote","unhide_when_used":true,"ui_priority":2.5}]})"),
            "Set latent_styles count=2");
  const auto& latent = session().document.latentStyles;
  ASSERT_EQ(latent.size(), 2u);
  EXPECT_EQ(*latent[0], LatentStyle("Quote", 29, false, false, true));
  EXPECT_EQ(*latent[1], LatentStyle("Quote", std::nullopt, false, true, false));
  // Each call replaces the whole list, so an empty array is valid and clears it.
  EXPECT_EQ(h.ok("set_latent_styles", R"({"doc_id":"d","latent_styles":[]})"), "Set latent_styles count=0");
  EXPECT_TRUE(session().document.latentStyles.empty());

  // The calls above succeeded and left their marks, so the session is rebuilt before the refusals
  // are checked for changes. An object in place of the array is treated as a missing parameter.
  reset();
  EXPECT_EQ(h.error("set_latent_styles", R"({"doc_id":"d","latent_styles":{"name":"Quote"}})"),
            "Error: Missing required parameter: latent_styles");
  EXPECT_EQ(h.error("set_latent_styles", R"({"doc_id":"x"})"), "Error: Document not found: x");
  expectUntouched();
}

TEST_F(StyleToolsTest, AliasesOnePerExactLanguage) {
  // An unfinished request that stops after the lang key; each use adds the language, the name and
  // the closing brace.
  const std::string call = R"({"doc_id":"d","style_id":"Heading1","lang":)";
  EXPECT_EQ(h.ok("add_style_name_alias", call + R"("de-DE","name":"Überschrift"})"),
            "Added alias for style=Heading1 lang=de-DE");
  // The same language tag replaces "Überschrift" in place, while "de-de" differs in case and so
  // becomes a second alias.
  h.ok("add_style_name_alias", call + R"("de-DE","name":"Titel 1"})");
  h.ok("add_style_name_alias", call + R"("de-de","name":"klein"})");
  EXPECT_EQ(style("Heading1").aliases,
            (std::vector<StyleAlias>{{"de-DE", "Titel 1"}, {"de-de", "klein"}}));

  reset();
  EXPECT_EQ(h.error("add_style_name_alias", R"({"doc_id":"d","style_id":"No\"pe","lang":"fr","name":"n"})"),
            R"({ "error": "not_found", "style_id": "No\"pe" })");
  EXPECT_EQ(h.error("add_style_name_alias", R"({"doc_id":"d","style_id":"Heading1","name":"n"})"),
            "Error: Missing required parameter: lang");
  // The aliases are stored as one comma-separated list.
  EXPECT_EQ(h.error("add_style_name_alias", R"({"doc_id":"d","style_id":"Heading1","lang":"fr","name":"a,b"})"),
            "Error: Invalid format: A style alias cannot hold a comma: 'a,b'");
  expectUntouched();
}

// The saved styles part: the link on both styles, the alias and the latent styles.
TEST(StyleToolsSaveTest, SavedStylesPartCarriesLinksAliasesAndLatentStyles) {
  TempDir dir;
  WordMCPServer server(false, [](std::string_view) {}, PackageIO::library());
  // A failed call reports the tool and its reply but doesn't stop the test, so later expectations
  // may fail as a consequence; read the first failure first.
  const auto call = [&](const std::string& tool, const std::string& json) {
    const auto r = server.handleToolCall(tool, Json::parse(json));
    EXPECT_FALSE(r.isError) << tool << ": " << r.text;
  };
  call("create_document", R"({"doc_id":"n"})");
  // Strong1 has to exist before the link call, which refuses unknown ids.
  call("create_style", R"({"doc_id":"n","style_id":"Strong1","name":"Strong","type":"character"})");
  call("link_styles", R"({"doc_id":"n","paragraph_style_id":"Heading1","character_style_id":"Strong1"})");
  call("set_latent_styles", R"({"doc_id":"n","latent_styles":[{"name":"Quote","ui_priority":29,"q_format":true}]})");
  call("add_style_name_alias", R"({"doc_id":"n","style_id":"Heading1","lang":"fr","name":"Titre 1"})");
  // In this raw string the escape reaches the JSON parser untouched and is decoded there. In the
  // expected text further down, the C++ compiler turns the same escape into the character.
  call("add_style_name_alias", R"({"doc_id":"n","style_id":"Heading1","lang":"de","name":"\u00DCberschrift 1"})");
  const std::string path = dir.file("styled.docx");
  call("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");
  const auto styles = ziptest::entry(ziptest::entriesOfFile(path), "word/styles.xml");
  ASSERT_TRUE(styles);
  // Cuts out the text from the style's id attribute to its closing tag, so a match can't come from
  // a neighbouring style. An unknown id yields an empty string, which makes the search that
  // follows fail.
  const auto styleElement = [&](const std::string& id) {
    const auto start = styles->find("w:styleId=\"" + id + "\"");
    return start == std::string::npos ? std::string() : styles->substr(start, styles->find("</w:style>", start) - start);
  };
  EXPECT_NE(styleElement("Heading1").find("<w:link w:val=\"Strong1\"/>"), std::string::npos) << *styles;
  // One name; the aliases in one element, between the name and the links.
  EXPECT_NE(styleElement("Heading1")
                .find("<w:name w:val=\"heading 1\"/><w:aliases w:val=\"Titre 1,\u00DCberschrift 1\"/><w:basedOn"),
            std::string::npos)
      << *styles;
  EXPECT_NE(styleElement("Strong1").find("<w:link w:val=\"Heading1\"/>"), std::string::npos) << *styles;
  // The closing "/>" right after w:qFormat means the flags that were not set are left out of the
  // element rather than written as 0.
  EXPECT_NE(styles->find("<w:lsdException w:name=\"Quote\" w:uiPriority=\"29\" w:qFormat=\"1\"/>"), std::string::npos)
      << *styles;
}

}  // namespace style_tools_test
}  // namespace velnor::server
