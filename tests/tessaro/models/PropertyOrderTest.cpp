/*
 * Builds run, paragraph, numbering and built-in style XML through the model writers, parses it
 * back and compares the sequence of child elements with the order tables in namespace schema. The
 * fixture builders fill the models and return finished XML. A table of cases then pairs that XML
 * with an XPath, an order table and, where known, the exact names expected. childrenOf turns each
 * selected element into a list of names and againstSchema judges that list. The last test compares
 * literal text instead. Nothing is shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Numbering.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Style.h"
#include "tessaro/xml/SchemaOrder.h"

namespace tessaro {
namespace property_order_test {

// Every run and paragraph property container, written with every modelled
// field set and kept children given in reverse schema order, must list its
// children in the schema's sequence: Word drops properties out of order.

using Names = std::vector<std::string>;

// The element children of every element `xpath` selects in `xml`, one list each.
std::vector<Names> childrenOf(const std::string& xml, const char* xpath) {
  // The extra root lets fragments with several top-level elements, such as a run of styles, load
  // as one document. It also means absolute paths in the cases begin with /root. The w: prefix is
  // never declared, which works because pugixml does not process namespaces and matches prefixed
  // names as plain text.
  pugi::xml_document doc;
  const std::string wrapped = "<root>" + xml + "</root>";
  // A parse failure is recorded but does not stop the function, so the caller may go on with
  // whatever part of the tree was loaded. The XML is printed to show the cause.
  EXPECT_TRUE(doc.load_buffer(wrapped.data(), wrapped.size())) << xml;
  std::vector<Names> out;
  for (const pugi::xpath_node& found : doc.select_nodes(xpath)) {
    // An element without element children still adds an empty list, so the result has one entry
    // for each match and is empty only when the path selects nothing.
    Names names;
    for (pugi::xml_node child : found.node().children()) {
      if (child.type() == pugi::node_element) names.emplace_back(child.name());
    }
    out.push_back(std::move(names));
  }
  return out;
}

// Empty when every name is in the table and none stands before one that
// precedes it there; else what is wrong.
std::string againstSchema(const Names& names, std::span<const std::string_view> order) {
  // Holds the table position of the previous name. Since a smaller position returns at once, this
  // is also the highest position so far, and comparing with it alone is enough. With the table a,
  // b, c and the names a, c, b the positions are 0, 2, 1, and the result is "b stands after c".
  std::size_t last = 0;
  for (const auto& name : names) {
    const auto at = std::find(order.begin(), order.end(), name);
    if (at == order.end()) return name + " is not a child here";
    const auto slot = static_cast<std::size_t>(at - order.begin());
    // Strictly less, so an element may repeat: the nine w:lvl children of w:abstractNum share one
    // position and pass.
    if (slot < last) return name + " stands after " + std::string(order[last]);
    last = slot;
  }
  return {};
}

// Makes a raw child from a name without its prefix. Without XML of its own it becomes an empty
// element, so kept("caps") holds <w:caps/>. The name and the tag in the XML have to agree, which
// nothing here checks.
RawElement kept(std::string_view local, std::string xml = {}) {
  if (xml.empty()) xml = "<w:" + std::string(local) + "/>";
  return {std::string(local), std::move(xml)};
}

// A run's formatting with every modelled field set, and the unmodelled
// children of w:rPr kept in reverse schema order.
RunProperties everyRunProperty() {
  RunProperties r;
  r.rStyle = "Emphasis";
  r.bold = true;
  r.italic = true;
  r.strikethrough = true;
  r.noProof = true;
  r.underline = UnderlineType::double_;
  r.highlight = HighlightColor::yellow;
  r.verticalAlign = VerticalAlign::superscript;
  r.fontSize = 24;
  r.fontName = "Arial";
  r.color = "FF0000";
  auto& more = r.extras.edit();
  // One field that is written as three elements: w:spacing, w:kern and w:position. They are not
  // neighbours in the schema, as w:w stands between the first two.
  more.characterSpacing = CharacterSpacing{20, -4, 16};
  more.textEffect = TextEffect::shimmer;
  more.lang = LanguageProperties{"en-US", std::nullopt, "ar-SA"};
  // Extra attributes are keyed by the element's name without prefix. They belong to the w:color
  // element already written for the colour and must not produce a second one, which the exact name
  // list would show.
  more.elementAttributes["color"] = {{"w:themeColor", "accent1"}};
  more.rawChildren = std::vector<RawElement>{
      kept("oMath"),     kept("specVanish"), kept("eastAsianLayout", R"(<w:eastAsianLayout w:id="1"/>)"),
      kept("em", R"(<w:em w:val="dot"/>)"), kept("cs"), kept("rtl"), kept("fitText", R"(<w:fitText w:val="100"/>)"),
      kept("shd", R"(<w:shd w:val="clear" w:fill="FFFF00"/>)"), kept("bdr", R"(<w:bdr w:val="single"/>)"),
      kept("w", R"(<w:w w:val="90"/>)"), kept("webHidden"), kept("vanish"), kept("snapToGrid"), kept("imprint"),
      kept("emboss"), kept("shadow"), kept("outline"), kept("dstrike"), kept("smallCaps"), kept("caps"),
      kept("iCs"), kept("bCs"),
  };
  return r;
}

// Paragraph formatting with every modelled field set, and the unmodelled
// children of w:pPr kept in reverse schema order.
ParagraphProperties everyParagraphProperty() {
  ParagraphProperties p;
  p.style = "Body";
  p.keepNext = true;
  p.keepLines = true;
  p.pageBreakBefore = true;
  p.alignment = Alignment::both;
  p.spacing = Spacing{120, 240, 360, LineRule::auto_};
  p.indentation = Indentation{720, 360, std::nullopt, 240};
  p.numbering = NumberingInfo{3, 1};
  p.sectionBreak = SectionBreakType::continuous;
  auto& more = p.extras.edit();
  // One line style serves all five sides, as only the order of the sides inside w:pBdr is checked.
  const ParagraphBorderStyle line{ParagraphBorderType::single, "000000", 4, 1};
  more.border = ParagraphBorder{line, line, line, line, line};
  more.shading = CellShading{"FFFF00", std::nullopt, std::nullopt};
  // The paragraph mark has run properties of its own. Its kept w:ins and w:del must come out ahead
  // of the modelled w:b, and its kept w:rPrChange behind w:color, so kept children cannot simply
  // be appended or put in front as a block.
  RunProperties mark;
  mark.bold = true;
  mark.color = "00FF00";
  mark.extras.edit().rawChildren = std::vector<RawElement>{
      kept("rPrChange", R"(<w:rPrChange w:id="9" w:author="A"><w:rPr/></w:rPrChange>)"),
      kept("vanish"),
      kept("del", R"(<w:del w:id="8" w:author="A"/>)"),
      kept("ins", R"(<w:ins w:id="7" w:author="A"/>)"),
  };
  more.markRunProperties = mark;
  // These go inside w:numPr, after w:ilvl and w:numId, and not directly into w:pPr. They are given
  // as ins, numberingChange and must be written the other way round.
  more.numberingChanges = {
      kept("ins", R"(<w:ins w:id="5" w:author="A"/>)"),
      kept("numberingChange", R"(<w:numberingChange w:id="6" w:author="A" w:original="%1."/>)"),
  };
  more.rawChildren = {
      kept("cnfStyle", R"(<w:cnfStyle w:val="100000000000"/>)"), kept("divId", R"(<w:divId w:val="4"/>)"),
      kept("outlineLvl", R"(<w:outlineLvl w:val="1"/>)"), kept("textboxTightWrap", R"(<w:textboxTightWrap w:val="none"/>)"),
      kept("textAlignment", R"(<w:textAlignment w:val="center"/>)"), kept("textDirection", R"(<w:textDirection w:val="lrTb"/>)"),
      kept("suppressOverlap"), kept("mirrorIndents"), kept("contextualSpacing"), kept("snapToGrid", R"(<w:snapToGrid w:val="0"/>)"),
      kept("adjustRightInd", R"(<w:adjustRightInd w:val="0"/>)"), kept("bidi"), kept("autoSpaceDN", R"(<w:autoSpaceDN w:val="0"/>)"),
      kept("autoSpaceDE", R"(<w:autoSpaceDE w:val="0"/>)"), kept("topLinePunct"), kept("overflowPunct"), kept("wordWrap"),
      kept("kinsoku"), kept("suppressAutoHyphens"), kept("tabs", R"(<w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs>)"),
      kept("suppressLineNumbers"), kept("widowControl"), kept("framePr", R"(<w:framePr w:w="2000"/>)"),
  };
  return p;
}

// A paragraph with all of it, a run format change and a paragraph format change.
std::string everyParagraphXML() {
  const auto date = Revision::Date{};
  Paragraph p;
  p.properties = everyParagraphProperty();
  // The paragraph owns the revisions for itself and for its runs, and both refer to them by id. An
  // id that matches no entry here would leave its change record out of the XML.
  p.extras.edit().revisions.push_back(
      Revision::withContent(1, RevisionType::paragraphChange, "A", date, std::nullopt, std::nullopt));
  p.extras.edit().revisions.push_back(
      Revision::withContent(2, RevisionType::formatChange, "A", date, std::nullopt, everyRunProperty()));
  p.extras.edit().paragraphFormatChangeRevisionId = 1;
  // The earlier paragraph properties are stored beside the revision, while the earlier run
  // formatting travels inside revision 2. Both are full sets, so the nested property elements are
  // tested as thoroughly as the outer ones.
  p.extras.edit().previousProperties = everyParagraphProperty();
  Run run("text", everyRunProperty());
  run.extras.edit().formatChangeRevisionId = 2;
  p.children.emplace_back(std::move(run));
  return p.toXML();
}

// A level whose constructor values give w:start, w:numFmt, w:lvlText, w:lvlJc, w:pPr and w:rPr,
// with kept children that belong between them.
Level everyLevelProperty() {
  Level level(0, 1, NumberFormat::bullet, "o", 720, std::string("Symbol"));
  level.rawChildren = {
      kept("legacy", R"(<w:legacy w:legacy="1"/>)"), kept("lvlPicBulletId", R"(<w:lvlPicBulletId w:val="0"/>)"),
      kept("suff", R"(<w:suff w:val="space"/>)"), kept("isLgl"), kept("pStyle", R"(<w:pStyle w:val="List"/>)"),
      kept("lvlRestart", R"(<w:lvlRestart w:val="0"/>)"),
  };
  // The level adds w:ind from its own indentation, which has to land between the kept w:spacing
  // and w:jc.
  level.paragraphPropertiesChildren = {
      kept("jc", R"(<w:jc w:val="left"/>)"), kept("spacing", R"(<w:spacing w:after="0"/>)"),
      kept("tabs", R"(<w:tabs><w:tab w:val="num" w:pos="720"/></w:tabs>)"), kept("keepNext"),
  };
  return level;
}

// Starts from a generated bullet list so that the definition and the w:num using it already exist,
// then fills in the parts to be checked. Only level 0 is replaced; the other eight stay as
// generated and bring the count of w:lvl to nine.
std::string everyNumberingXML() {
  Numbering n;
  n.createBulletList();
  AbstractNum& a = n.abstractNums[0].edit();
  a.levels[0] = everyLevelProperty();
  a.rawChildren = {
      kept("numStyleLink", R"(<w:numStyleLink w:val="L"/>)"), kept("styleLink", R"(<w:styleLink w:val="S"/>)"),
      kept("name", R"(<w:name w:val="N"/>)"), kept("tmpl", R"(<w:tmpl w:val="0409001D"/>)"),
      kept("multiLevelType", R"(<w:multiLevelType w:val="hybridMultilevel"/>)"), kept("nsid", R"(<w:nsid w:val="1234ABCD"/>)"),
  };
  Num& num = n.nums[0].edit();
  // Gives the override both possible children: the start value 4 becomes w:startOverride, and the
  // kept w:lvl must follow it.
  LvlOverride restart(0, 4);
  restart.rawChildren = {kept("lvl", R"(<w:lvl w:ilvl="0"><w:start w:val="4"/></w:lvl>)")};
  num.lvlOverrides.push_back(restart);
  n.rawChildren = {
      kept("numIdMacAtCleanup", R"(<w:numIdMacAtCleanup w:val="2"/>)"),
      kept("numPicBullet", R"(<w:numPicBullet w:numPicBulletId="0"/>)"),
  };
  return n.toXML();
}

// Joins the styles without a common root, which is enough because childrenOf supplies one.
std::string defaultStylesXML() {
  std::string out;
  for (const auto& style : Style::defaultStyles()) out += style->toXML();
  return out;
}

// Copies an order table minus the given names, keeping the sequence. againstSchema then reports a
// removed name as not being a child, so the shorter table also forbids those elements. The result
// holds views of the table's text, not copies, so the table must outlive it.
template <std::size_t N>
std::vector<std::string_view> without(const std::array<std::string_view, N>& order,
                                      std::initializer_list<std::string_view> left) {
  std::vector<std::string_view> out;
  for (std::string_view name : order) {
    if (std::find(left.begin(), left.end(), name) == left.end()) out.push_back(name);
  }
  return out;
}

TEST(PropertyOrderTest, EveryContainerIsWrittenInSchemaOrder) {
  // Recorded earlier formatting may not itself hold change marks or another change record.
  const std::vector<std::string_view> runPrevious =
      without(schema::kRPrOrder, {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"});
  // The earlier properties are built with a paragraph mark and a section break too, so this table,
  // like paragraphBase below, requires the writer to leave both out of w:pPrChange.
  const std::vector<std::string_view> paragraphPrevious =
      without(schema::kPPrOrder, {"w:rPr", "w:sectPr", "w:pPrChange"});
  // The full expected result, modelled and kept names merged: 39 in all. An order check alone
  // would not notice a property that was dropped; comparing with this list does.
  const Names runNames{"w:rStyle", "w:rFonts",  "w:b",          "w:bCs",      "w:i",         "w:iCs",    "w:caps",
                       "w:smallCaps", "w:strike", "w:dstrike",   "w:outline",  "w:shadow",    "w:emboss", "w:imprint",
                       "w:noProof", "w:snapToGrid", "w:vanish",  "w:webHidden", "w:color",    "w:spacing", "w:w",
                       "w:kern",    "w:position", "w:sz",        "w:szCs",     "w:highlight", "w:u",      "w:effect",
                       "w:bdr",     "w:shd",      "w:fitText",   "w:vertAlign", "w:rtl",      "w:cs",     "w:em",
                       "w:lang",    "w:eastAsianLayout", "w:specVanish", "w:oMath"};
  Names runWithChange = runNames;
  runWithChange.emplace_back("w:rPrChange");
  const Names paragraphBase{
      "w:pStyle",       "w:keepNext",       "w:keepLines",   "w:pageBreakBefore", "w:framePr",
      "w:widowControl", "w:numPr",          "w:suppressLineNumbers", "w:pBdr",   "w:shd",
      "w:tabs",         "w:suppressAutoHyphens", "w:kinsoku", "w:wordWrap",       "w:overflowPunct",
      "w:topLinePunct", "w:autoSpaceDE",    "w:autoSpaceDN", "w:bidi",           "w:adjustRightInd",
      "w:snapToGrid",   "w:spacing",        "w:ind",         "w:contextualSpacing", "w:mirrorIndents",
      "w:suppressOverlap", "w:jc",          "w:textDirection", "w:textAlignment", "w:textboxTightWrap",
      "w:outlineLvl",   "w:divId",          "w:cnfStyle"};
  Names paragraphAll = paragraphBase;
  paragraphAll.insert(paragraphAll.end(), {"w:rPr", "w:sectPr", "w:pPrChange"});

  struct Case {
    const char* what;
    std::string xml;
    const char* xpath;
    // Refers to a table without owning it. runPrevious and paragraphPrevious must therefore stay
    // alive and unchanged for as long as the cases are used.
    std::span<const std::string_view> order;
    Names names;  // empty: only checked against the order
  };
  const std::string paragraph = everyParagraphXML();
  const std::string numbering = everyNumberingXML();
  // The paths are narrow on purpose. The mark's w:rPrChange holds an empty w:rPr, so the path for
  // previous formatting goes through w:r. The w:lvl inside the override has only a w:start, so
  // level paths go through w:abstractNum. Paths from /root/w:p avoid the second copies inside
  // w:pPrChange.
  const std::vector<Case> cases = {
      {"a run's w:rPr, ending with its change record", paragraph, "/root/w:p/w:r/w:rPr", schema::kRPrOrder,
       runWithChange},
      {"the previous formatting in w:rPrChange", paragraph, "//w:r/w:rPr/w:rPrChange/w:rPr", runPrevious, runNames},
      {"the paragraph mark's w:rPr: change marks first, its change record last", paragraph, "/root/w:p/w:pPr/w:rPr",
       schema::kRPrOrder, {"w:ins", "w:del", "w:b", "w:vanish", "w:color", "w:rPrChange"}},
      {"a paragraph's w:pPr", paragraph, "/root/w:p/w:pPr", schema::kPPrOrder, paragraphAll},
      {"the previous properties in w:pPrChange", paragraph, "//w:pPrChange/w:pPr", paragraphPrevious, paragraphBase},
      {"w:pBdr", paragraph, "/root/w:p/w:pPr/w:pBdr", schema::kPBdrOrder,
       {"w:top", "w:left", "w:bottom", "w:right", "w:between"}},
      {"w:numPr", paragraph, "/root/w:p/w:pPr/w:numPr", schema::kNumPrOrder,
       {"w:ilvl", "w:numId", "w:numberingChange", "w:ins"}},
      {"w:lvl", numbering, "//w:abstractNum/w:lvl[@w:ilvl='0']", schema::kLvlOrder,
       {"w:start", "w:numFmt", "w:lvlRestart", "w:pStyle", "w:isLgl", "w:suff", "w:lvlText", "w:lvlPicBulletId",
        "w:legacy", "w:lvlJc", "w:pPr", "w:rPr"}},
      {"a level's w:pPr", numbering, "//w:abstractNum/w:lvl[@w:ilvl='0']/w:pPr", schema::kPPrOrder,
       {"w:keepNext", "w:tabs", "w:spacing", "w:ind", "w:jc"}},
      {"w:abstractNum", numbering, "//w:abstractNum", schema::kAbstractNumOrder,
       {"w:nsid", "w:multiLevelType", "w:tmpl", "w:name", "w:styleLink", "w:numStyleLink", "w:lvl", "w:lvl", "w:lvl",
        "w:lvl", "w:lvl", "w:lvl", "w:lvl", "w:lvl", "w:lvl"}},
      {"w:num", numbering, "//w:num", schema::kNumOrder, {"w:abstractNumId", "w:lvlOverride"}},
      {"w:lvlOverride", numbering, "//w:lvlOverride", schema::kLvlOverrideOrder, {"w:startOverride", "w:lvl"}},
      {"w:numbering", numbering, "/root/w:numbering", schema::kNumberingOrder,
       {"w:numPicBullet", "w:abstractNum", "w:num", "w:numIdMacAtCleanup"}},
      {"the built-in styles' w:pPr", defaultStylesXML(), "//w:style/w:pPr", schema::kPPrOrder, {}},
      {"the built-in styles' w:rPr", defaultStylesXML(), "//w:style/w:rPr", schema::kRPrOrder, {}},
  };
  for (const auto& c : cases) {
    std::string xml = c.xml;
    // An XML declaration is allowed only at the very start of a document, and childrenOf puts a
    // root element in front of the text, so it is cut off first.
    if (xml.starts_with("<?xml")) xml.erase(0, xml.find("?>") + 2);
    const std::vector<Names> found = childrenOf(xml, c.xpath);
    // Without this a path that matches nothing would skip the loop below and the case would pass
    // unchecked.
    ASSERT_FALSE(found.empty()) << c.what << "\n" << xml;
    for (const Names& names : found) {
      EXPECT_EQ(againstSchema(names, c.order), "") << c.what;
      // The built-in styles differ in the properties they set, so their cases give no list and are
      // held to the order alone.
      if (!c.names.empty()) {
        EXPECT_EQ(names, c.names) << c.what;
      }
    }
  }
}

TEST(PropertyOrderTest, HeadingStylesKeepNextBeforeSpacing) {
  // The built-in heading was written keepNext after spacing: Word dropped it.
  const std::string xml = Style::heading1Style().toXML();
  // The searched text runs from the opening to the closing tag, so it fixes the whole content of
  // w:pPr: an added, missing or moved property makes the search fail.
  EXPECT_NE(xml.find(R"(<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="240" w:after="0"/></w:pPr>)"),
            std::string::npos)
      << xml;
  // Matches w:rPr in full as well, including the one font name repeated in four attributes and the
  // size written twice, in w:sz and w:szCs. The value 32 counts half-points, which is 16 pt.
  EXPECT_NE(xml.find(R"(<w:rPr><w:rFonts w:ascii="Calibri Light" w:hAnsi="Calibri Light" w:eastAsia="Calibri Light")"
                     R"( w:cs="Calibri Light"/><w:b/><w:color w:val="2F5496"/><w:sz w:val="32"/>)"
                     R"(<w:szCs w:val="32"/></w:rPr>)"),
            std::string::npos)
      << xml;
}

}  // namespace property_order_test
}  // namespace tessaro
