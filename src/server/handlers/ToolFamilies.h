#pragma once

namespace velnor::server {

class ToolRegistry;

// One register function per family, declared from ToolFamilies.inc.
#define VELNOR_TOOL_FAMILY(Family) void register##Family##Tools(ToolRegistry& tools);
#include "server/handlers/ToolFamilies.inc"
#undef VELNOR_TOOL_FAMILY

// Registers every family's tools.
void registerToolFamilies(ToolRegistry& tools);

}  // namespace velnor::server
