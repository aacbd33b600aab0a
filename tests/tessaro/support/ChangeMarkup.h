#pragma once

#include <string>

namespace tessaro::changetest {

// Tracked-change markup for inline fixtures: insertions by A, deletions by
// B, plain and deleted runs.
inline std::string ins(int id, const std::string& inner) {
  return "<w:ins w:id=\"" + std::to_string(id) + "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\">" + inner +
         "</w:ins>";
}
inline std::string del(int id, const std::string& inner) {
  return "<w:del w:id=\"" + std::to_string(id) + "\" w:author=\"B\" w:date=\"2024-01-02T00:00:00Z\">" + inner +
         "</w:del>";
}
inline std::string run(const std::string& text) {
  return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
inline std::string deleted(const std::string& text) { return "<w:r><w:delText>" + text + "</w:delText></w:r>"; }

}  // namespace tessaro::changetest
