#pragma once

#include <span>
#include <string_view>

namespace velnor::server {

// One tool family's definitions, a JSON array embedded at build time.
struct CatalogueFile {
  std::string_view name;
  std::string_view json;
};

std::span<const CatalogueFile> catalogueFiles();

}  // namespace velnor::server
