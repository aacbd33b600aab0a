#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace xml_part_test {

constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"urn:w\"><w:body>"
    "<w:p w:rsidR='00A1'><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><!-- a > comment --><w:r><w:tab/></w:r></w:p>"
    "<w:p><w:r><w:t>a &amp; b<![CDATA[</w:p>]]></w:t></w:r></w:p >"
    "<w:p/><w:sectPr><w:pgSz w:w=\"1&gt;2\" /></w:sectPr>"
    "</w:body></w:document>";

TEST(XMLPartTest, SourceOfEveryElementIsItsExactText) {
  XMLPart part(kDoc, "word/document.xml");
  pugi::xml_node body = part.root().child("w:body");
  std::vector<std::string> sources;
  for (pugi::xml_node child : body.children()) sources.push_back(part.sourceOf(child));
  EXPECT_EQ(sources, (std::vector<std::string>{
                         "<w:p w:rsidR='00A1'><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><!-- a > comment --><w:r><w:tab/></w:r></w:p>",
                         "<w:p><w:r><w:t>a &amp; b<![CDATA[</w:p>]]></w:t></w:r></w:p >",
                         "<w:p/>",
                         "<w:sectPr><w:pgSz w:w=\"1&gt;2\" /></w:sectPr>",
                     }));
  EXPECT_EQ(part.sourceOf(body.first_child().last_child()), "<w:r><w:tab/></w:r>");
  // Whitespace-only text in a leaf survives the parse.
  EXPECT_STREQ(body.first_child().child("w:r").child("w:t").text().get(), " ");
}

TEST(XMLPartTest, DocumentTypeDeclarationsAreRefusedHoweverEncoded) {
  const std::vector<std::string> hostile = {
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>",
      "<x><!-- <!doctype --></x>",
      "<?xml version=\"1.0\"?><!Doctype x><x/>",
  };
  for (const auto& bytes : hostile) {
    try {
      XMLPart part(bytes, "word/styles.xml");
      ADD_FAILURE() << bytes;
    } catch (const XMLHardeningError& e) {
      EXPECT_EQ(e, XMLHardeningError::dtdNotAllowed("word/styles.xml"));
    }
  }
  // UTF-16 hides the needle from a byte search; the parse still shows it.
  const std::u16string text = u"\uFEFF<!DOCTYPE x><x/>";
  std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  EXPECT_THROW(XMLPart(utf16, "word/document.xml"), XMLHardeningError);
  // Another spelling is no needle and no declaration either: just not XML.
  EXPECT_THROW(XMLPart("<!DocType x><x/>", "p"), WordError);
}

TEST(XMLPartTest, TheNeedleScanFindsEverySpellingWhereverItStands) {
  const struct {
    std::string_view bytes;
    bool found;
  } cases[] = {
      {"<!DOCTYPE", true},
      {"x<!doctype", true},
      {"<a>!!<!Doctype x>", true},
      {"<a>hi!</a><!-- ! --><!DOCTYPE", true},
      {"<!DOCTYP", false},            // cut short at the end
      {"<!DocType", false},           // not one of the three spellings
      {"!DOCTYPE", false},            // no "<" before it
      {"< !DOCTYPE", false},
      {"<a>wow!</a><![CDATA[x]]>", false},
      {"", false},
      {"!", false},
  };
  for (const auto& c : cases) EXPECT_EQ(XMLPart::containsDTDNeedle(c.bytes), c.found) << c.bytes;
}

TEST(XMLPartTest, MalformedXMLIsAParseError) {
  for (std::string bytes : {"", "<a>", "<a></b>", "not xml", "<a/><b/>"}) {
    EXPECT_THROW(XMLPart(bytes, "word/document.xml"), WordError) << bytes;
  }
}

TEST(XMLPartTest, HostileNestingIsRefusedBeforeAnyReaderRecurses) {
  std::string ok, deep;
  for (int i = 0; i < XMLPart::kMaxDepth; ++i) ok += "<a>";
  for (int i = 0; i < XMLPart::kMaxDepth; ++i) ok += "</a>";
  EXPECT_NO_THROW(XMLPart(ok, "p"));
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  try {
    XMLPart part(deep, "word/document.xml");
    ADD_FAILURE() << "accepted";
  } catch (const WordError& e) {
    EXPECT_STREQ(e.what(), "Invalid .docx file: word/document.xml: element nesting depth exceeds 256");
  }
}

