#include "tessaro/operations/LayoutProperties.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/BlockStretches.h"
#include "tessaro/operations/BlockEditWalk.h"
#include "tessaro/reader/StrictValues.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/XMLElement.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

// Weight (BlockStretches) per stretch when a long body's language is set
// side by side.
constexpr std::size_t kLanguageStretchUnits = 1024;

void changeParagraphKept(WordDocument& document, std::int64_t index, std::string_view qualified,
                         std::string replacement) {
  editListedParagraph(document, index, [&](Paragraph& paragraph) {
    replaceKept(paragraph.properties.extras.edit().rawChildren, qualified, std::move(replacement));
  });
}

void changeSectionKept(WordDocument& document, std::string_view qualified, std::string replacement) {
  replaceKept(document.sectionProperties.edit().rawChildren, qualified, std::move(replacement));
  document.markPartDirty(kDocumentPart);
}

// Sets the language (and no-proofing) of runs. A run that already has them
// is left alone; runs that shared their rare fields before share the changed
// ones after, so a whole document costs one node per distinct set of fields
// (per stretch of a long body walked side by side), not one per run.
class LanguageChange {
 public:
  LanguageChange(const std::string& language, bool noProofing) : language_(language), noProofing_(noProofing) {}

  bool needed(const Run& run) const {
    const auto& lang = run.properties.extras->lang;
    return !lang || lang->val != language_ || (noProofing_ && run.properties.noProof != OnOff::on());
  }

  // True when a run of the paragraph changed.
  bool apply(Paragraph& paragraph) {
    bool changed = false;
    for (auto& child : paragraph.children) {
      const Run* read = child.asRun();
      if (!read || !needed(*read)) continue;
      SourceText picture = read->pictureSource();  // only the language changes: a picture stays as read
      Run& run = *child.editRun();
      run.keepPictureSource(std::move(picture));
      auto& extras = run.properties.extras;
      auto [at, fresh] = changed_.try_emplace(extras.node());
      if (fresh) {
        at->second.first = extras;  // kept so that its address is not reused by another node
        auto& lang = extras.edit().lang;
        if (!lang) lang = LanguageProperties{};
        lang->val = language_;
        at->second.second = extras;
      } else {
        extras = at->second.second;
      }
      if (noProofing_) run.properties.noProof = OnOff::on();
      changed = true;
    }
    return changed;
  }

 private:
  const std::string& language_;
  bool noProofing_;
  // By the node a run read: that node, and the changed one that replaces it.
  std::unordered_map<const void*, std::pair<RareFields<RunPropertiesExtras>, RareFields<RunPropertiesExtras>>>
      changed_;
};

std::string tabElement(const TabStop& stop) {
  std::string out;
  XMLElement(out, "w:tab")
      .attribute("w:val", stop.alignment)
      .attribute("w:leader", stop.leader)
      .attribute("w:pos", stop.position)
      .end();
  return out;
}

// The w:tab children of a kept w:tabs, each with its position (absent when
// unreadable; a Strict package may give it in points) and its XML as stored.
std::vector<std::pair<std::optional<std::int64_t>, std::string>> tabsOf(const RawElement* tabs, bool strict) {
  std::vector<std::pair<std::optional<std::int64_t>, std::string>> out;
  if (!tabs) return out;
  pugi::xml_document doc;
  if (!doc.load_buffer(tabs->xml.data(), tabs->xml.size(), pugi::parse_default)) return out;
  for (pugi::xml_node tab : doc.first_child().children()) {
    if (tab.type() != pugi::node_element) continue;
    std::optional<std::int64_t> position;
    if (pugi::xml_attribute pos = tab.attribute("w:pos")) position = reader::StrictValues::twips(pos.value(), strict);
    std::ostringstream xml;
    tab.print(xml, "", pugi::format_raw | pugi::format_no_declaration);
    out.emplace_back(position, xml.str());
  }
  return out;
}

}  // namespace

void editListedParagraph(WordDocument& document, std::int64_t index, const std::function<void(Paragraph&)>& change) {
  change(document.editListedParagraph(index));
  document.markPartDirty(kDocumentPart);
}

void setLineNumbering(WordDocument& document, std::int64_t countBy, std::int64_t start, LineNumberRestart restart,
                      std::int64_t distance) {
  SectionProperties& section = document.sectionProperties.edit();
  section.lineNumbers = LineNumbers{countBy, start, restart};
  section.elementAttributes["w:lnNumType"]["w:distance"] = std::to_string(distance);
  std::erase_if(section.rawChildren, [](const RawElement& e) { return keptNameMatches(e.name, "w:lnNumType"); });
  document.markPartDirty(kDocumentPart);
}

