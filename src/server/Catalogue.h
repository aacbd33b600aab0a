#pragma once

#include <array>
#include <string_view>

#include "server/mcp/JsonRpc.h"

namespace velnor::server {

inline constexpr std::size_t kToolCount = 234;

// Tool names in the order tools/list answers them.
const std::array<std::string_view, kToolCount>& catalogueOrder();

// The tool definitions ({"name","description","inputSchema"}) in catalogue
// order, assembled from the embedded family files. A family file naming a
// tool twice or a tool outside the catalogue is a build fault: it throws.
mcp::Json buildToolCatalogue();

}  // namespace velnor::server
