#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/RawElement.h"

namespace tessaro {

// The core properties of docProps/core.xml. Every field is absent in a new
// document. Times are UTC.
struct DocumentProperties {
  using Date = std::chrono::system_clock::time_point;

  std::optional<std::string> title{};
  std::optional<std::string> subject{};
  std::optional<std::string> creator{};
  std::optional<std::string> keywords{};
  std::optional<std::string> description{};
  std::optional<std::string> lastModifiedBy{};
  std::optional<std::int64_t> revision{};
  std::optional<Date> created{};
  std::optional<Date> modified{};

  // Elements of the part as read that the fields above do not cover
  // (category, content status, language, last printed, ...), in file order,
  // and the root's attributes as read (their prefixes may be declared there
  // only), so that a rewritten part keeps them.
  std::vector<RawElement> rawElements{};
  KeptAttributes rootAttributes{};

  friend bool operator==(const DocumentProperties&, const DocumentProperties&) = default;
};

}  // namespace tessaro
