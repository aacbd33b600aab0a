#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/SourceXML.h"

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

// One footer part (word/footer1.xml and the like). Like a header, with an
// optional page-number format: a footer that has one is written as a single
// page-number paragraph instead of its body.
struct Footer {
  std::string id;
  std::vector<BodyChild> bodyChildren{};
  HeaderFooterType type = HeaderFooterType::default_;
  std::optional<PageNumberFormat> pageNumberFormat{};
  Alignment pageNumberAlignment = Alignment::center;
  KeptAttributes rootAttributes{};
  RelationshipsCollection relationships{};
  // The root start tag as read, written while rootAttributes are unchanged.
  SourceXML rootTag{};
  // The whole part as read, written while partXML() would still be the same.
  SourceXML source{};

  static constexpr std::string_view contentType =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
  static constexpr std::string_view relationshipType =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";

  Footer() = default;
  Footer(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
         std::optional<PageNumberFormat> pageNumberFormat = std::nullopt,
         Alignment pageNumberAlignment = Alignment::center,
         std::optional<std::string> originalFileName = std::nullopt, KeptAttributes rootAttributes = {});

  // One centred paragraph holding the text as one run; no page-number format.
  static Footer withText(std::string text, std::string id, HeaderFooterType type);
  // An empty body with the format and alignment.
  static Footer withPageNumber(std::string id, Alignment alignment, PageNumberFormat format, HeaderFooterType type);

  const std::optional<std::string>& originalFileName() const noexcept { return originalFileName_; }
  // An unsafe name is replaced by absent, with one warning line.
  void setOriginalFileName(std::optional<std::string> name);
  // originalFileName, else "footer1.xml", "footerFirst.xml" or
  // "footerEven.xml" by type.
  std::string fileName() const;

  std::vector<Paragraph> paragraphs() const;
  void setParagraphs(std::vector<Paragraph> paragraphs);

  // The body as a part: declaration line, w:ftr start tag, the block content
  // ("<w:p/>" when it holds no paragraph), end tag. As read when unchanged.
  std::string toXML() const;
  std::string modelXML() const;
  // The part as one paragraph with the page number in `format`, aligned;
  // the body and the footer's own format are not looked at. Never fails.
  std::string toXMLWithPageNumber(const PageNumberFormat& format, Alignment alignment) const;

  // What the package writer writes: with a format, the page-number part in
  // it; else, with body children, toXML(); else a centred simple page
  // number. As read when unchanged.
  std::string partXML() const;
  std::string modelPartXML() const;

  // Record the part as read. Call once everything read is in the model.
  void keepPartAsRead(std::string partText);
  void keepRootTagAsRead(std::string startTag);

  friend bool operator==(const Footer&, const Footer&) = default;

 private:
  std::optional<std::string> originalFileName_{};
};

}  // namespace tessaro
