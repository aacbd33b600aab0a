#include "tessaro/models/RunContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace run_content_test {

using Kind = RunContentPiece::Kind;

// A run with text and kept elements named by letters, laid out as `layout`
// says: lower-case letters are text, an upper-case letter a kept element.
Run laidOut(const std::string& layout) {
  Run run;
  std::vector<RawElement> elements;
  std::vector<RunContentPiece> order;
  std::string text;
  for (const char c : layout) {
    if (c >= 'A' && c <= 'Z') {
      elements.push_back({std::string(1, c), "<w:" + std::string(1, c) + "/>"});
      order.push_back({Kind::element, {}});
    } else {
      text += c;
      if (order.empty() || order.back().kind != Kind::text) order.push_back({Kind::text, {}});
      order.back().text += c;
    }
  }
  run.text = text;
  if (!elements.empty()) run.rawElements = std::move(elements);
  run.extras.edit().contentOrder = std::move(order);
  return run;
}

// The run as written, back in the layout's letters.
std::string layoutOf(const Run& run) {
  std::string xml = run.generateXML();
  std::string out;
  for (std::size_t at = 0; (at = xml.find('<', at)) != std::string::npos; ++at) {
    if (xml.compare(at, 4, "<w:t") == 0 && (xml[at + 4] == '>' || xml[at + 4] == ' ')) {
      const std::size_t open = xml.find('>', at) + 1;
      out += xml.substr(open, xml.find('<', open) - open);
    } else if (xml.compare(at, 3, "<w:") == 0 && xml[at + 3] >= 'A' && xml[at + 3] <= 'Z') {
      out += xml[at + 3];
    }
  }
  return out;
}

TEST(RunContentTest, KeptElementsStayWhereTheyStoodWhenTheTextChanges) {
  struct Case {
    const char* layout;
    std::string text;
    std::vector<TextChange> changes;
    const char* expected;
  };
  const Case cases[] = {
      // a change before, inside, after a tab; one ending at it and one starting at it
      {"abTcd", "xbcd", {{0, 1, 1}}, "xbTcd"},
      {"abTcd", "abcx", {{3, 4, 1}}, "abTcx"},
      {"abTcd", "aXXcd", {{1, 2, 2}}, "aXXTcd"},
      {"abTcd", "abYcd", {{2, 2, 1}}, "abYTcd"},  // inserted text goes before what stands there
      {"abTcd", "aQd", {{1, 3, 1}}, "aQTd"},      // it stood inside the change: after the new text
      {"abTcd", "abd", {{2, 3, 0}}, "abTd"},
      // two changes in one run, each beside its own element
      {"aTbBc", "xyz", {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}, "xTyBz"},
      {"aTbBc", "aabbcc", {{0, 1, 2}, {1, 2, 2}, {2, 3, 2}}, "aaTbbBcc"},
      // elements first and last; the text emptied
      {"TabB", "xyzw", {{0, 2, 4}}, "TxyzwB"},
      {"aTb", "", {{0, 2, 0}}, "T"},
  };
  for (const Case& c : cases) {
    tessaro::Run run = laidOut(c.layout);
    changeRunText(run, c.text, c.changes);
    EXPECT_EQ(layoutOf(run), c.expected) << c.layout << " -> " << c.text;
  }
}

TEST(RunContentTest, ARunWrittenInTheBuiltOrderRecordsNoOrder) {
  tessaro::Run run = laidOut("abTB");
  changeRunText(run, "abcd", {{2, 2, 2}});
  EXPECT_EQ(layoutOf(run), "abcdTB");
  EXPECT_FALSE(run.extras->contentOrder);
  // Elements after the text without a recorded order stay after it.
  tessaro::Run plain("ab", RunProperties{});
  plain.rawElements = std::vector<RawElement>{{"T", "<w:T/>"}};
  changeRunText(plain, "xab", {{0, 0, 1}});
  EXPECT_EQ(layoutOf(plain), "xabT");
}

// A run cut into kept (k) and changed (c) pieces, as a tracked edit cuts it:
// each piece's layout, "|" between them, "()" around a run of its own.
std::string cutLayout(const std::string& layout, const std::vector<std::pair<char, std::size_t>>& cuts) {
  const Run run = laidOut(layout);
  KeptContentCutter cutter(run);
  std::string out;
  std::size_t from = 0;
  for (const auto& [kind, to] : cuts) {
    Run piece = run;
    piece.text = run.text.view().substr(from, to - from);
    if (kind == 'k') {
      cutter.keep(piece, from, to);
    } else if (std::optional<Run> before = cutter.change(piece, from, to)) {
      out += "(" + layoutOf(*before) + ")|";
    }
    out += (kind == 'c' ? "-" : "") + layoutOf(piece) + "|";
    from = to;
  }
  if (std::optional<Run> rest = cutter.rest()) out += "(" + layoutOf(*rest) + ")|";
  return out;
}

TEST(RunContentTest, ACutLeavesEveryElementOnItsSideOfTheChange) {
  // Nothing a change marks takes an element that stood beside it.
  EXPECT_EQ(cutLayout("abTcd", {{'k', 2}, {'c', 4}}), "abT|-cd|");
  EXPECT_EQ(cutLayout("abTcd", {{'c', 2}, {'k', 4}}), "-ab|Tcd|");
  EXPECT_EQ(cutLayout("abcdT", {{'k', 2}, {'c', 4}}), "ab|-cd|(T)|");
  EXPECT_EQ(cutLayout("Tabcd", {{'c', 2}, {'k', 4}}), "(T)|-ab|cd|");
  EXPECT_EQ(cutLayout("abTcd", {{'c', 2}, {'c', 4}}), "-ab|(T)|-cd|");
  // What stands inside a changed stretch goes with it.
  EXPECT_EQ(cutLayout("abTcd", {{'c', 4}}), "-abTcd|");
  EXPECT_EQ(cutLayout("aTbBcd", {{'k', 1}, {'c', 3}, {'k', 4}}), "aT|-bBc|d|");
}

}  // namespace run_content_test
}  // namespace tessaro
