#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridlow/StreamingOutput.h"
#include "pennick/MarkdownWriter.h"

namespace pennick {

// A chainable Markdown text: every call returns a new builder with one more
// block and leaves the receiver as it was. Used for the review reports.
class MarkdownBuilder {
 public:
  MarkdownBuilder() = default;

  // level must be 1 to 6 (asserted).
  MarkdownBuilder heading(std::int64_t level, std::string_view text) const;
  MarkdownBuilder paragraph(std::string_view text) const;
  // At least one header, and as many cells in each row as headers (asserted).
  MarkdownBuilder table(const std::vector<std::string>& headers,
                        const std::vector<std::vector<std::string>>& rows) const;
  // An empty list returns the builder unchanged.
  MarkdownBuilder bulletList(const std::vector<std::string>& items) const;
  MarkdownBuilder numberedList(const std::vector<std::string>& items) const;
  MarkdownBuilder codeBlock(std::string_view code, std::optional<std::string_view> language = std::nullopt) const;

  std::string build() const { return writer_.getOutput().content; }

 private:
  MarkdownWriter<bridlow::StringOutput> writer_{};
};

}  // namespace pennick
