/*
 * Keeps the tool handlers in a map by name, and builds the one shared registry on the first call
 * of registeredTools.
 */
#include "server/ToolRegistry.h"

#include <stdexcept>

#include "server/handlers/ToolFamilies.h"

namespace velnor::server {

void ToolRegistry::add(std::string_view name, ToolHandler handler) {
  if (!handlers_.emplace(std::string(name), std::move(handler)).second) {
    throw std::logic_error("tool registered twice: " + std::string(name));
  }
}

const ToolHandler* ToolRegistry::find(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string_view> ToolRegistry::names() const {
  // The views point at the map's own keys, so they are valid only while the registry lives.
  std::vector<std::string_view> out;
  out.reserve(handlers_.size());
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

const ToolRegistry& registeredTools() {
  // A name registered twice throws out of this initializer, on first use.
  static const ToolRegistry kTools = [] {
    ToolRegistry tools;
    registerToolFamilies(tools);
    return tools;
  }();
  return kTools;
}

}  // namespace velnor::server
