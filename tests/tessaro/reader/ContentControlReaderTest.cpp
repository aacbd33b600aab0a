/*
 * Checks how w:sdt elements are parsed into the model and written back as XML. Most tests build a
 * small piece of markup, parse it with parseSdtPr or parseSDT and compare the resulting fields.
 * The round-trip tests go on to change a field and look at toSdtPrXML or toXML, to see which parts
 * of the source survive an edit. The last test starts from the model instead and checks the form
 * of the content that a control writes around its text or markup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/reader/ContentControlReader.h"

namespace tessaro::reader {
namespace content_control_reader_test {

using readertest::Fixture;

// The tag is returned after the Fixture has gone out of scope, so it has to own its strings and
// raw children and must not point into the parsed part.
StructuredDocumentTag properties(const std::string& children) {
  Fixture f("<w:sdt><w:sdtPr>" + children + "</w:sdtPr></w:sdt>");
  return parseSdtPr(*f.part, f.element());
}

TEST(ContentControlReaderTest, Properties) {
  const StructuredDocumentTag t = properties(
      "<w:id w:val=\"-42\"/><w:tag w:val=\"T&#1;\"/><w:alias w:val=\"A\"/><w:lock w:val=\"sdtContentLocked\"/>"
      "<w:placeholder><w:docPart w:val=\"DefaultPlaceholder\"/></w:placeholder><w:temporary/>");
  // Ids are signed, so a negative value is read as it stands.
  EXPECT_EQ(t.id, -42);
  EXPECT_EQ(t.tag, "T");  // a forbidden character never reaches the model
  EXPECT_EQ(t.alias, "A");
  EXPECT_EQ(t.lockType, SDTLockType::sdtContentLocked);
  EXPECT_EQ(t.placeholder, "DefaultPlaceholder");
  EXPECT_TRUE(t.isTemporary);
  // Naming a placeholder does not mean that it is showing; the flag needs its own element.
  EXPECT_EQ(t.showingPlaceholder, false);
  // Each child above has a field in the model, so none is left over to be kept raw.
  EXPECT_TRUE(t.rawChildren.empty());

  Fixture bare("<w:sdt/>");
  // A control without w:sdtPr gives the same value as a default-constructed tag.
  EXPECT_EQ(parseSdtPr(*bare.part, bare.element()), StructuredDocumentTag{});

  // Ids beyond 64 bits are absent, never wrapped; so are non-integers.
  for (const char* id : {"9223372036854775808", "-9223372036854775809", "1.0", "x", ""}) {
    // The first two values lie one past INT64_MAX and one below INT64_MIN, the nearest inputs that
    // must be refused.
    EXPECT_EQ(properties(std::string("<w:id w:val=\"") + id + "\"/>").id, std::nullopt) << id;
  }
  EXPECT_EQ(properties("<w:id w:val=\"9223372036854775807\"/>").id, INT64_MAX);
  // An element without w:val leaves the field absent, which differs from an empty string.
  EXPECT_EQ(properties("<w:tag/>").tag, std::nullopt);
  EXPECT_EQ(properties("<w:lock w:val=\"unlocked\"/>").lockType, SDTLockType::unlocked);
  EXPECT_EQ(properties("<w:lock w:val=\"contentLocked\"/>").lockType, SDTLockType::contentLocked);
  // The bare element means true, as in the first test, but an explicit 0 turns it off.
  EXPECT_FALSE(properties("<w:temporary w:val=\"0\"/>").isTemporary);
  EXPECT_EQ(properties("<w:placeholder/>").placeholder, std::nullopt);
}

// Children that name no kind are passed over, and the first that does decides: w:date before
// w:text gives date. w:richText does not stop the search, so a w:text after it still wins, and
// richText is the result when nothing else matches.
TEST(ContentControlReaderTest, KindFromTheFirstChildNamingOne) {
  const struct {
    const char* children;
    SDTType type;
  } cases[] = {
      {"<w:rPr/><w:alias w:val=\"a\"/><w14:checkbox/>", SDTType::checkbox},
      {"<w:docPartObj/>", SDTType::richText},
      {"<w15:repeatingSection/>", SDTType::repeatingSection},
      {"<w:date/><w:text/>", SDTType::date},
      {"<w:richText/><w:text/>", SDTType::plainText},
      {"", SDTType::richText},
  };
  for (const auto& c : cases) EXPECT_EQ(properties(c.children).type, c.type) << c.children;
}

// A control written from the model keeps its list items, date format, data
// binding, run properties and placeholder state.
TEST(ContentControlReaderTest, EditedControlsKeepWhatTheModelDoesNotHold) {
  StructuredDocumentTag list = properties(
      "<w:rPr><w:b/></w:rPr><w:alias w:val=\"A\"/><w:id w:val=\"5\"/>"
      "<w:dataBinding w:xpath=\"/x\" w:storeItemID=\"{1}\"/>"
      "<w:dropDownList><w:listItem w:displayText=\"One\" w:value=\"1\"/></w:dropDownList>");
  list.tag = "new";
  // The new w:tag lands between alias and id, while the run properties, binding and list items
  // come back as they were read.
  EXPECT_EQ(list.toSdtPrXML(),
            "<w:sdtPr><w:rPr><w:b/></w:rPr><w:alias w:val=\"A\"/><w:tag w:val=\"new\"/><w:id w:val=\"5\"/>"
            "<w:dataBinding w:xpath=\"/x\" w:storeItemID=\"{1}\"/>"
            "<w:dropDownList><w:listItem w:displayText=\"One\" w:value=\"1\"/></w:dropDownList></w:sdtPr>");
  list.type = SDTType::plainText;  // another kind: the kept list goes
  EXPECT_EQ(list.toSdtPrXML().find("listItem"), std::string::npos);
  // The new kind still gets its own element, written empty because there was nothing of that kind
  // to keep.
  EXPECT_NE(list.toSdtPrXML().find("<w:text/>"), std::string::npos);

  StructuredDocumentTag date = properties("<w:date w:fullDate=\"2024-01-15T00:00:00Z\"><w:dateFormat w:val=\"d/M/yyyy\"/></w:date>");
  // The exact match also shows that no id, tag or alias is written when the source had none.
  EXPECT_EQ(date.toSdtPrXML(),
            "<w:sdtPr><w:date w:fullDate=\"2024-01-15T00:00:00Z\"><w:dateFormat w:val=\"d/M/yyyy\"/></w:date></w:sdtPr>");

  // A placeholder read without the showing flag is not written as showing.
  StructuredDocumentTag filled = properties("<w:placeholder><w:docPart w:val=\"P\"/></w:placeholder>");
  EXPECT_EQ(filled.toSdtPrXML().find("showingPlcHdr"), std::string::npos);
  StructuredDocumentTag showing = properties("<w:placeholder><w:docPart w:val=\"P\"/></w:placeholder><w:showingPlcHdr/>");
  EXPECT_NE(showing.toSdtPrXML().find("<w:showingPlcHdr/>"), std::string::npos);
}

TEST(ContentControlReaderTest, InlineControlsWithNestedOnes) {
  // Control 7 holds run a, a control without an id around run n, run b, and control 9, which wraps
  // one more empty control.
  const std::string source =
      "<w:sdt><w:sdtPr><w:id w:val=\"7\"/></w:sdtPr><w:sdtEndPr><w:rPr><w:i/></w:rPr></w:sdtEndPr><w:sdtContent>"
      "<w:r><w:t>a</w:t></w:r><w:sdt><w:sdtContent><w:r><w:t>n</w:t></w:r></w:sdtContent></w:sdt>"
      "<w:r><w:t>b</w:t></w:r><w:sdt><w:sdtPr><w:id w:val=\"9\"/></w:sdtPr>"
      "<w:sdtContent><w:sdt><w:sdtContent/></w:sdt></w:sdtContent></w:sdt></w:sdtContent></w:sdt>";
  Fixture f(source);
  ContentControl c = parseSDT(*f.part, f.element(), std::nullopt);
  // Only the runs directly inside the control are joined here; run n belongs to the nested control
  // and is reached through children.
  EXPECT_EQ(c.content, "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>");
  EXPECT_EQ(c.parentSdtId, std::nullopt);
  EXPECT_EQ(c.endProperties, "<w:sdtEndPr><w:rPr><w:i/></w:rPr></w:sdtEndPr>");
  ASSERT_EQ(c.children.size(), 2u);
  EXPECT_EQ(c.children[0].parentSdtId, 7);
  ASSERT_EQ(c.children[1].children.size(), 1u);
  // The parent is the nearest enclosing control, 9, and not the outermost one, 7.
  EXPECT_EQ(c.children[1].children[0].parentSdtId, 9);
  EXPECT_EQ(c.children[0].children.size(), 0u);
  // The content string no longer tells where the nested controls stood between the runs, so this
  // equality depends on the source being kept.
  EXPECT_EQ(c.toXML(), source);  // unchanged: as read
  // Once a property differs, the end properties must still be written, and directly ahead of
  // w:sdtContent.
  c.sdt.alias = "x";
  EXPECT_NE(c.toXML().find("<w:sdtEndPr><w:rPr><w:i/></w:rPr></w:sdtEndPr><w:sdtContent>"), std::string::npos);

  Fixture empty("<w:sdt><w:sdtPr/></w:sdt>");
  // Without w:sdtContent the content is empty, and the parent id is simply the one passed in.
  const ContentControl e = parseSDT(*empty.part, empty.element(), 4);
  EXPECT_EQ(e.content, "");
  EXPECT_TRUE(e.children.empty());
  EXPECT_EQ(e.parentSdtId, 4);
}

// Inline controls stand inside a paragraph, so a w:p within one would nest paragraphs. Paragraphs
// are therefore reduced to their runs, with a w:br run between two of them: the centred paragraph
// followed by a second one becomes run, break, run, and w:pPr and w:sectPr disappear. Table cells
// are flattened the same way, while a nested control stays and only its content is unwrapped.
TEST(ContentControlReaderTest, InlineContentIsAlwaysRunLevel) {
  struct Case {
    std::string content;
    std::string inner;
  };
  const std::string run = "<w:r><w:t>v</w:t></w:r>";
  const std::vector<Case> cases = {
      {"Hello & <you>", "<w:r><w:t>Hello &amp; &lt;you&gt;</w:t></w:r>"},
      {" <w:p/>", "<w:r><w:t xml:space=\"preserve\"> &lt;w:p/&gt;</w:t></w:r>"},  // not raw XML
      {run, run},                                                                // run XML kept byte for byte
      {"<w:r><w:t a='1'>x&#x41;</w:t></w:r>", "<w:r><w:t a='1'>x&#x41;</w:t></w:r>"},
      // The content an edit stores: a whole paragraph. Its runs stand in the control.
      {"<w:p><w:r><w:t xml:space=\"preserve\">new text</w:t></w:r></w:p>",
       "<w:r><w:t xml:space=\"preserve\">new text</w:t></w:r>"},
      {"<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + run + "</w:p><w:p>" + run + "</w:p><w:sectPr/>",
       run + "<w:r><w:br/></w:r>" + run},
      {"<w:tbl><w:tr><w:tc><w:tcPr/><w:p>" + run + "</w:p></w:tc><w:tc><w:p>" + run + "</w:p></w:tc></w:tr></w:tbl>",
       run + "<w:r><w:br/></w:r>" + run},
      {"<w:sdt><w:sdtPr><w:id w:val=\"9\"/></w:sdtPr><w:sdtContent><w:p>" + run + "</w:p></w:sdtContent></w:sdt>",
       "<w:sdt><w:sdtPr><w:id w:val=\"9\"/></w:sdtPr><w:sdtContent>" + run + "</w:sdtContent></w:sdt>"},
      // Not well-formed: kept visible as text rather than breaking the paragraph.
      {"<w:p><w:r>", "<w:r><w:t>&lt;w:p&gt;&lt;w:r&gt;</w:t></w:r>"},
  };
  // The case that starts with a space fails the prefix test, so its markup goes in as plain text
  // and comes out escaped.
  for (const auto& c : cases) {
    // Text is kept as text; raw XML is made run-level by whoever sets it.
    const std::string content = c.content.starts_with("<w:") ? inlineContentFor(c.content) : c.content;
    ContentControl control = ContentControl::richText("t", std::nullopt, content);
    EXPECT_EQ(control.toXML(), "<w:sdt><w:sdtPr><w:tag w:val=\"t\"/></w:sdtPr><w:sdtContent>" + c.inner +
                                   "</w:sdtContent></w:sdt>")
        << c.content;
    const std::string xml = control.toXML();
    // Two searches are needed because looking for the bare prefix would also hit w:pPr; these
    // cover a paragraph tag without and with attributes.
    EXPECT_EQ(xml.find("<w:p>"), std::string::npos);
    EXPECT_EQ(xml.find("<w:p "), std::string::npos);
  }
}

}  // namespace content_control_reader_test
}  // namespace tessaro::reader
