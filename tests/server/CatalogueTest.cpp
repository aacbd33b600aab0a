/*
 * Checks the tool catalogue that buildToolCatalogue returns as JSON, from its overall shape down
 * to single tools. The first test ties the number and order of the tools to kToolCount and
 * catalogueOrder(), the second holds every definition to one schema form, and the third counts
 * keys and keywords over the whole catalogue. The last looks up chosen tools by name and pins how
 * they are addressed, by doc_id or by source_path. All of them read the same catalogue object and
 * none changes it.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "server/Catalogue.h"
#include "server/WordMCPServer.h"

namespace velnor::server {
namespace catalogue_test {

// Built on the first call and kept for the tests that follow; the const reference stops one test
// from altering what another reads.
const Json& catalogue() {
  static const Json tools = buildToolCatalogue();
  return tools;
}

TEST(CatalogueTest, HoldsEveryToolOnceInCatalogueOrder) {
  const Json& tools = catalogue();
  // This must stop the test on failure, because the loop below indexes up to kToolCount.
  ASSERT_EQ(tools.size(), kToolCount);
  for (std::size_t i = 0; i < kToolCount; ++i) {
    EXPECT_EQ(tools[i]["name"], std::string(catalogueOrder()[i])) << "position " << i + 1;
  }
  // A set drops repeats, so a full count means that no name is listed twice. With the position
  // check above, the catalogue has no repeats either.
  std::set<std::string_view> names(catalogueOrder().begin(), catalogueOrder().end());
  EXPECT_EQ(names.size(), kToolCount);
}

// Each definition has exactly the members a client may rely on, and every
// schema keeps to the keywords the catalogue uses.
TEST(CatalogueTest, DefinitionsFollowTheSchemaConventions) {
  const std::set<std::string> types = {"string", "integer", "number", "boolean", "array", "object"};
  const std::set<std::string> keywords = {"type",    "description", "enum",
                                          "items",   "minimum",     "maximum",
                                          "additionalProperties"};
  for (const auto& tool : catalogue()) {
    const std::string name = tool["name"];
    SCOPED_TRACE(name);
    std::vector<std::string> members;
    for (auto it = tool.begin(); it != tool.end(); ++it) members.push_back(it.key());
    // The vector compares order as well as content. Sorted keys would put description first, so
    // this also requires Json to keep members in the order they were added.
    EXPECT_EQ(members, (std::vector<std::string>{"name", "description", "inputSchema"}));
    EXPECT_TRUE(tool["description"].is_string() && !tool["description"].get<std::string>().empty());

    const Json& schema = tool["inputSchema"];
    EXPECT_EQ(schema["type"], "object");
    ASSERT_TRUE(schema["properties"].is_object());
    std::vector<std::string> order;
    for (auto it = schema["properties"].begin(); it != schema["properties"].end(); ++it) {
      order.push_back(it.key());
      const Json& p = it.value();
      EXPECT_TRUE(types.count(p.value("type", ""))) << it.key();
      for (auto k = p.begin(); k != p.end(); ++k) EXPECT_TRUE(keywords.count(k.key())) << it.key() << "." << k.key();
      if (p.contains("description")) {
        EXPECT_FALSE(p["description"].get<std::string>().empty());
      }
      if (p.contains("additionalProperties")) {
        EXPECT_NE(p["additionalProperties"], false);
      }
    }
    if (schema.contains("required")) {
      const Json& required = schema["required"];
      ASSERT_FALSE(required.empty()) << "an empty required array is never written";
      // Required keys stand in the order of the properties.
      std::size_t at = 0;
      // Each search starts just past the previous match. With properties a, b, c and required a,
      // c, the first match moves the start to 1 and c is found at 2. With required c, a, the start
      // is already 3 when a is sought, so the test fails; a repeated key fails the same way.
      for (const auto& key : required) {
        auto pos = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), key.get<std::string>());
        ASSERT_NE(pos, order.end()) << key << " not in properties, or out of order";
        at = static_cast<std::size_t>(pos - order.begin()) + 1;
      }
    }
  }
}

// The totals the catalogue is known to have; a slip in any family file shows here.
TEST(CatalogueTest, KeyAndKeywordTotals) {
  std::map<std::string, int> byType;
  int keys = 0, described = 0, withRequired = 0, withDocId = 0, requiringDocId = 0, withSourcePath = 0;
  std::map<std::string, int> keywordUse;
  for (const auto& tool : catalogue()) {
    const Json& schema = tool["inputSchema"];
    if (schema.contains("required")) ++withRequired;
    // A tool that requires nothing has no such member, so the empty array lets the search below
    // run without a special case.
    const Json required = schema.value("required", Json::array());
    for (auto it = schema["properties"].begin(); it != schema["properties"].end(); ++it) {
      ++keys;
      ++byType[it.value()["type"]];
      if (it.value().contains("description")) ++described;
      for (const char* k : {"enum", "items", "minimum", "maximum", "additionalProperties"}) {
        if (it.value().contains(k)) ++keywordUse[k];
      }
    }
    if (schema["properties"].contains("doc_id")) {
      ++withDocId;
      if (std::find(required.begin(), required.end(), "doc_id") != required.end()) ++requiringDocId;
    }
    if (schema["properties"].contains("source_path")) ++withSourcePath;
  }
  // Every key is counted under one type, so the six type totals must add up to this number. Adding
  // one required doc_id string to a tool therefore moves several totals at once: keys, strings,
  // withDocId and requiringDocId, and described if it has a description.
  EXPECT_EQ(keys, 843);
  EXPECT_EQ(byType, (std::map<std::string, int>{
                        {"string", 518}, {"integer", 220}, {"boolean", 78}, {"array", 16}, {"object", 10}, {"number", 1}}));
  EXPECT_EQ(described, 714);
  EXPECT_EQ(withRequired, 211);
  EXPECT_EQ(keywordUse, (std::map<std::string, int>{
                            {"enum", 6}, {"items", 3}, {"minimum", 3}, {"maximum", 2}, {"additionalProperties", 1}}));
  EXPECT_EQ(withDocId, 228);
  // Together with the total above, this leaves 25 tools that accept doc_id without requiring it.
  EXPECT_EQ(requiringDocId, 203);
  EXPECT_EQ(withSourcePath, 28);
}

TEST(CatalogueTest, AddressingOfTheSessionAndReadingTools) {
  std::map<std::string, Json> byName;
  for (const auto& tool : catalogue()) byName[tool["name"]] = tool["inputSchema"];

  // The whole schema is compared, so a tool without parameters still has an empty properties
  // object and has no required member.
  EXPECT_EQ(byName["list_open_documents"], Json::parse(R"({"type":"object","properties":{}})"));
  EXPECT_FALSE(byName["get_document_info"].contains("required"));
  EXPECT_FALSE(byName["get_paragraphs"].contains("required"));
  EXPECT_FALSE(byName["get_tables"].contains("required"));
  EXPECT_TRUE(byName["get_tables"]["properties"].contains("doc_id"));
  EXPECT_TRUE(byName["get_tables"]["properties"].contains("source_path"));
  for (const char* directOnly : {"get_text", "export_markdown"}) {
    EXPECT_FALSE(byName[directOnly]["properties"].contains("doc_id")) << directOnly;
  }
  EXPECT_EQ(byName["get_text"]["required"], Json::parse(R"(["source_path"])"));
  // Arrays compare in order, so swapping two required keys fails here even though the set of keys
  // is the same.
  EXPECT_EQ(byName["export_markdown"]["required"], Json::parse(R"(["source_path","path"])"));
  EXPECT_EQ(byName["export_text"]["required"], Json::parse(R"(["doc_id","path"])"));
  EXPECT_EQ(byName["open_document"]["required"], Json::parse(R"(["path","doc_id"])"));
  EXPECT_EQ(byName["create_document"]["required"], Json::parse(R"(["doc_id"])"));
}

}  // namespace catalogue_test
}  // namespace velnor::server
