/*
 * Checks how headings are recognised from type size and boldness when no heading style marks them.
 * analyze takes the body and the style list and ranks the sizes that stand out into levels,
 * largest first; the effective size and boldness of a paragraph come from its runs, then from its
 * style and the styles that one is based on. analyze has to run first, since the later questions
 * rely on the styles it was given.
 */
#include <gtest/gtest.h>

#include "mardale/HeadingHeuristic.h"

namespace mardale {
namespace heading_heuristic_test {

using namespace tessaro;

// Without bold the property stays unset rather than false, so it states nothing of its own against
// a style.
Run sized(std::int64_t size, bool bold = false, const std::string& text = "t") {
  RunProperties properties;
  properties.fontSize = size;
  if (bold) properties.bold = true;
  return tessaro::Run(text, properties);
}

BodyChild paragraphOf(std::vector<tessaro::Run> runs, std::optional<std::string> style = std::nullopt) {
  ParagraphProperties properties;
  properties.style = std::move(style);
  return BodyChild::paragraph(Paragraph(std::move(runs), properties));
}

Shared<Style> styleWith(const std::string& id, std::optional<std::string> basedOn,
                        std::optional<RunProperties> run = std::nullopt) {
  return Style(id, id, StyleType::paragraph, std::move(basedOn), std::nullopt, false, {}, std::nullopt, {}, {}, {},
               std::nullopt, std::move(run));
}

TEST(HeadingHeuristicTest, SizeLevels) {
  struct Case {
    const char* name;
    std::vector<BodyChild> children;
    std::map<std::int64_t, std::int64_t> expected;
  };
  // Two paragraphs at 20, then eight bold sizes from 22 to 36. Levels stop at six, so 36 down to
  // 26 get 1 to 6, while 24 and 22 get none.
  std::vector<BodyChild> eight = {paragraphOf({sized(20)}), paragraphOf({sized(20)})};
  for (std::int64_t size = 22; size <= 36; size += 2) eight.push_back(paragraphOf({sized(size, true)}));
  // In the three-size case one bold paragraph at 28 is enough for a level, although another at 28
  // is plain. Within a paragraph, though, a plain run beside a bold one rules it out. The style
  // list is empty, so Heading2, DocSubtitle and Title are recognised by their ids alone.
  const std::vector<Case> cases = {
      {"one size", {paragraphOf({sized(24, true)}), paragraphOf({sized(24)})}, {}},
      {"no sizes", {paragraphOf({tessaro::Run("x", {})})}, {}},
      {"three heading sizes",
       {paragraphOf({sized(24)}), paragraphOf({sized(24)}), paragraphOf({sized(36, true)}),
        paragraphOf({sized(32, true)}), paragraphOf({sized(28, true)}), paragraphOf({sized(28)})},
       {{36, 1}, {32, 2}, {28, 3}}},
      {"six of eight", eight, {{36, 1}, {34, 2}, {32, 3}, {30, 4}, {28, 5}, {26, 6}}},
      {"heading styles take no part",
       {paragraphOf({sized(24)}), paragraphOf({sized(40, true)}, "Heading2"),
        paragraphOf({sized(40, true)}, "DocSubtitle"), paragraphOf({sized(40, true)}, "Title")},
       {}},
      {"not bold", {paragraphOf({sized(24)}), paragraphOf({sized(24)}), paragraphOf({sized(36, true), sized(36)})},
       {}},
  };
  for (const auto& c : cases) {
    HeadingHeuristic heuristic;
    heuristic.analyze(c.children, StyleList{});
    EXPECT_EQ(heuristic.sizeToLevel(), c.expected) << c.name;
  }
}

TEST(HeadingHeuristicTest, EffectiveSizeAndBoldness) {
  RunProperties boldRun;
  boldRun.bold = true;
  RunProperties notBold;
  notBold.bold = false;
  RunProperties size22;
  size22.fontSize = 22;
  // Body has no size and must reach Base for 22; Plain switches off the bold it would inherit from
  // Strong; A and B are based on each other, so the walk up the chain has to end by itself. Normal
  // appears twice, and its size must come from the first entry.
  StyleList styles(std::vector<Shared<Style>>{
      styleWith("Body", "Base"), styleWith("Base", std::nullopt, size22), styleWith("Strong", std::nullopt, boldRun),
      styleWith("Plain", "Strong", notBold), styleWith("A", "B"), styleWith("B", "A"),
      styleWith("Normal", std::nullopt, size22), styleWith("Normal", std::nullopt, boldRun)});
  HeadingHeuristic heuristic;
  heuristic.analyze({}, styles);
  const auto paragraph = [](std::vector<tessaro::Run> runs, std::optional<std::string> style = std::nullopt) {
    ParagraphProperties properties;
    properties.style = std::move(style);
    return Paragraph(std::move(runs), properties);
  };
  EXPECT_EQ(heuristic.effectiveFontSize(paragraph({sized(20), sized(28)})), 28);
  EXPECT_EQ(heuristic.effectiveFontSize(paragraph({tessaro::Run("x", {})}, "Body")), 22);
  EXPECT_EQ(heuristic.effectiveFontSize(paragraph({tessaro::Run("x", {})}, "A")), std::nullopt);
  EXPECT_EQ(heuristic.effectiveFontSize(paragraph({tessaro::Run("x", {})}, "Normal")), 22);

  struct Case {
    const char* name;
    Paragraph paragraph;
    bool bold;
  };
  // Runs of spaces and tabs are left out of the judgement, but a line feed counts as text. When no
  // run is left the answer is false, even under a bold style.
  const Case cases[] = {
      {"bold, bold, spaces", paragraph({tessaro::Run("a", boldRun), tessaro::Run("b", boldRun), tessaro::Run(" \t", {})}), true},
      {"bold and plain", paragraph({tessaro::Run("a", boldRun), tessaro::Run("b", {})}), false},
      {"bold style", paragraph({tessaro::Run("a", {})}, "Strong"), true},
      {"style without bold over a bold one", paragraph({tessaro::Run("a", {})}, "Plain"), false},
      {"line feed run", paragraph({tessaro::Run("\n", boldRun)}), true},
      {"no text runs", paragraph({tessaro::Run(" ", {})}, "Strong"), false},
      {"cycle", paragraph({tessaro::Run("a", {})}, "A"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(heuristic.effectiveBold(c.paragraph), c.bold) << c.name;
}

}  // namespace heading_heuristic_test
}  // namespace mardale
