/*
 * Turns one w:rPr into RunProperties and sums up an earlier w:rPr as one line for format-change
 * revisions. The parser claims each child the model can hold and releases it again when its value
 * does not fit, so what is left unclaimed ends up in rawChildren. Extra attributes are gathered
 * after all claims and releases are settled, and the kept list is taken last, once repeats and
 * change records are dropped.
 */
#include "tessaro/reader/RunPropertiesReader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RecentlyRead.h"

namespace tessaro::reader {
namespace {

class RunPropertiesParser {
 public:
  RunPropertiesParser(const XMLPart& part, pugi::xml_node rPr) : rPr_(rPr), claims_(part, rPr) {}

  RunProperties read() {
    RunProperties p;
    p.rStyle = value("w:rStyle");
    p.bold = claims_.onOff("w:b");
    p.italic = claims_.onOff("w:i");
    p.underline = claims_.enumValue<UnderlineType>("w:u", "w:val");
    p.strikethrough = claims_.onOff("w:strike");
    p.fontSize = integer("w:sz");
    if (pugi::xml_node fonts = claims_.claim("w:rFonts")) {
      RFontsProperties f;
      f.ascii = textAttribute(fonts, "w:ascii");
      f.hAnsi = textAttribute(fonts, "w:hAnsi");
      f.eastAsia = textAttribute(fonts, "w:eastAsia");
      f.cs = textAttribute(fonts, "w:cs");
      f.hint = textAttribute(fonts, "w:hint");
      // Copied before f is moved into extras below. Only w:ascii sets it: a w:rFonts with just
      // w:cs leaves fontName unset, though rFonts still holds the cs font.
      p.fontName = f.ascii;
      p.extras.edit().rFonts = std::move(f);
    }
    p.color = value("w:color");
    p.highlight = claims_.enumValue<HighlightColor>("w:highlight", "w:val");
    p.verticalAlign = claims_.enumValue<VerticalAlign>("w:vertAlign", "w:val");
    p.noProof = claims_.onOff("w:noProof");
    if (std::optional<std::int64_t> kern = integer("w:kern")) p.extras.edit().kern = kern;
    if (pugi::xml_node lang = claims_.claim("w:lang")) {
      p.extras.edit().lang = LanguageProperties{textAttribute(lang, "w:val"), textAttribute(lang, "w:eastAsia"),
                                                textAttribute(lang, "w:bidi")};
    }
    // Without a size to derive it from, the writer would not write w:szCs;
    // a complex-script size of its own is kept beside the size.
    if (pugi::xml_node szCs = claims_.claim("w:szCs"); szCs && !p.fontSize) {
      claims_.release(szCs);
    } else if (szCs) {
      // Needs fontSize, read above. With w:sz 24, a w:szCs of 24 is not stored, while 28 is kept
      // as complexScriptSize.
      const std::optional<std::int64_t> own = intAttribute(szCs, "w:val");
      if (own && *own != *p.fontSize) p.extras.edit().complexScriptSize = own;
    }

    // Attributes of modelled elements that the model has no field for (theme
    // fonts and colours, an underline's colour) go back on their element.
    keepAttributes(p, "rFonts", {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs", "w:hint"});
    keepAttributes(p, "color", {"w:val"});
    keepAttributes(p, "u", {"w:val"});
    keepAttributes(p, "lang", {"w:val", "w:eastAsia", "w:bidi"});
    keepAttributes(p, "sz", {"w:val"});
    keepAttributes(p, "highlight", {"w:val"});

    // Only the first of a modelled name counts; the change record is the
    // run reader's.
    claims_.dropRepeats({"w:rStyle", "w:b", "w:i", "w:u", "w:strike", "w:sz", "w:szCs", "w:rFonts", "w:color",
                         "w:highlight", "w:vertAlign", "w:noProof", "w:kern", "w:lang"});
    // parseRun adds the first change record to rawChildren itself, so one kept here as well would
    // stand there twice.
    for (pugi::xml_node change : rPr_.children("w:rPrChange")) claims_.drop(change);
    std::vector<RawElement> kept = claims_.kept();
    if (!kept.empty()) p.extras.edit().rawChildren = std::move(kept);
    return p;
  }

 private:
  // Finds the element by its prefixed name but files the attributes under the local one, so a
  // claimed w:u with a w:color goes under "u". An unclaimed element is skipped because rawChildren
  // already holds it whole, attributes included.
  void keepAttributes(RunProperties& p, const std::string& local, std::initializer_list<std::string_view> typed) {
    pugi::xml_node e = rPr_.child(("w:" + local).c_str());
    if (!e || !claims_.claimed(e)) return;
    KeptAttributes extra = keptAttributes(e, typed);
    if (!extra.empty()) p.extras.edit().elementAttributes[local] = std::move(extra);
  }

  // Releases an element without w:val, so that it is kept as read instead of being lost with its
  // claim.
  std::optional<std::string> value(const char* name) {
    pugi::xml_node e = claims_.claim(name);
    if (!e) return std::nullopt;
    std::optional<std::string> v = textAttribute(e, "w:val");
    if (!v) claims_.release(e);
    return v;
  }

  // As value(), but a w:val that is not an integer also releases the element.
  std::optional<std::int64_t> integer(const char* name) {
    pugi::xml_node e = claims_.claim(name);
    if (!e) return std::nullopt;
    std::optional<std::int64_t> v = intAttribute(e, "w:val");
    if (!v) claims_.release(e);
    return v;
  }

  pugi::xml_node rPr_;
  // Shared by the helpers above; a child claimed here and not released must reach the model some
  // other way, since kept() leaves it out.
  ClaimedChildren claims_;
};

}  // namespace

// Each thread has its own store of recent results, so no locking is needed. The result is returned
// by value because parseRun goes on to edit it.
RunProperties parseRunProperties(const XMLPart& part, pugi::xml_node rPr) {
  thread_local RecentlyRead<RunProperties> recent;
  return recent.get(part, rPr, [&] { return RunPropertiesParser(part, rPr).read(); });
}

// The items stand in a fixed order, whatever the order of the children. A missing w:rPr and one
// with none of these items give the same words.
std::string summarizeRunPropertiesXML(pugi::xml_node rPr) {
  constexpr std::string_view kNothing = "no prior formatting";
  if (!rPr) return std::string(kNothing);
  std::vector<std::string> items;
  // An explicit off value describes no bold, not bold.
  if (onOffProperty(rPr, "w:b").value_or(false)) items.emplace_back("bold");
  if (onOffProperty(rPr, "w:i").value_or(false)) items.emplace_back("italic");
  if (rPr.child("w:u")) items.emplace_back("underline");
  if (onOffProperty(rPr, "w:strike").value_or(false)) items.emplace_back("strikethrough");
  if (std::optional<std::int64_t> size = intAttribute(rPr.child("w:sz"), "w:val")) {
    // w:sz counts half points, so 24 gives "12pt"; the division is whole, and 25 gives "12pt" too.
    items.push_back(std::to_string(*size / 2) + "pt");
  }
  if (std::optional<std::string> font = textAttribute(rPr.child("w:rFonts"), "w:ascii")) items.push_back(*font);
  if (std::optional<std::string> color = textAttribute(rPr.child("w:color"), "w:val")) {
    items.push_back("color:" + *color);
  }
  return joinedSummary(items, kNothing);
}

// Looks at direct children only. Text and comments between the runs do not count, and an empty
// wrapper gives false.
bool hasNonRunChild(pugi::xml_node wrapper) {
  for (pugi::xml_node child : wrapper.children()) {
    if (child.type() != pugi::node_element) continue;
    if (localName(child) != "r") return true;
  }
  return false;
}

}  // namespace tessaro::reader
