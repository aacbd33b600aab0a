#pragma once

#include <string_view>

namespace velnor::server {

inline constexpr std::string_view kServerName = "velnor-word-mcp";
inline constexpr std::string_view kServerVersion = "1.17.0";

// The Markdown text sent to clients in the initialize handshake.
std::string_view instructionsText();

}  // namespace velnor::server
