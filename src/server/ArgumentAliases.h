#pragma once

#include <string_view>
#include <vector>

namespace velnor::server {

// Where a tool's catalogue definition and its handler name an argument
// differently. A client may send either spelling; the catalogue's wins when
// both come (ToolArguments applies the table).
enum class AliasRule {
  // One value under two names.
  sameValue,
  // The catalogue's "a-b" text against two integers (insert_toc).
  headingRange,
  // The catalogue's inline picture (Base64 data and a file name) beside the
  // handler's file path (insert_floating_image).
  pictureSource,
  // Listed by the catalogue, read by no handler yet: the tool's builder
  // settles what it means.
  unread,
};

struct ArgumentAlias {
  std::string_view tool;
  std::vector<std::string_view> catalogueKeys;
  std::vector<std::string_view> handlerKeys;  // empty for unread keys
  AliasRule rule;
};

// The whole table, one entry per divergence.
const std::vector<ArgumentAlias>& argumentAliases();

// The sameValue entry of this tool naming the key under either spelling.
const ArgumentAlias* sameValueAlias(std::string_view tool, std::string_view key);

}  // namespace velnor::server