TEST(XMLPartTest, ConvertedPartsFallBackToSerialisation) {
  const std::u16string text = u"\uFEFF<a><b c=\"1\"/></a>";
  XMLPart part(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2), "p");
  EXPECT_EQ(part.sourceOf(part.root().first_child()), "<b c=\"1\"/>");
  EXPECT_EQ(part.sourceRange(part.root().first_child()), std::nullopt);
}

TEST(XMLPartTest, SourceRangesPointIntoTheBytes) {
  const std::string bytes = "<?xml version=\"1.0\"?>\n<a>\n  <b c=\">\"/><!-- x --><d>t</d>\n</a>";
  XMLPart part(bytes, "p");
  using Range = std::pair<std::size_t, std::size_t>;
  EXPECT_EQ(part.sourceRange(part.root()), (Range{bytes.find("<a>"), bytes.size()}));
  EXPECT_EQ(part.sourceRange(part.root().child("b")), (Range{bytes.find("<b"), bytes.find("<!--")}));
  EXPECT_EQ(part.sourceRange(part.root().child("d")), (Range{bytes.find("<d>"), bytes.find("\n</a>")}));
  EXPECT_EQ(part.sourceRange(part.root().child("d").first_child()), std::nullopt);  // text, not an element
}

// What may stand between an element and its next sibling: nothing, white
// space, a comment, a processing instruction, text, CDATA; and a name that
// ends in "-".
TEST(XMLPartTest, SourceEndsBeforeWhateverFollowsTheElement) {
  const std::vector<std::string> between = {
      "", " \n\t\r\n ", "<!-- c -->", "<!----> ", " <?pi x?>", "<?pi?>\n", "text", "<![CDATA[x]]>", "<!-- > --> ",
  };
  const std::vector<std::string> firsts = {"<b/>", "<b c='>'/>", "<b>t</b>", "<b><c/></b >", "<b-></b->",
                                           "<b><c/><!-- z --></b>", "<b>x<c>y</c>z</b>"};
  for (const auto& first : firsts) {
    for (const auto& gap : between) {
      const std::string bytes = "<a>" + first + gap + "<e/></a>";
      XMLPart part(bytes, "p");
      EXPECT_EQ(part.sourceOf(part.root().first_child()), first) << bytes;
      EXPECT_EQ(part.sourceOf(part.root().last_child()), "<e/>") << bytes;
    }
  }
}

TEST(XMLPartTest, OnOffAndIntegers) {
  XMLPart part(R"(<r><b/><i w:val="0"/><u w:val="false"/><s w:val="off"/><c w:val="on"/><d w:val="maybe"/>)"
               R"(<n a="42" b="-7" c="+3" d="4x" e="" f="99999999999999999999"/></r>)",
               "p");
  pugi::xml_node r = part.root();
  EXPECT_EQ(onOffProperty(r, "b"), true);
  EXPECT_EQ(onOffProperty(r, "i"), false);
  EXPECT_EQ(onOffProperty(r, "u"), false);
  EXPECT_EQ(onOffProperty(r, "s"), false);
  EXPECT_EQ(onOffProperty(r, "c"), true);
  EXPECT_EQ(onOffProperty(r, "d"), std::nullopt);
  EXPECT_EQ(onOffProperty(r, "missing"), std::nullopt);
  pugi::xml_node n = r.child("n");
  EXPECT_EQ(intAttribute(n, "a"), 42);
  EXPECT_EQ(intAttribute(n, "b"), -7);
  EXPECT_EQ(intAttribute(n, "c"), 3);
  EXPECT_EQ(intAttribute(n, "d"), std::nullopt);
  EXPECT_EQ(intAttribute(n, "e"), std::nullopt);
  EXPECT_EQ(intAttribute(n, "f"), std::nullopt);
  EXPECT_EQ(intAttribute(n, "zz"), std::nullopt);
}

}  // namespace xml_part_test
}  // namespace tessaro
