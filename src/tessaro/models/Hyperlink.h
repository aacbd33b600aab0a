#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaro/models/Run.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

// One child of a read w:hyperlink: a parsed run or any other element as XML.
using HyperlinkChild = std::variant<Run, std::string>;

enum class HyperlinkType { external, internal };

// A run container whose target is an address (through a relationship id) or a
// bookmark of the document (by name).
struct Hyperlink {
  std::string id;  // model identifier, never written
  std::optional<std::string> relationshipId{};
  std::optional<std::string> anchor{};
  std::optional<std::string> url{};  // for read-back; the relationship carries it
  std::vector<Run> runs{};
  std::optional<std::string> tooltip{};
  bool history = true;  // only false is written
  std::map<std::string, std::string> rawAttributes{};
  std::vector<std::string> rawChildren{};  // non-run children as read
  std::vector<HyperlinkChild> children{};  // all children as read, in order
  // The element as read; written back while unchanged.
  SourceText source{};

  // The hyperlink relationship type.
  static std::string_view relationshipType() noexcept;
  // The attributes the typed fields stand for; never written from rawAttributes.
  static const std::vector<std::string>& typedAttributeNames();

  // An external link holding one styled run.
  static Hyperlink external(std::string id, std::string_view text, std::optional<std::string> url,
                            std::optional<std::string> relationshipId,
                            std::optional<std::string> tooltip = std::nullopt, bool history = true);
  // A link to a bookmark holding one styled run.
  static Hyperlink internal(std::string id, std::string_view text, std::string bookmarkName,
                            std::optional<std::string> tooltip = std::nullopt, bool history = true);
  // The run new hyperlinks carry: style "Hyperlink", colour 0563C1, single underline.
  static Run makeStyledRun(std::string_view text);

  // internal when there is an anchor and no relationship id; external otherwise.
  HyperlinkType type() const noexcept;
  // The runs' texts joined.
  std::string text() const;
  // Whether `children` is not empty and its runs are exactly `runs`: a link
  // read and not edited since, which is written (and shown) from `children`.
  bool childrenHoldRuns() const;
  // Replaces the runs by one run with plain formatting; kept children stay,
  // but for the tracked changes among them, which are text of the link.
  void setText(std::string_view text);

  // The element as read when unchanged, else generateXML().
  std::string toXML() const;
  std::string generateXML() const;

  friend bool operator==(const Hyperlink&, const Hyperlink&) = default;
};

// One external hyperlink target of the main document part.
struct HyperlinkReference {
  std::string relationshipId;
  std::string url;

  friend bool operator==(const HyperlinkReference&, const HyperlinkReference&) = default;
};

}  // namespace tessaro
