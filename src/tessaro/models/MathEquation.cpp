#include "tessaro/models/MathEquation.h"

#include <utility>

#include "tessaro/models/FieldSimple.h"

namespace tessaro {
namespace {

constexpr std::string_view kMathNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/math";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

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
  for (const auto& [from, to] : kReplacements) replaceAll(text, from, to);
  return text;
}

std::string MathEquation::toXML() const {
  std::string out;
  if (displayMode) out += "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>";
  out += "<m:oMath xmlns:m=\"" + std::string(kMathNamespace) + "\"><m:r><m:t>";
  out += escapeXMLForField(plainText(latex));
  out += "</m:t></m:r></m:oMath>";
  if (displayMode) out += "</w:p>";
  return out;
}

}  // namespace tessaro
