/*
 * Builds hyperlinks and turns them into w:hyperlink XML. toXML() hands back the text kept from
 * reading while there is one, and otherwise generateXML() composes the element from the fields. A
 * link that was read holds its runs twice: alone in runs, and mixed with the other elements in
 * children. childrenHoldRuns() compares the two to decide which list is written, so changing runs
 * alone makes the writer turn to runs followed by rawChildren.
 */
#include "tessaro/models/Hyperlink.h"

#include <algorithm>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLName.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/TrackedRuns.h"

namespace tessaro {
namespace {

// Written when a link has neither runs nor kept children, with the same style, colour and
// underline as makeStyledRun().
constexpr std::string_view kEmptyStyledRun =
    "<w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr>"
    "<w:t xml:space=\"preserve\"></w:t></w:r>";

// Walks both lists in step, passing over children that are not runs. With children [A, XML, B] the
// runs {A, B} match; {A} fails at B, and {A, B, C} fails at the final count.
bool childRunsEqual(const std::vector<HyperlinkChild>& children, const std::vector<Run>& runs) {
  std::size_t next = 0;
  for (const auto& child : children) {
    const Run* run = std::get_if<Run>(&child);
    if (!run) continue;
    if (next == runs.size() || !(*run == runs[next])) return false;
    ++next;
  }
  return next == runs.size();
}

}  // namespace

// Without the empty test a link with no children and no runs would count as matching, and
// generateXML() would then write neither its rawChildren nor the styled empty run.
bool Hyperlink::childrenHoldRuns() const { return !children.empty() && childRunsEqual(children, runs); }

std::string_view Hyperlink::relationshipType() noexcept { return rawValue(RelationshipType::hyperlink); }

const std::vector<std::string>& Hyperlink::typedAttributeNames() {
  static const std::vector<std::string> names{"r:id", "w:anchor", "w:tooltip", "w:history"};
  return names;
}

Run Hyperlink::makeStyledRun(std::string_view text) {
  RunProperties p;
  p.rStyle = "Hyperlink";
  p.color = "0563C1";
  p.underline = UnderlineType::single;
  return Run(std::string(text), std::move(p));
}

Hyperlink Hyperlink::external(std::string id, std::string_view text, std::optional<std::string> url,
                              std::optional<std::string> relationshipId, std::optional<std::string> tooltip,
                              bool history) {
  Hyperlink h;
  h.id = std::move(id);
  h.runs = {makeStyledRun(text)};
  h.url = std::move(url);
  h.relationshipId = std::move(relationshipId);
  h.tooltip = std::move(tooltip);
  h.history = history;
  return h;
}

Hyperlink Hyperlink::internal(std::string id, std::string_view text, std::string bookmarkName,
                              std::optional<std::string> tooltip, bool history) {
  Hyperlink h;
  h.id = std::move(id);
  h.runs = {makeStyledRun(text)};
  h.anchor = std::move(bookmarkName);
  h.tooltip = std::move(tooltip);
  h.history = history;
  return h;
}

HyperlinkType Hyperlink::type() const noexcept {
  // A relationship id takes precedence over an anchor, as it does in generateXML(). A link with
  // neither counts as external.
  return !relationshipId && anchor ? HyperlinkType::internal : HyperlinkType::external;
}

std::string Hyperlink::text() const {
  std::string out;
  for (const auto& run : runs) out += run.text;
  return out;
}

void Hyperlink::setText(std::string_view text) {
  // The runs inside children stay as read, so unless they equal this single run, generateXML()
  // leaves children aside and writes this run followed by rawChildren.
  runs = {Run(std::string(text), RunProperties{})};
  // A tracked change kept as read is text of the link too: it goes with the
  // runs, else the new text would be written beside it.
  const auto holdsChange = [](const std::string& xml) { return keptMarkupAddsText(xml) || keptMarkupRemovesText(xml); };
  std::erase_if(rawChildren, holdsChange);
  // The same in the children as read, which the link is written from again
  // where the new run is the very run it was read with.
  std::erase_if(children, [&](const HyperlinkChild& child) {
    const std::string* xml = std::get_if<std::string>(&child);
    return xml && holdsChange(*xml);
  });
}

std::string Hyperlink::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string Hyperlink::generateXML() const {
  std::string out = "<w:hyperlink";
  if (relationshipId) {
    out += " r:id=\"" + escapeXMLAttribute(*relationshipId) + "\"";
  } else if (anchor) {
    out += " w:anchor=\"" + escapeXMLAttribute(*anchor) + "\"";
  }
  if (tooltip) out += " w:tooltip=\"" + escapeXMLAttribute(*tooltip) + "\"";
  if (!history) out += " w:history=\"0\"";
  const auto& typed = typedAttributeNames();
  for (const auto& [name, value] : rawAttributes) {
    // Typed names are skipped so that no attribute is written twice, and a name that is not valid
    // XML is dropped because only the value is escaped.
    if (std::find(typed.begin(), typed.end(), name) != typed.end() || !isXMLName(name)) continue;
    out += " " + name + "=\"" + escapeXMLAttribute(value) + "\"";
  }
  out += ">";
  if (childrenHoldRuns()) {
    for (const auto& child : children) {
      if (const Run* run = std::get_if<Run>(&child)) {
        out += run->toXML();
      } else {
        out += std::get<std::string>(child);
      }
    }
  } else if (!runs.empty()) {
    for (const auto& run : runs) out += run.toXML();
    // The original interleaving is not restored here: the kept elements follow after the last run.
    for (const auto& raw : rawChildren) out += raw;
  } else if (!rawChildren.empty()) {
    for (const auto& raw : rawChildren) out += raw;
  } else {
    out += kEmptyStyledRun;
  }
  out += "</w:hyperlink>";
  return out;
}

}  // namespace tessaro
