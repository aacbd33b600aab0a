/*
 * Turns LaTeX into readable plain text by ordered text replacement, with no parsing, and wraps the
 * result in a single math run.
 */
#include "tessaro/models/MathEquation.h"

#include <utility>

#include "tessaro/models/FieldSimple.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/Namespaces.h"

namespace tessaro {
std::string MathEquation::plainText(std::string_view latex) {
  // In this order: "}{" only after the fraction's opening brace is gone.
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"\\frac{", "("},
      {"}{", ")/("},
      {"\\sqrt{", "\u221A("},
      {"\\sum", "\u2211"},
      {"\\int", "\u222B"},
      {"\\alpha", "\u03B1"},
      {"\\beta", "\u03B2"},
      {"\\gamma", "\u03B3"},
      {"\\pi", "\u03C0"},
      {"\\infty", "\u221E"},
      {"^{", "^"},
      {"_{", "_"},
      {"}", ""},
      {"{", ""},
      {"\\", ""},
  };
  std::string text(latex);
  // Each replacement runs over the text left by the one before, so the bare braces and the
  // backslash come last: x^{2} becomes x^2} and then x^2, while \theta just loses its backslash.
  for (const auto& [from, to] : kReplacements) tessaro::text::replaceAll(text, from, to);
  return text;
}

std::string MathEquation::toXML() const {
  std::string out;
  if (displayMode) out += "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>";
  out += "<m:oMath xmlns:m=\"" + std::string(ns::math) + "\"><m:r><m:t>";
  // Escaping comes after the replacements, so that they see the LaTeX as given.
  out += escapeXMLForField(plainText(latex));
  out += "</m:t></m:r></m:oMath>";
  if (displayMode) out += "</w:p>";
  return out;
}

}  // namespace tessaro
