#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// How an element read from a package knows it is unchanged: the reader keeps
// the element's XML exactly as read, together with a fingerprint of what the
// model would write for it at that moment. When the element is written again
// and the model still writes the same bytes, nothing the model covers has
// changed, and the source XML goes out instead, byte for byte, with whatever
// the model does not cover. Once anything changes, the model's XML is written.
//
// This is the one mechanism of the library for "an element read and not
// changed since is written back as it was read". Elements nest (a table's
// cells hold paragraphs that hold runs); each level keeps its own source, so
// an edit deep inside regenerates only the path down to it.
//
// A model type holds it as a plain field, `SourceXML source;`: empty for an
// element built in memory.
struct SourceXML {
  std::string xml;
  std::uint64_t fingerprint = 0;
  bool kept = false;

  explicit operator bool() const noexcept { return kept; }

  // Provenance is not content: a read element and its rebuilt twin are equal.
  friend bool operator==(const SourceXML&, const SourceXML&) { return true; }
};

inline std::uint64_t fingerprintOf(std::string_view generatedXML) noexcept {
  return std::hash<std::string_view>{}(generatedXML);
}

// Records `sourceXML` as what `element` was read from. `generate` writes the
// element from its model (ignoring its source), as the writer would.
template <typename T, typename Generate>
void keepSource(T& element, std::string sourceXML, Generate&& generate) {
  element.source = SourceXML{};
  const std::uint64_t fingerprint = fingerprintOf(generate(element));
  element.source = SourceXML{std::move(sourceXML), fingerprint, true};
}

// The XML to write for `element`: its source when unchanged, else `generated`.
template <typename T>
std::string sourceOr(const T& element, std::string generated) {
  if (element.source && fingerprintOf(generated) == element.source.fingerprint) return element.source.xml;
  return generated;
}

}  // namespace tessaro
