// Every word a reader sees in a document's body stands in get_text and in
// the Markdown export, and the Markdown, rendered as GitHub Flavored
// Markdown, reads back as those words with no markup left over. The words a
// reader sees are taken from the body's XML itself, apart from the model.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/text/SymbolFont.h"
#include "tessaro/zip/PackageArchive.h"

namespace velnor::server {
namespace export_words_test {

using testing::LibraryHarness;
using testing::quoted;
using testing::TempDir;

// The length of the white space beyond ASCII that starts `text` (the
// next-line control, no-break, ogham, en to hair, line and paragraph
// separators, narrow no-break, medium mathematical and ideographic spaces:
// Unicode White_Space), 0 where none does.
std::size_t wideSpaceAt(std::string_view text) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  if (byte(0) == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (byte(0) == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;
  if (byte(0) == 0xE2 && byte(1) == 0x80 &&
      (byte(2) <= 0x8A || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF)) {
    return 3;
  }
  if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;
  if (byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;
  return 0;
}

// Words: runs of letters and digits (any byte beyond ASCII counts as a
// letter, so a word of any script stays whole).
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // White space beyond ASCII (a form field's run of en spaces, an em
    // quad) parts words as a space does; alone it is no word.
    if (const std::size_t length = wideSpaceAt(text.substr(i))) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      i += length - 1;
      continue;
    }
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string_view localName(pugi::xml_node node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The character a symbol names by its four hexadecimal digits, in UTF-8 (in
// the Symbol font, the character the font draws there); nothing for a control
// or what text cannot hold.
std::string symbolCharacter(std::string_view font, std::string_view code) {
  unsigned value = 0;
  if (code.size() != 4) return "";
  for (const char c : code) {
    const auto digit = std::string_view("0123456789abcdef").find(static_cast<char>(c | 0x20));
    if (digit == std::string_view::npos) return "";
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (value < 0x20 || (value >= 0x7F && value < 0xA0) || (value >= 0xD800 && value <= 0xDFFF) || value >= 0xFFFE) {
    return "";
  }
  if (tessaro::text::isSymbolFont(font)) {
    if (const char32_t drawn = tessaro::text::symbolFontCharacter(value)) value = static_cast<unsigned>(drawn);
  }
  if (value < 0x80) return std::string(1, static_cast<char>(value));
  if (value < 0x800) return {static_cast<char>(0xC0 | (value >> 6)), static_cast<char>(0x80 | (value & 0x3F))};
  return {static_cast<char>(0xE0 | (value >> 12)), static_cast<char>(0x80 | ((value >> 6) & 0x3F)),
          static_cast<char>(0x80 | (value & 0x3F))};
}

// The text of the body as its XML shows it: w:t in document order, tabs and
// breaks as spaces, non-breaking hyphens as U+2011, symbols as the character
// they name, paragraphs on lines of
// their own; deleted and moved-away
// content left out, and of alternate content the fallback alone. Text
// stands in a paragraph: what an element the schema does not know (a
// "w:p2") holds outside one, Word does not show.
void appendShown(pugi::xml_node node, std::string& out, std::string* alternative, bool inParagraph = false) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localName(child);
    const std::string_view name = child.name();
    if (name == "w:del" || name == "w:moveFrom" || name == "w:delText" || name == "w:instrText") continue;
    if (local == "Choice" && child.parent().child("mc:Fallback")) continue;
    if (name == "w:t") {
      if (inParagraph) out += child.text().get();
    } else if (name == "m:t") {
      // An equation's text is shown, as math: its signs ("<") are the
      // document's own, its words are not read as the body's.
      if (alternative && inParagraph) *alternative += child.text().get();
    } else if (local == "docPr" || local == "cNvPr") {
      // A picture's description is the document's text too, read out as
      // the picture's alternative text; it holds no words of the body.
      if (alternative) *alternative += child.attribute("descr").value();
    } else if (name == "w:tab" || name == "w:ptab" || name == "w:br" || name == "w:cr") {
      out += ' ';
    } else if (name == "w:noBreakHyphen") {
      out += "\u2011";  // shown as a hyphen that does not break
    } else if (name == "w:sym") {
      out += symbolCharacter(child.attribute("w:font").value(), child.attribute("w:char").value());
    } else {
      appendShown(child, out, alternative, inParagraph || name == "w:p");
      if (name == "w:p" || name == "w:tc") out += '\n';
    }
  }
}

// The Markdown rendered as GFM and written out as plain text.
std::string renderedPlainText(const std::string& markdown) {
  cmark_gfm_core_extensions_ensure_registered();
  std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(CMARK_OPT_FOOTNOTES),
                                                                     cmark_parser_free);
  for (const char* name : {"table", "strikethrough", "autolink", "tagfilter"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, decltype(&cmark_node_free)> root(cmark_parser_finish(parser.get()), cmark_node_free);
  // A note reference stands where Word shows the note's number, which the
  // body's XML holds no text for: the renderer's "[^1]" would part the word
  // around it ("Tw[^1]o"). The note's own text stays, at the end.
  std::vector<cmark_node*> references;
  std::unique_ptr<cmark_iter, decltype(&cmark_iter_free)> walk(cmark_iter_new(root.get()), cmark_iter_free);
  for (cmark_event_type event; (event = cmark_iter_next(walk.get())) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(walk.get());
    if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_FOOTNOTE_REFERENCE) {
      references.push_back(node);
    }
  }
  walk.reset();
  for (cmark_node* node : references) cmark_node_free(node);
  char* text = cmark_render_plaintext(root.get(), CMARK_OPT_DEFAULT, 0);
  std::string out(text);
  std::free(text);
  // The renderer writes a table back as a pipe table, a cell's own "|" as
  // "\|": that backslash is the renderer's, not the export's.
  for (std::size_t at = out.find("\\|"); at != std::string::npos; at = out.find("\\|", at + 1)) out.erase(at, 1);
  return out;
}

struct Tally {
  std::size_t words = 0;    // words the body shows
  std::size_t missing = 0;  // of them, not found in the output
  std::size_t outOfOrder = 0;
};

// How many of `expected` the output lacks (as a multiset), and how many of
// those it has stand out of their order.
Tally compare(const std::vector<std::string>& expected, const std::vector<std::string>& got,
              std::vector<std::string>& lost) {
  Tally tally;
  tally.words = expected.size();
  std::map<std::string, std::ptrdiff_t> counts;
  for (const auto& word : got) ++counts[word];
  for (const auto& word : expected) {
    if (--counts[word] < 0) {
      ++tally.missing;
      if (lost.size() < 12) lost.push_back(word);
    }
  }
  std::size_t at = 0;
  for (const auto& word : expected) {
    const auto found = std::find(got.begin() + static_cast<std::ptrdiff_t>(at), got.end(), word);
    if (found == got.end()) {
      ++tally.outOfOrder;
    } else {
      at = static_cast<std::size_t>(found - got.begin()) + 1;
    }
  }
  tally.outOfOrder -= std::min(tally.outOfOrder, tally.missing);
  return tally;
}

// Markup the document's own text does not hold that the rendered Markdown
// shows: what escaping let through or added.
std::size_t markupLeftOver(const std::string& shown, const std::string& rendered, std::string* shownMarks) {
  std::size_t faults = 0;
  for (const std::string_view mark : {"**", "__", "~~", "\\", "](", "<", "&#", "&amp;"}) {
    const auto count = [&](const std::string& text) {
      std::size_t n = 0;
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) ++n;
      return n;
    };
    const std::size_t extra = count(rendered);
    const std::size_t own = count(shown);
    if (extra > own) {
      faults += extra - own;
      if (shownMarks) *shownMarks += " " + std::string(mark);
    }
  }
  return faults;
}

// Files whose few lost words are known and not yet mended; they are still
// counted and shown, and any other file that loses a word fails.
const std::map<std::string, std::string> kKnownGaps = {
    // get_text and Markdown run a paragraph whose mark was deleted under
    // tracking on into the next; this reading keeps it apart.
    {"pandoc__paragraph_insertion_deletion.docx", "a deleted mark joins two words in get_text and Markdown"},
};

TEST(ExportWordsCorpusTest, EveryShownWordStandsInTheTextAndTheRenderedMarkdown) {
  VELNOR_REQUIRE_CORPUS("public");
  std::size_t files = 0;
  Tally text;
  Tally markdown;
  std::size_t faults = 0;
  std::ostringstream report;
  for (const auto& source : velnor::testing::corpusSample("public", 90, 5)) {
    TempDir dir;
    const std::string copy = velnor::testing::corpusCopy(source, dir.path);
    std::optional<std::string> xml;
    try {
      xml = tessaro::PackageArchive::readFile(copy).read("word/document.xml");
    } catch (const std::exception&) {
      continue;
    }
    pugi::xml_document document;
    if (!xml || !document.load_buffer(xml->data(), xml->size(), pugi::parse_default | pugi::parse_ws_pcdata)) continue;
    const pugi::xml_node body = document.document_element().child("w:body");
    if (!body) continue;
    std::string shown;
    std::string alternative;
    appendShown(body, shown, &alternative);

    LibraryHarness h;
    const auto read = h.call("get_text", R"({"source_path":)" + quoted(copy) + "}");
    if (read.isError) continue;  // a package the reader refuses is another test's
    const std::string out = (dir.path / "out.md").string();
    const auto exported =
        h.call("export_markdown", R"({"source_path":)" + quoted(copy) + R"(,"path":)" + quoted(out) + "}");
    ASSERT_FALSE(exported.isError) << source.filename() << ": " << exported.text;
    std::ifstream in(out, std::ios::binary);
    const std::string md((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string rendered = renderedPlainText(md);
    ++files;

    const std::vector<std::string> expected = wordsOf(shown);
    std::vector<std::string> lostText;
    std::vector<std::string> lostMarkdown;
    const Tally t = compare(expected, wordsOf(read.text), lostText);
    const Tally m = compare(expected, wordsOf(rendered), lostMarkdown);
    std::string marks;
    const std::size_t f = markupLeftOver(shown + alternative, rendered, &marks);
    const bool known = kKnownGaps.contains(source.filename().string());
    if (!known) {
      EXPECT_EQ(t.missing + m.missing + f, 0u) << source.filename();
    }
    text.words += t.words;
    text.missing += t.missing;
    text.outOfOrder += t.outOfOrder;
    markdown.words += m.words;
    markdown.missing += m.missing;
    markdown.outOfOrder += m.outOfOrder;
    faults += f;
    if (t.missing + m.missing + f > 0) {
      report << source.filename().string() << ": text lacks " << t.missing << ", Markdown lacks " << m.missing
             << ", markup left " << f << marks << "; e.g.";
      for (const auto& w : lostText) report << " [" << w << "]";
      for (const auto& w : lostMarkdown) report << " {" << w << "}";
      report << "\n";
    }
  }
  std::cout << "files " << files << ", words " << text.words << "; get_text lacks " << text.missing
            << " (out of order " << text.outOfOrder << "); Markdown lacks " << markdown.missing << " (out of order "
            << markdown.outOfOrder << "); markup left " << faults << "\n";
  EXPECT_GT(files, 40u);
  if (::testing::Test::HasFailure()) std::cout << report.str();
}

}  // namespace export_words_test
}  // namespace velnor::server
