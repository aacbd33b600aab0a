/*
 * Turns each family listed in ToolFamilies.inc into a call that registers its tools.
 */
#include "server/handlers/ToolFamilies.h"

namespace velnor::server {

void registerToolFamilies(ToolRegistry& tools) {
#define VELNOR_TOOL_FAMILY(Family) register##Family##Tools(tools);
#include "server/handlers/ToolFamilies.inc"
#undef VELNOR_TOOL_FAMILY
}

}  // namespace velnor::server
