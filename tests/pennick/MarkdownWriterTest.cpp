/*
 * Compares the Markdown from a chained builder and from a block-by-block writer with exact
 * expected strings, so the blank lines between blocks and the final newline count too. The builder
 * is read through build(), the writer through the string output it fills. The writer's cases are a
 * table of small functions, each run on a new writer, because the blocks already written affect
 * the spacing of the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pennick/MarkdownBuilder.h"
#include "pennick/MarkdownWriter.h"

namespace pennick {
namespace markdown_writer_test {

using Writer = MarkdownWriter<bridlow::StringOutput>;

std::string text(const Writer& writer) { return writer.getOutput().content; }

TEST(MarkdownWriterTest, BuilderWorkedExample) {
  const MarkdownBuilder empty;
  const std::string built = empty.heading(1, "Report")
                                .paragraph("a*b")
                                .table({"A", "B"}, {{"1", "2"}})
                                .bulletList({"x", "y"})
                                .codeBlock("d", "diff")
                                .build();
  EXPECT_EQ(built,
            "# Report\n\na\\*b\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n- x\n- y\n\n```diff\nd\n```\n");
  // The chain above started from this builder and has not changed it, so one builder can start
  // several documents.
  EXPECT_EQ(empty.build(), "");
  // An empty list changes nothing; the next block is still separated.
  EXPECT_EQ(empty.heading(2, "H").bulletList({}).paragraph("p").build(), "## H\n\np\n");
  EXPECT_EQ(empty.numberedList({"a", "b"}).build(), "1. a\n2. b\n");
}

TEST(MarkdownWriterTest, Blocks) {
  struct Case {
    std::function<void(Writer&)> write;
    std::string expected;
  };
  // Heading levels out of range are clamped: 0 gives one # and 9 gives six. A setext underline is
  // as long as the text in visible characters, but at least three: "Hi" gets three signs, and four
  // letters with combining accents get four. Level 3 falls back to # signs.
  const Case cases[] = {
      {[](Writer& w) { w.paragraph("a"); w.paragraph("b"); }, "a\n\nb\n"},
      {[](Writer& w) { w.heading("a*b", 0); w.heading("x", 9); }, "# a*b\n\n###### x\n"},
      {[](Writer& w) { w.setextHeading("Hi", 1); }, "Hi\n===\n"},
      {[](Writer& w) { w.setextHeading("0123456789", 2); }, "0123456789\n----------\n"},
      {[](Writer& w) { w.setextHeading("e\u0301e\u0301e\u0301e\u0301", 1); }, "e\u0301e\u0301e\u0301e\u0301\n====\n"},
      {[](Writer& w) { w.setextHeading("H", 3); }, "### H\n"},
      {[](Writer& w) {
         w.bulletItem("a", 0); w.bulletItem("b", 0); w.bulletItem("c", 0); w.bulletItem("d", 1);
         w.endList(); w.paragraph("p");
       },
       "- a\n- b\n- c\n  - d\n\np\n"},
      {[](Writer& w) { w.paragraph("p"); w.bulletItem("a", 0); }, "p\n\n- a\n"},
      {[](Writer& w) { w.paragraph("p"); w.bulletItem("a", 1); }, "p\n  - a\n"},
      {[](Writer& w) { w.numberedItem("a*", 2, 10); }, "    10. a\\*\n"},
      {[](Writer& w) { w.taskItem("t", true, 0); w.taskItem("u", false, 0); }, "- [x] t\n- [ ] u\n"},
      {[](Writer& w) {
         // Rows are fitted to the three headers: the one-cell row gains two empty cells and the
         // four-cell row loses "4". The third column has no alignment given, so its delimiter is a
         // plain ---.
         w.table({"A", "B", "C"}, {{"a|b"}, {"1", "2", "3", "4"}},
                 std::vector<TableAlignment>{TableAlignment::left, TableAlignment::right});
       },
       "| A | B | C |\n|:--|--:|---|\n| a\\|b |  |  |\n| 1 | 2 | 3 |\n"},
      {[](Writer& w) { w.table({}, {{"x"}}); }, "|  |\n||\n|  |\n"},
      {[](Writer& w) { w.blockquote("a\nb"); w.blockquote(""); }, "> a\n> b\n\n> \n"},
      {[](Writer& w) { w.indentedCodeBlock("a\n"); }, "    a\n    \n"},
      {[](Writer& w) { w.codeBlock("a\nb"); }, "```\na\nb\n```\n"},
      {[](Writer& w) { w.linkReference("r", "a b"); w.linkReference("s", "u", "t\"q"); },
       "[r]: a%20b\n\n[s]: u \"t\\\"q\"\n"},
      {[](Writer& w) { w.footnote("1", "n*"); w.horizontalRule(); w.raw("*"); }, "[^1]: n*\n\n---\n\n*\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Writer writer;
    cases[i].write(writer);
    EXPECT_EQ(text(writer), cases[i].expected) << "case " << i;
  }
}

}  // namespace markdown_writer_test
}  // namespace pennick
