#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "server/ToolContext.h"

namespace velnor::server {

// A tool's handler: a free function or a small object taking the call's
// context and answering the reply text. Failures are thrown (ToolFailure for
// a text the tool words itself).
using ToolHandler = std::function<std::string(ToolContext&)>;

// The tools that have handlers, by exact name. Each tool family adds its own
// from its register function (handlers/ToolFamilies.inc lists them once), so
// adding a tool touches its family file alone.
class ToolRegistry {
 public:
  // std::logic_error when the name is already registered.
  void add(std::string_view name, ToolHandler handler);

  // Null when no family registered the name.
  const ToolHandler* find(std::string_view name) const;

  // The registered names, sorted.
  std::vector<std::string_view> names() const;

 private:
  std::map<std::string, ToolHandler, std::less<>> handlers_;
};

// Every family's tools, registered once.
const ToolRegistry& registeredTools();

}  // namespace velnor::server
