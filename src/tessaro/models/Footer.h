#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/StoryPart.h"

namespace tessaro {

// How a page-number footer shows the number.
struct PageNumberFormat {
  enum class Kind {
    withText,     // `text` with the first "#" standing for the page number
    simple,       // the number alone
    pageOfTotal,  // "Page " number " of " pages
    withDash,     // "- " number " -"
  };

  Kind kind = Kind::simple;
  std::string text{};  // withText only

  static PageNumberFormat withText(std::string text) { return {Kind::withText, std::move(text)}; }
  static PageNumberFormat simple() { return {Kind::simple, {}}; }
  static PageNumberFormat pageOfTotal() { return {Kind::pageOfTotal, {}}; }
  static PageNumberFormat withDash() { return {Kind::withDash, {}}; }

  // Same kind and, for withText, the same text.
  friend bool operator==(const PageNumberFormat& a, const PageNumberFormat& b) {
    return a.kind == b.kind && (a.kind != Kind::withText || a.text == b.text);
  }
};

// One footer part: the header and footer record, with an optional
// page-number format: a footer that has one is written as a single
// page-number paragraph instead of its body.
struct Footer : HeaderFooterPart<HeaderFooterKind::footer> {
  std::optional<PageNumberFormat> pageNumberFormat{};
  Alignment pageNumberAlignment = Alignment::center;

  Footer() = default;
  Footer(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
         std::optional<PageNumberFormat> pageNumberFormat = std::nullopt,
         Alignment pageNumberAlignment = Alignment::center,
         std::optional<std::string> originalFileName = std::nullopt, KeptAttributes rootAttributes = {});

  // One centred paragraph holding the text as one run; no page-number format.
  static Footer withText(std::string text, std::string id, HeaderFooterType type);
  // An empty body with the format and alignment.
  static Footer withPageNumber(std::string id, Alignment alignment, PageNumberFormat format, HeaderFooterType type);

  // The body as a part (modelXML()); as read when unchanged.
  std::string toXML() const;
  // The part as one paragraph with the page number in `format`, aligned;
  // the body and the footer's own format are not looked at. Never fails.
  std::string toXMLWithPageNumber(const PageNumberFormat& format, Alignment alignment) const;

  // What the package writer writes: with a format, the page-number part in
  // it; else, with body children, toXML(); else a centred simple page
  // number. As read when unchanged.
  std::string partXML() const;
  std::string modelPartXML() const;

  friend bool operator==(const Footer&, const Footer&) = default;
};

}  // namespace tessaro