void removeLineNumbering(WordDocument& document) {
  SectionProperties& section = document.sectionProperties.edit();
  section.lineNumbers.reset();
  section.elementAttributes.erase("w:lnNumType");
  std::erase_if(section.rawChildren, [](const RawElement& e) { return keptNameMatches(e.name, "w:lnNumType"); });
  document.markPartDirty(kDocumentPart);
}

void setPageBorders(WordDocument& document, const PageBorders& borders) {
  const bool fromPage = borders.offsetFrom == "page";
  std::string sides;
  auto side = [&](bool on, std::string_view name) {
    if (!on) return;
    XMLElement element(sides, name);
    element.attribute("w:val", borders.style);
    if (borders.size >= 0) element.attribute("w:sz", borders.size);
    element.attribute("w:space", fromPage ? 24 : 4).attribute("w:color", borders.color).end();
  };
  // Schema order of the sides.
  side(borders.top, "w:top");
  side(borders.left, "w:left");
  side(borders.bottom, "w:bottom");
  side(borders.right, "w:right");
  std::string element;
  XMLElement(element, "w:pgBorders").attribute("w:offsetFrom", fromPage ? "page" : "text").content(sides);
  changeSectionKept(document, "w:pgBorders", std::move(element));
}

void removePageBorders(WordDocument& document) { changeSectionKept(document, "w:pgBorders", {}); }

void setParagraphTextDirection(WordDocument& document, std::int64_t index, std::string_view direction) {
  changeParagraphKept(document, index, "w:textDirection", valElement("w:textDirection", direction));
}

void setSectionTextDirection(WordDocument& document, std::string_view direction) {
  changeSectionKept(document, "w:textDirection", valElement("w:textDirection", direction));
}

void setParagraphLanguage(WordDocument& document, std::int64_t index, const std::string& language, bool noProofing) {
  LanguageChange change(language, noProofing);
  editListedParagraph(document, index, [&](Paragraph& paragraph) { change.apply(paragraph); });
}

void setDocumentLanguage(WordDocument& document, const std::string& language, bool noProofing) {
  // A long body in stretches side by side, each with its own change (so
  // runs share the changed fields within a stretch), and the changed
  // blocks stored in order once all are done.
  const std::vector<BodyChild>& body = document.body.children.get();
  const BlockStretches cut(body, kLanguageStretchUnits);
  std::vector<std::vector<std::pair<std::size_t, BodyChild>>> changed(cut.count());
  cut.run([&](std::size_t k, std::size_t from, std::size_t to) {
    LanguageChange change(language, noProofing);
    auto visit = [&](BodyChild& child, bool) {
      const Paragraph& read = *child.asParagraph();
      const bool needed = std::any_of(read.children.begin(), read.children.end(), [&](const ParagraphChild& c) {
        return c.asRun() && change.needed(*c.asRun());
      });
      return needed && change.apply(*child.editParagraph());
    };
    for (std::size_t i = from; i < to; ++i) {
      BodyChild copy = body[i];
      if (walkBlockChildForEdit(copy, true, visit)) changed[k].emplace_back(i, std::move(copy));
    }
  });
  for (auto& stretch : changed) {
    for (auto& [at, replacement] : stretch) document.body.children[at] = std::move(replacement);
  }
  document.markPartDirty(kDocumentPart);
}

void addTabStop(WordDocument& document, std::int64_t index, const TabStop& stop) {
  editListedParagraph(document, index, [&](Paragraph& paragraph) {
    auto& kept = paragraph.properties.extras.edit().rawChildren;
    const bool strict = document.strict;
    // Every w:tabs read (a damaged file may hold two) is merged into one.
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> stops;
    for (const auto& e : kept) {
      if (!keptNameMatches(e.name, "w:tabs")) continue;
      auto more = tabsOf(&e, strict);
      stops.insert(stops.end(), more.begin(), more.end());
    }
    std::erase_if(stops, [&](const auto& s) { return s.first == stop.position; });
    stops.emplace_back(stop.position, tabElement(stop));
    // Word lists stops by position; one without a readable position goes last.
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) {
      if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
      return *a.first < *b.first;
    });
    std::string inner;
    for (const auto& s : stops) inner += s.second;
    std::string element;
    XMLElement(element, "w:tabs").content(inner);
    replaceKept(kept, "w:tabs", std::move(element));
  });
}

void clearTabStops(WordDocument& document, std::int64_t index) {
  editListedParagraph(document, index, [&](Paragraph& paragraph) {
    if (!findKept(paragraph.properties.extras->rawChildren, "w:tabs")) return;
    replaceKept(paragraph.properties.extras.edit().rawChildren, "w:tabs", {});
  });
}

void setOutlineLevel(WordDocument& document, std::int64_t index, std::int64_t level) {
  changeParagraphKept(document, index, "w:outlineLvl", valElement("w:outlineLvl", level == 0 ? 9 : level - 1));
}

}  // namespace tessaro
